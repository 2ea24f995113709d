// The SimpleFlex licence type: its lmutil command line, the version run and the data
// structure built from one preliminary poll.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/SeatrakSearcher.h"
#include "common/Tokenizer.h"
#include "seatrak/tests/SimpleFlexTestSupport.h"

namespace {

using SeatrakTest::lmstatReport;
using SeatrakTest::SimpleFlexProbe;

const char* const kIdleBlock =
    "Users of solver:  (Total of 10 licenses issued;  Total of 0 licenses in use)\n\n"
    "  \"solver\" v2.0, vendor: alpha, expiry: 31-dec-2030\n"
    "  floating license\n\n";

class SimpleFlexTypeTest : public SeatrakTest::ParserFixture {};

struct CommandCase {
  const char* name;
  std::string arguments;
  std::string licenseServer;
  std::string commandLine;
};

TEST_F(SimpleFlexTypeTest, CompletesTheLmstatArguments) {
  const std::string files = "\"/lic/a.dat;/lic/b.dat\"";
  const CommandCase cases[] = {
      {"licence files quoted", "lmstat", "", "lmutil lmstat -c " + files + " -a"},
      {"licence server bare", "lmstat", "27000@s", "lmutil lmstat -c 27000@s -a"},
      {"server placeholder keeps the order", "lmstat -a -c $license-server", "27000@s",
       "lmutil lmstat -a -c 27000@s"},
      {"server placeholder without server", "lmstat -a -c $license-server", "",
       "lmutil lmstat -a -c " + files},
      {"version query", "-v", "27000@s", "lmutil -v"},
      {"version query in capitals", "-V", "27000@s", "lmutil -V"},
      {"not only the version query", "-v -a", "27000@s", "lmutil -v -a -c 27000@s"},
      {"-all holds -a", "lmstat -all", "27000@s", "lmutil lmstat -all -c 27000@s"},
      {"-a first", "-a lmstat", "27000@s", "lmutil -a lmstat -c 27000@s"},
      {"placeholder in capitals is not replaced", "lmstat -c $LICENSE", "27000@s",
       "lmutil lmstat -c $LICENSE -a"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimpleFlexProbe type;
    type.servers_ = {"entry", "/lic/a.dat", "/lic/b.dat"};
    type.setLicenseServer(c.licenseServer);
    auto process = type.createProcessInstance("lmutil", c.arguments);
    ASSERT_FALSE(process.isNull());
    EXPECT_EQ(c.commandLine, process.get()->getCommandLine());
  }
}

struct VersionCase {
  const char* output;
  const char* version;
};

TEST_F(SimpleFlexTypeTest, ReadsTheLmutilVersionBanner) {
  const VersionCase cases[] = {
      {"lmutil v11.16.2.0 build 269460 x64_lsb\n", "v11.16.2.0 build 269460 x64_lsb"},
      // Line ends are dropped, not replaced: the second line runs on.
      {"lmutil v11.13 build 1\nx64_lsb\n", "v11.13 build 1x64_lsb"},
      {"lmutil - Copyright (c) 1989-2019\n", ""},
      {"command not found\n", "N/A"},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.output);
    SimpleFlexProbe type;
    const std::string text = c.output;
    Zorvat::Tokenizer words(text, &type.reportSearcher_);
    type.parseLmutilVersion(words);
    EXPECT_EQ(c.version, type.lmstatVersion_);
  }
}

TEST_F(SimpleFlexTypeTest, VersionRunOnlyForDataLogsAbove22) {
  {
    SimpleFlexProbe type;
    ASSERT_TRUE(type.build(lmstatReport(kIdleBlock)));
    EXPECT_EQ("N/A", type.lmstatVersion_);
  }
  Zorvat::LicenseType::setDataLogVersion(22);
  SimpleFlexProbe type;
  ASSERT_TRUE(type.build(lmstatReport(kIdleBlock)));
  EXPECT_EQ("", type.lmstatVersion_);
}

TEST_F(SimpleFlexTypeTest, VersionRunAsksTheStatusTool) {
  SimpleFlexProbe type;
  type.setStatusCommand(SeatrakTest::fakeLmutil());
  type.setVersionArguments("-v");
  // Without a time-out of its own the run has none to wait: a slow start loses the answer.
  type.setTimeout(Zorvat::TimeSpan(std::int64_t{10}));
  ASSERT_TRUE(type.build(lmstatReport(kIdleBlock)));
  EXPECT_EQ("v11.16.2.0 build 269460 x64_lsb", type.lmstatVersion_);
}

TEST_F(SimpleFlexTypeTest, NoServerAndNoLicenceFileRejectsTheType) {
  SimpleFlexProbe type;
  type.setLicenseServer("  ");
  type.servers_ = {"entry"};
  EXPECT_FALSE(type.build(lmstatReport(kIdleBlock)));
  ASSERT_EQ(1u, messages(24).size());
  const auto warnings = messages(25);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ((std::vector<std::string>{"SimpleFlex", "License file"}), warnings[0].params);
  // The report was never asked for, and a configuration that can never work is not tried
  // again.
  EXPECT_EQ(1u, type.outputs.size());
  EXPECT_FALSE(type.isStatusUnreadable());
  // The reason standard error gives for the dropped entry.
  EXPECT_EQ("the entry has neither license-server nor license-file", type.getSetupFault());
}

TEST_F(SimpleFlexTypeTest, MissingLicenceFileIsReportedAndTheBuildGoesOn) {
  const std::string present = dir_.file("license.dat");
  ASSERT_TRUE(ZorvatTest::writeFile(present, "SERVER lic2 ANY 27000\n"));
  SimpleFlexProbe type;
  type.setLicenseServer("");
  type.servers_ = {"entry", "/nonexistent/site1/license.dat", present};
  ASSERT_TRUE(type.build(lmstatReport(kIdleBlock)));
  const auto errors = messages(1);
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(std::vector<std::string>{"/nonexistent/site1/license.dat"}, errors[0].params);
  const auto warnings = messages(25);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ((std::vector<std::string>{"SimpleFlex", "License File"}), warnings[0].params);
  // The first licence file names the directory, present or not.
  EXPECT_EQ("site1", type.attribute("dir"));
}

struct RejectedBuild {
  const char* name;
  std::vector<std::string> outputs;  // none: the status command fails
  const char* reason;
};

TEST_F(SimpleFlexTypeTest, BuildWithoutUsableReportRejectsTheType) {
  const RejectedBuild cases[] = {
      {"no feature block", {lmstatReport("")}, "Missing output"},
      {"failed status command", {}, "Missing output"},
      {"tool error", {"lmutil - Copyright\nCannot connect to license server\n"}, "12.2"},
      {"other manager", {"rlmutil v15.1\n\n\trlm status on lic (port 5053)\n"}, "12.2"},
  };
  for (const RejectedBuild& c : cases) {
    SCOPED_TRACE(c.name);
    messenger_->records.clear();
    SimpleFlexProbe type;
    type.outputs.assign(c.outputs.begin(), c.outputs.end());
    EXPECT_FALSE(type.buildDataStructure());
    // A rejected type takes no part in the run: no data log is finalised for it.
    EXPECT_FALSE(type.hasPolled_);
    const auto warnings = messages(25);
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ((std::vector<std::string>{"SimpleFlex", c.reason}), warnings[0].params);
  }
}

// lmstat reached the licence server while its vendor daemons were down or still starting, so
// the report held no "Users of" block: the entry was dropped for the whole run, though the
// daemons answered a minute later. Such a build fails as one whose status could not be read;
// the build of a later poll time reads the features.
TEST_F(SimpleFlexTypeTest, ReportWithoutAFeatureFailsTheBuildAsAStatusThatCouldNotBeRead) {
  struct Case {
    const char* name;
    std::string report;
  };
  const Case cases[] = {
      {"vendor daemons down", SeatrakTest::report("simpleflex", "daemons-down.txt")},
      {"no feature block", lmstatReport("")},
      {"report ends after the server block",
       "lmutil - Copyright (c) 1989-2019 Example Software.\n"
       "Flexible License Manager status on Tue 3/4/2025 9:30\n\n"
       "License server status: 27000@lic2\n"
       "    License file(s) on lic2: /opt/lic/license.dat:\n\n"
       "lic2: license server UP (MASTER) v11.16.2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimpleFlexProbe type;
    EXPECT_FALSE(type.build(c.report));
    EXPECT_TRUE(type.isStatusUnreadable());
    EXPECT_EQ("its report lists no feature", type.getStatusFailure());
    EXPECT_FALSE(type.hasPolled_);

    type.clearStatusUnreadable();
    ASSERT_TRUE(type.build(SeatrakTest::report("simpleflex", "two-vendors.txt")));
    EXPECT_EQ("alpha", type.productOf("solver", true));
  }
}

TEST_F(SimpleFlexTypeTest, DataStructureHoldsTheReportFeaturesWithoutUsage) {
  SimpleFlexProbe type;
  ASSERT_TRUE(type.build(SeatrakTest::report("simpleflex", "two-vendors.txt")));
  EXPECT_EQ("alpha", type.productOf("solver", true));
  EXPECT_EQ("beta", type.productOf("mesher", true));
  EXPECT_EQ("<<unknown>>", type.productOf("viewer", true));
  EXPECT_EQ("beta", type.productOf("SERIAL", true));
  for (const auto& feature : type.features(true)) {
    SCOPED_TRACE(feature->getName());
    EXPECT_TRUE(feature->getEntries().empty());
    EXPECT_EQ("-1", feature->getVersion());
  }
  // The parsed status keeps its entries for the first poll.
  EXPECT_EQ(3u, type.feature("solver")->getEntries().size());
}

TEST_F(SimpleFlexTypeTest, CopyForAnotherLicenceFileKeepsTheSettings) {
  SimpleFlexProbe configured;
  configured.setLicenseServer("27000@s");
  configured.setDomainName("example.net");
  configured.setUseFqdnNames(true);
  configured.setVersionArguments("-v");
  SimpleFlexProbe copy(configured);
  EXPECT_EQ("SimpleFlex", copy.getType());
  EXPECT_EQ("lmutil lmstat -c 27000@s -a",
            copy.createProcessInstance("lmutil", "lmstat").get()->getCommandLine());
  // The copy cuts reports into the same words (an at sign inside a word) and qualifies hosts.
  copy.pollText(lmstatReport(kIdleBlock));
  EXPECT_EQ("27000@lic2", copy.serverListText_);
  EXPECT_EQ("lic2.example.net", copy.attribute("cluster"));
  EXPECT_EQ("alpha", copy.productOf("solver"));
}

}  // namespace
