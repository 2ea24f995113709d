// The built zorvat_tasklint, run as a user runs it: options, output forms, saved files,
// duplicate names, failures and exit codes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tasklint/ResultFile.h"
#include "tasklint/Tasklint.h"
#include "tasklint/tests/HandleSamples.h"
#include "tasklint/tests/ProgramRun.h"
#include "testsupport/TestSupport.h"

namespace {

using TasklintTest::kOneErrorJson;
using TasklintTest::oneErrorHandle;
using TasklintTest::ProgramResult;
using TasklintTest::runProgram;

// A valid handle of the given name.
std::string validHandle(const std::string& name) {
  return "handle\n{\n  name = " + name +
         "\n  executables\n  {\n    app = [type=include, exe=app.bin]\n  }\n}\n";
}

// A handle with an error in each of its many lines: its JSON takes several kilobytes.
std::string manyErrorsHandle() {
  // Sixty lines, colour0 to colour59, each one an error. This makes the JSON longer than the
  // 1024-byte limit of the cut-short test, so that write can never finish within the limit.
  std::string text = "handle\n{\n  name = many\n";
  for (int i = 0; i < 60; ++i) text += "  colour" + std::to_string(i) + " = red\n";
  return text + "}\n";
}

// Each test has its own folder, with the file registry inside it.
class TasklintRun : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }
  void write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(ZorvatTest::writeFile(path(name), text)) << name;
  }
  void makeDir(const std::string& name) { ASSERT_EQ(0, ::mkdir(path(name).c_str(), 0755)) << name; }
  // The run starts in the test's folder with only the file registry's root set, inside that
  // folder. Relative paths such as "bad.conf" therefore resolve there and are printed as given.
  ProgramResult run(const std::vector<std::string>& args) {
    return runProgram(args, {{"ZORVAT_FREG_DIR", path("freg")}}, dir_.path());
  }
  // The names in the test's folder, links included.
  std::set<std::string> names() const { return ZorvatTest::namesIn(dir_.path()); }

  ZorvatTest::TempDir dir_;
};

// --help prints its text from the very start and ends with a newline, and -? prints exactly the
// same. --version prints no newline.
TEST_F(TasklintRun, InformationOptionsPrintTheirTextAndExitZero) {
  const ProgramResult help = run({"--help"});
  EXPECT_EQ(0, help.exitCode);
  EXPECT_EQ(0u, help.output.find("Usage: Tasklint [options]\nOptions:\n  -?\n    --help "));
  EXPECT_NE(std::string::npos,
            help.output.find("  -h <arg>\n    --handle-dir <arg>           : Include duplicate "
                             "name checking\n"));
  EXPECT_NE(std::string::npos,
            help.output.find("\n\n--file <args>\n  - Accepts single argument. Path of the handle "
                             "file.\n"));
  EXPECT_EQ('\n', help.output.back());
  EXPECT_EQ(help.output, run({"-?"}).output);

  const ProgramResult version = run({"--version"});
  EXPECT_EQ(0, version.exitCode);
  EXPECT_EQ("Version=" TASKLINT_REL_VERSION, version.output);
  // An information option ends the run before --file is looked at: nothing.conf does not exist,
  // and the exit code is still 0.
  const ProgramResult both = run({"--revision", "--version", "--file", "nothing.conf"});
  EXPECT_EQ(0, both.exitCode);
  EXPECT_EQ("Version=" TASKLINT_REL_VERSION "\nRevision=" TASKLINT_REL_REVISION, both.output);
}

