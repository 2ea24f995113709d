#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/tests/TimeTestSupport.h"
#include "seatrak/licensetypes/LMX.h"
#include "seatrak/tests/ParserTestSupport.h"

namespace {

using SeatrakTest::entryOf;
using SeatrakTest::report;
using Zorvat::DateTime;
using Zorvat::Feature;
using Zorvat::LMX;
using ZorvatTest::gmt;

class FedLMX : public SeatrakTest::Fed<LMX> {
 public:
  using LMX::port_;
};

// A flat document around the feature elements in features.
std::string flat(const std::string& features,
                 const std::string& rootAttributes = R"(STAT_VERSION="2.2" SERVER_VERSION="3.8")") {
  return "<?xml version=\"1.0\"?>\n<LM-X " + rootAttributes + ">\n" + features + "</LM-X>\n";
}

class LMXTest : public SeatrakTest::ParserFixture {
 protected:
  LMXTest() { type_.setLicenseServer("lic9"); }

  std::vector<std::string> sortedNames() {
    std::vector<std::string> names = type_.featureNames();
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> users(const std::string& feature) {
    std::vector<std::string> found;
    for (auto& entry : type_.feature(feature)->getEntries()) {
      found.push_back(entry.get()->getUser() + "@" + entry.get()->getHost());
    }
    return found;
  }

  // Local time of the reports is central European time; "now" is 2024-06-15 14:00 there.
  ZorvatTest::ScopedZone zone_{"UTC", ZorvatTest::kEurope};
  ZorvatTest::FakeClock clock_{ZorvatTest::kNow};
  FedLMX type_;
};

TEST_F(LMXTest, ServerLayoutReadsNetworkServersOnly) {
  ASSERT_EQ(0, type_.pollCode(report("lmx", "servers.txt")));
  EXPECT_EQ((std::vector<std::string>{"mesher", "solver", "viewer"}), sortedNames());

  const auto solver = type_.feature("solver");
  ASSERT_TRUE(solver.isLive());
  EXPECT_EQ("2", solver->getVersion());
  EXPECT_EQ("acme", solver->getVendor());
  EXPECT_EQ("6200@lic1", solver->getDaemon());
  EXPECT_EQ(10, solver->getLicenses());
  EXPECT_EQ(gmt(2030, 12, 30, 23), solver->getExpiry().getInternalTime());
  const Zorvat::ProductNameGenerator& names = solver->getNameGenerator();
  EXPECT_EQ("acme", names.getAttribute("vendor"));
  EXPECT_EQ("lic1", names.getAttribute("server"));
  EXPECT_EQ("lic1", names.getAttribute("cluster"));
  EXPECT_EQ("6200", names.getAttribute("server-port"));
  EXPECT_EQ("4.9.3", names.getAttribute("server-version"));
  EXPECT_EQ("6200@lic1", names.getAttribute("server+"));
  EXPECT_EQ("6200@lic1", names.getAttribute("cluster+"));
  EXPECT_EQ((std::vector<std::string>{"joe@pc1", "ann@pc2"}), users("solver"));
  const auto joe = entryOf(*solver, "joe");
  EXPECT_EQ(1, joe.get()->getLicenses());
  EXPECT_EQ("6200@lic1", joe.get()->getServerHost());
  EXPECT_EQ(Feature::kNoLock, joe.get()->getLockType());
  EXPECT_EQ(gmt(2024, 5, 2, 6, 15), joe.get()->getStartTime().getInternalTime());

  EXPECT_EQ(Feature::kUncounted, type_.feature("mesher")->getLicenses());
  EXPECT_EQ("4.9.1", type_.feature("viewer")->getNameGenerator().getAttribute("server-version"));
  EXPECT_EQ("6200@lic1, 6200@lic2", type_.serverListText_);
  EXPECT_EQ((std::vector<std::string>{"6200@lic1", "6200@lic2"}), type_.serverStatus_);
}

TEST_F(LMXTest, FlatLayoutTakesServerFromSettingsAndUsersFromUsed) {
  type_.setStatusArguments("flat.txt -port 800 -host $license-server");
  ASSERT_TRUE(type_.build(report("lmx", "flat.txt")));
  EXPECT_EQ("800", type_.port_);
  EXPECT_EQ("flat.txt -port 800 -host lic9", type_.statusArguments_);
  ASSERT_EQ(0, type_.pollCode(report("lmx", "flat.txt")));

  const auto solver = type_.feature("solver");
  ASSERT_TRUE(solver.isLive());
  EXPECT_EQ("acme", solver->getVendor());
  EXPECT_EQ("lic9", solver->getDaemon());
  EXPECT_EQ("lic9", solver->getNameGenerator().getAttribute("server"));
  EXPECT_EQ("800", solver->getNameGenerator().getAttribute("server-port"));
  EXPECT_EQ("3.8", solver->getNameGenerator().getAttribute("server-version"));
  ASSERT_EQ((std::vector<std::string>{"joe@pc1"}), users("solver"));
  // The seconds of a checkout time are dropped.
  EXPECT_EQ(gmt(2015, 6, 30, 12, 5),
            solver->getEntries()[0].get()->getStartTime().getInternalTime());
  EXPECT_EQ("other", type_.feature("viewer")->getVendor());
  EXPECT_EQ("", type_.serverListText_);
  EXPECT_EQ((std::vector<std::string>{"lic9"}), type_.serverStatus_);
}

// A date alone used to take the hour and minute of the poll, so the expiry moved every poll.
TEST_F(LMXTest, DateAloneIsTheStartOfThatDay) {
  DateTime time(std::int64_t{0});
  ASSERT_TRUE(LMX::parseTime("2015-06-30", time));
  EXPECT_EQ(gmt(2015, 6, 29, 22), time.getInternalTime());
  ASSERT_TRUE(LMX::parseTime("2015-06-30 14:05:59", time));
  EXPECT_EQ(gmt(2015, 6, 30, 12, 5), time.getInternalTime());
  ASSERT_TRUE(LMX::parseTime("2015-01-30T14:05", time));
  EXPECT_EQ(gmt(2015, 1, 30, 13, 5), time.getInternalTime());

  clock_.setNow(ZorvatTest::kNow + 3 * 3600 + 17 * 60);
  ASSERT_EQ(0, type_.pollCode(flat(R"(<FEATURE NAME="f" END="2015-06-30"/>)")));
  EXPECT_EQ(gmt(2015, 6, 29, 22), type_.feature("f")->getExpiry().getInternalTime());
}

struct DocumentCase {
  const char* name;
  std::string output;
  int code;
  const char* description;  // of the exception, when code is not 0
};

TEST_F(LMXTest, ReportIsCheckedAndCutBeforeItIsRead) {
  const std::string document = flat(R"(<FEATURE NAME="f" TOTAL_LICENSES="1"/>)");
  const DocumentCase cases[] = {
      {"banner, document and trailing text",
       "LM-X End-user Utility v4\n" + document + "<unclosed trailing junk\n", 0, ""},
      {"document after other text", "some text\n" + document, 0, ""},
      {"any statistics version",
       flat(R"(<FEATURE NAME="f"/>)", R"(STAT_VERSION="9.9" SERVER_VERSION="1")"), 0, ""},
      {"marker without declaration", "<LM-X STAT_VERSION=\"3.2\"><F NAME=\"f\"/></LM-X>", 2, ""},
      {"banner without document", "LM-X End-user Utility v4\nCannot connect\n", 2, ""},
      {"empty", "", 2, ""},
      {"error text", "Cannot connect to license server\n", 2, ""},
      {"another manager's report", report("greenhill", "features.txt"), 2, ""},
      {"broken document", "LM-X End-user Utility\n<?xml version=\"1.0\"?><LM-X><A></B></LM-X>", 3,
       nullptr},
      {"no root element", "LM-X End-user Utility\n<?xml version=\"1.0\"?>\n", 3,
       "No root element in XML output."},
      {"root without children", flat(""), 3, "No child elements in XML output."},
      {"root without statistics version",
       "LM-X End-user Utility\n" + flat(R"(<F NAME="f"/>)", R"(SERVER_VERSION="1")"), 3,
       "STAT_VERSION not found."},
  };
  for (const DocumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.code, type_.pollCode(c.output));
    if (c.code == 3 && c.description != nullptr) {
      EXPECT_EQ(c.description, type_.lastDescription);
    }
  }
  // The banner and a word that the server could not be reached: the warning names the line.
  const auto warnings = messages(49);
  ASSERT_EQ(2u, warnings.size());
  EXPECT_EQ("Cannot connect", warnings[0].params[1]);
  EXPECT_EQ("Cannot connect to license server", warnings[1].params[1]);
  EXPECT_TRUE(
      debugged("LM-X: Got output \"\", expected \"LM-X End-user Utility*\" or "
               "\"*<LM-X STAT_VERSION=*\"."));
}

// A missing attribute that a feature needs used to be read as text from nothing.
TEST_F(LMXTest, MissingRequiredAttributeNamesItAndMissingOptionalOnesTakeDefaults) {
  const DocumentCase cases[] = {
      {"server without HOST",
       flat(R"(<S TYPE="NETWORK" SERVER_VERSION="1"><F NAME="f"/></S>)", R"(STAT_VERSION="3.2")"),
       3, "HOST not found in element \"S\"."},
      {"feature without NAME", flat(R"(<F VERSION="1"/>)"), 3, "NAME not found in element \"F\"."},
      {"flat root without SERVER_VERSION", flat(R"(<F NAME="f"/>)", R"(STAT_VERSION="2.2")"), 3,
       "SERVER_VERSION not found in element \"LM-X\"."},
      {"server without SERVER_VERSION",
       flat(R"(<S TYPE="NETWORK" HOST="1@h"><F NAME="f"/></S>)", R"(STAT_VERSION="3.2")"), 3,
       "SERVER_VERSION not found in element \"S\"."},
      {"server without version or features",
       flat(
           R"(<S TYPE="NETWORK" HOST="1@h"/><S TYPE="NETWORK" HOST="2@h" SERVER_VERSION="1"><F NAME="g"/></S>)",
           R"(STAT_VERSION="3.2")"),
       0, ""},
  };
  for (const DocumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.code, type_.pollCode(c.output));
    if (c.code != 0) {
      EXPECT_EQ(c.description, type_.lastDescription);
    }
  }

