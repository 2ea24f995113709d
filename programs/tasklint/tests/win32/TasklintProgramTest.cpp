// The built zorvat_tasklint.exe, run as a Windows user runs it: the line that names it, the
// information options, the exit codes, the examples folder validated and saved with the same
// results as on Linux, saved results replaced whole, runs that save at once or are killed while
// saving, files that cannot be read, and names beyond ASCII in the JSON.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tasklint/ResultFile.h"
#include "tasklint/tests/HandleSamples.h"
#include "tasklint/tests/ProgramRun.h"
#include "testsupport/TestSupport.h"

namespace {

using TasklintTest::ansiName;
using TasklintTest::crlf;
using TasklintTest::kOneErrorJson;
using TasklintTest::oneErrorHandle;
using TasklintTest::ProgramResult;
using TasklintTest::runProgram;

const std::string kRunning = "Running \"Tasklint\" (Tasklint)\n";

// How many results the folder holds beside its handle files, each checked to be the whole JSON
// of a handle with one error; anything else left there (a work or lock file) is a failure.
int wholeResultsIn(const std::string& folder) {
  int results = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    EXPECT_TRUE(extension == ".conf" || extension == ".json") << entry.path();
    if (extension == ".json") {
      ++results;
      EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(entry.path().string())) << entry.path();
    }
  }
  return results;
}

const std::string kOneErrorHandle = oneErrorHandle("h");

class TasklintProgram : public ::testing::Test {
 protected:
  ProgramResult run(const std::vector<std::string>& args) {
    return runProgram(args, {}, dir_.path());
  }
  // The names in the test's folder.
  std::set<std::string> names() const { return ZorvatTest::namesIn(dir_.path()); }

  ZorvatTest::TempDir dir_;
};

TEST_F(TasklintProgram, InformationOptionsComeAfterTheLineThatNamesTheProgram) {
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  const Case kCases[] = {
      {{"--version"}, "Version=" TASKLINT_REL_VERSION},
      {{"--nodetach", "--revision"}, "Revision=" TASKLINT_REL_REVISION},
      {{"--revision", "--nodetach", "--version"},
       "Version=" TASKLINT_REL_VERSION "\nRevision=" TASKLINT_REL_REVISION},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    const ProgramResult r = run(c.args);
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ(crlf(kRunning + c.output), r.output);
  }
  // The Windows build's own revision.
  EXPECT_STREQ("25228", TASKLINT_REL_REVISION);
}

