#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/tests/ModelTestSupport.h"
#include "seatrak/tests/ParserTestSupport.h"

namespace {

using SeatrakTest::Fed;
using Zorvat::Feature;
using Zorvat::ParserFrame;
using Zorvat::Product;
using Zorvat::SmartComparisonPointer;
using Zorvat::SmartPointer;

// A report parser of the standard form: the first word must be "MARK" or "SIGN"; what the
// product parser does is the test's.
class MarkerType : public ParserFrame {
 public:
  MarkerType() : ParserFrame("Marker", __FILE__) {}
  MarkerType(const MarkerType& other) : ParserFrame(other) {}

  void parseStatusOutput() override {
    logParsing();
    if (throwBeforeMarker) throw std::runtime_error("outside the guard");
    Zorvat::Token token;
    std::string marker;
    if (tokenizer_.nextWord(token)) marker = token.text;
    parseAfterMarker(marker == "MARK" || marker == "SIGN", "Marker", marker,
                     quoteMarkers({"MARK", "SIGN"}), [this](SmartPointer<Product>& product) {
                       logProductStart(*product.get());
                       rest = tokenizer_.getPosition();
                       if (body) body(*product.get());
                     });
  }

  using ParserFrame::addOrJoin;
  using ParserFrame::appendServerListItem;
  using ParserFrame::copyToDataStructure;
  using ParserFrame::rekey;
  using ParserFrame::toInt;

