// Handle files named beyond ASCII, in the ANSI code page that Windows gives the program its names
// in: every letter of the code page names its file, and a name the code page cannot hold, which
// has no form that opens its file, is named in every run that lists it.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tasklint/tests/HandleSamples.h"
#include "tasklint/tests/ProgramRun.h"
#include "testsupport/TestSupport.h"
#include "testsupport/win32/TestRegistry.h"

namespace {

using TasklintTest::ansiName;
using TasklintTest::crlf;
using TasklintTest::kOneErrorJson;
using TasklintTest::oneErrorHandle;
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
    ASSERT_TRUE(ZorvatTest::writeFile(dir.file("handle"), oneErrorHandle("h")));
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

const std::string kRunning = "Running \"Tasklint\" (Tasklint)\n";

// Letters of code page 1252 that Latin-1 has not (it keeps control codes in 0x80-0x9F), in the
// folder and in the names.
const wchar_t kFolder[] = L"Z\u00fcrich\u2013Nord";
const wchar_t* const kNames[] = {L"Kosten_\u20ac.conf",
                                 L"\u201eAngebot\u201c \u2014 \u0160koda.conf",
                                 L"\u017d\u0153uvre\u2019s.conf"};

// The check that a handle is a regular file read the name one byte to a character, as if the
// code page were Latin-1: "ü" passed, but each letter that code page 1252 keeps in 0x80-0x9F
// named no file, so that such a handle was "Error: Invalid file path" (exit 4) in every kind of
// run, and a path with one in its folder made the same file a duplicate of itself.
TEST(TasklintListing, HandleNamedWithCodePageLettersBeyondLatin1IsRead) {
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP();
  ZorvatTest::TempDir dir;
  const std::string folder = ansiName(kFolder);
  std::filesystem::create_directory(std::filesystem::path(dir.path()) / kFolder);
  std::vector<std::string> files;
  for (const wchar_t* name : kNames) {
    files.push_back(folder + "\\" + ansiName(name));
    ASSERT_TRUE(ZorvatTest::writeFile(dir.file(files.back()),
                                      oneErrorHandle("h" + std::to_string(files.size()))));
  }
  const auto run = [&dir](const std::vector<std::string>& args) {
    return runProgram(args, {}, dir.path());
  };

  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--file", file},
          {"-e", "--file", file},
          {"--file", ".\\" + file, "--handle-dir", folder}}) {
      SCOPED_TRACE(args.front());
      const ProgramResult r = run(args);
      EXPECT_EQ(0, r.exitCode);
      EXPECT_EQ(crlf(kRunning + kOneErrorJson), r.output);
    }
  }

  const ProgramResult saved = run({"--dir", folder, "--save-output"});
  EXPECT_EQ(0, saved.exitCode);
  std::string invalid;
  std::string created;
  for (const std::string& file : std::set<std::string>(files.begin(), files.end())) {
    const std::string json = file.substr(0, file.size() - 5) + ".json";
    invalid += "\t" + file + " - 1 error found\n";
    created += "\t" + json + "\n";
    EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(dir.file(json))) << json;
  }
  EXPECT_EQ(crlf(kRunning + "Valid Handles: \n\nInvalid Handles: \n" + invalid +
                 "\nFiles Created: \n" + created),
            saved.output);

  // A handle of another folder that takes the name of the first is told so.
  ASSERT_TRUE(ZorvatTest::writeFile(dir.file("other.conf"), oneErrorHandle("h1")));
  const ProgramResult other = run({"--file", "other.conf", "--handle-dir", folder});
  EXPECT_EQ(0, other.exitCode);
  EXPECT_NE(
      std::string::npos,
      other.output.find("\"Duplicate name with Z\\u00fcrich\\u2013Nord\\\\Kosten_\\u20ac.conf\""))
      << other.output;
}

