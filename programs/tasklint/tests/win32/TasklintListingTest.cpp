// The handle files that --dir finds, with names beyond the ANSI code page that Windows gives the
// program its names in: a name the code page cannot hold has no form that opens its file.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "tasklint/tests/HandleSamples.h"
#include "tasklint/tests/ProgramRun.h"
#include "testsupport/TestSupport.h"

namespace {

using TasklintTest::crlf;
using TasklintTest::ProgramResult;
using TasklintTest::runProgram;

// The folder listing in the ANSI code page gave the look-alike "Otask.conf" for the name with a
// Greek capital omega in front: beside a valid "Otask.conf" the invalid file was never read and
// the run ended with 0 and no error; alone it stopped the run naming "Obroken.conf", a file that
// is not there. The file is now named as the one that cannot be read, with '?' for the letter,
// after the results of the files that could be read.
TEST(TasklintListing, FileNamedBeyondTheCodePageIsNamedNeverTakenForItsLookAlike) {
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP();
  ZorvatTest::TempDir dir;
  const std::filesystem::path root(dir.path());
  struct Case {
    const char* folder;
    const wchar_t* unreadable;  // an invalid handle file
    const wchar_t* readable;    // a valid one
    const char* summary;        // what the run reports of the readable one
    const char* error;
  };
  const Case kCases[] = {
      {"lookalike", L"\u03A9task.conf", L"Otask.conf", "\tlookalike\\Otask.conf\n",
       "Error: Invalid file path: \"lookalike\\?task.conf\"\n"},
      {"greekfile", L"\u03A9broken.conf", L"a.conf", "\tgreekfile\\a.conf\n",
       "Error: Invalid file path: \"greekfile\\?broken.conf\"\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.folder);
    const std::filesystem::path folder = root / c.folder;
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(ZorvatTest::writeFile(dir.file("handle"), TasklintTest::oneErrorHandle("h")));
    std::filesystem::rename(dir.file("handle"), folder / c.unreadable);
    std::filesystem::copy_file(std::string(TASKLINT_EXAMPLES) + "/office-hours.conf",
                               folder / c.readable);

    const ProgramResult r = runProgram({"--dir", c.folder, "--save-output"}, {}, dir.path());
    EXPECT_EQ(4, r.exitCode);
    EXPECT_EQ(crlf("Running \"Tasklint\" (Tasklint)\nValid Handles: \n" + std::string(c.summary) +
                   "\nInvalid Handles: \n\nFiles Created: \n" + c.error),
              r.output);
    // The readable file is valid: nothing is saved beside it.
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(folder),
                               std::filesystem::directory_iterator()));
  }
}

}  // namespace