// Each refused command line prints only its one error line and ends with 4. Per the first case, it
// does so before the named file is read.
TEST_F(TasklintRun, CommandLineErrorsStopTheRunWithExitFour) {
  write("bad.conf", oneErrorHandle("a"));
  struct Case {
    std::vector<std::string> args;
    const char* output;
  };
  const Case kCases[] = {
      {{"--bogus", "--file", "bad.conf"}, "ERROR: Unknown option 'bogus'\n"},
      {{"-x"}, "ERROR: Unknown option 'x'\n"},
      {{"--file"}, "ERROR: Missing argument to 'file' option\n"},
      {{"--file", "bad.conf", "surplus"}, "ERROR: Too many arguments\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    const ProgramResult r = run(c.args);
    EXPECT_EQ(4, r.exitCode);
    EXPECT_EQ(c.output, r.output);
  }
}

// A handle with errors still ends with 0; only its JSON differs from the "{}" of a valid one.
// --debug with an argument is accepted.
TEST_F(TasklintRun, FileResultsArePrintedAsJson) {
  write("good.conf", validHandle("good"));
  write("bad.conf", oneErrorHandle("bad"));
  const ProgramResult good = run({"--file", "good.conf"});
  EXPECT_EQ(0, good.exitCode);
  EXPECT_EQ("{}\n", good.output);
  const ProgramResult bad = run({"-f", "bad.conf", "--debug", "trace"});
  EXPECT_EQ(0, bad.exitCode);
  EXPECT_EQ(kOneErrorJson, bad.output);
}

// As Windows editors save UTF-8, with a byte-order mark and CR LF line ends.
TEST_F(TasklintRun, HandleStartingWithAByteOrderMarkIsValid) {
  // The byte-order mark comes first, and every LF in the valid handle becomes CR LF.
  std::string text = "\xEF\xBB\xBF";
  for (const char c : validHandle("marked"))
    text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  write("h.conf", text);
  const ProgramResult r = run({"--file", "h.conf"});
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ("{}\n", r.output);
}

TEST_F(TasklintRun, FolderResultsCarryTheirPathUnlessSaved) {
  makeDir("t");
  write("t/a.conf", validHandle("a"));
  write("t/b.conf", oneErrorHandle("b"));
  write("t/notes.txt", "not a handle");
  makeDir("t/sub.conf");  // a folder is no handle file
  const ProgramResult r = run({"--dir", "t"});
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ(
      "{}\n"
      "{\n"
      "   \"Data\" : {\n"
      "      \"Error\" : [\n"
      "         {\n"
      "            \"line\" : \"7\",\n"
      "            \"message\" : \"Invalid value of \\\"maybe\\\" for \\\"multiple\\\"\"\n"
      "         }\n"
      "      ],\n"
      "      \"Path\" : \"t/b.conf\"\n"
      "   }\n"
      "}\n",
      r.output);
}

// Only handles with errors get a JSON file, so t/a.json keeps its text. The count is singular for
// one error and plural for c's two.
TEST_F(TasklintRun, SavedRunWritesJsonBesideTheFilesWithErrorsAndSummarises) {
  makeDir("t");
  write("t/a.conf", validHandle("a"));
  write("t/b.conf", oneErrorHandle("b"));
  write("t/c.conf", "handle\n{\n  name = c\n  colour = red\n}\n");  // two errors
  write("t/a.json", "left alone");
  const ProgramResult r = run({"--dir", "t", "--save-output"});
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ(
      "Valid Handles: \n\tt/a.conf\n\n"
      "Invalid Handles: \n\tt/b.conf - 1 error found\n\tt/c.conf - 2 errors found\n\n"
      "Files Created: \n\tt/b.json\n\tt/c.json\n",
      r.output);
  EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(path("t/b.json")));
  EXPECT_EQ("left alone", ZorvatTest::readFile(path("t/a.json")));
}

// Without --file or --dir nothing is printed; with -s the three headings are printed with empty
// lists.
TEST_F(TasklintRun, RunWithoutFileOrFolderPrintsNothingOrTheEmptySummary) {
  const ProgramResult quiet = run({});
  EXPECT_EQ(0, quiet.exitCode);
  EXPECT_EQ("", quiet.output);
  const ProgramResult saved = run({"-s"});
  EXPECT_EQ(0, saved.exitCode);
  EXPECT_EQ("Valid Handles: \n\nInvalid Handles: \n\nFiles Created: \n", saved.output);
}