TEST_F(TasklintProgram, CommandLineErrorsEndWithFour) {
  struct Case {
    std::vector<std::string> args;
    const char* output;
  };
  const Case kCases[] = {
      {{"--bogus"}, "ERROR: Unknown option 'bogus'\n"},
      {{"--file"}, "ERROR: Missing argument to 'file' option\n"},
      {{"--file", "a.conf", "--nodetach", "surplus"}, "ERROR: Too many arguments\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    const ProgramResult r = run(c.args);
    EXPECT_EQ(4, r.exitCode);
    EXPECT_EQ(crlf(kRunning + c.output), r.output);
  }
}

// The examples as the README validates them on Linux, in a copy (the run writes beside them):
// the same summary and JSON files, with the Windows separator in every path.
TEST_F(TasklintProgram, ExamplesFolderGivesTheResultsOfLinux) {
  const std::filesystem::path examples = dir_.file("examples");
  std::filesystem::create_directories(examples);
  std::filesystem::copy(TASKLINT_EXAMPLES, examples / "tasklint");

  const ProgramResult r = run({"--dir", "examples\\tasklint", "--save-output"});
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ(crlf(kRunning + "Valid Handles: \n"
                            "\texamples\\tasklint\\office-hours.conf\n"
                            "\n"
                            "Invalid Handles: \n"
                            "\texamples\\tasklint\\broken.conf - 6 errors found\n"
                            "\texamples\\tasklint\\nightly-cad.conf - 1 error found\n"
                            "\n"
                            "Files Created: \n"
                            "\texamples\\tasklint\\broken.json\n"
                            "\texamples\\tasklint\\nightly-cad.json\n"),
            r.output);

  // Written byte for byte, line feeds only, as on Linux; JSON doubles each backslash.
  EXPECT_EQ(
      "{\n"
      "   \"Error\" : [\n"
      "      {\n"
      "         \"line\" : \"7\",\n"
      "         \"message\" : \"Invalid value of \\\"maybe\\\" for \\\"multiple\\\"\"\n"
      "      },\n"
      "      {\n"
      "         \"line\" : \"8\",\n"
      "         \"message\" : \"Invalid value of \\\"Include\\\" for \\\"type\\\"\"\n"
      "      },\n"
      "      {\n"
      "         \"line\" : \"13\",\n"
      "         \"message\" : \"The Executables section must have atleast a single rule\"\n"
      "      },\n"
      "      {\n"
      "         \"line\" : \"10\",\n"
      "         \"message\" : \"End of file, \\\"License Type\\\" not found in Licenses "
      "Section\"\n"
      "      },\n"
      "      {\n"
      "         \"line\" : \"13\",\n"
      "         \"message\" : \"Missing \\\"}\\\". End of file before end of handle\"\n"
      "      },\n"
      "      {\n"
      "         \"line\" : \"4\",\n"
      "         \"message\" : \"Duplicate name with examples\\\\tasklint\\\\nightly-cad.conf\"\n"
      "      }\n"
      "   ]\n"
      "}\n",
      ZorvatTest::readFile((examples / "tasklint" / "broken.json").string()));
  EXPECT_EQ(
      "{\n"
      "   \"Error\" : [\n"
      "      {\n"
      "         \"line\" : \"4\",\n"
      "         \"message\" : \"Duplicate name with examples\\\\tasklint\\\\broken.conf\"\n"
      "      }\n"
      "   ]\n"
      "}\n",
      ZorvatTest::readFile((examples / "tasklint" / "nightly-cad.json").string()));
  EXPECT_FALSE(std::filesystem::exists(examples / "tasklint" / "office-hours.json"));
}

// The JSON file is written beside its name and takes it whole: a longer earlier file leaves
// no tail, and a write that cannot be done leaves the earlier file as it was.
TEST_F(TasklintProgram, SavedJsonReplacesTheEarlierFileWhole) {
  ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("h.conf"), kOneErrorHandle));
  ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("h.json"), std::string(4096, 'x')));
  const ProgramResult saved = run({"--file", "h.conf", "-s"});
  EXPECT_EQ(0, saved.exitCode) << saved.output;
  EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(dir_.file("h.json")));
  EXPECT_EQ((std::set<std::string>{"h.conf", "h.json"}), names());

  // A folder, not empty, where the new text would be written first.
  ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("h.json"), "earlier"));
  std::filesystem::create_directory(dir_.file("h.json.tmp"));
  ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("h.json.tmp/keep"), "kept"));
  const ProgramResult failed = run({"--file", "h.conf", "-s"});
  EXPECT_EQ(4, failed.exitCode);
  EXPECT_EQ(crlf(kRunning + "Error: Failed to create file h.json\n"), failed.output);
  EXPECT_EQ("earlier", ZorvatTest::readFile(dir_.file("h.json")));
  EXPECT_EQ((std::set<std::string>{"h.conf", "h.json", "h.json.tmp"}), names());

  // A folder where the lock file would go: refused at once, not waited for.
  std::filesystem::remove_all(dir_.file("h.json.tmp"));
  std::filesystem::create_directory(dir_.file("h.json.lock"));
  const ProgramResult locked = run({"--file", "h.conf", "-s"});
  EXPECT_EQ(4, locked.exitCode);
  EXPECT_EQ(crlf(kRunning + "Error: Failed to create file h.json\n"), locked.output);
  EXPECT_EQ("earlier", ZorvatTest::readFile(dir_.file("h.json")));
}

TEST_F(TasklintProgram, PathsThatCannotBeReadEndWithFour) {
  std::filesystem::create_directory(dir_.file("folder"));
  ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("h.conf"), kOneErrorHandle));
  struct Case {
    std::vector<std::string> args;
    const char* output;
  };
  const Case kCases[] = {
      {{"--file", "folder"}, "Error: Invalid file path: \"folder\"\n"},
      {{"--file", "h.conf", "--handle-dir", "no-such-dir"},
       "Error: Invalid directory path: \"no-such-dir\"\n"},
      {{"--file", "h.conf", "--dir", "no-such-dir"},
       "Error: Invalid directory path: \"no-such-dir\"\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    const ProgramResult r = run(c.args);
    EXPECT_EQ(4, r.exitCode);
    EXPECT_EQ(crlf(kRunning + c.output), r.output);
  }
}