  std::function<void(Product&)> body;
  bool throwBeforeMarker = false;
  std::size_t rest = 0;
};

class ParserFrameTest : public SeatrakTest::ParserFixture {};

SmartComparisonPointer<Feature> named(const std::string& name, const std::string& version = "-1") {
  SmartComparisonPointer<Feature> feature = Zorvat::createPlainFeature(nullptr);
  feature->setName(name);
  std::string text = version;
  feature->setVersion(text);
  return feature;
}

TEST_F(ParserFrameTest, MatchedMarkerStartsTheProductParserOnTheSecondLine) {
  Fed<MarkerType> type;
  type.setServer("lic01");
  ASSERT_EQ(0, type.pollCode("MARK of the report\nfirst line\n"));
  EXPECT_TRUE(debugged("Parsing Marker status output..."));
  EXPECT_TRUE(debugged("Marker LM status output verified."));
  EXPECT_TRUE(debugged("Parsing product lic01..."));
  EXPECT_EQ(19u, type.rest);
  ASSERT_FALSE(type.latestStatus_.isNull());
  EXPECT_EQ("lic01", type.latestStatus_.get()->getName());
}

TEST_F(ParserFrameTest, WrongMarkerFailsWithCodeTwoAndTheTextRead) {
  Fed<MarkerType> type;
  EXPECT_EQ(2, type.pollCode("Usage report\n"));
  EXPECT_EQ("", type.lastDescription);
  EXPECT_TRUE(debugged("Marker: Got output \"Usage\", expected \"MARK\" or \"SIGN\"."));
}

TEST_F(ParserFrameTest, GuardTurnsForeignExceptionsIntoCodeOneParsing) {
  Fed<MarkerType> type;
  type.body = [](Product&) { static_cast<void>(std::string().at(3)); };
  EXPECT_EQ(1, type.pollCode("MARK\n"));
  EXPECT_EQ("Parsing", type.lastDescription);
  EXPECT_TRUE(type.statusFailed_);

  // A parser's own exception goes on with the frame's location added.
  type.body = [](Product&) {
    throw Zorvat::SeatrakException(Zorvat::SeatrakException::ST_BAD_OUTPUT, "Row", "Own.cpp", 7);
  };
  try {
    type.pollText("SIGN\n");
    FAIL() << "no exception";
  } catch (const Zorvat::SeatrakException& caught) {
    EXPECT_EQ(3, caught.getCode());
    const std::string trail = caught.getDetailedMessage();
    EXPECT_LT(trail.find("Own"), trail.find("ParserFrameTest")) << trail;
    EXPECT_NE(std::string::npos, trail.find("ParserFrameTest")) << trail;
  }
}

// A start-up report that the parser refused (a count that does not fit, any exception of the
// parse) dropped the type for the whole run, where the same report at a later poll fails that
// poll only. The build fails as one whose status could not be read, with the parser's reason,
// and the build tried at a later poll time takes the report it reads then.
TEST_F(ParserFrameTest, ReportThePreliminaryPollRefusesFailsTheBuildUntilOneIsRead) {
  const struct {
    const char* name;
    bool foreign;
    const char* code;
    const char* failure;
  } kCases[] = {
      {"exception outside the guard", true, "Unknown", "its report could not be read"},
      {"count that does not fit", false, "12.3",
       "its report could not be read (Licence count \"99999999999\" is beyond 2147483647)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    messenger_->records.clear();
    Fed<MarkerType> type;
    type.throwBeforeMarker = c.foreign;
    type.body = [](Product&) {
      throw Zorvat::SeatrakException(Zorvat::ST_BAD_OUTPUT,
                                     "Licence count \"99999999999\" is beyond 2147483647", __FILE__,
                                     __LINE__);
    };
    EXPECT_FALSE(type.build("MARK\n"));
    ASSERT_EQ(1u, messages(25).size());
    EXPECT_EQ((std::vector<std::string>{"Marker", c.code}), messages(25)[0].params);
    EXPECT_TRUE(type.isStatusUnreadable());
    EXPECT_EQ(c.failure, type.getStatusFailure());

    type.clearStatusUnreadable();
    type.throwBeforeMarker = false;
    type.body = [](Product& product) { product.addFeature(named("solver")); };
    ASSERT_TRUE(type.build("MARK\n"));
    EXPECT_EQ(std::vector<std::string>{"solver"}, type.featureNames(true));
  }
}

// A report of the manager that lists no feature became a data structure without features:
// update matched nothing, and the type recorded nothing for the whole run. Such a build fails
// as one whose status could not be read, and the build the run tries at a later poll time
// takes the features of the report it reads then.
TEST_F(ParserFrameTest, ReportWithoutAFeatureFailsTheBuildUntilOneListsAFeature) {
  Fed<MarkerType> type;
  EXPECT_FALSE(type.build("MARK\n"));
  EXPECT_TRUE(type.isStatusUnreadable());
  EXPECT_EQ("its report lists no feature", type.getStatusFailure());
  ASSERT_EQ(1u, messages(25).size());
  EXPECT_EQ((std::vector<std::string>{"Marker", "No feature"}), messages(25)[0].params);
  EXPECT_TRUE(type.products_.isNull());

  type.clearStatusUnreadable();
  type.body = [](Product& product) { product.addFeature(named("solver")); };
  ASSERT_TRUE(type.build("MARK\n"));
  EXPECT_FALSE(type.isStatusUnreadable());
  EXPECT_EQ(std::vector<std::string>{"solver"}, type.featureNames(true));
}

TEST_F(ParserFrameTest, ServerListComparesWholeItems) {
  Fed<MarkerType> type;
  for (const char* item : {"srv10", "srv1", "srv10", "rv1", "srv1", "srv"}) {
    type.appendServerListItem(item);
  }
  EXPECT_EQ("srv10,srv1,rv1,srv", type.serverListText_);
}

TEST_F(ParserFrameTest, NumbersStopAtTheFirstOtherByteAndHoldAtTheIntLimits) {
  struct Case {
    const char* text;
    int value;
  };
  const Case kCases[] = {{"  42 licences", 42},
                         {"-7", -7},
                         {"+3x", 3},
                         {"x3", 0},
                         {"", 0},
                         {"99999999999", 2147483647},
                         {"-99999999999", -2147483647 - 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value, MarkerType::toInt(c.text));
  }
}

TEST_F(ParserFrameTest, EqualFeatureJoinsTheStoredOneWithItsEntries) {
  Product product;
  auto first = named("solver", "2");
  first->addEntry(SeatrakTest::makeEntry("jdoe", 1));
  ASSERT_TRUE(MarkerType::addOrJoin(product, first).equals(first));
  auto second = named("SOLVER", "2");
  second->addEntry(SeatrakTest::makeEntry("asmith", 1));
  EXPECT_TRUE(MarkerType::addOrJoin(product, second).equals(first));
  EXPECT_EQ(2u, first->getEntries().size());
  // Adding the stored feature again changes nothing.
  EXPECT_TRUE(MarkerType::addOrJoin(product, first).equals(first));
  EXPECT_EQ(2u, first->getEntries().size());
}

TEST_F(ParserFrameTest, RekeyedFeatureStaysFindableInItsNewPlace) {
  Product product;
  for (const char* name : {"alpha", "delta", "kilo", "zulu"}) product.addFeature(named(name));
  auto zulu = product.findFeature("zulu");
  ASSERT_TRUE(zulu.isLive());
  auto moved = MarkerType::rekey(product, zulu, [](Feature& f) {
    f.setName("bravo");
    f.setKind(Feature::kKindPackage);
  });
  EXPECT_TRUE(moved.equals(zulu));
  SeatrakTest::expectInOrderAndFindable(product);
  EXPECT_TRUE(product.findFeature("bravo").equals(zulu));
  EXPECT_TRUE(product.findFeature("zulu").isNull());
}

TEST_F(ParserFrameTest, CopyingTheStatusOntoItselfChangesNothing) {
  Fed<MarkerType> type;
  type.body = [](Product& product) { product.addFeature(named("solver")); };
  ASSERT_TRUE(type.build("MARK\n"));
  type.latestStatus_ = type.products_;
  const Product* before = type.products_.get();
  type.copyToDataStructure();
  EXPECT_EQ(before, type.products_.get());
}

}  // namespace