// Only a folder the command line names must be there: the default one may be missing, and an
// empty one holds no names.
TEST_F(TasklintRun, AbsentDefaultOrEmptyNamedFolderLeavesNothingToCompare) {
  // The file registry named by ZORVAT_FREG points the configuration folder at conf. conf holds no
  // tasks folder, so the default folder is absent in every case.
  makeDir("freg");
  makeDir("freg/ConfigurationDir");
  write("freg/ConfigurationDir/string", path("conf") + "\n");
  makeDir("conf");
  makeDir("empty");
  write("f.conf", validHandle("x"));
  const std::map<std::string, std::string> env{{"ZORVAT_FREG", path("freg")}};
  struct Case {
    std::vector<std::string> args;
    const char* output;
  };
  const Case kCases[] = {
      {{}, ""},
      {{"--file", "f.conf"}, "{}\n"},
      {{"--file", "f.conf", "--handle-dir", "empty"}, "{}\n"},
      {{"--file", "f.conf", "--dir", "empty"}, "{}\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProgramResult r = runProgram(c.args, env, dir_.path());
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ(c.output, r.output);
  }
}

// A folder whose name ends in .conf gets no JSON of its own; its file's result goes beside the
// file. A handle whose name has no .conf ending gets ".json" added: plain becomes plain.json.
TEST_F(TasklintRun, ResultIsSavedUnderTheFileNameNotAFolderName) {
  makeDir("p.conf");
  write("p.conf/h.conf", oneErrorHandle("h"));
  write("plain", oneErrorHandle("plain"));
  const ProgramResult folder = run({"--dir", "p.conf", "-s"});
  EXPECT_EQ(0, folder.exitCode) << folder.output;
  EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(path("p.conf/h.json")));
  EXPECT_FALSE(ZorvatTest::pathExists(path("p.json")));
  const ProgramResult file = run({"--file", "plain", "-s"});
  EXPECT_EQ(0, file.exitCode) << file.output;
  EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(path("plain.json")));
}

// The name set must come back unchanged, so a failed run leaves neither a work file nor a lock
// behind. The folder is removed before the next case because each case makes a different one.
TEST_F(TasklintRun, JsonFileThatCannotBeWrittenFailsTheRun) {
  write("h.conf", oneErrorHandle("h"));
  // A folder stands where the result or its lock would go.
  for (const char* folder : {"h.json", "h.json.lock"}) {
    SCOPED_TRACE(folder);
    makeDir(folder);
    const ProgramResult r = run({"--file", "h.conf", "-s"});
    EXPECT_EQ(4, r.exitCode);
    EXPECT_EQ("Error: Failed to create file h.json\n", r.output);
    EXPECT_EQ((std::set<std::string>{"h.conf", folder}), names());
    std::filesystem::remove(path(folder));
  }
}

// A write cut short by the size limit stands for a full disk.
TEST_F(TasklintRun, JsonWriteCutShortKeepsTheEarlierFileAndLeavesNoPart) {
  // With the 1024-byte limit, the program's write of the long JSON fails partway. Exit 4 and an
  // unchanged name set show that the part written was dropped, and that an earlier h.json survives
  // untouched.
  write("h.conf", manyErrorsHandle());
  const std::uint64_t kLimit = 1024;
  const std::map<std::string, std::string> env{{"ZORVAT_FREG_DIR", path("freg")}};
  struct Case {
    const char* name;
    const char* earlier;  // the JSON file before the run; nullptr: none
  };
  const Case kCases[] = {{"replacing", "{ \"earlier\" : \"result\" }\n"}, {"new", nullptr}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case starts without h.json, so the "new" case really has no earlier result.
    std::filesystem::remove(path("h.json"));
    std::set<std::string> before{"h.conf"};
    if (c.earlier != nullptr) {
      write("h.json", c.earlier);
      before.insert("h.json");
    }
    const ProgramResult r = TasklintTest::runProgramWithFileSizeLimit(
        kLimit, {"--file", "h.conf", "-s"}, env, dir_.path());
    EXPECT_EQ(4, r.exitCode);
    EXPECT_EQ("Error: Failed to create file h.json\n", r.output);
    if (c.earlier != nullptr) {
      EXPECT_EQ(c.earlier, ZorvatTest::readFile(path("h.json")));
    }
    EXPECT_EQ(before, names());
  }
  // Without the limit the whole result takes the name, and nothing of the write stays beside.
  write("h.json", std::string(2 * kLimit, 'x'));
  const ProgramResult r = run({"--file", "h.conf", "-s"});
  EXPECT_EQ(0, r.exitCode) << r.output;
  const std::string json = ZorvatTest::readFile(path("h.json"));
  EXPECT_GT(json.size(), kLimit);
  EXPECT_EQ(0u, json.find("{\n   \"Error\" : [\n"));
  const std::string end = "   ]\n}\n";
  EXPECT_EQ(end, json.substr(json.size() - end.size()));
  EXPECT_EQ((std::set<std::string>{"h.conf", "h.json"}), names());
}