// Notepad's UTF-8: a byte-order mark and CR LF line ends.
TEST_F(TasklintProgram, HandleStartingWithAByteOrderMarkIsValid) {
  ASSERT_TRUE(
      ZorvatTest::writeFile(dir_.file("h.conf"),
                            "\xEF\xBB\xBFhandle\r\n{\r\n  name = marked\r\n  executables\r\n  {\r\n"
                            "    app = [type=include, exe=app.exe]\r\n  }\r\n}\r\n"));
  const ProgramResult r = run({"--file", "h.conf"});
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ(crlf(kRunning + "{}\n"), r.output);
}

// A handle file that another program keeps open for itself alone cannot be read: it is named,
// never taken for an empty handle, and the other files of its folder are still reported.
TEST_F(TasklintProgram, HandleFileThatCannotBeReadIsNamedAfterTheOthers) {
  std::filesystem::create_directory(dir_.file("t"));
  ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("t/a.conf"), kOneErrorHandle));
  ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("t/b.conf"), oneErrorHandle("b")));
  const HANDLE held = ::CreateFileA(dir_.file("t/b.conf").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);

  const ProgramResult file = run({"--file", "t\\b.conf"});
  EXPECT_EQ(4, file.exitCode);
  EXPECT_EQ(crlf(kRunning + "Error: Invalid file path: \"t\\b.conf\"\n"), file.output);
  const ProgramResult device = run({"--file", "NUL"});
  EXPECT_EQ(4, device.exitCode);
  EXPECT_EQ(crlf(kRunning + "Error: Invalid file path: \"NUL\"\n"), device.output);

  const ProgramResult folder = run({"--dir", "t", "--save-output"});
  ::CloseHandle(held);
  EXPECT_EQ(4, folder.exitCode);
  EXPECT_EQ(crlf(kRunning + "Valid Handles: \n\nInvalid Handles: \n\tt\\a.conf - 1 error found\n\n"
                            "Files Created: \n\tt\\a.json\n"
                            "Error: Invalid file path: \"t\\b.conf\"\n"),
            folder.output);
  EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(dir_.file("t/a.json")));
}

// Symbolic links cannot be made under Wine; a hard link at the work file's name shows as well
// that the work file is made new, never written through whatever stands there.
TEST_F(TasklintProgram, LinkAtTheWorkFileNameIsNeverWrittenThrough) {
  ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("h.conf"), kOneErrorHandle));
  ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("theirs.txt"), "theirs\n"));
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "an earlier result" : "no result yet");
    std::filesystem::remove(dir_.file("h.json"));
    if (earlier) {
      ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("h.json"), "earlier"));
    }
    ASSERT_NE(0, ::CreateHardLinkA(dir_.file("h.json.tmp").c_str(), dir_.file("theirs.txt").c_str(),
                                   nullptr));
    const ProgramResult r = run({"--file", "h.conf", "-s"});
    EXPECT_EQ(0, r.exitCode) << r.output;
    EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(dir_.file("h.json")));
    EXPECT_EQ("theirs\n", ZorvatTest::readFile(dir_.file("theirs.txt")));
    EXPECT_EQ((std::set<std::string>{"h.conf", "h.json", "theirs.txt"}), names());
  }
}

// What a run killed while saving leaves beside a result: its work file, and a lock file an
// earlier version of the program did not remove. The next run puts its result in place, or,
// when the handle is valid now, only clears them away.
TEST_F(TasklintProgram, NextRunClearsWhatADeadRunLeftBesideTheResult) {
  for (const bool mended : {false, true}) {
    SCOPED_TRACE(mended ? "handle mended" : "handle still wrong");
    ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("h.conf"),
                                      mended ? "handle\n{\n  name = h\n  executables\n  {\n"
                                               "    app = [type=include, exe=a]\n  }\n}\n"
                                             : kOneErrorHandle));
    ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("h.json"), "earlier"));
    ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("h.json.tmp"), "{ \"cut"));
    ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("h.json.lock"), "20240517T083000Z\n"));
    const ProgramResult r = run({"--file", "h.conf", "-s"});
    EXPECT_EQ(0, r.exitCode) << r.output;
    EXPECT_EQ(mended ? "earlier" : kOneErrorJson, ZorvatTest::readFile(dir_.file("h.json")));
    EXPECT_EQ((std::set<std::string>{"h.conf", "h.json"}), names());
  }
}