  ASSERT_EQ(0, type_.pollCode(flat(R"(<F NAME="bare"><U USED_LICENSES="2"/></F>)")));
  const auto bare = type_.feature("bare");
  ASSERT_TRUE(bare.isLive());
  EXPECT_EQ(Feature::kNotReported, bare->getLicenses());
  EXPECT_EQ(Feature::kNoVersion, bare->getVersion());
  EXPECT_EQ(Feature::kNotAvailable, bare->getVendor());
  ASSERT_EQ(1u, bare->getEntries().size());
  EXPECT_EQ("", bare->getEntries()[0].get()->getUser());
  EXPECT_EQ(2, bare->getEntries()[0].get()->getLicenses());
}

TEST_F(LMXTest, HostWithoutAtSignIsAllPort) {
  ASSERT_EQ(0, type_.pollCode(
                   flat(R"(<S TYPE="NETWORK" HOST="lonely" SERVER_VERSION="1"><F NAME="f"/></S>)",
                        R"(STAT_VERSION="3.2")")));
  const auto& names = type_.feature("f")->getNameGenerator();
  EXPECT_EQ("lonely", names.getAttribute("server-port"));
  EXPECT_EQ("", names.getAttribute("server"));
}

TEST_F(LMXTest, LicenceCountIsUnlimitedOnlyForTheExactWord) {
  ASSERT_EQ(0, type_.pollCode(flat(R"(<F NAME="a" TOTAL_LICENSES="UNLIMITED"/>)"
                                   R"(<F NAME="b" TOTAL_LICENSES="unlimited"/>)"
                                   R"(<F NAME="c" TOTAL_LICENSES=" 12 seats"/>)")));
  EXPECT_EQ(Feature::kUncounted, type_.feature("a")->getLicenses());
  EXPECT_EQ(0, type_.feature("b")->getLicenses());
  EXPECT_EQ(12, type_.feature("c")->getLicenses());
}