// For both a link to an existing file and a dangling link, the run fails with 4 and the link
// stays. The target keeps its text, and the absent target is never created.
TEST_F(TasklintRun, LinkAtTheJsonNameIsNeverWrittenThrough) {
  write("h.conf", oneErrorHandle("h"));
  write("theirs.txt", "theirs\n");
  for (const char* target : {"theirs.txt", "absent.txt"}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(path("h.json"));
    ASSERT_EQ(0, ::symlink(target, path("h.json").c_str()));
    const ProgramResult r = run({"--file", "h.conf", "-s"});
    EXPECT_EQ(4, r.exitCode);
    EXPECT_EQ("Error: Failed to create file h.json\n", r.output);
    EXPECT_TRUE(std::filesystem::is_symlink(path("h.json")));
    EXPECT_EQ("theirs\n", ZorvatTest::readFile(path("theirs.txt")));
    EXPECT_FALSE(ZorvatTest::pathExists(path("absent.txt")));
    EXPECT_EQ((std::set<std::string>{"h.conf", "h.json", "theirs.txt"}), names());
  }
}

// A link already at the work file's name does not stop the run. The result lands as a regular
// h.json, the link's target is untouched, and the link itself is gone from the folder afterwards.
TEST_F(TasklintRun, LinkAtTheWorkFileNameIsNeverWrittenThrough) {
  write("h.conf", oneErrorHandle("h"));
  write("theirs.txt", "theirs\n");
  for (const char* target : {"theirs.txt", "absent.txt"}) {
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(target) + (earlier ? ", an earlier result" : ", no result yet"));
      std::filesystem::remove(path("h.json"));
      if (earlier) write("h.json", "{ \"earlier\" : \"result\" }\n");
      ASSERT_EQ(0, ::symlink(target, path("h.json.tmp").c_str()));
      const ProgramResult r = run({"--file", "h.conf", "-s"});
      EXPECT_EQ(0, r.exitCode) << r.output;
      EXPECT_FALSE(std::filesystem::is_symlink(path("h.json")));
      EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(path("h.json")));
      EXPECT_EQ("theirs\n", ZorvatTest::readFile(path("theirs.txt")));
      EXPECT_EQ((std::set<std::string>{"h.conf", "h.json", "theirs.txt"}), names());
    }
  }
}

// Killed when its result is written whole and has not yet taken its name, a run leaves the
// earlier result, or none, never an empty one. The next run, at once, puts its result in place
// or, when the handle has been mended meanwhile, clears what the dead run left.
TEST_F(TasklintRun, RunKilledAtItsRenameLeavesNoPartOfAResult) {
  // The preloaded library raises SIGKILL at the first rename of a name ending in ".json.tmp",
  // after the work file is written and before it takes the JSON name.
  const std::map<std::string, std::string> killed{{"ZORVAT_FREG_DIR", path("freg")},
                                                  {"LD_PRELOAD", TASKLINT_KILL_AT_RENAME_LIBRARY},
                                                  {"KILL_AT_RENAME_OF", ".json.tmp"}};
  const std::string earlierJson = "{ \"earlier\" : \"result\" }\n";
  for (const bool earlier : {false, true}) {
    for (const bool mended : {false, true}) {
      SCOPED_TRACE(std::string(earlier ? "an earlier result" : "no result yet") +
                   (mended ? ", handle mended" : ", handle still wrong"));
      // Every case starts from an empty folder, with no lock or work file left by the previous
      // one.
      for (const std::string& name : names()) std::filesystem::remove_all(path(name));
      write("h.conf", oneErrorHandle("h"));
      if (earlier) write("h.json", earlierJson);
      const ProgramResult dead = runProgram({"--file", "h.conf", "-s"}, killed, dir_.path());
      // A process killed by a signal keeps the -1 that ProgramResult starts with, since only a
      // normal exit sets exitCode.
      ASSERT_EQ(-1, dead.exitCode) << dead.output;
      if (earlier) {
        EXPECT_EQ(earlierJson, ZorvatTest::readFile(path("h.json")));
      } else {
        EXPECT_FALSE(ZorvatTest::pathExists(path("h.json")));
      }

      if (mended) write("h.conf", validHandle("h"));
      const ProgramResult next = run({"--file", "h.conf", "-s"});
      EXPECT_EQ(0, next.exitCode) << next.output;
      if (!mended) {
        EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(path("h.json")));
      }
      // Expected names: with no earlier result and a mended handle only h.conf remains, since a
      // valid handle writes no JSON and what the dead run left is cleared. In every other case
      // h.json remains.
      std::set<std::string> left{"h.conf"};
      if (earlier || !mended) left.insert("h.json");
      EXPECT_EQ(left, names());
    }
  }
}

