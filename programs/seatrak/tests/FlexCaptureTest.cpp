// Reports captured from real FlexNet licence servers by third parties, read from the shared
// report folder. The expected values are this poller's reading of each report; where the
// capture's source read it otherwise, the comment says so.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/StringTools.h"
#include "seatrak/tests/FlexTestSupport.h"

namespace {

using SeatrakTest::FlexProbe;
using Zorvat::Entry;
using Zorvat::Flex;
using Zorvat::LicenseType;

const char* const kFolder = "flexlm";

struct CaptureCase {
  const char* file;
  // False: no lmstat -a report (another lmstat command, or a hand-made text without the
  // report's first lines); the poll fails as for any other tool's output.
  bool report;
  int features;  // distinct status features; -1 not checked
  std::vector<std::string> servers;
  std::vector<std::string> daemons;
};

void PrintTo(const CaptureCase& c, std::ostream* out) { *out << c.file; }

const CaptureCase kCaptures[] = {
    {"mjtrangoni__flexlm_exporter__lmstat_app1.txt",
     true,
     53,
     {"host-1.domain.net;UP;11.7", "host2.domain.net;UP;11.7;MASTER", "host3.domain.net;UP;11.7"},
     {"VENDOR1: UP v11.6"}},
    {"mjtrangoni__flexlm_exporter__lmstat_app2.txt",
     true,
     10,
     {"host1;UP;11.13", "host2;UP;11.13;MASTER", "host3;UP;11.13"},
     {"vendor1: UP v11.13"}},
    {"mjtrangoni__flexlm_exporter__lmstat_app3.txt",
     true,
     46,
     {"host1;UP;11.14;MASTER", "host2;UP;11.14", "host3;UP;11.14"},
     {"daemon1: UP v11.14", "DAEMON2: UP v11.13"}},
    {"mjtrangoni__flexlm_exporter__lmstat_app4.txt",
     true,
     60,
     {"licensevm.domain.example;UP;11.19.6;MASTER"},
     {"LMCOMSOL: UP v11.19.6"}},
    {"mjtrangoni__flexlm_exporter__lmstat_app5.txt",
     true,
     122,
     {"host.example.com;UP;11.19.6;MASTER"},
     {"MLM: UP v11.19.6"}},
    // Copied with an empty line after every line: its second line is empty, so the marker
    // test rejects it (see RestoredCaptureWithDoubledLines for its content).
    {"mjtrangoni__flexlm_exporter__lmstat_app6.txt", false, -1, {}, {}},
    {"mjtrangoni__flexlm_exporter__lmstat_i_app1.txt", false, -1, {}, {}},
    {"mjtrangoni__flexlm_exporter__lmstat_i_app2.txt", false, -1, {}, {}},
    {"mjtrangoni__flexlm_exporter__lmstat_new.txt", false, -1, {}, {}},
    {"mjtrangoni__flexlm_exporter__lmstat_old.txt", false, -1, {}, {}},
    // host3 cannot be reached: it has no server line of its own, only a port.
    {"mjtrangoni__flexlm_exporter__lmstat_server_down.txt",
     true,
     2,
     {"host1;UP;11.13", "host2;UP;11.13;MASTER"},
     {"daemon: UP v11.13.1"}},
    // Two spellings of one host are two servers here.
    {"mjtrangoni__flexlm_exporter__lmstat_server_up_win.txt",
     true,
     0,
     {"BVS15004;UP;11.12;MASTER", "bvs15004;UP;11.12"},
     {"ptc_d: UP v11.14"}},
    {"AmberDante__flexlm-stat-json__main_test-getLicenseServersInfo-test1.txt",
     true,
     2,
     {"iss.samba.gazpromproject.ru;UP;11.16.2;MASTER"},
     {"adskflex: UP v11.16.2"}},
    {"AmberDante__flexlm-stat-json__main_test-getLicenseServersInfo-test2.txt",
     true,
     3,
     {"iss.samba.gazpromproject.ru;UP;11.16.2;MASTER", "iss.samba.gazpromproject.ru;UP;11.13"},
     {"adskflex: UP v11.16.2", "unisw20: UP v11.13"}},
    {"AmberDante__flexlm-stat-json__main_test-getLicenseServersInfo-lmstat-vd.txt",
     false,
     -1,
     {},
     {}},
    // UTF-16LE with byte-order mark and CR LF.
    {"KevinLi-S__EDA-License-Monitor__ansys_lic01_real.txt",
     true,
     1405,
     {"lic01;UP;11.19.5;MASTER"},
     {"ansyslmd: UP v11.19.5"}},
    {"KevinLi-S__EDA-License-Monitor__cadence_lic01_real.txt",
     true,
     3287,
     {"lic01;UP;11.19.1;MASTER"},
     {"cdslmd: UP v11.19.1"}},
    // The second daemon's line stands after "Feature usage info:", outside the server block.
    {"KevinLi-S__EDA-License-Monitor__mentor_lic01_real.txt",
     true,
     2179,
     {"lic01;UP;11.19;MASTER"},
     {"saltd: UP v11.19"}},
    {"KevinLi-S__EDA-License-Monitor__synopsys_lic01_real.txt",
     true,
     7794,
     {"lic01;UP;11.19.4;MASTER"},
     {"snpslmd: UP v11.19.4"}},
    {"KevinLi-S__EDA-License-Monitor__cadence_pool.txt", false, -1, {}, {}},
    {"KevinLi-S__EDA-License-Monitor__synopsys_main.txt", false, -1, {}, {}},
};

class FlexCaptureTest : public SeatrakTest::LicenseTypeFixture,
                        public testing::WithParamInterface<CaptureCase> {
 protected:
  FlexCaptureTest() { Zorvat::LoggerUnit::setDebugLevel(1); }

  // Reads a capture into flex_; false (and the test skipped) when the folder is absent.
  bool read(const std::string& file) {
    const std::string text = SeatrakTest::sharedCapture(kFolder, file);
    if (text.empty()) return false;
    flex_.readReport(text);
    return true;
  }

  // The entries of every status feature named name, in chain order.
  std::vector<const Entry*> entriesOf(const std::string& name) const {
    std::vector<const Entry*> entries;
    for (const Flex::FeatureRef& feature : flex_.status()) {
      if (feature->getName() != name) continue;
      for (const auto& entry : feature->getEntries()) entries.push_back(entry.get());
    }
    return entries;
  }
  // Licences a user holds on a feature, queued requests left out.
  int licensesOf(const std::string& feature, const std::string& user) const {
    int sum = 0;
    for (const Entry* entry : entriesOf(feature)) {
      if (entry->getUser() == user && entry->getLicenses() > 0) sum += entry->getLicenses();
    }
    return sum;
  }
  int licensesInUse(const std::string& feature, bool floating) const {
    int sum = 0;
    for (const Entry* entry : entriesOf(feature)) {
      const bool isFloating = entry->getLockType() == Zorvat::Feature::kNoLock;
      if (isFloating == floating && entry->getLicenses() > 0) sum += entry->getLicenses();
    }
    return sum;
  }
  int issued(const std::string& feature) const {
    int licenses = -2;
    for (const Flex::FeatureRef& f : flex_.status()) {
      if (f->getName() == feature) licenses = f->getLicenses();
    }
    return licenses;
  }

  FlexProbe flex_;
};

TEST_P(FlexCaptureTest, ReadsTheCapture) {
  const CaptureCase& c = GetParam();
  const std::string text = SeatrakTest::sharedCapture(kFolder, c.file);
  if (text.empty()) GTEST_SKIP() << "shared reports absent";
  if (!c.report) {
    try {
      flex_.readReport(text);
      ADD_FAILURE() << "read as a report";
    } catch (Zorvat::SeatrakException& caught) {
      EXPECT_EQ(Zorvat::ST_WRONG_LM, caught.getCode());
    }
    return;
  }
  flex_.readReport(text);
  EXPECT_FALSE(flex_.statusFailed_);
  EXPECT_TRUE(flex_.serverRunning_);
  if (c.features >= 0) {
    EXPECT_EQ(static_cast<std::size_t>(c.features), flex_.status().size());
  }
  EXPECT_EQ(c.servers, flex_.serverStatus_);
  EXPECT_EQ(c.daemons, flex_.daemons_);
}

INSTANTIATE_TEST_SUITE_P(SharedCaptures, FlexCaptureTest, testing::ValuesIn(kCaptures));

// The source reads the queued requests of feature5 as licences in use, and users with blanks
// in their names (John Doe) as one user; here a user name is one word and a queued request
// holds no licence.
TEST_F(FlexCaptureTest, ThreeServerCaptureGivesUsersAndCounts) {
  if (!read("mjtrangoni__flexlm_exporter__lmstat_app1.txt")) GTEST_SKIP();
  EXPECT_EQ(16384, issued("feature11"));
  EXPECT_EQ(80, licensesInUse("feature11", true));
  EXPECT_EQ(2, issued("feature5"));
  EXPECT_EQ(2, licensesInUse("feature5", true));
  int queued = 0;
  for (const Entry* entry : entriesOf("feature5")) {
    EXPECT_EQ("user3", entry->getUser());
    if (entry->getLicenses() == Entry::kQueuedRequest) queued += entry->getQueued();
  }
  EXPECT_EQ(2, queued);
  EXPECT_EQ(16, licensesOf("feature34", "user1"));
  EXPECT_EQ(26, licensesOf("feature34", "user11"));
  EXPECT_EQ(12, licensesOf("feature34", "user17"));
  EXPECT_EQ(16, licensesOf("feature31", "user33"));
  EXPECT_EQ(1, licensesOf("feature31", "cmfy211"));
  EXPECT_EQ(16, licensesOf("feature31", "cmfy212"));
  EXPECT_EQ(1, licensesOf("feature100", "user13"));
  EXPECT_EQ(1, licensesOf("feature100", "Administrator"));
  EXPECT_EQ(1, licensesOf("feature100", "John"));
  EXPECT_TRUE(entriesOf("feature12").empty());
  for (const Entry* entry : entriesOf("feature34")) {
    if (entry->getUser() == "user1") {
      EXPECT_EQ(LicenseType::makeStartTime(10, 20, 14, 12), entry->getStartTime());
      EXPECT_EQ("server9", entry->getHost());
      EXPECT_EQ("/dev/tty", entry->getDisplay());
      EXPECT_EQ("host3.domain.net", entry->getServerHost());
      EXPECT_EQ(27002, entry->getServerPort());
    }
    if (entry->getUser() == "user17") {
      EXPECT_EQ(LicenseType::makeStartTime(10, 20, 12, 36), entry->getStartTime());
    }
  }
  // The first block's description names another feature; its users stay with feature1.
  EXPECT_EQ(1814, issued("feature1"));
  EXPECT_EQ(16, licensesOf("feature1", "user1"));
}

TEST_F(FlexCaptureTest, WindowsCaptureGivesLocksAndFloatingUse) {
  if (!read("mjtrangoni__flexlm_exporter__lmstat_app4.txt")) GTEST_SKIP();
  const std::vector<const Entry*> serial = entriesOf("SERIAL");
  ASSERT_EQ(1u, serial.size());
  EXPECT_EQ("1", serial[0]->getLockString());
  EXPECT_EQ(1, issued("SERIAL"));
  for (const char* name : {"ACDC", "COMSOL"}) {
    SCOPED_TRACE(name);
    const std::vector<const Entry*> entries = entriesOf(name);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("99", entries[0]->getLockString());
    EXPECT_EQ("matlab", entries[0]->getUser());
    EXPECT_EQ("licensevm.domain.example", entries[0]->getServerHost());
  }
  EXPECT_EQ("6.3", flex_.statusFeature("ACDC")->getVersion());
  EXPECT_EQ("-1", flex_.statusFeature("ACDCBATCH")->getVersion());
  EXPECT_EQ(
      "licensevm.domain.example: "
      "C:\\_Licensesoftware\\Comsol\\COMSOL63\\Multiphysics\\license\\license.dat",
      flex_.licenseFileText_);
}

TEST_F(FlexCaptureTest, UnindentedDescriptionsAndProcessIds) {
  if (!read("mjtrangoni__flexlm_exporter__lmstat_app5.txt")) GTEST_SKIP();
  for (const Entry* entry : entriesOf("MATLAB")) {
    if (entry->getUser() != "user2" && entry->getUser() != "user3") continue;
    EXPECT_EQ(LicenseType::makeStartTime(2, 10, 0, 10), entry->getStartTime()) << entry->getUser();
    EXPECT_EQ(1, entry->getLicenses()) << entry->getUser();
  }
  EXPECT_EQ(37u, entriesOf("MATLAB").size());
  for (const char* name : {"RoadRunner", "RoadRunner_Asset_Library", "RoadRunner_Scenario",
                           "RoadRunner_HD_Scene_Builder"}) {
    EXPECT_EQ(1, issued(name)) << name;
  }
}

// The copy of this capture put an empty line after every line and lost the empty lines that
// lmstat prints after a licence kind; with both mended, it reads as the server printed it.
TEST_F(FlexCaptureTest, RestoredCaptureWithDoubledLines) {
  std::string text =
      SeatrakTest::sharedCapture(kFolder, "mjtrangoni__flexlm_exporter__lmstat_app6.txt");
  if (text.empty()) GTEST_SKIP();
  Zorvat::StringTools::searchAndReplace(text, "\n\n", "\n");
  std::string restored;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size() - 1;
    const std::string line = text.substr(start, end + 1 - start);
    restored += line;
    if (line.rfind("Users of ", 0) == 0 || line == "  floating license\n") restored += '\n';
    start = end + 1;
  }
  text = restored;
  flex_.readReport(text);
  // The source counts the reservation of one licence in each of these blocks as node-locked
  // use; a reservation is no usage here.
  EXPECT_EQ(420, issued("MATLAB"));
  EXPECT_EQ(49, licensesInUse("MATLAB", false));
  EXPECT_EQ(10, licensesInUse("MATLAB", true));
  EXPECT_EQ(320, issued("SIMULINK"));
  EXPECT_EQ(30, licensesInUse("SIMULINK", false));
  EXPECT_EQ(4, licensesInUse("SIMULINK", true));
  EXPECT_EQ(4, licensesInUse("Control_Toolbox", false));
  EXPECT_EQ(2, licensesInUse("Control_Toolbox", true));
  EXPECT_EQ(2, issued("Communication_Toolbox"));
  EXPECT_TRUE(entriesOf("Communication_Toolbox").empty());
  EXPECT_EQ(1, issued("TMW_Archive"));
}