// The licence file whose content a licence rule asks for went through the same check: it could
// not be loaded.
TEST(TasklintListing, LicenceFileNamedWithCodePageLettersBeyondLatin1IsRead) {
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP();
  ZorvatTest::TempDir dir;
  std::filesystem::create_directory(std::filesystem::path(dir.path()) / kFolder);
  const std::string licence = dir.file(ansiName(kFolder) + "\\" + ansiName(L"Lizenz_\u20ac.lic"));
  ASSERT_TRUE(ZorvatTest::writeFile(licence, "FEATURE cad\n"));
  ASSERT_TRUE(ZorvatTest::writeFile(
      dir.file("h.conf"),
      "handle\n{\n  name = h\n  executables\n  {\n    app = [type=include, exe=app.bin]\n  }\n"
      "  licenses\n  {\n    license-type = flex\n    license-file = " +
          licence + "\n    l1 = [license-file=yes]\n  }\n}\n"));
  // Read whether or not the files a handle names are checked.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--file", "h.conf"}, {"--file", "h.conf", "-e"}}) {
    SCOPED_TRACE(args.back());
    const ProgramResult r = runProgram(args, {}, dir.path());
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ(crlf(kRunning + "{}\n"), r.output);
  }
}

// The default tasks folder is "dist\seatpruner\tasks" below the configuration folder when that
// exists; below a configuration folder with such a letter it was never found, and the names
// were taken from "seatpruner\tasks".
TEST(TasklintListing, DistTasksFolderBelowCodePageLettersBeyondLatin1IsFound) {
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP();
  ZorvatTest::TempDir dir;
  const std::filesystem::path conf = std::filesystem::path(dir.path()) / kFolder;
  for (const char* tasks : {"seatpruner\\tasks", "dist\\seatpruner\\tasks"}) {
    std::filesystem::create_directories(conf / tasks);
  }
  const std::string confDir = dir.file(ansiName(kFolder));
  ASSERT_TRUE(
      ZorvatTest::writeFile(confDir + "\\seatpruner\\tasks\\plain.conf", oneErrorHandle("h")));
  ASSERT_TRUE(
      ZorvatTest::writeFile(confDir + "\\dist\\seatpruner\\tasks\\dist.conf", oneErrorHandle("h")));
  ASSERT_TRUE(ZorvatTest::writeFile(dir.file("h.conf"), oneErrorHandle("h")));
  ZorvatTest::TestRegistryKey settings("HKEY_LOCAL_MACHINE");
  ASSERT_TRUE(settings.setString("", "ConfigurationDir", confDir));

  const ProgramResult r =
      runProgram({"--file", "h.conf"}, {{"ZORVAT_ENV", settings.path()}}, dir.path());
  EXPECT_EQ(0, r.exitCode);
  EXPECT_NE(std::string::npos, r.output.find("dist.conf")) << r.output;
  EXPECT_EQ(std::string::npos, r.output.find("plain.conf")) << r.output;
}

// The folders read for the names alone (--handle-dir, and --dir beside --file) passed over such
// a file: a duplicate of the validated file's name in it went unseen, and the run ended with 0.
// It is named there as --dir names it.
TEST(TasklintListing, FileNamedBeyondTheCodePageIsNamedInEveryListing) {
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP();
  ZorvatTest::TempDir dir;
  const std::filesystem::path folder = std::filesystem::path(dir.path()) / "h";
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(ZorvatTest::writeFile(dir.file("handle"), oneErrorHandle("dup")));
  std::filesystem::rename(dir.file("handle"), folder / L"\u03A9dup.conf");
  ASSERT_TRUE(ZorvatTest::writeFile(dir.file("f.conf"), oneErrorHandle("dup")));
  const std::string error = "Error: Invalid file path: \"h\\?dup.conf\"\n";
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  const Case kCases[] = {
      {{"--file", "f.conf", "--handle-dir", "h"}, kOneErrorJson + error},
      {{"--file", "f.conf", "--dir", "h"}, kOneErrorJson + error},
      {{"--file", "f.conf", "--dir", "h", "-h", "h"}, kOneErrorJson + error},
      {{"--file", "missing.conf", "-h", "h"},
       error + "Error: Invalid file path: \"missing.conf\"\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProgramResult r = runProgram(c.args, {}, dir.path());
    EXPECT_EQ(4, r.exitCode);
    EXPECT_EQ(crlf(kRunning + c.output), r.output);
  }
}

}  // namespace