// Another writer holds the lock of a result for a moment: the run waits for its turn.
TEST_F(TasklintRun, ResultLockedForAMomentIsWaitedFor) {
  // The lock is taken in this process and let go after 300 ms while the program waits for it.
  // Afterwards no lock file is left beside the result.
  write("h.conf", oneErrorHandle("h"));
  Zorvat::ResultFile other(path("h.json"));
  ASSERT_TRUE(other.lock(std::chrono::milliseconds(0)));
  std::thread holder([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.unlock();
  });
  const ProgramResult r = run({"--file", "h.conf", "-s"});
  holder.join();
  EXPECT_EQ(0, r.exitCode) << r.output;
  EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(path("h.json")));
  EXPECT_EQ((std::set<std::string>{"h.conf", "h.json"}), names());
}

// Two runs save the same 200 results at the same time, three rounds over. Every JSON must be the
// whole result, and the folder must hold exactly the .conf and .json names, with no lock or work
// file left.
TEST_F(TasklintRun, TwoSavingRunsOverOneFolderAtOnceBothSaveEveryResult) {
  makeDir("h");
  std::set<std::string> expected;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "b" + std::to_string(i);
    write("h/" + name + ".conf", oneErrorHandle(name));
    expected.insert(name + ".conf");
    expected.insert(name + ".json");
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto first = std::async(std::launch::async, [this] { return run({"--dir", "h", "-s"}); });
    const ProgramResult second = run({"--dir", "h", "-s"});
    const ProgramResult one = first.get();
    EXPECT_EQ(0, one.exitCode) << one.output;
    EXPECT_EQ(0, second.exitCode) << second.output;
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path("h"))) {
      const std::string name = entry.path().filename().string();
      found.insert(name);
      if (entry.path().extension() == ".json") {
        EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(entry.path().string())) << name;
      }
    }
    EXPECT_EQ(expected, found);
  }
}

