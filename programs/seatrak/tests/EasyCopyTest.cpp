#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"
#include "seatrak/licensetypes/EasyCopy.h"
#include "seatrak/tests/ParserTestSupport.h"
#include "seatrak/tests/ToolSessionSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::entryOf;
using SeatrakTest::Fed;
using SeatrakTest::report;
using Zorvat::DateTime;
using Zorvat::EasyCopy;
using Zorvat::Feature;

class EasyCopyReport : public SeatrakTest::ParserFixture {
 protected:
  static std::string server(const std::string& attributes, const std::string& body) {
    return "<SERVER " + attributes + ">" + body + "</SERVER>\n";
  }
  static std::string document(const std::string& body) {
    return server("name=\"lic1\" port=\"7788\"", body);
  }
  static std::string feature(const std::string& attributes, const std::string& users = "") {
    return "<FEATURE " + attributes + ">" + users + "</FEATURE>";
  }
  static std::string repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
  }
  static constexpr const char* kScan = "id=\"scan\" vendor=\"acme\" license_type=\"floating\"";
};

TEST_F(EasyCopyReport, ReadsFeaturesUsersAndTheirServer) {
  Fed<EasyCopy> type;
  ASSERT_EQ(0, type.pollCode(report("easycopy", "two-features.xml")));
  EXPECT_EQ((std::vector<std::string>{"print", "scan"}), type.featureNames());

  // "id" wins over "name".
  auto scan = type.feature("scan");
  ASSERT_TRUE(scan.isLive());
  EXPECT_EQ("acme", scan->getVendor());
  EXPECT_EQ("lic1", scan->getDaemon());
  EXPECT_EQ(10, scan->getLicenses());
  EXPECT_EQ(1735689600, scan->getExpiry().getInternalTime());
  const Zorvat::ProductNameGenerator& names = scan->getNameGenerator();
  EXPECT_EQ("acme", names.getAttribute("vendor"));
  EXPECT_EQ("lic1", names.getAttribute("server"));
  EXPECT_EQ("lic1", names.getAttribute("cluster+"));
  EXPECT_EQ("7788", names.getAttribute("server-port"));
  ASSERT_EQ(2u, scan->getEntries().size());
  const Zorvat::Entry& jdoe = *entryOf(*scan, "jdoe").get();
  EXPECT_EQ("pc7", jdoe.getHost());
  EXPECT_EQ("lic1", jdoe.getServerHost());
  EXPECT_EQ(1, jdoe.getLicenses());
  EXPECT_EQ(Feature::kNoLock, jdoe.getLockType());
  EXPECT_EQ(1420070000, jdoe.getStartTime().getInternalTime());
  // Thirteen digits: milliseconds.
  EXPECT_EQ(1420063200, entryOf(*scan, "asmith").get()->getStartTime().getInternalTime());

  // Nobody uses it; its empty expiry leaves the default.
  auto print = type.feature("print");
  ASSERT_TRUE(print.isLive());
  EXPECT_TRUE(print->getEntries().empty());
  EXPECT_EQ(Feature(nullptr).getExpiry(), print->getExpiry());

  EXPECT_EQ("lic1", type.serverListText_);
  EXPECT_EQ(std::vector<std::string>{"lic1"}, type.serverStatus_);
}

TEST_F(EasyCopyReport, ElementNamesIgnoreCaseAttributeNamesDoNot) {
  Fed<EasyCopy> type;
  ASSERT_EQ(0, type.pollCode("<server name=\"lic1\" port=\"1\"><Feature " + std::string(kScan) +
                             "><user name=\"ann\" workstation=\"h\"/></Feature></server>"));
  EXPECT_EQ(1u, type.feature("scan")->getEntries().size());

  EXPECT_EQ(3, type.pollCode(document(feature(kScan, "<USER NAME=\"ann\" workstation=\"h\"/>"))));
  EXPECT_EQ("Missing attribute \"name\" in USER element.", type.lastDescription);
}