TEST_F(FlexCaptureTest, TwoServersInOneOutput) {
  if (!read("AmberDante__flexlm-stat-json__main_test-getLicenseServersInfo-test2.txt"))
    GTEST_SKIP();
  EXPECT_EQ("27000@iss.samba.gazpromproject.ru,27002@iss.samba.gazpromproject.ru",
            flex_.serverListText_);
  EXPECT_EQ(240, issued("86815AECCOL_T_F"));
  EXPECT_EQ(16, issued("85788BDSADV_F"));
  EXPECT_EQ(1, issued("MapInfo_License_Server"));
  const std::vector<const Entry*> users = entriesOf("86815AECCOL_T_F");
  ASSERT_EQ(2u, users.size());
  EXPECT_EQ("eprus", users[0]->getUser());
  EXPECT_EQ("SPB-00-001686", users[0]->getHost());
  EXPECT_EQ("spb-00-001686", users[0]->getDisplay());
  EXPECT_EQ("iss.samba.gazpromproject.ru", users[0]->getServerHost());
  EXPECT_EQ(27000, users[0]->getServerPort());
  EXPECT_EQ("1", users[1]->getUser());
  EXPECT_EQ("GM-007028", users[1]->getHost());
  EXPECT_EQ("GM-007028", users[1]->getDisplay());
}

TEST_F(FlexCaptureTest, IdleCaptureInUtf16ListsEveryFeature) {
  if (!read("KevinLi-S__EDA-License-Monitor__ansys_lic01_real.txt")) GTEST_SKIP();
  EXPECT_EQ("lic01: /eda/env/license/ansys_lic01.dat", flex_.licenseFileText_);
  int withEntries = 0;
  for (const Flex::FeatureRef& feature : flex_.status()) {
    if (!feature->getEntries().empty()) ++withEntries;
    EXPECT_GE(feature->getLicenses(), 0) << feature->getName();
  }
  EXPECT_EQ(0, withEntries);
  EXPECT_EQ(9999, issued("11067"));
}

}  // namespace