// Every path that cannot be validated prints one error line and ends with 4. A file or folder
// named for the check must exist and be of the right kind; an empty or absent --dir is reported as
// having no configuration files.
TEST_F(TasklintRun, PathsThatCannotBeValidatedFailTheRun) {
  makeDir("empty");
  write("h.conf", validHandle("h"));
  struct Case {
    std::vector<std::string> args;
    const char* output;
  };
  const Case kCases[] = {
      {{"--file", "missing.conf"}, "Error: Invalid file path: \"missing.conf\"\n"},
      {{"--dir", "empty"}, "Error: No configuration files found in source directory: \"empty\"\n"},
      {{"--dir", "nowhere", "-s"},
       "Error: No configuration files found in source directory: \"nowhere\"\n"},
      {{"--file", "50%@{x};.conf"}, "Error: Invalid file path: \"50%@{x};.conf\"\n"},
      // Arguments arrive unchanged: a network path keeps both leading backslashes.
      {{"--file", "\\\\srv\\share.conf"}, "Error: Invalid file path: \"\\\\srv\\share.conf\"\n"},
      // A folder is no handle file, however it reads.
      {{"--file", "empty"}, "Error: Invalid file path: \"empty\"\n"},
      {{"--file", "empty/"}, "Error: Invalid file path: \"empty/\"\n"},
      // A folder named for the duplicate names alone must be there to be read.
      {{"--file", "h.conf", "--handle-dir", "no-such-dir"},
       "Error: Invalid directory path: \"no-such-dir\"\n"},
      {{"-h", "no-such-dir"}, "Error: Invalid directory path: \"no-such-dir\"\n"},
      {{"--file", "h.conf", "--dir", "no-such-dir"},
       "Error: Invalid directory path: \"no-such-dir\"\n"},
      {{"--dir", "empty", "--handle-dir", "h.conf", "-s"},
       "Error: Invalid directory path: \"h.conf\"\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    const ProgramResult r = run(c.args);
    EXPECT_EQ(4, r.exitCode);
    EXPECT_EQ(c.output, r.output);
  }
}

// A name that leads to no regular file it may read: none may pass for an empty handle, and a
// pipe without a writer must not hold the run. The program runs as a user other than root, and
// the test's folders are open to it.
class UnreadableHandles : public TasklintRun {
 protected:
  // The test's folder is opened to every user, so the user nobody can enter it and write results
  // there.
  void SetUp() override { openToOthers(""); }
  void openToOthers(const std::string& folder) {
    ASSERT_EQ(0, ::chmod(path(folder).c_str(), 0777)) << folder;
  }
  // Makes each kind of unreadable handle file in the folder (the test's own when "").
  // "locked.conf" exists but may not be read.
  std::vector<std::string> makeUnreadable(const std::string& folder) {
    // The paths returned are relative to the test's folder, as the program is given them and
    // prints them back.
    const std::string prefix = folder.empty() ? "" : folder + "/";
    write(prefix + "locked.conf", validHandle("locked"));
    // Mode 0 denies every user but root, which is why these tests run the program through
    // runWithoutRoot.
    EXPECT_EQ(0, ::chmod(path(prefix + "locked.conf").c_str(), 0));
    // A pipe with no writer, a link to a device that is no regular file, a link to a missing name,
    // and a link to itself.
    EXPECT_EQ(0, ZorvatTest::makeFifo(path(prefix + "fifo.conf"), 0666));
    EXPECT_EQ(0, ::symlink("/dev/zero", path(prefix + "zero.conf").c_str()));
    EXPECT_EQ(0, ::symlink("absent.conf", path(prefix + "dangling.conf").c_str()));
    EXPECT_EQ(0, ::symlink("looping.conf", path(prefix + "looping.conf").c_str()));
    // Listed in name order, the order the folder tests expect their errors in.
    std::vector<std::string> paths;
    for (const char* name :
         {"dangling.conf", "fifo.conf", "locked.conf", "looping.conf", "zero.conf"}) {
      paths.push_back(prefix + name);
    }
    return paths;
  }
  ProgramResult runWithoutRoot(const std::vector<std::string>& args) {
    return TasklintTest::runProgramWithoutRoot(args, {{"ZORVAT_FREG_DIR", path("freg")}},
                                               dir_.path());
  }
};

// Each kind is refused the same way, with and without saving: exit 4 and the invalid path message.
TEST_F(UnreadableHandles, FileThatCannotBeReadEndsWithFourNotAsEmpty) {
  for (const std::string& file : makeUnreadable("")) {
    SCOPED_TRACE(file);
    for (const char* save : {"", "-s"}) {
      std::vector<std::string> args{"--file", file};
      if (*save != '\0') args.push_back(save);
      const ProgramResult r = runWithoutRoot(args);
      EXPECT_EQ(4, r.exitCode);
      EXPECT_EQ("Error: Invalid file path: \"" + file + "\"\n", r.output);
    }
  }
}

// The runs without the unreadable files give the expected start of each output. b.json is removed
// so that the later saved run must write it again.
TEST_F(UnreadableHandles, FolderReportsTheOtherFilesAndThenNamesEachUnreadableOne) {
  makeDir("t");
  openToOthers("t");
  write("t/a.conf", validHandle("a"));
  write("t/b.conf", oneErrorHandle("b"));
  const ProgramResult printedAlone = runWithoutRoot({"--dir", "t"});
  const ProgramResult savedAlone = runWithoutRoot({"--dir", "t", "-s"});
  ASSERT_EQ(0, savedAlone.exitCode) << savedAlone.output;
  ASSERT_TRUE(std::filesystem::remove(path("t/b.json")));

  std::string errors;
  for (const std::string& file : makeUnreadable("t")) {
    errors += "Error: Invalid file path: \"" + file + "\"\n";
  }
  const ProgramResult printed = runWithoutRoot({"--dir", "t"});
  EXPECT_EQ(4, printed.exitCode);
  // The output of the readable files comes unchanged, followed by one error per unreadable file.
  EXPECT_EQ(printedAlone.output + errors, printed.output);
  const ProgramResult saved = runWithoutRoot({"--dir", "t", "-s"});
  EXPECT_EQ(4, saved.exitCode);
  EXPECT_EQ(savedAlone.output + errors, saved.output);
  EXPECT_EQ(kOneErrorJson, ZorvatTest::readFile(path("t/b.json")));
}

// The folder read for the names alone passed over every file it could not read: a duplicate of
// the validated file's name there went unseen, and the run ended with 0. Each such file is now
// named as --dir names it, whichever folder the names come from.
TEST_F(UnreadableHandles, FolderScannedForNamesNamesEachUnreadableFile) {
  makeDir("h");
  openToOthers("h");
  std::string errors;
  for (const std::string& file : makeUnreadable("h")) {
    errors += "Error: Invalid file path: \"" + file + "\"\n";
  }
  write("f.conf", validHandle("f"));
  // The default tasks folder, named by the configuration folder of the file registry.
  makeDir("freg");
  makeDir("freg/ConfigurationDir");
  write("freg/ConfigurationDir/string", path("conf") + "\n");
  for (const char* folder : {"conf", "conf/seatpruner", "conf/seatpruner/tasks"}) makeDir(folder);
  // The default tasks folder holds a dangling link, so a run with no folder named still reports
  // that one path.
  const std::string dangling = path("conf/seatpruner/tasks/dangling.conf");
  ASSERT_EQ(0, ::symlink("absent.conf", dangling.c_str()));
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  // Every case ends with 4. The file's own result comes first, then each unreadable name from
  // whichever folder was scanned.
  const Case kCases[] = {
      {{"--file", "f.conf", "--handle-dir", "h"}, "{}\n" + errors},
      {{"--file", "f.conf", "--dir", "h"}, "{}\n" + errors},
      {{"--dir", "h"}, errors},
      {{"--file", "f.conf"}, "{}\nError: Invalid file path: \"" + dangling + "\"\n"},
      // The run ends at a --file it cannot read, naming what the scan could not read first.
      {{"--file", "missing.conf", "--handle-dir", "h"},
       errors + "Error: Invalid file path: \"missing.conf\"\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ProgramResult r = runWithoutRoot(c.args);
    EXPECT_EQ(4, r.exitCode);
    EXPECT_EQ(c.output, r.output);
  }
}

// Two handles share a name, and two have no name at all.
TEST_F(TasklintRun, HandlesOfOneFolderSharingANameAreReportedOnBothSides) {
  makeDir("t");
  write("t/a.conf", validHandle("shared"));
  write("t/b.conf", "# a comment first\n" + validHandle("shared"));
  write("t/c.conf", "handle\n{\n  executables\n  {\n    app = [type=include, exe=a]\n  }\n}\n");
  write("t/d.conf", "handle\n{\n  executables\n  {\n    app = [type=include, exe=a]\n  }\n}\n");
  const ProgramResult r = run({"--dir", "t", "-s"});
  EXPECT_EQ(0, r.exitCode) << r.output;
  // Each gets the other's path at the line of its own name, after its other errors; handles
  // without a name are never duplicates.
  EXPECT_NE(std::string::npos, ZorvatTest::readFile(path("t/a.json"))
                                   .find("\"line\" : \"3\",\n         \"message\" : \"Duplicate "
                                         "name with t/b.conf\""));
  EXPECT_NE(std::string::npos, ZorvatTest::readFile(path("t/b.json"))
                                   .find("\"line\" : \"4\",\n         \"message\" : \"Duplicate "
                                         "name with t/a.conf\""));
  EXPECT_EQ(std::string::npos, ZorvatTest::readFile(path("t/c.json")).find("Duplicate"));
  EXPECT_EQ(std::string::npos, ZorvatTest::readFile(path("t/d.json")).find("Duplicate"));
}

// The same file reached through ./, a doubled slash or a linked folder is still that file, so it
// is never its own duplicate.
TEST_F(TasklintRun, FileIsNotItsOwnDuplicateHoweverItsPathIsWritten) {
  makeDir("d");
  write("d/x.conf", validHandle("x"));
  ASSERT_EQ(0, ::symlink("d", path("link").c_str()));
  for (const char* file : {"d/x.conf", "./d/x.conf", "link/x.conf", "d//x.conf"}) {
    SCOPED_TRACE(file);
    const ProgramResult r = run({"--file", file, "--handle-dir", "d"});
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ("{}\n", r.output);
  }
  // A copy is another file.
  write("y.conf", validHandle("x"));
  const ProgramResult copy = run({"--file", "y.conf", "-h", "d"});
  EXPECT_NE(std::string::npos, copy.output.find("Duplicate name with d/x.conf")) << copy.output;
}

// The folder's files are only compared against, not reported: only the result for f.conf is
// printed, though d/x.conf has an error of its own.
TEST_F(TasklintRun, FileAndFolderTogetherValidateTheFileAgainstTheFolder) {
  makeDir("d");
  write("d/x.conf", oneErrorHandle("x"));
  write("f.conf", validHandle("x"));
  const ProgramResult r = run({"--file", "f.conf", "--dir", "d"});
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ(
      "{\n"
      "   \"Error\" : [\n"
      "      {\n"
      "         \"line\" : \"3\",\n"
      "         \"message\" : \"Duplicate name with d/x.conf\"\n"
      "      }\n"
      "   ]\n"
      "}\n",
      r.output);
}

// The missing license file is reported only when file checking is on; -e is the same as
// --enable-file-checking.
TEST_F(TasklintRun, NamedFilesAreCheckedOnlyWithFileChecking) {
  write("h.conf",
        "handle\n{\n  name = h\n  executables\n  {\n    app = [type=include, exe=app.bin]\n  }\n"
        "  licenses\n  {\n    license-type = flex\n    license-file = " +
            path("missing.lic") + "\n  }\n}\n");
  EXPECT_EQ("{}\n", run({"--file", "h.conf"}).output);
  const ProgramResult checked = run({"--file", "h.conf", "--enable-file-checking"});
  EXPECT_NE(std::string::npos,
            checked.output.find("Non-existing or inaccessible license-file \\\"" +
                                path("missing.lic") + "\\\""))
      << checked.output;
  EXPECT_EQ(checked.output, run({"--file", "h.conf", "-e"}).output);
}

// With only conf/seatpruner/tasks present, that folder is compared against. Once
// conf/dist/seatpruner/tasks exists it is used instead, and plain.conf is no longer mentioned.
TEST_F(TasklintRun, DefaultTasksFolderIsTheOneThatExists) {
  // The configuration folder comes from the file registry named by ZORVAT_FREG.
  makeDir("freg");
  makeDir("freg/ConfigurationDir");
  write("freg/ConfigurationDir/string", path("conf") + "\n");
  for (const char* folder : {"conf", "conf/seatpruner", "conf/seatpruner/tasks"}) makeDir(folder);
  write("conf/seatpruner/tasks/plain.conf", validHandle("x"));
  write("f.conf", validHandle("x"));
  const std::map<std::string, std::string> env{{"ZORVAT_FREG", path("freg")}};

  ProgramResult r = runProgram({"--file", "f.conf"}, env, dir_.path());
  EXPECT_NE(std::string::npos,
            r.output.find("Duplicate name with " + path("conf/seatpruner/tasks/plain.conf")))
      << r.output;

  for (const char* folder : {"conf/dist", "conf/dist/seatpruner", "conf/dist/seatpruner/tasks"}) {
    makeDir(folder);
  }
  write("conf/dist/seatpruner/tasks/dist.conf", validHandle("x"));
  r = runProgram({"--file", "f.conf"}, env, dir_.path());
  EXPECT_NE(std::string::npos,
            r.output.find("Duplicate name with " + path("conf/dist/seatpruner/tasks/dist.conf")))
      << r.output;
  EXPECT_EQ(std::string::npos, r.output.find("plain.conf")) << r.output;
}

// JSON escapes every letter beyond ASCII: the names are the UTF-8 text of the folder's name.
TEST_F(TasklintRun, NonAsciiFolderNameReachesTheJsonAsItsLetters) {
  makeDir("B\xC3\xBCro");
  write("B\xC3\xBCro/a.conf", validHandle("same"));
  write("B\xC3\xBCro/b.conf", validHandle("same"));
  const ProgramResult printed = run({"--dir", "B\xC3\xBCro"});
  EXPECT_EQ(0, printed.exitCode);
  EXPECT_NE(std::string::npos, printed.output.find("\"Path\" : \"B\\u00fcro/a.conf\""))
      << printed.output;
  EXPECT_NE(std::string::npos, printed.output.find("\"Duplicate name with B\\u00fcro/b.conf\""))
      << printed.output;
}

// Skipped when the examples are not found. nightly-cad.conf is valid on its own, while the folder
// run reports broken.conf and a duplicate of nightly-cad's name.
TEST_F(TasklintRun, ExamplesValidateAsTheReadmeShows) {
  const std::string examples = TASKLINT_EXAMPLES;
  if (!ZorvatTest::pathExists(examples)) GTEST_SKIP() << "no examples at " << examples;
  EXPECT_EQ("{}\n", run({"--file", examples + "/nightly-cad.conf"}).output);
  const ProgramResult folder = run({"--dir", examples});
  EXPECT_EQ(0, folder.exitCode);
  EXPECT_NE(std::string::npos, folder.output.find("\"Path\" : \"" + examples + "/broken.conf\""))
      << folder.output;
  EXPECT_NE(std::string::npos,
            folder.output.find("Duplicate name with " + examples + "/nightly-cad.conf"))
      << folder.output;
}

}  // namespace
