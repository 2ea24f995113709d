/*
 * Tests how CopyParams resolves a copy target. SetUp writes a.txt so the target exists, and each
 * case checks the name that getTargetFile or getTargetDir returns and the error text it sets.
 * Answers given to a RecordingReporter decide the question put to the user, and the reporter's
 * lines record each question and report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileLibTestSupport.h"
#include "filelib/CopyParams.h"
#include "testsupport/TestSupport.h"

namespace {

using FileLibTest::RecordingReporter;
using FileLibTest::thrown;
using ZorvatFilelib::CopyParams;
using ZorvatFilelib::DirTarget;
using ZorvatFilelib::FileTarget;

class CopyParamsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ZorvatTest::writeFile(target_, "old")); }

  ZorvatTest::TempDir dir_;
  const std::string target_ = dir_.file("a.txt");
};

struct FlagCase {
  const char* name;
  int flags;
  const char* suffix;  // appended to the directory for the expected name; nullptr: none
  // Expected error text; empty when the call must succeed.
  const char* error;
};

TEST_F(CopyParamsTest, FlagsDecideWhatAnExistingTargetBecomes) {
  // An empty name with no error (skip) differs from an empty name with "target exists" (refusal);
  // asking without a reporter falls back to refusal.
  const FlagCase cases[] = {
      {"enumerate", 3, "/a-0001.txt", ""},
      {"overwrite", 2, "/a.txt.cpytmp", ""},
      {"skip", 1, nullptr, ""},
      {"refuse", 0, nullptr, "target exists"},
      {"ask without reporter", 4 | 3, nullptr, "target exists"},
      {"merge is for directories", 8, nullptr, "target exists"},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    CopyParams params(c.flags);
    std::string error;
    const std::string resolved = params.getTargetFile("copyfile(a.txt)", target_, error);
    // The expected name is the fixture directory plus suffix, or empty when suffix is nullptr.
    EXPECT_EQ(c.suffix == nullptr ? std::string() : dir_.path() + c.suffix, resolved);
    EXPECT_EQ(c.error, error);
  }
}

TEST_F(CopyParamsTest, FreeTargetsComeBackUnchangedWhateverTheFlags) {
  for (const int flags : {0, 1, 2, 3, 4, 8}) {
    CopyParams params(flags);
    std::string error;
    EXPECT_EQ(dir_.file("free"), params.getTargetFile("op", dir_.file("free"), error));
    EXPECT_EQ("", error);
  }
  // An empty target returns empty at once and leaves error as the caller set it rather than
  // clearing it.
  CopyParams params(0);
  std::string error = "untouched";
  EXPECT_EQ("", params.getTargetFile("op", "", error));
  EXPECT_EQ("untouched", error);
}

TEST_F(CopyParamsTest, OverwriteRefusesATemporaryCopyInAnyCase) {
  // The temporary-copy suffix is recognised whatever its case, and overwriting such a file is
  // refused.
  ASSERT_TRUE(ZorvatTest::writeFile(dir_.file("a.CPYTMP"), "x"));
  CopyParams params(2);
  std::string error;
  EXPECT_EQ("", params.getTargetFile("op", dir_.file("a.CPYTMP"), error));
  EXPECT_EQ("cannot replace cpytmp files", error);
}

TEST_F(CopyParamsTest, MergeAndResolvedTargetsStayAsTheyAre) {
  CopyParams merge(8);
  std::string error;
  EXPECT_EQ(dir_.path(), merge.getTargetDir("copydir(x)", dir_.path(), error));
  RecordingReporter reporter({2});
  CopyParams resolved(reporter, 4);
  // With targetResolved set, the target is returned as given, and the reporter is never asked
  // although it holds an answer.
  resolved.targetResolved = true;
  EXPECT_EQ(target_, resolved.getTargetFile("copyfile(a.txt)", target_, error));
  EXPECT_TRUE(reporter.lines.empty());
}

struct AnswerCase {
  const char* name;
  std::int32_t answer;
  const char* suffix;
  const char* error;
};

TEST_F(CopyParamsTest, ReporterAnswersPickTheName) {
  const AnswerCase cases[] = {
      {"yes", 1, "/a.txt.cpytmp", ""},
      {"enumerate", 2, "/a-0001.txt", ""},
      {"merge, also for a file", 3, "/a.txt", ""},
      {"unknown", 7, nullptr, "unknown error"},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingReporter reporter({c.answer});
    // Only answers 1 to 3 choose a name. Answer 3 returns the existing target itself even for a
    // file, and any other value gives an empty name with "unknown error". The question is asked
    // exactly once.
    CopyParams params(reporter, 4 | 3);
    std::string error;
    EXPECT_EQ(c.suffix == nullptr ? std::string() : dir_.path() + c.suffix,
              params.getTargetFile("copyfile(a.txt)", target_, error));
    EXPECT_EQ(c.error, error);
    ASSERT_EQ(1U, reporter.lines.size());
    EXPECT_EQ("ask copyfile Target exists, overwrite? No Yes Enumerate", reporter.lines[0]);
  }
}

TEST_F(CopyParamsTest, DirectoryOperationsAreOfferedAMerge) {
  RecordingReporter reporter({3});
  CopyParams params(reporter, 4);
  std::string error;
  // A directory operation adds Merge to the offered choices.
  EXPECT_EQ(target_, params.getTargetDir("copydir(x)", target_, error));
  EXPECT_EQ(
      std::vector<std::string>{"ask copyfile Target exists, overwrite? No Yes Enumerate Merge"},
      reporter.lines);
}

TEST_F(CopyParamsTest, NoAndAbortEndTheOperationWithAReport) {
  RecordingReporter no({0});
  CopyParams refused(no, 4);
  std::string error;
  const auto targetExists =
      thrown([&] { refused.getTargetFile("copyfile(a.txt)", target_, error); });
  EXPECT_EQ("TargetExists", targetExists.name);
  // Answer 0 throws TargetExists and answer -1 throws OperationAborted; in both cases the
  // reporter's last line ends the operation as aborted.
  EXPECT_EQ("\"" + target_ + "\" must not exists prior to operation (copy)", targetExists.text);
  EXPECT_EQ("end copyfile 1 aborted", no.lines.back());

  RecordingReporter abort({-1});
  CopyParams aborted(abort, 4);
  const auto operationAborted =
      thrown([&] { aborted.getTargetFile("copyfile(a.txt)", target_, error); });
  EXPECT_EQ("OperationAborted", operationAborted.name);
  EXPECT_EQ("Operation (\"copy\") was aborted (\"Target exists\")", operationAborted.text);
  EXPECT_EQ("end copyfile 1 aborted", abort.lines.back());
}

TEST_F(CopyParamsTest, ReportsGoNowhereWithoutAReporterAndInitResets) {
  RecordingReporter reporter;
  // Reports reach the reporter as lines until init. init drops the reporter and restores blockSize
  // 1024 and flags 0, so the later start report adds no line.
  CopyParams params(reporter, 3, 10);
  params.reportOperationStart("op", 2);
  params.reportOperationUpdate("op", 1);
  params.reportOperationEnd("op", ZorvatFilelib::OperationCompleted, "");
  EXPECT_EQ((std::vector<std::string>{"start op 2", "update op 1", "end op 0"}), reporter.lines);
  params.init();
  EXPECT_EQ(nullptr, params.reporter);
  EXPECT_EQ(1024U, params.blockSize);
  EXPECT_EQ(0, params.flags);
  params.reportOperationStart("op", 2);
  EXPECT_EQ(3U, reporter.lines.size());
}

}  // namespace