TEST_F(LMXTest, UserRepeatedUnderOneFeatureCountsOnce) {
  ASSERT_EQ(0,
            type_.pollCode(flat(R"(<F NAME="plain" VERSION="1">)"
                                R"(<U NAME="joe" HOST="pc1"/><U NAME="JOE" HOST="PC1"/></F>)"
                                R"(<F NAME="shared" VERSION="1">)"
                                R"(<U NAME="joe" HOST="pc1" SHARE_CUSTOM="a"/>)"
                                R"(<U NAME="joe" HOST="pc1" SHARE_CUSTOM="b"/>)"
                                R"(<U NAME="joe" HOST="pc1" SHARE_CUSTOM="A"/>)"
                                R"(<U NAME="joe" HOST="pc1"/></F>)"
                                R"(<F NAME="again" VERSION="1"><U NAME="joe" HOST="pc1"/></F>)")));
  EXPECT_EQ((std::vector<std::string>{"joe@pc1"}), users("plain"));
  EXPECT_EQ((std::vector<std::string>{"joe@pc1", "joe@pc1"}), users("shared"));
  EXPECT_EQ((std::vector<std::string>{"joe@pc1"}), users("again"));
}

// A character reference "&#0;" cut a name at its zero byte: "u&#0;2" was the user "u", and
// two users that differ behind it were one. Names and hosts are read whole.
TEST_F(LMXTest, ZeroByteOfACharacterReferenceDoesNotCutAName) {
  ASSERT_EQ(0, type_.pollCode(flat(R"(<F NAME="f&#0;x" VERSION="1">)"
                                   R"(<U NAME="u&#0;2" HOST="pc&#0;1"/>)"
                                   R"(<U NAME="u&#0;3" HOST="pc&#0;1"/></F>)")));
  const std::string zero(1, '\0');
  EXPECT_EQ((std::vector<std::string>{"f" + zero + "x"}), type_.featureNames());
  EXPECT_EQ((std::vector<std::string>{"u" + zero + "2@pc" + zero + "1",
                                      "u" + zero + "3@pc" + zero + "1"}),
            users("f" + zero + "x"));
}

// An equal feature later in the report (the same feature on a second server) used to be
// dropped with its users.
TEST_F(LMXTest, EqualFeaturesKeepTheUsersOfBoth) {
  ASSERT_EQ(0,
            type_.pollCode(flat(
                R"(<S TYPE="NETWORK" HOST="1@a" SERVER_VERSION="1">)"
                R"(<F NAME="f" VERSION="2" TOTAL_LICENSES="3"><U NAME="joe" HOST="pc1"/></F></S>)"
                R"(<S TYPE="NETWORK" HOST="1@b" SERVER_VERSION="1">)"
                R"(<F NAME="f" VERSION="2" TOTAL_LICENSES="4"><U NAME="ann" HOST="pc2"/></F></S>)",
                R"(STAT_VERSION="3.2")")));
  EXPECT_EQ((std::vector<std::string>{"f"}), type_.featureNames());
  EXPECT_EQ((std::vector<std::string>{"joe@pc1", "ann@pc2"}), users("f"));
  EXPECT_EQ("1@a, 1@b", type_.serverListText_);
}

// The server list was searched for the new server as a substring, so "6200@lic1" was taken
// for a part of "6200@lic10" and never listed.
TEST_F(LMXTest, ServerListComparesWholeItems) {
  const auto server = [](const char* host) {
    return flat(std::string(R"(<S TYPE="NETWORK" HOST=")") + host +
                    R"(" SERVER_VERSION="1"><F NAME="f"/></S>)",
                R"(STAT_VERSION="3.2")");
  };
  ASSERT_EQ(0, type_.pollCode(server("6200@lic10")));
  ASSERT_EQ(0, type_.pollCode(server("6200@lic1")));
  ASSERT_EQ(0, type_.pollCode(server("6200@lic10")));
  EXPECT_EQ("6200@lic10, 6200@lic1", type_.serverListText_);
  EXPECT_EQ((std::vector<std::string>{"6200@lic10", "6200@lic1"}), type_.serverStatus_);
}

TEST_F(LMXTest, DeeplyNestedDocumentIsRefusedWithoutReadingIt) {
  std::string nested;
  for (int i = 0; i < 200000; ++i) nested += "<a>";
  EXPECT_EQ(3, type_.pollCode(flat(R"(<F NAME="f">)" + nested)));
  EXPECT_EQ("XML output nested too deeply.", type_.lastDescription);
  // The reader takes the quote behind a lead byte as part of its character: what follows
  // "<!--" is no comment to it, and its nesting counts.
  std::string hidden;
  for (int i = 0; i < 300000; ++i) hidden += "<a>";
  EXPECT_EQ(3, type_.pollCode(flat("<F NAME=\"a\xd4\"><!-- \" Q=\"1\">" + hidden)));
  EXPECT_EQ("XML output nested too deeply.", type_.lastDescription);
  // Deep enough for the report, and comments or quoted '>' do not count as levels.
  EXPECT_EQ(0, type_.pollCode(flat(R"(<!-- <a><b> --><F NAME="x>y"><U NAME="joe"/></F>)")));
  EXPECT_EQ(1u, type_.feature("x>y")->getEntries().size());
}

// " A1="1" A2="1" ..." up to count.
std::string numbered(int count) {
  std::string attributes;
  for (int i = 1; i <= count; ++i) attributes += " A" + std::to_string(i) + "=\"1\"";
  return attributes;
}

// A flat document around the feature elements, declared ISO-8859-1 as the report of a server
// whose users have Latin-1 names.
std::string latin1(const std::string& features) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
         "<LM-X STAT_VERSION=\"2.2\" SERVER_VERSION=\"3.8\">\n" +
         features + "</LM-X>\n";
}

// A report declared ISO-8859-1 with a user "Jos\xE9" and a dozen more was refused as holding an
// element of more than 64 attributes: the bound took the letter for the lead byte of a UTF-8
// character that swallowed the closing quote, and every '=' behind it for an attribute of one
// element. The reader reads such a report in single bytes, and so does the bound.
TEST_F(LMXTest, Latin1NamesOfAReportInASingleByteEncodingAreRead) {
  // Users as a server prints them, six attributes each.
  const auto user = [](const std::string& name, const std::string& host) {
    return "<U NAME=\"" + name + "\" HOST=\"" + host +
           "\" IP=\"192.0.2.1\" USED_LICENSES=\"1\" LOGIN_TIME=\"2024-05-02 08:15\""
           " CHECKOUT_TIME=\"2024-05-02 08:15\"/>\n";
  };
  std::string userElements = user("Jos\xe9", "pc0") + user("J\xf6rg", "pc1");
  for (int i = 2; i < 14; ++i) {
    userElements += user("user" + std::to_string(i), "pc" + std::to_string(i));
  }
  const std::string features = "<F NAME=\"f\">" + userElements + "</F>\n";
  const std::string iso = latin1(features);
  struct Declared {
    const char* name;
    std::string report;
  };
  const Declared declared[] = {
      {"ISO-8859-1", iso},
      {"single quotes, other case",
       "<?xml version='1.0' encoding='iso-8859-1'?>" + iso.substr(iso.find('\n'))},
      {"windows-1252",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + iso.substr(iso.find('\n'))},
  };
  for (const Declared& c : declared) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, type_.pollCode(c.report)) << type_.lastDescription;
    const std::vector<std::string> read = users("f");
    ASSERT_EQ(14u, read.size());
    EXPECT_EQ("Jos\xe9@pc0", read[0]);
    EXPECT_EQ("J\xf6rg@pc1", read[1]);
    EXPECT_EQ("user13@pc13", read[13]);
  }
}