TEST_F(EasyCopyReport, DocumentsItCannotReadFailWithTheirReason) {
  struct Case {
    const char* name;
    std::string text;
    const char* description;  // "" for TinyXML's own wording
  };
  const std::string kUser = "<USER name=\"ann\" workstation=\"h\"/>";
  const Case kCases[] = {
      {"truncated", "<SERVER name=\"a\" port=\"1\"><FEATURE " + std::string(kScan) + ">", ""},
      {"only a comment", "<!-- <SERVER> -->", "No root element in XML output."},
      {"other root", "<LIST><SERVER name=\"a\" port=\"1\"/></LIST>",
       "Expected SERVER element, but got LIST"},
      {"no feature", "<SERVER name=\"a\" port=\"1\"></SERVER>",
       "No FEATURE element in XML output."},
      {"other child", document("<HOST/>"), "Expected FEATURE element, but got HOST"},
      {"child of a feature", document(feature(kScan, "<GROUP/>")),
       "Expected USER element, but got GROUP"},
      {"server name", server("port=\"1\"", feature(kScan)),
       "Missing attribute \"name\" in SERVER element."},
      {"server port", server("name=\"a\"", feature(kScan)),
       "Missing attribute \"port\" in SERVER element."},
      {"feature name", document(feature("vendor=\"v\" license_type=\"floating\"")),
       "Missing attribute \"name\" in FEATURE element."},
      {"vendor", document(feature("id=\"f\" license_type=\"floating\"")),
       "Missing attribute \"vendor\" in FEATURE element."},
      {"licence type", document(feature("id=\"f\" vendor=\"v\"")),
       "Missing attribute \"license_type\" in FEATURE element."},
      {"workstation", document(feature(kScan, "<USER name=\"ann\"/>")),
       "Missing attribute \"workstation\" in USER element."},
      // Deep enough to exhaust the stack of a recursive reader, once plainly and once with
      // end tags hidden in comments.
      {"nested too deeply", document(feature(kScan, repeat("<x>", 100000))),
       "XML output nested too deeply."},
      {"nested behind comments", document(repeat("<x><!-- </x> -->", 100000)),
       "XML output nested too deeply."},
      // The reader steps over a multi-byte character whole, zero byte and all.
      {"nested behind a cut character",
       std::string("<SERVER name=\"a\xd4") + '\0' + "\" port=\"1\">" + repeat("<x>", 100000), ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fed<EasyCopy> type;
    EXPECT_EQ(3, type.pollCode(c.text));
    if (*c.description != '\0') {
      EXPECT_EQ(c.description, type.lastDescription);
    }
    EXPECT_FALSE(type.lastDescription.empty());
  }
}

// A report with a user "Jos\xE9" and a dozen more was refused as holding an element of more
// than 64 attributes: the bound before the XML reader took the letter for the lead byte of a
// UTF-8 character that swallowed the closing quote. A document declared ISO-8859-1, or with no
// declaration at all, is read in single bytes, by the reader and by the bound.
TEST_F(EasyCopyReport, Latin1NamesAreRead) {
  // Users as the tool prints them, five attributes each.
  const auto user = [](const std::string& name, const std::string& workstation) {
    return "<USER name=\"" + name + "\" workstation=\"" + workstation +
           "\" number_of_lics=\"1\" start_time_utc=\"1420070000\" linger_time=\"0\"/>\n";
  };
  std::string users = user("Jos\xe9", "h0") + user("J\xf6rg", "h1");
  for (int i = 2; i < 14; ++i) users += user("u" + std::to_string(i), "h");
  const std::string body = document(feature(kScan, users));
  for (const std::string& text :
       {body, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + body}) {
    SCOPED_TRACE(text.substr(0, 20));
    Fed<EasyCopy> type;
    ASSERT_EQ(0, type.pollCode(text)) << type.lastDescription;
    auto scan = type.feature("scan");
    EXPECT_EQ(14u, scan->getEntries().size());
    EXPECT_EQ("h0", entryOf(*scan, "Jos\xe9").get()->getHost());
    EXPECT_EQ("h1", entryOf(*scan, "J\xf6rg").get()->getHost());
  }
}

TEST_F(EasyCopyReport, MissingCountsTakeTheirDefaults) {
  Fed<EasyCopy> type;
  ASSERT_EQ(0, type.pollCode(document(feature(kScan, "<USER name=\"ann\" workstation=\"h\"/>"))));
  auto scan = type.feature("scan");
  EXPECT_EQ(Feature::kNotReported, scan->getLicenses());
  EXPECT_EQ(1, entryOf(*scan, "ann").get()->getLicenses());
}

TEST_F(EasyCopyReport, OnlyFloatingLicencesAreUnlocked) {
  const struct {
    const char* type;
    int lock;
  } kTypes[] = {{"Floating", Feature::kNoLock}, {"nodelocked", 1}, {"", 1}};
  for (const auto& c : kTypes) {
    SCOPED_TRACE(c.type);
    Fed<EasyCopy> type;
    ASSERT_EQ(0, type.pollCode(document(
                     feature("id=\"f\" vendor=\"v\" license_type=\"" + std::string(c.type) + "\"",
                             "<USER name=\"ann\" workstation=\"h\"/>"))));
    EXPECT_EQ(c.lock, entryOf(*type.feature("f"), "ann").get()->getLockType());
  }
}

TEST_F(EasyCopyReport, SecondElementOfAnEqualFeatureKeepsItsUsers) {
  Fed<EasyCopy> type;
  ASSERT_EQ(0, type.pollCode(document(feature(std::string(kScan) + " total=\"4\"",
                                              "<USER name=\"ann\" workstation=\"h1\"/>") +
                                      feature(std::string(kScan) + " total=\"9\"",
                                              "<USER name=\"bob\" workstation=\"h2\"/>"))));
  ASSERT_EQ(std::vector<std::string>{"scan"}, type.featureNames());
  auto scan = type.feature("scan");
  EXPECT_EQ(4, scan->getLicenses());
  EXPECT_EQ(2u, scan->getEntries().size());
}

TEST_F(EasyCopyReport, TimesOfMoreThanTenDigitsAreMilliseconds) {
  const struct {
    const char* text;
    std::int64_t seconds;
  } kTimes[] = {
      {"1420070400", 1420070400},
      {"1420070400000", 1420070400},
      {"99999999999", 99999999},
      {"1420070400.5", 1420070400},
      {"2147483648", DateTime::Max},
      {"99999999999999999999999999", DateTime::Max},
      {"soon", 0},
  };
  for (const auto& c : kTimes) {
    SCOPED_TRACE(c.text);
    DateTime time(std::int64_t{12345});
    ASSERT_TRUE(EasyCopy::parseUtcTime(c.text, time));
    EXPECT_EQ(c.seconds, time.getInternalTime());
  }
  DateTime unchanged(std::int64_t{12345});
  EXPECT_FALSE(EasyCopy::parseUtcTime("", unchanged));
  EXPECT_EQ(12345, unchanged.getInternalTime());
}

TEST_F(EasyCopyReport, ServerListComparesWholeNames) {
  Fed<EasyCopy> type;
  const auto from = [](const std::string& name) {
    return server("name=\"" + name + "\" port=\"1\"", feature(kScan));
  };
  ASSERT_EQ(0, type.pollCode(from("srv2")));
  ASSERT_EQ(0, type.pollCode(from("srv")));
  ASSERT_EQ(0, type.pollCode(from("srv2")));
  EXPECT_EQ("srv2, srv", type.serverListText_);
  EXPECT_EQ((std::vector<std::string>{"srv2", "srv"}), type.serverStatus_);
}

TEST_F(EasyCopyReport, OutputWithoutAServerDocumentFailsThePollAndKeepsThePreviousState) {
  const std::string kOthers[] = {
      "",
      "easycopy: cannot connect to license server lic1:7788 (connection refused)\n",
      "<?xml version=\"1.0\"?>\n<LM-X STAT_VERSION=\"3.2\"><LICENSE_PATH TYPE=\"NETWORK\" "
      "HOST=\"6200@lic1\"><FEATURE NAME=\"solver\"/></LICENSE_PATH></LM-X>\n",
      "<SERVERS/>",
  };
  for (const std::string& text : kOthers) {
    SCOPED_TRACE(text);
    Fed<EasyCopy> type;
    ASSERT_TRUE(type.build(report("easycopy", "two-features.xml")));
    ASSERT_EQ(0, type.pollCode(report("easycopy", "two-features.xml")));
    type.update();
    const std::vector<std::string> before = type.featureNames(true);

    EXPECT_EQ(2, type.pollCode(text));
    EXPECT_TRUE(type.statusFailed_);
    EXPECT_TRUE(loggedAnywhere("EasyCopy: Got output \""));
    type.update();
    EXPECT_EQ(before, type.featureNames(true));
    EXPECT_EQ("lic1", type.serverListText_);
  }
}

TEST_F(EasyCopyReport, IdleServerIsAValidPollWithoutUsers) {
  Fed<EasyCopy> type;
  ASSERT_EQ(0, type.pollCode(report("easycopy", "idle.xml")));
  EXPECT_FALSE(type.statusFailed_);
  EXPECT_EQ(2u, type.features().size());
  for (auto& feature : type.features()) EXPECT_TRUE(feature->getEntries().empty());
}

TEST_F(EasyCopyReport, FailedPollIsWrittenAsNineInTheDataLog) {
  Zorvat::LicenseType::setWorkingDir(dir_.path());
  {
    Fed<EasyCopy> type;
    const std::string busy = report("easycopy", "two-features.xml");
    ASSERT_NO_FATAL_FAILURE(SeatrakTest::writeGoodThenFailedPoll(
        type, "test", busy, busy, "license server not responding\n", 2));
  }
  EXPECT_TRUE(SeatrakTest::holdsOneFailedPoll(SeatrakTest::filesText(dir_.path())));
}

// ---- The end of the document, as the run finds it.

struct EndTagCase {
  const char* name;
  std::string text;
  bool found;
};

// The end tag may come in any cut between the pieces the run reads: whole, in two pieces cut
// at each byte, and a byte at a time, the answer is the same.
TEST(EasyCopyEndTag, FoundWhereverThePiecesAreCut) {
  const EndTagCase kCases[] = {
      {"plain", "</SERVER>", true},
      {"any letter case", "</sErVeR>", true},
      {"blank", "</SERVER >", true},
      {"line break", "</SERVER\n>", true},
      {"every blank", "</SERVER \t\n\v\f\r>", true},
      {"byte-order marks among blanks", "</SERVER \xEF\xBB\xBF\xEF\xBF\xBE\xEF\xBF\xBF >", true},
      {"after a broken mark", "</SERVER\xEF\xBB</SERVER>", true},
      {"after a broken start", "<</SER</SERVER>", true},
      {"in a document", "<SERVER a=\"1\">\n<FEATURE/>\n</SERVER\r\n>\n", true},
      {"other element", "</SERVERS>", false},
      {"word before the bracket", "</SERVER x>", false},
      {"blank inside the name", "</SER VER>", false},
      {"blank before the name", "</ SERVER>", false},
      {"no bracket yet", "</SERVER \n", false},
      {"broken mark", "</SERVER\xEF\xBB>", false},
      {"start tag", "<SERVER name=\"a\">", false},
      {"other end tag", "</FEATURE>", false},
  };
  for (const EndTagCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EasyCopy::EndTagFinder whole;
    EXPECT_EQ(c.found, whole.feed(c.text));
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      EasyCopy::EndTagFinder split;
      const bool first = split.feed(std::string_view(c.text).substr(0, cut));
      EXPECT_EQ(c.found, split.feed(std::string_view(c.text).substr(cut)) || first) << cut;
    }
    EasyCopy::EndTagFinder bytes;
    bool found = false;
    for (const char byte : c.text) found = bytes.feed(std::string_view(&byte, 1)) || found;
    EXPECT_EQ(c.found, found);
  }
}