// A killed run leaves no lock behind that is still taken, and no result that is not whole.
TEST_F(TasklintProgram, RunKilledWhileSavingLeavesOnlyWholeResults) {
  const std::string folder = dir_.file("h");
  std::filesystem::create_directory(folder);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(ZorvatTest::writeFile(folder + "/b" + std::to_string(i) + ".conf",
                                      oneErrorHandle("b" + std::to_string(i))));
  }
  // As soon as a work file stands, a result is being written.
  const std::string pattern = folder + "\\*.json.tmp";
  const auto writing = [&pattern] {
    WIN32_FIND_DATAA found;
    const HANDLE search = ::FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    return true;
  };
  const ProgramResult killed =
      TasklintTest::runProgramKilledWhen(writing, {"--dir", "h", "-s"}, {}, dir_.path());
  if (killed.exitCode != 9) GTEST_SKIP() << "the run ended before it was seen writing";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".json") {
      EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(entry.path().string())) << entry.path();
    }
  }

  const ProgramResult next = run({"--dir", "h", "-s"});
  EXPECT_EQ(0, next.exitCode) << next.output;
  EXPECT_EQ(200, wholeResultsIn(folder));
}

TEST_F(TasklintProgram, ResultLockedForAMomentIsWaitedFor) {
  ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("h.conf"), kOneErrorHandle));
  Zorvat::ResultFile other(dir_.file("h.json"));
  ASSERT_TRUE(other.lock(std::chrono::milliseconds(0)));
  std::thread holder([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.unlock();
  });
  const ProgramResult r = run({"--file", "h.conf", "-s"});
  holder.join();
  EXPECT_EQ(0, r.exitCode) << r.output;
  EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(dir_.file("h.json")));
  EXPECT_EQ((std::set<std::string>{"h.conf", "h.json"}), names());
}

TEST_F(TasklintProgram, TwoSavingRunsOverOneFolderAtOnceBothSaveEveryResult) {
  const std::string folder = dir_.file("h");
  std::filesystem::create_directory(folder);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(ZorvatTest::writeFile(folder + "/b" + std::to_string(i) + ".conf",
                                      oneErrorHandle("b" + std::to_string(i))));
  }
  auto first = std::async(std::launch::async, [this] { return run({"--dir", "h", "-s"}); });
  const ProgramResult second = run({"--dir", "h", "-s"});
  const ProgramResult one = first.get();
  EXPECT_EQ(0, one.exitCode) << one.output;
  EXPECT_EQ(0, second.exitCode) << second.output;
  EXPECT_EQ(200, wholeResultsIn(folder));
}

// Windows hands the program its names in the ANSI code page; the JSON names the files in
// UTF-8, as the Linux build does, so "\u00fc" and never the replacement character "\ufffd".
TEST_F(TasklintProgram, NonAsciiFolderNameReachesTheJsonAsItsLetters) {
  const std::string folder = ansiName(L"B\u00fcro");
  ASSERT_EQ("B\xFCro", folder) << "the tests expect the ANSI code page 1252, got " << ::GetACP();
  std::filesystem::copy(TASKLINT_EXAMPLES, std::filesystem::path(dir_.path()) / L"B\u00fcro");

  const ProgramResult printed = run({"--dir", folder});
  EXPECT_EQ(0, printed.exitCode);
  EXPECT_NE(std::string::npos, printed.output.find("\"Path\" : \"B\\u00fcro\\\\broken.conf\""))
      << printed.output;
  EXPECT_NE(std::string::npos,
            printed.output.find("\"Duplicate name with B\\u00fcro\\\\nightly-cad.conf\""))
      << printed.output;

  const ProgramResult saved = run({"--dir", folder, "--save-output"});
  EXPECT_EQ(0, saved.exitCode);
  // The summary is no JSON: it shows the names as the system gave them.
  EXPECT_NE(std::string::npos, saved.output.find("\t" + folder + "\\broken.json\r\n"))
      << saved.output;
  EXPECT_NE(std::string::npos, ZorvatTest::readFile(dir_.file(folder + "/broken.json"))
                                   .find("\"Duplicate name with B\\u00fcro\\\\nightly-cad.conf\""));
  EXPECT_NE(std::string::npos, ZorvatTest::readFile(dir_.file(folder + "/nightly-cad.json"))
                                   .find("\"Duplicate name with B\\u00fcro\\\\broken.conf\""));
}

}  // namespace
