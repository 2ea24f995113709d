/*
 * Tests the licence-file path of Flex. appendLicenseText gathers raw file text into logical lines,
 * and prepareLicenseContent reorders and quotes them. The tests then cover reading SERVER, VENDOR
 * and PACKAGE lines, building from files registered with setLicenseFiles through
 * buildDataStructure, and writing snapshot copies into the working folder while collecting is on.
 * Files are written under the fixture's temporary folder dir_, and logged messages are counted by
 * number through the fixture's messages. The last tests read shared licence captures and skip when
 * none is there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/tests/TimeTestSupport.h"
#include "seatrak/model/Component.h"
#include "seatrak/tests/FlexTestSupport.h"

namespace {

using SeatrakTest::FlexProbe;
using Zorvat::Flex;

class FlexLicenseFileTest : public SeatrakTest::LicenseTypeFixture {
 protected:
  // setCollectLicenseFiles is a static switch, so it is turned off again to keep a snapshot test
  // from leaving collection on for later tests.
  ~FlexLicenseFileTest() override { Flex::setCollectLicenseFiles(false); }

  // Writes a licence file under the fixture's folder (in a subfolder when dir is given).
  std::string writeLicense(const std::string& dir, const std::string& name,
                           const std::string& text) {
    // An empty dir writes straight into the fixture's folder; otherwise dir_.file gives the
    // subfolder's path, which is created when missing.
    const std::string folder = dir.empty() ? dir_.path() : dir_.file(dir);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(ZorvatTest::writeFile(path, text));
    return path;
  }

  // Names in folder that start with prefix (rfind at position 0 is a starts-with test), sorted
  // because directory order is unspecified and tests index the result.
  static std::vector<std::string> filesIn(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// raw is file text passed to appendLicenseText; content is what it must leave in an empty string.
struct GatherCase {
  const char* name;
  const char* raw;
  const char* content;
};

// A backslash at a line end joins the next line with a single blank, and comments and blank lines
// go, even inside a continuation. A logical line repeated in one file is kept once. A continuation
// on the last line loses that line, and a missing final line end is added.
const GatherCase kGatherCases[] = {
    {"blank before backslash joins with one blank", "A \\\n   B\n", "A B\n"},
    {"backslash after a word becomes a blank", "A\\\nB\n", "A B\n"},
    {"lone backslash adds nothing", "\\\nB\n", "B\n"},
    {"comment and empty line inside a continued line", "A \\\n# note\n\nB\n", "A B\n"},
    {"comment and empty lines dropped", "# head\n\n  \nX\n", "X\n"},
    {"same logical line once per file", "X\nY\nX\n", "X\nY\n"},
    {"carriage returns disappear", "A\r\nB \\\r\n C\r\n", "A\nB C\n"},
    {"last line continued is lost", "A\nB \\\n", "A\n"},
    {"last line without line end", "A\nB", "A\nB\n"},
    {"bytes outside printable ASCII dropped",
     "caf\xC3\xA9 \x7F"
     "x\tz\n",
     "caf x\tz\n"},
    {"a line of dropped bytes is an empty line", "\x7F\nA\n", "\nA\n"},
    // As Notepad saves UTF-8: the mark made a first comment ending in a backslash a line that
    // took the next one with it.
    {"byte-order mark before a comment",
     "\xEF\xBB\xBF# site \\\n"
     "A\n",
     "A\n"},
};

TEST_F(FlexLicenseFileTest, GathersLogicalLines) {
  for (const GatherCase& c : kGatherCases) {
    SCOPED_TRACE(c.name);
    std::string content;
    Flex::appendLicenseText(c.raw, content);
    EXPECT_EQ(c.content, content);
  }
}

// Each further file is put after the separator line, and the duplicate check starts afresh per
// file, so X appears twice.
TEST_F(FlexLicenseFileTest, SecondFileFollowsSeparatorAndKeepsItsDuplicates) {
  std::string content;
  Flex::appendLicenseText("X\n", content);
  Flex::appendLicenseText("X\n", content);
  EXPECT_EQ("X\n----------**********----------\nX\n", content);
}

// The FEATURE, INCREMENT and UPGRADE lines of both files end up after the separator, behind the
// PACKAGE line, with UPGRADE last. SERVER and VENDOR stay ahead of the separator.
TEST_F(FlexLicenseFileTest, PackageLinesMoveAheadOfTheLinesThatNameThem) {
  FlexProbe flex;
  std::string content =
      "SERVER s ANY 1\nVENDOR v\nFEATURE f v 1 permanent 1 K\nUPGRADE u v 1 2 permanent 1 K\n"
      "----------**********----------\nINCREMENT i v 1 permanent 1 K\n"
      "PACKAGE p v 1 K COMPONENTS=f\n";
  flex.prepareLicenseContent(content);
  EXPECT_EQ(
      "SERVER s ANY 1\nVENDOR v\n----------**********----------\n"
      "PACKAGE p v 1 K COMPONENTS=f\nFEATURE f v 1 permanent 1 K\n"
      "INCREMENT i v 1 permanent 1 K\nUPGRADE u v 1 2 permanent 1 K\n",
      content);
  // Text already in package-first order comes back unchanged.
  std::string first = "VENDOR v\nPACKAGE p v 1 K COMPONENTS=f\nFEATURE f v 1 permanent 1 K\n";
  const std::string unchanged = first;
  flex.prepareLicenseContent(first);
  EXPECT_EQ(unchanged, first);
}

// An unquoted VENDOR_STRING of the vi= form gets quotes around its value, so reading such a line
// still yields its ei value E1.
TEST_F(FlexLicenseFileTest, QuotesUnquotedVendorStringsOfTheViForm) {
  FlexProbe flex;
  std::string content = "FEATURE f v 1 permanent 1 VENDOR_STRING=vi=1:ei=E1:lr=1: SIGN=x\n";
  flex.prepareLicenseContent(content);
  EXPECT_EQ("FEATURE f v 1 permanent 1 VENDOR_STRING=\"vi=1:ei=E1:lr=1:\" SIGN=x\n", content);
  flex.readLicenseText(
      "VENDOR v\nFEATURE f v 1 permanent 1 VENDOR_STRING=vi=1:ei=E1:lr=1: SIGN=x\n");
  EXPECT_EQ("E1", flex.structureFeature("f")->getEi());
}

// line is one SERVER line and entry the server list text it gives; ? stands where no port could be
// read.
struct PortCase {
  const char* line;
  const char* entry;
};

// The field after the host is its host id, however it looks, unless it is TCP:<port>.
const PortCase kPortCases[] = {
    {"SERVER host1 ANY 270", "270@host1"},
    {"SERVER host1 TCP:27000", "27000@host1"},
    {"SERVER host1 TCP:27000 0123abcd", "27000@host1"},
    {"SERVER host1 ID=123 TCP:270", "270@host1"},
    {"SERVER host1 0123abcd TCP:270", "270@host1"},
    {"SERVER host1 012 270", "270@host1"},
    {"SERVER host1 ID=123 270", "270@host1"},
    {"SERVER host1 0123abcd 27000 PRIMARY_IS_MASTER", "27000@host1"},
    {"SERVER host1 0123abcd", "?@host1"},
    {"Server host1 ANY TCP:x", "?@host1"},
};

// A fresh probe per case, since buildServerList adds to serverListText_ rather than replacing it.
// The last case shows the keyword is matched without regard to case.
TEST_F(FlexLicenseFileTest, ServerLineGivesThePortAfterTheHostIdOrAsTcpWord) {
  for (const PortCase& c : kPortCases) {
    SCOPED_TRACE(c.line);
    FlexProbe flex;
    flex.readLicenseText(std::string(c.line) + "\nVENDOR v\n");
    EXPECT_EQ(c.entry, flex.serverListText_);
  }
}

// The second SERVER line is not taken as a's missing port. b's entry comes first and a's follows
// with ?, while the cluster attribute lists the hosts sorted.
TEST_F(FlexLicenseFileTest, ServerLineWithoutPortLeavesTheNextLineAlone) {
  FlexProbe flex;
  flex.readLicenseText("SERVER a 0123abcd\nSERVER b ANY 5\nVENDOR v\n");
  EXPECT_EQ("5@b,?@a", flex.serverListText_);
  EXPECT_EQ("a;b", flex.attribute("cluster"));
}

// fqdn is passed to setUseFqdnNames; cluster and clusterPlus are the expected cluster and cluster+
// attributes.
struct ClusterCase {
  const char* servers;
  bool fqdn;
  const char* cluster;
  const char* clusterPlus;
};

// With fqdn on, a bare host name gets the domain dom added and a dotted name is kept as it is. In
// these cases cluster+ keeps the line order and adds no domain.
const ClusterCase kClusterCases[] = {
    {"SERVER b ANY 270\nSERVER a ANY\n", false, "a;b", "270@b;?@a"},
    {"SERVER b ANY 270\nSERVER a ANY\n", true, "a.dom;b.dom", "270@b;?@a"},
    {"SERVER h ANY 1\n", true, "h.dom", "1@h"},
    {"SERVER h.x.y ANY 1\n", true, "h.x.y", "1@h.x.y"},
};

TEST_F(FlexLicenseFileTest, ServerTableNamesTheCluster) {
  for (const ClusterCase& c : kClusterCases) {
    SCOPED_TRACE(c.servers);
    FlexProbe flex;
    flex.setDomainName("dom");
    flex.setUseFqdnNames(c.fqdn);
    flex.readLicenseText(c.servers);
    EXPECT_EQ(c.cluster, flex.attribute("cluster"));
    EXPECT_EQ(c.clusterPlus, flex.attribute("cluster+"));
  }
}

// 27000@host contains 7000@host as text, so the list must compare whole entries. 7000@host is
// added once, and a second build adds nothing.
TEST_F(FlexLicenseFileTest, ServerListComparesWholeEntries) {
  FlexProbe flex;
  flex.serverListText_ = "27000@host";
  Flex::ServerMap servers;
  servers["host"].port = 7000;
  flex.buildServerList(servers);
  EXPECT_EQ("27000@host,7000@host", flex.serverListText_);
  flex.buildServerList(servers);
  EXPECT_EQ("27000@host,7000@host", flex.serverListText_);
}

// DAEMON lines make products too. The keyword is matched regardless of case, a repeated name gives
// one product, and c:d is named c_d.
TEST_F(FlexLicenseFileTest, VendorLinesMakeOneProductEach) {
  FlexProbe flex;
  flex.readLicenseText("VENDOR a\nDAEMON b /opt/b\nVendor a\nVENDOR c:d\nVENDOR c:d\n");
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c_d"}), FlexProbe::productNames(flex.products_));
}

// With a single field between the vendor and COMPONENTS, as in p1, that field is read as the key
// and the version is left at -1. A component reads as name:version:count; b's count is left out.
TEST_F(FlexLicenseFileTest, PackageReadsVersionKeyAndComponents) {
  FlexProbe flex;
  flex.readLicenseText(
      "VENDOR v\n"
      "PACKAGE p1 v 20 COMPONENTS=\"a:1.0:2 b:2.0\"\n"
      "PACKAGE p2 v 1.0 KEY2 COMPONENTS=a\n"
      "PACKAGE p3 v 3.0 KEY3 COMPONENTS=\"s:3.0\" OPTIONS=SUITE\n");
  Flex::FeatureRef p1 = flex.structureFeature("p1");
  EXPECT_EQ("20", p1->getKey());
  EXPECT_EQ("-1", p1->getVersion());
  // Like the fixture's helper, the walk needs resetComponents before nextComponent and ends on a
  // ref that is not live.
  auto* package = static_cast<Zorvat::Package*>(p1.get());
  package->resetComponents();
  Flex::FeatureRef a = package->nextComponent();
  Flex::FeatureRef b = package->nextComponent();
  ASSERT_TRUE(a.isLive() && b.isLive());
  EXPECT_EQ("a", a->getName());
  EXPECT_EQ("1", a->getVersion());
  EXPECT_EQ(2, a->getLicenses());
  EXPECT_EQ("b", b->getName());
  EXPECT_EQ("2", b->getVersion());
  EXPECT_FALSE(package->nextComponent().isLive());

  Flex::FeatureRef p2 = flex.structureFeature("p2");
  EXPECT_EQ("1", p2->getVersion());
  EXPECT_EQ("KEY2", p2->getKey());
  auto* suite = static_cast<Zorvat::Package*>(flex.structureFeature("p3").get());
  // OPTIONS=SUITE marks the package as a suite.
  EXPECT_TRUE(suite->isSuite());
}

TEST_F(FlexLicenseFileTest, PackageComponentTakesTheDetailsOfItsFeatureLine) {
  FlexProbe flex;
  // A package line first: the lines keep their order, and c is read before p.
  flex.readLicenseText(
      "VENDOR v\n"
      "PACKAGE p0 v 1.0 KEY0 COMPONENTS=x\n"
      "FEATURE c v 1.0 permanent 7 KEYC\n"
      "PACKAGE p v 1.0 KEYP COMPONENTS=c:1.0\n");
  // The feature line stands as the package's component now, with its count.
  for (const Flex::FeatureRef& feature : flex.structure()) EXPECT_NE("c", feature->getName());
  // The FEATURE line of c, read before p, became p's component with its count of 7 and no longer
  // stands at the top level.
  auto* package = static_cast<Zorvat::Package*>(flex.structureFeature("p").get());
  package->resetComponents();
  Flex::FeatureRef component = package->nextComponent();
  ASSERT_TRUE(component.isLive());
  EXPECT_EQ("c", component->getName());
  EXPECT_EQ(7, component->getLicenses());
}

// A PACKAGE line without COMPONENTS ends at its own line end, so the FEATURE line after it is
// still read as its own feature.
TEST_F(FlexLicenseFileTest, PackageWithoutComponentsKeepsTheNextLine) {
  FlexProbe flex;
  flex.readLicenseText("VENDOR v\nPACKAGE p v 1.0 KEY\nFEATURE f v 1.0 permanent 3 KEYF\n");
  EXPECT_EQ(3, flex.structureFeature("f")->getLicenses());
}

// The PACKAGE line sits in the second file, after the separator. The test calls
// prepareLicenseContent, then parseLicenses over a Tokenizer built on licenseSearcher_, and checks
// that no feature p comes out.
TEST_F(FlexLicenseFileTest, PackageOfAFileWithoutItsOwnVendorLineIsDropped) {
  FlexProbe flex;
  std::string content;
  Flex::appendLicenseText("VENDOR v\nFEATURE f v 1 permanent 1 K\n", content);
  Flex::appendLicenseText("VENDOR v\nPACKAGE p v 1.0 K COMPONENTS=f\n", content);
  flex.prepareLicenseContent(content);
  Zorvat::Tokenizer words(content, &flex.licenseSearcher_);
  flex.parseLicenses(words);
  for (const Flex::FeatureRef& feature : flex.structure()) EXPECT_NE("p", feature->getName());
}

// The two paths are joined with a semicolon and both files' features are read. The dir attribute
// names site1, the folder of the last file, and lmstatVersion_ reads N/A.
TEST_F(FlexLicenseFileTest, BuildReadsEveryRegisteredFile) {
  FlexProbe flex;
  const std::string first =
      writeLicense("site0", "a.lic", "VENDOR v\nFEATURE f1 v 1 permanent 2 K\n");
  const std::string second =
      writeLicense("site1", "license.dat", "VENDOR w\nFEATURE f2 w 1 permanent 3 K\n");
  ASSERT_TRUE(flex.setLicenseFiles(first + ";" + second));
  ASSERT_TRUE(flex.buildDataStructure());
  EXPECT_EQ(2, flex.structureFeature("f1")->getLicenses());
  EXPECT_EQ(3, flex.structureFeature("f2")->getLicenses());
  EXPECT_EQ("site1", flex.attribute("dir"));
  EXPECT_EQ("N/A", flex.lmstatVersion_);
}

// A file holding only comments yields no lines: the build returns false and logs message 24 once.
TEST_F(FlexLicenseFileTest, BuildFailsOnALicenceFileWithNoLines) {
  FlexProbe flex;
  const std::string path = writeLicense("", "empty.lic", "# nothing but a comment\n");
  ASSERT_TRUE(flex.setLicenseFiles(path));
  EXPECT_FALSE(flex.buildDataStructure());
  EXPECT_EQ(1u, messages(24).size());
}

// A FEATURE line before any VENDOR line fails the build with message 25, and hasPolled_ stays
// false.
TEST_F(FlexLicenseFileTest, BuildFailsOnAFeatureLineBeforeAnyVendor) {
  FlexProbe flex;
  const std::string path = writeLicense("", "novendor.lic", "FEATURE f v 1 permanent 2 K\n");
  ASSERT_TRUE(flex.setLicenseFiles(path));
  EXPECT_FALSE(flex.buildDataStructure());
  EXPECT_FALSE(flex.hasPolled_);
  EXPECT_EQ(1u, messages(25).size());
}

// A vendor with no features still builds, with one warning, message 41.
TEST_F(FlexLicenseFileTest, BuildOfAVendorWithoutFeaturesWarns) {
  FlexProbe flex;
  const std::string path = writeLicense("", "vendor.lic", "SERVER h ANY 1\nVENDOR v\n");
  ASSERT_TRUE(flex.setLicenseFiles(path));
  EXPECT_TRUE(flex.buildDataStructure());
  EXPECT_EQ(1u, messages(41).size());
}

// With collecting on, each licence file leaves a sorted pair named after its folder and a stamp of
// the form yyyymmddThhmmss. The .last file holds the text as read. The .data file starts with
// Type, Product and Time, holds a TZ line, and ends with the text.
TEST_F(FlexLicenseFileTest, SnapshotKeepsACopyAndAHeaderedTwin) {
  FlexProbe flex;
  const std::string text = "VENDOR v\nFEATURE f v 1 permanent 2 K\n";
  const std::string path = writeLicense("site1", "license.dat", text);
  const std::string work = dir_.file("work");
  std::filesystem::create_directories(work);
  Zorvat::LicenseType::setWorkingDir(work);
  Flex::setCollectLicenseFiles(true);
  ASSERT_TRUE(flex.setLicenseFiles(path));
  ASSERT_TRUE(flex.buildDataStructure());

  const std::vector<std::string> files = filesIn(work, "LicFile.");
  ASSERT_EQ(2u, files.size());
  EXPECT_TRUE(Zorvat::StringTools::patternMatch("LicFile.site1.????????T??????.data", files[0]));
  EXPECT_TRUE(Zorvat::StringTools::patternMatch("LicFile.site1.????????T??????.last", files[1]));
  EXPECT_EQ(text, ZorvatTest::readFile(work + "/" + files[1]));
  const std::string data = ZorvatTest::readFile(work + "/" + files[0]);
  EXPECT_EQ(0u, data.find("Type=license-file\nProduct=site1\nTime="));
  EXPECT_NE(std::string::npos, data.find("\nTZ="));
  // rfind landing at the size difference means the licence text is exactly the tail of the .data
  // file.
  EXPECT_EQ(data.size() - text.size(), data.rfind(text));
  EXPECT_TRUE(messages(40).empty());
}

// The twin's TZ line gave the zone's standard offset and its rules, so that in the southern
// summer the local time of the name and the offset named an instant an hour off Time.
TEST_F(FlexLicenseFileTest, SnapshotTwinGivesTheOffsetInForce) {
  const std::string work = dir_.file("work");
  std::filesystem::create_directories(work);
  Zorvat::LicenseType::setWorkingDir(work);
  Flex::setCollectLicenseFiles(true);
  // The clock is fixed at 12:00 GMT on 15 December 2024, which is Time 1734264000. Under the zone
  // from kSydney, the +11:00 offset then in force makes 23:00 local in the file name, and the TZ
  // line gives that same offset.
  ZorvatTest::FakeClock clock(ZorvatTest::gmt(2024, 12, 15, 12));
  ZorvatTest::ScopedZone zone("UTC", ZorvatTest::kSydney);
  FlexProbe flex;
  ASSERT_TRUE(flex.setLicenseFiles(writeLicense("site1", "license.dat", "VENDOR v\n")));
  ASSERT_TRUE(flex.buildDataStructure());
  const std::string data = ZorvatTest::readFile(work + "/LicFile.site1.20241215T230000.data");
  EXPECT_EQ(0u, data.find("Type=license-file\nProduct=site1\nTime=1734264000\nTZ=+11:00\n"))
      << data;
}

// A .last file already in the working folder with the licence file's text means nothing new is
// written, and the old file stays alone.
TEST_F(FlexLicenseFileTest, UnchangedLicenceFileWritesNoNewSnapshot) {
  FlexProbe flex;
  const std::string text = "VENDOR v\n";
  const std::string path = writeLicense("site1", "license.dat", text);
  const std::string work = dir_.file("work");
  std::filesystem::create_directories(work);
  const std::string old = work + "/LicFile.site1.20200101T000000.last";
  ASSERT_TRUE(ZorvatTest::writeFile(old, text));
  Zorvat::LicenseType::setWorkingDir(work);
  Flex::setCollectLicenseFiles(true);
  ASSERT_TRUE(flex.setLicenseFiles(path));
  ASSERT_TRUE(flex.buildDataStructure());
  EXPECT_EQ(std::vector<std::string>{"LicFile.site1.20200101T000000.last"},
            filesIn(work, "LicFile."));
}

// Here the 2020 snapshot matches the file's text and the 2021 one does not. After the build both
// are gone and a single new pair remains, whose stamps are checked not to be the midnight stamps
// of the old ones.
TEST_F(FlexLicenseFileTest, ChangedLicenceFileReplacesEverySnapshotOfItsDirectory) {
  FlexProbe flex;
  const std::string path = writeLicense("site1", "license.dat", "VENDOR v\n");
  const std::string work = dir_.file("work");
  std::filesystem::create_directories(work);
  ASSERT_TRUE(ZorvatTest::writeFile(work + "/LicFile.site1.20200101T000000.last", "VENDOR v\n"));
  ASSERT_TRUE(ZorvatTest::writeFile(work + "/LicFile.site1.20210101T000000.last", "VENDOR x\n"));
  Zorvat::LicenseType::setWorkingDir(work);
  Flex::setCollectLicenseFiles(true);
  ASSERT_TRUE(flex.setLicenseFiles(path));
  ASSERT_TRUE(flex.buildDataStructure());
  const std::vector<std::string> files = filesIn(work, "LicFile.site1.");
  ASSERT_EQ(2u, files.size());
  for (const std::string& name : files) EXPECT_EQ(std::string::npos, name.find("T000000"));
}

// Files sharing one folder get snapshot names with the file name after the folder, so each keeps
// its own pair. After sorting, index 1 is the .last copy, because ".data" sorts before ".last".
TEST_F(FlexLicenseFileTest, LicenceFilesOfOneDirectoryKeepASnapshotEach) {
  FlexProbe flex;
  const std::string first = writeLicense("site1", "a.lic", "VENDOR v\n");
  const std::string second = writeLicense("site1", "b.lic", "VENDOR w\n");
  const std::string work = dir_.file("work");
  std::filesystem::create_directories(work);
  Zorvat::LicenseType::setWorkingDir(work);
  Flex::setCollectLicenseFiles(true);
  ASSERT_TRUE(flex.setLicenseFiles(first + ";" + second));
  ASSERT_TRUE(flex.buildDataStructure());
  const std::vector<std::string> firsts = filesIn(work, "LicFile.site1.a.lic.");
  const std::vector<std::string> seconds = filesIn(work, "LicFile.site1.b.lic.");
  ASSERT_EQ(2u, firsts.size());
  ASSERT_EQ(2u, seconds.size());
  EXPECT_EQ("VENDOR v\n", ZorvatTest::readFile(work + "/" + firsts[1]));
  EXPECT_EQ("VENDOR w\n", ZorvatTest::readFile(work + "/" + seconds[1]));
}

// The shared licence files, read as a build reads them.
TEST_F(FlexLicenseFileTest, SharedLicenceFileWithTwoVendors) {
  const std::string text =
      SeatrakTest::sharedCapture("flexlm-licfile", "kosmasgiannis__node-flexlm__test-license.lic");
  // The test is skipped when no capture text comes back.
  if (text.empty()) GTEST_SKIP() << "shared reports absent";
  FlexProbe flex;
  flex.readLicenseText(text);
  // Two vendors give the products prime and orbit, in that order; the server list has one entry.
  EXPECT_EQ((std::vector<std::string>{"prime", "orbit"}), FlexProbe::productNames(flex.products_));
  EXPECT_EQ("27000@myhost", flex.serverListText_);

  std::vector<std::string> prime;
  // The first product's features are walked with resetFeatures and nextFeature, then sorted, since
  // the walk order is not what is checked.
  flex.products_.get()->resetFeatures();
  for (auto f = flex.products_.get()->nextFeature(); f.isLive();
       f = flex.products_.get()->nextFeature()) {
    prime.push_back(f->getName() + " " + f->getVersion());
  }
  std::sort(prime.begin(), prime.end());
  EXPECT_EQ((std::vector<std::string>{"gui 1.01", "lib 1.79", "server 1.6"}), prime);

  const Flex::FeatureRef venus = flex.structureFeature("venus");
  EXPECT_EQ("orbit", venus->getVendor());
  EXPECT_EQ("2", venus->getVersion());
  // The issue and start dates compare at local midnight of the same day.
  Zorvat::DateTime issued(std::int64_t{0});
  issued.set(2013, 9, 17, 0, 0, 0, false);
  EXPECT_EQ(issued, venus->getIssued());
  EXPECT_EQ(issued, venus->getStart());
  Zorvat::DateTime expiry(std::int64_t{0});
  expiry.set(2013, 12, 1, 0, 0, 0, false);
  EXPECT_EQ(expiry, venus->getExpiry());
  // Long expired: the line counts no licences.
  EXPECT_EQ(0, venus->getLicenses());
  EXPECT_EQ(1, flex.structureFeature("sun")->getLicenses());
  const Flex::FeatureRef neptune = flex.structureFeature("neptune");
  EXPECT_EQ(Zorvat::Feature::kUncounted, neptune->getLicenses());
  EXPECT_EQ("7=ANY", neptune->getLockString());
  // These lookups only check that jupiter and mars are found.
  for (const char* name : {"jupiter", "mars"}) flex.structureFeature(name);
}

TEST_F(FlexLicenseFileTest, SharedConformingLicenceFile) {
  const std::string text =
      SeatrakTest::sharedCapture("flexlm-licfile", "danofsteel32__goflexlm__conforming.lic");
  if (text.empty()) GTEST_SKIP() << "shared reports absent";
  FlexProbe flex;
  flex.readLicenseText(text);
  EXPECT_EQ("27000@lic01", flex.serverListText_);
  EXPECT_EQ(std::vector<std::string>{"acme"}, FlexProbe::productNames(flex.products_));
  const Flex::FeatureRef editor = flex.structureFeature("editor");
  EXPECT_EQ("2026", editor->getVersion());
  EXPECT_EQ("undef", editor->getKey());
  Zorvat::DateTime expiry(std::int64_t{0});
  expiry.set(2027, 1, 1, 0, 0, 0, false);
  EXPECT_EQ(expiry, editor->getExpiry());
  // DateTime() is the current time: 12 licences while the 2027 expiry is still ahead, otherwise 0.
  EXPECT_EQ(Zorvat::DateTime() < expiry ? 12 : 0, editor->getLicenses());
}

TEST_F(FlexLicenseFileTest, SharedLicenceFileWithCommentsAfterContinuations) {
  const std::string text = SeatrakTest::sharedCapture(
      "flexlm-licfile", "kosmasgiannis__node-flexlm__example-license.lic");
  if (text.empty()) GTEST_SKIP() << "shared reports absent";
  FlexProbe flex;
  flex.readLicenseText(text);
  std::vector<std::string> names;
  // Comments after continued lines must not swallow feature lines, so all six names have to come
  // out.
  for (const Flex::FeatureRef& feature : flex.structure()) names.push_back(feature->getName());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"gui", "jupiter", "mars", "neptune", "sun", "venus"}), names);
}

}  // namespace