// The run takes an end tag for the document's end exactly where the XML reader does: for each
// byte between "</SERVER" and ">", the document is read when and only when the run found its
// end. In a UTF-8 document the reader passes over byte-order marks among the blanks as well.
TEST_F(EasyCopyReport, EndTagIsFoundExactlyWhereTheReaderTakesIt) {
  const std::string start = document(feature(kScan));
  const std::string open = start.substr(0, start.rfind("</SERVER>"));
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string tail = "</SERVER" + std::string(1, static_cast<char>(byte)) + ">\n";
    Fed<EasyCopy> type;
    const bool read = type.pollCode(open + tail) == 0;
    EXPECT_EQ(read, EasyCopy::EndTagFinder().feed(tail));
  }
  for (const char* mark : {"\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(mark)));
    const std::string tail = std::string("</SERVER") + mark + " >\n";
    Fed<EasyCopy> type;
    EXPECT_EQ(0, type.pollCode("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + open + tail));
    EXPECT_TRUE(EasyCopy::EndTagFinder().feed(tail));
  }
}

// ---- The tool itself.

class EasyCopyTool : public SeatrakTest::ParserFixture {
 protected:
  std::string mark() const { return dir_.file("mark"); }
  bool toolGotALine() const { return ZorvatTest::readFile(mark()) == "got a line\n"; }
  SeatrakTest::QuickClock clock_;
};

TEST_F(EasyCopyTool, ToolWaitingForALineGetsItAfterTheDocument) {
  EasyCopy type;
  SeatrakTest::useTool(type, "easycopy_tool.sh", "wait two-features.xml " + mark(), 60);
  ASSERT_TRUE(type.buildDataStructure());
  EXPECT_FALSE(type.hasStatusFailed());
  EXPECT_TRUE(toolGotALine());
}

TEST_F(EasyCopyTool, EndTagSplitOverTwoWritesIsFound) {
  EasyCopy type;
  SeatrakTest::useTool(type, "easycopy_tool.sh", "split idle.xml " + mark(), 60);
  std::string output;
  ASSERT_TRUE(type.runStatusCommand(output));
  EXPECT_EQ(report("easycopy", "idle.xml"), output);
  EXPECT_TRUE(toolGotALine());
}

// The document of a tool that hung before its end tag was handed to the parser as the
// report; the run fails instead, as any status tool that outlives its time-out does.
TEST_F(EasyCopyTool, ToolThatNeverFinishesItsDocumentEndsByTheDeadline) {
  EasyCopy type;
  SeatrakTest::useTool(type, "easycopy_tool.sh", "hang idle.xml", 20);
  std::string output;
  EXPECT_FALSE(type.runStatusCommand(output));
  EXPECT_NE(std::string::npos, output.find("<SERVER"));
  EXPECT_TRUE(debugged("Loop Detected: Unable to read output from pipe."));
  const auto warnings = messages(15);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ((std::vector<std::string>{SeatrakTest::toolCommand(), "Timeout"}), warnings[0].params);
  EXPECT_EQ("\"" + SeatrakTest::toolCommand() + "\" did not end within its time-out of 20 seconds",
            type.getStatusFailure());
}

TEST_F(EasyCopyTool, ToolThatEndsWithoutReadingIsReadToItsEnd) {
  EasyCopy type;
  SeatrakTest::useTool(type, "easycopy_tool.sh", "end idle.xml", 60);
  std::string output;
  ASSERT_TRUE(type.runStatusCommand(output));
  EXPECT_EQ(report("easycopy", "idle.xml"), output);
}

TEST_F(EasyCopyTool, ToolThatEndsBeforeItsEndTagFailsTheRun) {
  std::string cut = report("easycopy", "idle.xml");
  cut.erase(cut.find("</SERVER>"));
  ZorvatTest::writeFile(dir_.file("cut.xml"), cut);
  EasyCopy type;
  SeatrakTest::useTool(type, "easycopy_tool.sh", "end " + dir_.file("cut.xml"), 60);
  std::string output;
  EXPECT_FALSE(type.runStatusCommand(output));
  const std::string failure =
      "\"" + SeatrakTest::toolCommand() + "\" ended before the end of its document (\"</SERVER>\")";
  EXPECT_EQ(failure, type.getStatusFailure());
  const auto warnings = messages(11);
  ASSERT_EQ(1u, warnings.size());
  EXPECT_EQ((std::vector<std::string>{"EasyCopy", failure}), warnings[0].params);
  EXPECT_TRUE(messages(15).empty());
}

// The run looked for the bytes "</SERVER>" alone, but the XML reader also takes blanks before
// the '>' of an end tag: a whole document that ended "</SERVER >" or "</SERVER", a line break
// and ">" failed every poll, by the tool's end (warning 11) or by the time-out (15) of a tool
// that waits for its line. The document ends at every end tag the reader takes, in any letter
// case as the reader takes element names; a waiting tool gets its line at once, and the run
// reads the document without a warning.
TEST_F(EasyCopyTool, EndTagInEveryFormTheReaderTakesEndsTheDocument) {
  const char* const kForms[] = {"</Server>", "</SERVER >", "</SERVER\n>", "</server \t\r\n >"};
  for (const char* form : kForms) {
    for (const char* mode : {"wait", "end"}) {
      SCOPED_TRACE(::testing::PrintToString(form) + " " + mode);
      messenger_->records.clear();
      std::remove(mark().c_str());
      std::string document = report("easycopy", "idle.xml");
      document.replace(document.find("</SERVER>"), 9, form);
      ZorvatTest::writeFile(dir_.file("form.xml"), document);
      EasyCopy type;
      SeatrakTest::useTool(type, "easycopy_tool.sh",
                           std::string(mode) + " " + dir_.file("form.xml") + " " + mark(), 60);
      std::string output;
      ASSERT_TRUE(type.runStatusCommand(output)) << type.getStatusFailure();
      EXPECT_EQ(document, output);
      EXPECT_TRUE(messages(15).empty()) << "the run waited for the time-out";
      EXPECT_TRUE(messages(11).empty());
      if (std::string(mode) == "wait") {
        EXPECT_TRUE(toolGotALine());
      }
    }
  }
}

// After its end tag the tool was read until it ended, or until a read found nothing: one that
// went on printing, whatever its line, held the run for good. It gets a second or two.
TEST_F(EasyCopyTool, ToolPrintingWithoutEndAfterItsDocumentDoesNotHoldTheRun) {
  EasyCopy type;
  SeatrakTest::useTool(type, "easycopy_tool.sh", "flood idle.xml", 60);
  std::string output;
  if (type.runStatusCommand(output)) {
    const std::string document = report("easycopy", "idle.xml");
    EXPECT_EQ(document, output.substr(0, document.size()));
  } else {
    // A fast machine may read past the cap of the tool's output within that time.
    EXPECT_EQ("the status tool printed more than 67108864 bytes", type.getStatusFailure());
  }
  EXPECT_TRUE(messages(15).empty());
}

TEST_F(EasyCopyTool, ToolThatCannotStartFailsTheStatusCommand) {
  EasyCopy type;
  const std::string gone = dir_.file("gone");
  ZorvatTest::writeFile(gone, "");
  type.setStatusCommand(gone);
  std::remove(gone.c_str());
  type.setTimeout(Zorvat::TimeSpan(std::int64_t{5}));
  std::string output;
  EXPECT_FALSE(type.runStatusCommand(output));
  EXPECT_FALSE(type.buildDataStructure());
  EXPECT_TRUE(debugged("Failed to run status command."));
}

}  // namespace