// The XML reader checks each attribute of an element against every one before it: a user
// element with 200,000 attributes took minutes, and no stop ended it. An element of which the
// reader would read more than 64 is refused before the reader sees it.
TEST_F(LMXTest, ElementWithMoreAttributesThanAReportsIsRefusedWithoutReadingIt) {
  const auto withAttributes = [](int count, const std::string& value) {
    std::string user = R"(<F NAME="f"><U NAME="joe" HOST="pc1")";
    for (int i = 2; i < count; ++i) user += " A" + std::to_string(i) + "=" + value;
    return flat(user + "/></F>");
  };
  ASSERT_EQ(0, type_.pollCode(withAttributes(64, "\"x\"")));
  EXPECT_EQ((std::vector<std::string>{"joe@pc1"}), users("f"));
  // A '=' or '>' inside a quoted value begins no attribute and ends no element.
  ASSERT_EQ(0, type_.pollCode(withAttributes(64, "\"a=b>c=d\"")));
  // Nor does a Latin-1 letter before the closing quote of a value hide it, in a report
  // declared ISO-8859-1.
  ASSERT_EQ(0, type_.pollCode(latin1("<F NAME=\"f\xe9\"" + numbered(63) + "/>")));
  EXPECT_TRUE(type_.feature("f\xe9").isLive());
  struct Refused {
    const char* name;
    std::string report;
  };
  const Refused refused[] = {
      {"65 attributes", withAttributes(65, "\"x\"")},
      {"200,000 attributes", withAttributes(200000, "\"x\"")},
      // The reader reads UTF-8 here and takes the quote behind a lead byte into its
      // character: NAME runs to the quote after "x=", and A1 to A65 are attributes of F.
      {"behind a lead byte", flat("<F NAME=\"a\xd4\" x=\"" + numbered(65) + "/>")},
      // A character reference runs to the first ';' behind it, over the quote.
      {"behind a character reference", flat("<F NAME=\"&#x\" x;\"" + numbered(65) + "/>")},
      {"declared ISO-8859-1", latin1("<F NAME=\"f\xe9\"" + numbered(65) + "/>")},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(3, type_.pollCode(c.report));
    EXPECT_EQ("XML element with more than 64 attributes.", type_.lastDescription);
  }
}

// A character of several bytes cut short by the end of the text (or by a zero byte) made
// the XML reader step over the end and read what lay behind it.
TEST_F(LMXTest, XmlReaderNeverReadsBehindTheEndOfTheText) {
  const std::string head =
      "LM-X End-user Utility\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<LM-X STAT_VERSION=\"3.2\" SERVER_VERSION=\"1\"><F NAME=\"a\xd4";
  EXPECT_EQ(3, type_.pollCode(head + std::string(1, '\0') + "\"/><F NAME=\"b\"/></LM-X>"));
  for (const char* tail : {"\xd4", "\xe0\x80", "\xf0", "\xd4\xd4\xf4"}) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(3, type_.pollCode(head + tail));
  }
}

TEST_F(LMXTest, CopyKeepsServerAndPort) {
  type_.setStatusArguments("-port 801");
  ASSERT_TRUE(type_.build(report("lmx", "flat.txt")));
  FedLMX copy(type_);
  EXPECT_EQ("801", copy.port_);
  ASSERT_EQ(0, copy.pollCode(report("lmx", "flat.txt")));
  EXPECT_EQ("lic9", copy.feature("solver")->getDaemon());
  EXPECT_EQ("LM-X", copy.getType());
}

// Real processes read the real clock.
using LMXRun = SeatrakTest::ParserFixture;

TEST_F(LMXRun, StatusCommandReportBuildsTheDataStructure) {
  struct Run : LMX {
    using LMX::products_;
  } type;
  type.setStatusCommand(SeatrakTest::toolCommand());
  type.setStatusArguments(SeatrakTest::toolArguments("lmx_status.sh", "idle.txt -port 6200"));
  type.setTimeout(Zorvat::TimeSpan(std::int64_t{20}));
  ASSERT_TRUE(type.buildDataStructure());
  ASSERT_FALSE(type.products_.isNull());
  EXPECT_TRUE(type.products_.get()->findFeature("solver").isLive());
}

}  // namespace
