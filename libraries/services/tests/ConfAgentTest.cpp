/*
 * Tests ConfAgent by driving it over a private Ims bus and checking both the messages it sends and
 * how it turns the answers into values or named exceptions. FakeService hooks every message of one
 * general type ("conf", "system" or "databank"). It records the group, kind and a copy of the
 * parameter, lets an optional callback write an answer into the agent's storage, and then stamps
 * its prepared result code. The fixtures build the bus before the agent that talks over it, so
 * member order matters. The helpers raised and valuesOf turn a thrown Exception into a name and a
 * '|'-joined value string that plain EXPECT_EQ can compare. LocalWithSystemAgent instead runs a
 * real SystemBase against an on-disk registry root, so local settings make a full round trip.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "corelib/ims/Ims.h"
#include "services/ConfAgent.h"
#include "services/FileRegistry.h"
#include "services/SystemBase.h"
#include "services/tests/RegistryTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using ZorvatCorelib::ConfAgent;
using ZorvatCorelib::ConfKeywordParam;
using ZorvatCorelib::ConfPathParam;
using ZorvatCorelib::ConfQueryParam;
using ZorvatCorelib::DataQueryParam;
using ZorvatCorelib::Exception;
using ZorvatCorelib::HandledStop;
using ZorvatCorelib::HookNormal;
using ZorvatCorelib::Ims;
using ZorvatCorelib::ImsAgent;
using ZorvatCorelib::ImsMessage;
using ZorvatCorelib::MessageHandleCode;
using ZorvatCorelib::NotHandled;
using ZorvatCorelib::ParamStream;
using ZorvatCorelib::SystemQueryParam;
using ZorvatCorelib::TimeSpan;

// Up to n values of an exception, joined by '|'.
std::string valuesOf(const Exception& e, int n) {
  // Builds one '%' slot per wanted value: for n = 3 the pattern is "%|%|%". When the exception
  // holds fewer values, the loop below strips the trailing separators, so "a||" becomes "a" and
  // callers can ask for more values than exist.
  std::string pattern;
  for (int i = 0; i < n; ++i) pattern += i == 0 ? "%" : "|%";
  ParamStream values = e.getValues();
  std::string text = values.format(pattern);
  while (!text.empty() && text.back() == '|') text.pop_back();
  return text;
}

// A path as the file library writes it: with '/' on every system, where Windows names the
// temporary folder with '\'.
std::string standardPath(std::string path) {
#ifdef _WIN32
  // Only the separator changes, so a path from the temporary folder can be compared with what the
  // library reports.
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  return path;
}

// Stands for "nothing was raised": its name is empty.
class NothingRaised : public Exception {
 public:
  // Clears the protected name_ inherited from Exception. Tests can then write "" as the expected
  // name of a call that returned normally, as ResultCase and ListCase do.
  NothingRaised() { name_.clear(); }
};

// Runs body and gives the exception it raised, or NothingRaised.
Exception raised(const std::function<void()>& body) {
  // Only Exception is caught. Any other throw leaves raised and fails the test, and the caught
  // exception is returned by value as a plain Exception.
  try {
    body();
  } catch (const Exception& e) {
    return e;
  }
  return NothingRaised();
}

// Takes every message of one general type on a private bus, like the service of that type
// would: it records what it was asked and answers as prepared.
class FakeService : public ImsAgent {
 public:
  // The hook matches the given general type with empty group and kind strings and HookNormal, and
  // every matching message reaches hookMessage. The agent name is "fake-" plus the general type,
  // e.g. "fake-conf".
  FakeService(Ims& bus, const std::string& general) : ImsAgent("fake-" + general, bus) {
    hook_ = setMessageHook(bus, false, general, "", "", HookNormal);
  }
  // Removes the hook in the destructor so the bus keeps no hook to this object once the fixture is
  // torn down.
  ~FakeService() override { removeMessageHook(*getSystem(), hook_); }

  // Records the group and kind of every message, then picks a branch by the parameter's dynamic
  // type. For queries, local requests and data requests the answer callback runs first and
  // `result` is written afterwards, so any result a callback sets is replaced by this field.
  // Returning HandledStop answers the message here.
  MessageHandleCode hookMessage(std::uint64_t, const ImsMessage& message) override {
    groups.push_back(message.getGroupType());
    kinds.push_back(message.getMessageType());
    if (auto* query = dynamic_cast<ConfQueryParam*>(message.getParameter())) {
      // The copy is taken before the callback runs, so queries holds what the agent sent (result
      // 0, path, type, flags), not the answer; the copied value pointer is only compared, never
      // read after the call.
      queries.push_back(*query);
      if (answerQuery) answerQuery(*query);
      query->result = result;
    } else if (auto* path = dynamic_cast<ConfPathParam*>(message.getParameter())) {
      rawPaths.push_back(path->rawPath);
      // Answers a path request by prefixing the raw path, e.g. "raw" becomes "/processed/raw",
      // which PathProcessingAndKeywords checks.
      path->processedPath = "/processed/" + path->rawPath;
    } else if (auto* keyword = dynamic_cast<ConfKeywordParam*>(message.getParameter())) {
      keywords[keyword->keyword] = keyword->value;
    } else if (auto* local = dynamic_cast<SystemQueryParam*>(message.getParameter())) {
      locals.push_back(*local);
      if (answerLocal) answerLocal(*local);
      local->result = result;
    } else if (auto* data = dynamic_cast<DataQueryParam*>(message.getParameter())) {
      datas.push_back(*data);
      // The list is recorded only when the request carries one, so lists lines up with list
      // writes, not with every data request.
      if (data->list != nullptr) lists.push_back(*data->list);
      if (answerData) answerData(*data);
      data->result = result;
    }
    return HandledStop;
  }

  // Result code stamped into each answered query, local and data request; 1 is a code that
  // ResultCodesOfQueries shows a read accepts without raising.
  int result = 1;
  // Optional answer hooks, one per parameter kind; an empty function means the agent's storage is
  // left as it was sent.
  std::function<void(ConfQueryParam&)> answerQuery;
  std::function<void(SystemQueryParam&)> answerLocal;
  std::function<void(DataQueryParam&)> answerData;

  // Recorders filled in arrival order, one entry per message (keywords keeps only the last value
  // per keyword); tests clear or index them to match calls.
  std::vector<std::string> groups;
  std::vector<std::string> kinds;
  std::vector<ConfQueryParam> queries;
  std::vector<std::string> rawPaths;
  std::map<std::string, std::string> keywords;
  std::vector<SystemQueryParam> locals;
  std::vector<DataQueryParam> datas;
  std::vector<std::list<std::string>> lists;

 private:
  // Id returned by setMessageHook, kept so the destructor can remove exactly this hook.
  std::uint64_t hook_ = 0;
};

// A client on a private bus, with or without a service answering it.
class ConfClient : public testing::Test {
 protected:
  // Declared before agent_, so the bus is constructed first and still exists when the agent is
  // built on it; no service listens here, so every request goes unanswered.
  Ims bus_;
  ConfAgent agent_{bus_};
};

class ConfWithService : public ConfClient {
 protected:
  // Adds a fake "conf" service after the agent, so configuration queries and path or keyword
  // requests reach the recorders.
  FakeService service_{bus_, "conf"};
};

// ------------------------------------------------------------------ names and codes

TEST(ConfAgentNames, TypeNamesBothWays) {
  // Each code and name must map both ways; codes 6, 15, 17, 18 and 19, which queries use below,
  // have no name here.
  const std::pair<int, const char*> kNames[] = {
      {0, "none"},       {1, "bool"},         {2, "int"},          {3, "uint"},
      {4, "float"},      {5, "string"},       {7, "datetime"},     {8, "time-of-day"},
      {9, "timezone"},   {10, "timespan"},    {11, "dir"},         {12, "file"},
      {13, "list"},      {14, "sub-entries"}, {16, "attributes"},  {20, "system string"},
      {21, "local int"}, {22, "local uint"},  {23, "local float"}, {24, "local string"},
      {25, "local set"},
  };
  for (const auto& [code, name] : kNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name, ConfAgent::mapConfType(code));
    EXPECT_EQ(code, ConfAgent::mapConfType(std::string(name)));
  }
  // Gaps in the table and out-of-range codes, including negative ones, all map to "undefined".
  for (const int code : {6, 15, 17, 18, 19, 26, 99, -1}) {
    EXPECT_EQ("undefined", ConfAgent::mapConfType(code)) << code;
  }
  // Name lookup ignores case ("Local Set" gives 25) but not extra characters: "int " with a
  // trailing space, the empty string and "undefined" itself all give 0, the same code as "none".
  EXPECT_EQ(25, ConfAgent::mapConfType(std::string("Local Set")));
  EXPECT_EQ(0, ConfAgent::mapConfType(std::string("undefined")));
  EXPECT_EQ(0, ConfAgent::mapConfType(std::string("")));
  EXPECT_EQ(0, ConfAgent::mapConfType(std::string("int ")));
}

TEST(ConfAgentNames, ErrorTexts) {
  // Indexed by the ConfError value, so kTexts[4] is the text for value 4; value 0 has the empty
  // text.
  const char* const kTexts[] = {"",
                                "IMS error",
                                "Wrong type",
                                "Unknown type",
                                "Not found",
                                "Incorrect formatting",
                                "Input format is wrong",
                                "Access denied",
                                "Out of memory",
                                "File error"};
  for (int value = 0; value < 10; ++value) {
    EXPECT_EQ(kTexts[value], ConfAgent::mapConfError(static_cast<ZorvatCorelib::ConfError>(value)));
  }
  // Values just past the table and below zero both fall back to one generic text.
  EXPECT_EQ("Unknown error", ConfAgent::mapConfError(static_cast<ZorvatCorelib::ConfError>(10)));
  EXPECT_EQ("Unknown error", ConfAgent::mapConfError(static_cast<ZorvatCorelib::ConfError>(-1)));
}

// --------------------------------------------------------------- without any service

TEST_F(ConfClient, WithoutServiceReadsFailOrFallBack) {
  // With nothing hooked on the bus the query is not answered: the exception is named after that,
  // carries the path as its only value and names ConfAgentQuery.cpp in its locations.
  const Exception e = raised([&] { agent_.getInt32("a/b"); });
  EXPECT_EQ("Query_ImsNotWorking", e.getName());
  EXPECT_EQ("a/b", valuesOf(e, 1));
  EXPECT_NE(std::string::npos, e.getLocations().find("@logsrc{file=\"ConfAgentQuery.cpp\""));
  // Getters given a default return it instead of raising when the bus gives no answer, e.g. 7,
  // "abc" and TimeSpan(9) here.
  EXPECT_EQ(7, agent_.getInt32("a/b", 7));
  EXPECT_EQ("abc", agent_.getString("a/b", "abc"));
  EXPECT_EQ(TimeSpan(9).compare(agent_.getTimeSpan("a/b", TimeSpan(9))), 0);
  EXPECT_EQ("Query_ImsNotWorking", raised([&] { agent_.setString("a/b", "x"); }).getName());
  // Path processing and keyword registration fail under their own Keyword_ prefix; registerKeyword
  // carries both keyword and value, "k|v".
  EXPECT_EQ("Keyword_ImsNotWorking", raised([&] { agent_.processPath("p"); }).getName());
  const Exception keyword = raised([&] { agent_.registerKeyword("k", "v"); });
  EXPECT_EQ("Keyword_ImsNotWorking", keyword.getName());
  EXPECT_EQ("k|v", valuesOf(keyword, 2));
  // A null parameter is reported as Query_OutOfMemory, a different name from the unanswered case.
  EXPECT_EQ("Query_OutOfMemory", raised([&] { agent_.sendQuery(nullptr); }).getName());
}

TEST_F(ConfClient, WithoutServiceEveryTestWrapsTheFailedQuery) {
  // Every value test reads through a query first; the unanswered query is wrapped in a
  // Test_ImsNotWorking with an empty message and exactly one contained exception that still
  // carries the path "t".
  const std::function<void()> kTests[] = {
      [&] { agent_.testBool("t"); },
      [&] { agent_.testInt("t", 0, 1); },
      [&] { agent_.testUInt("t", 0, 1); },
      [&] { agent_.testFloat("t", 0, 1); },
      [&] { agent_.testTime("t", 0, 1); },
      [&] { agent_.testTimeSpan("t", TimeSpan(0), TimeSpan(1)); },
      [&] { agent_.testTimeZone("t"); },
      [&] { agent_.testTimeOfDay("t"); },
      [&] { agent_.testString("t", "*"); },
      [&] { agent_.testStringOptions("t", {"a"}); },
      [&] { agent_.testDir("t", ConfAgent::NoExistenceCheck); },
      [&] { agent_.testFile("t", ConfAgent::NoExistenceCheck); },
      [&] { agent_.testList("t", true, {}, {}); },
      [&] { agent_.testSubEntries("t", 0u, 1u); },
      [&] { agent_.testSubEntries("t", std::list<std::string>{"x"}); },
  };
  for (const auto& test : kTests) {
    const Exception e = raised(test);
    EXPECT_EQ("Test_ImsNotWorking", e.getName());
    EXPECT_EQ("", e.getMessage());
    ASSERT_EQ(1u, e.getContainedExceptions().size());
    EXPECT_EQ("Query_ImsNotWorking", e.getContainedExceptions()[0].getName());
    EXPECT_EQ("t", valuesOf(e.getContainedExceptions()[0], 1));
  }
}

TEST_F(ConfClient, WithoutSystemAgentLocalRequestsFail) {
  // Local requests use their own prefixes, and reads carry the key, e.g. "x"; getSystem reports
  // GetSystem_Failed rather than an ImsNotWorking name.
  const Exception list = raised([&] { agent_.getLocalConfList("x", 6); });
  EXPECT_EQ("GetLocal_ImsNotWorking", list.getName());
  EXPECT_EQ("x", valuesOf(list, 1));
  EXPECT_EQ("GetSystem_Failed", raised([&] { agent_.getSystem("hostname"); }).getName());
  EXPECT_EQ("SetLocal_ImsNotWorking",
            raised([&] { agent_.setLocalConf("x", std::string("v"), 0); }).getName());
  // Null parameters give the OutOfMemory names for both directions.
  EXPECT_EQ("SetLocal_OutOfMemory", raised([&] { agent_.setLocal(nullptr); }).getName());
  EXPECT_EQ("GetLocal_OutOfMemory", raised([&] { agent_.queryLocal(nullptr); }).getName());
}

TEST_F(ConfClient, WithoutDataBankEveryRequestFailsWithTheBank) {
  // All five read forms report GetData_ImsNotWorking with only the bank name as value, not the
  // key.
  const std::function<void()> kReads[] = {
      [&] { agent_.getData("bank", "k", ""); }, [&] { agent_.extractData("bank", "k", ""); },
      [&] { agent_.getDataList("bank", "k"); }, [&] { agent_.extractDataList("bank", "k"); },
      [&] { agent_.getDataNames("bank"); },
  };
  for (const auto& read : kReads) {
    const Exception e = raised(read);
    EXPECT_EQ("GetData_ImsNotWorking", e.getName());
    EXPECT_EQ("bank", valuesOf(e, 1));
  }
  // Every write form, whatever its container, reports SetData_ImsNotWorking with the bank name.
  const std::function<void()> kWrites[] = {
      [&] { agent_.setData("bank", "k", std::string("v"), ""); },
      [&] { agent_.addData("bank", "k", std::string("v"), ""); },
      [&] { agent_.setData("bank", "k", std::list<std::string>{"v"}); },
      [&] { agent_.addData("bank", "k", std::list<std::string>{"v"}); },
      [&] { agent_.setData("bank", "k", std::set<std::string>{"v"}); },
      [&] { agent_.setData("bank", "k", std::vector<std::string>{"v"}); },
      [&] {
        agent_.setData("bank", "k", std::map<std::string, std::string>{{"a", "1"}}, "=");
      },
  };
  for (const auto& write : kWrites) {
    const Exception e = raised(write);
    EXPECT_EQ("SetData_ImsNotWorking", e.getName());
    EXPECT_EQ("bank", valuesOf(e, 1));
  }
}

// ---------------------------------------------------------- configuration queries

struct RequestCase {
  // One operation to run, the type code it must send and whether it must be marked as a write.
  const char* name;
  std::function<void(ConfAgent&)> call;
  int type;
  bool set;
};

// Each call must send exactly one query with the path, type code and direction, a non-null value
// pointer and result 0. Several getters share a code: getInt16 and getInt64 both send 2, getFloat
// and getDouble send 4, and the three date-time getters send 7. The group is always "query" and
// the kind empty.
TEST_F(ConfWithService, EveryOperationSendsItsTypeAndDirection) {
  const TimeSpan span(5);
  const ZorvatCorelib::DateTimeDetails details;
  const ZorvatCorelib::TimeZone zone;
  const RequestCase kCases[] = {
      {"getBool", [](ConfAgent& a) { a.getBool("p"); }, 1, false},
      {"getInt16", [](ConfAgent& a) { a.getInt16("p"); }, 2, false},
      {"getInt64", [](ConfAgent& a) { a.getInt64("p"); }, 2, false},
      {"getUInt32", [](ConfAgent& a) { a.getUInt32("p"); }, 3, false},
      {"getFloat", [](ConfAgent& a) { a.getFloat("p"); }, 4, false},
      {"getDouble", [](ConfAgent& a) { a.getDouble("p"); }, 4, false},
      {"getString", [](ConfAgent& a) { a.getString("p"); }, 5, false},
      {"getAsString", [](ConfAgent& a) { a.getAsString("p"); }, 6, false},
      {"getTime", [](ConfAgent& a) { a.getTime("p"); }, 7, false},
      {"getDateTime", [](ConfAgent& a) { a.getDateTime("p"); }, 7, false},
      {"getDateTimeDetails", [](ConfAgent& a) { a.getDateTimeDetails("p"); }, 7, false},
      {"getTimeOfDay", [](ConfAgent& a) { a.getTimeOfDay("p"); }, 8, false},
      {"getTimeZone", [](ConfAgent& a) { a.getTimeZone("p"); }, 9, false},
      {"getTimeSpan", [](ConfAgent& a) { a.getTimeSpan("p"); }, 10, false},
      {"getDir", [](ConfAgent& a) { a.getDir("p"); }, 11, false},
      {"getFile", [](ConfAgent& a) { a.getFile("p"); }, 12, false},
      {"getList", [](ConfAgent& a) { a.getList("p"); }, 13, false},
      {"getSubEntries", [](ConfAgent& a) { a.getSubEntries("p"); }, 14, false},
      {"findPath", [](ConfAgent& a) { a.findPath("p"); }, 15, false},
      {"getAttributes", [](ConfAgent& a) { a.getAttributes("p"); }, 16, false},
      {"haveNode", [](ConfAgent& a) { a.haveNode("p"); }, 17, false},
      {"testBool", [](ConfAgent& a) { a.testBool("p"); }, 1, false},
      {"setBool", [](ConfAgent& a) { a.setBool("p", true); }, 1, true},
      {"setInt", [](ConfAgent& a) { a.setInt("p", -1); }, 2, true},
      {"setUInt", [](ConfAgent& a) { a.setUInt("p", 1); }, 3, true},
      {"setDouble", [](ConfAgent& a) { a.setDouble("p", 1.5); }, 4, true},
      {"setString", [](ConfAgent& a) { a.setString("p", "v"); }, 5, true},
      {"setDateTime", [&](ConfAgent& a) { a.setDateTime("p", details); }, 7, true},
      {"setTimeOfDay", [&](ConfAgent& a) { a.setTimeOfDay("p", details); }, 8, true},
      {"setTimeZone", [&](ConfAgent& a) { a.setTimeZone("p", zone); }, 9, true},
      {"setTimeSpan", [&](ConfAgent& a) { a.setTimeSpan("p", span); }, 10, true},
      {"setDir", [](ConfAgent& a) { a.setDir("p", "/d"); }, 11, true},
      {"setFile", [](ConfAgent& a) { a.setFile("p", "/f"); }, 12, true},
      {"setList", [](ConfAgent& a) { a.setList("p", std::list<std::string>{}, ','); }, 13, true},
      {"setNode", [](ConfAgent& a) { a.setNode("p", "second", 3); }, 18, true},
      {"removeNode", [](ConfAgent& a) { a.removeNode("p"); }, 19, true},
  };
  for (const RequestCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Clearing the recorders per case makes the size check and the group and kind comparisons
    // cover only this call.
    service_.queries.clear();
    service_.groups.clear();
    service_.kinds.clear();
    c.call(agent_);
    ASSERT_EQ(1u, service_.queries.size());
    const ConfQueryParam& seen = service_.queries[0];
    EXPECT_EQ("p", seen.path);
    EXPECT_EQ(c.type, seen.type);
    EXPECT_EQ(c.set, seen.set);
    EXPECT_NE(nullptr, seen.value);
    EXPECT_EQ(0, seen.result);  // sent as 0
    // Names the base class member, which ConfQueryParam::value hides, and checks it is sent as 0.
    EXPECT_EQ(0u, seen.ImsMessageParameter::value);
    EXPECT_EQ(std::vector<std::string>{"query"}, service_.groups);
    EXPECT_EQ(std::vector<std::string>{""}, service_.kinds);
  }
}

TEST_F(ConfWithService, ListNodeAndRemoveRequestsCarryTheirExtras) {
  std::string valueSeen;
  std::string secondSeen;
  // For node (18) and remove (19) queries the value pointer must be the query's own path field,
  // and for node queries nodeArgument points at the second string; the copies made here outlive
  // the message.
  service_.answerQuery = [&](ConfQueryParam& q) {
    if (q.type == 18 || q.type == 19) {
      EXPECT_EQ(&q.path, q.value);  // the path itself is the value
      valueSeen = *static_cast<std::string*>(q.value);
    }
    if (q.type == 18) secondSeen = *reinterpret_cast<const std::string*>(q.nodeArgument);
  };
  // A list sent as a container is tagged ltype "list" and a list sent as one string is tagged
  // ltype "str"; the separator is passed through unchanged.
  agent_.setList("l", std::list<std::string>{"a", "b"}, ',');
  EXPECT_EQ((std::map<std::string, std::string>{{"ltype", "list"}}),
            service_.queries.back().attributes);
  EXPECT_EQ(',', service_.queries.back().separator);
  agent_.setList("l", std::string("a;b"), ';');
  EXPECT_EQ((std::map<std::string, std::string>{{"ltype", "str"}}),
            service_.queries.back().attributes);
  EXPECT_EQ(';', service_.queries.back().separator);

  // setNode sends its number and second text; removeNode then sends nodeNumber 0, a zero
  // nodeArgument and no attributes, so nothing leaks from the earlier node query.
  agent_.setNode("n/1", "second text", 42);
  EXPECT_EQ("n/1", valueSeen);
  EXPECT_EQ("second text", secondSeen);
  EXPECT_EQ(42, service_.queries.back().nodeNumber);
  agent_.removeNode("n/2");
  EXPECT_EQ("n/2", valueSeen);
  EXPECT_EQ(0, service_.queries.back().nodeNumber);
  EXPECT_EQ(0u, service_.queries.back().nodeArgument);
  EXPECT_TRUE(service_.queries.back().attributes.empty());
}

// A result code to return, the exception name expected ("" for a normal return) and its values
// joined by '|'.
struct ResultCase {
  int result;
  const char* raised;  // "" when the read returns
  const char* values;
};

TEST_F(ConfWithService, ResultCodesOfQueries) {
  // For getInt64, codes 0, 1, 2, 6, 9 and 11 return normally while 3, 4, 5, 7 and 8 raise;
  // WrongType and UnknownType add the requested type name, here "int" for code 2.
  const ResultCase kCases[] = {
      {0, "", ""},
      {1, "", ""},
      {2, "", ""},
      {3, "Query_NotFound", "e"},
      {4, "Query_WrongType", "e|int"},
      {5, "Query_UnknownType", "e|int"},
      {6, "", ""},
      {7, "Query_InvalidPath", "e"},
      {8, "Query_FailedToRemove", "e"},
      {9, "", ""},
      {11, "", ""},
  };
  for (const ResultCase& c : kCases) {
    SCOPED_TRACE(c.result);
    service_.result = c.result;
    // No default is given, so every failing code must raise rather than fall back.
    const Exception e = raised([&] { agent_.getInt64("e"); });
    EXPECT_EQ(c.raised, e.getName());
    if (*c.raised != '\0') {
      EXPECT_EQ(c.values, valuesOf(e, 2));
    }
  }
}

TEST_F(ConfWithService, ReadsGiveWhatTheServiceLeftNarrowedToTheirType) {
  static const unsigned long long kTime =
      ZorvatCorelib::DateTimeDetails(2024, 5, 1, 12, 0, 0, 0, false).getTimeType();
  service_.result = 6;  // not read by queries: the value counts
  service_.answerQuery = [](ConfQueryParam& q) {
    // Stores full-width values so narrowing shows: 65538 is 65536 + 2, so getInt16 gives 2 while
    // getInt32 keeps 65538; 4294967301 is 2^32 + 5, so getUInt32 and getUInt16 give 5.
    if (q.type == 2) *static_cast<long long*>(q.value) = 65538;
    if (q.type == 3) *static_cast<unsigned long long*>(q.value) = 4294967301ULL;
    if (q.type == 4) *static_cast<double*>(q.value) = 0.1;
    // haveNode (17) reads a bool like getBool (1), and getAsString (6), getDir (11) and getFile
    // (12) read a std::string like getString (5).
    if (q.type == 1 || q.type == 17) *static_cast<bool*>(q.value) = true;
    if (q.type == 5 || q.type == 6 || q.type == 11 || q.type == 12) {
      *static_cast<std::string*>(q.value) = "text";
    }
    // Date-time (7) and time-of-day (8) share one unsigned long long, so all four time getters
    // must reproduce kTime.
    if (q.type == 7 || q.type == 8) *static_cast<unsigned long long*>(q.value) = kTime;
    if (q.type == 10) *static_cast<TimeSpan*>(q.value) = TimeSpan(1500);
    // Lists, sub-entries and findPath (13 to 15) all fill a std::list<std::string>.
    if (q.type >= 13 && q.type <= 15) {
      *static_cast<std::list<std::string>*>(q.value) = {"x", "y"};
    }
    if (q.type == 16) (*static_cast<std::map<std::string, std::string>*>(q.value))["a"] = "b";
  };
  EXPECT_EQ(2, agent_.getInt16("p"));
  EXPECT_EQ(65538, agent_.getInt32("p"));
  EXPECT_EQ(65538, agent_.getInt64("p", 0LL));
  EXPECT_EQ(5u, agent_.getUInt32("p"));
  EXPECT_EQ(5u, agent_.getUInt16("p"));
  EXPECT_EQ(4294967301ULL, agent_.getUInt64("p"));
  // The double 0.1 narrowed to float must equal the float literal 0.1f, not the double.
  EXPECT_EQ(0.1f, agent_.getFloat("p"));
  EXPECT_EQ(0.1, agent_.getDouble("p"));
  EXPECT_TRUE(agent_.getBool("p"));
  EXPECT_TRUE(agent_.haveNode("p"));
  EXPECT_EQ("text", agent_.getString("p"));
  EXPECT_EQ("text", agent_.getAsString("p"));
  // A default is used only when the read fails: here the path is found, so getDir returns "text",
  // not "fallback".
  EXPECT_EQ("text", agent_.getDir("p", "fallback"));
  EXPECT_EQ(kTime, agent_.getTime("p"));
  EXPECT_EQ(kTime, static_cast<std::uint64_t>(agent_.getDateTime("p")));
  EXPECT_EQ(kTime, agent_.getDateTimeDetails("p").getTimeType());
  EXPECT_EQ(kTime, agent_.getTimeOfDay("p").getTimeType());
  EXPECT_EQ(0, agent_.getTimeSpan("p").compare(TimeSpan(1500)));
  EXPECT_EQ((std::list<std::string>{"x", "y"}), agent_.getList("p"));
  EXPECT_EQ((std::list<std::string>{"x", "y"}), agent_.findPath("p"));
  EXPECT_EQ((std::map<std::string, std::string>{{"a", "b"}}), agent_.getAttributes("p"));

  // Code 3 is Query_NotFound, so getters with a default now return it: -4 and "fallback".
  service_.result = 3;
  EXPECT_EQ(-4, agent_.getInt16("p", static_cast<short>(-4)));
  EXPECT_EQ("fallback", agent_.getFile("p", "fallback"));
}

TEST_F(ConfWithService, StringOptionsAreLookedUpInLowerCase) {
  // The service answers "Yes" for every query; the value is lowered before lookup, so the key
  // "yes" matches and yields 1.
  service_.answerQuery = [](ConfQueryParam& q) { *static_cast<std::string*>(q.value) = "Yes"; };
  EXPECT_EQ(1, agent_.getStringOption("opt", {{"yes", 1}, {"no", 0}}));
  // A mixed-case key never matches the lowered value; the exception keeps the value as read,
  // "Yes", followed by the path.
  const Exception e = raised([&] { agent_.getStringOption("opt", {{"Yes", 1}}); });
  EXPECT_EQ("Query_NotValidOption", e.getName());
  EXPECT_EQ("Yes|opt", valuesOf(e, 2));
}

TEST_F(ConfWithService, PathProcessingAndKeywords) {
  // Path processing travels in group "rawpath" and keyword registration in group "keyword", both
  // on the "conf" service.
  EXPECT_EQ("/processed/raw", agent_.processPath("raw"));
  agent_.registerKeyword("home", "/home/u");
  EXPECT_EQ("/home/u", service_.keywords["home"]);
  EXPECT_EQ((std::vector<std::string>{"rawpath", "keyword"}), service_.groups);
}

// ----------------------------------------------------------------------- value tests

TEST_F(ConfWithService, TestsWrapQueryFailuresButPassPathErrors) {
  // Value tests wrap NotFound, WrongType and UnknownType in Test_ exceptions holding the query
  // exception, with ConfAgentChecks.cpp in the locations; InvalidPath (7) and FailedToRemove (8)
  // pass through as Query_ exceptions with nothing contained.
  const ResultCase kCases[] = {
      {3, "Test_NotFound", "Query_NotFound"},
      {4, "Test_WrongType", "Query_WrongType"},
      {5, "Test_UnknownType", "Query_UnknownType"},
      {7, "Query_InvalidPath", ""},
      {8, "Query_FailedToRemove", ""},
  };
  for (const ResultCase& c : kCases) {
    SCOPED_TRACE(c.result);
    service_.result = c.result;
    const Exception e = raised([&] { agent_.testInt("p", 0, 1); });
    EXPECT_EQ(c.raised, e.getName());
    if (*c.values == '\0') {
      EXPECT_TRUE(e.getContainedExceptions().empty());
      continue;
    }
    ASSERT_EQ(1u, e.getContainedExceptions().size());
    EXPECT_EQ(c.values, e.getContainedExceptions()[0].getName());
    EXPECT_NE(std::string::npos, e.getLocations().find("ConfAgentChecks.cpp"));
  }
}

TEST_F(ConfWithService, RangeTestsIncludeTheirBounds) {
  long long stored = 0;
  // Writes one number into whatever storage each type uses: long long for int, unsigned long long
  // for uint and time (7), double for float, and TimeSpan for spans.
  service_.answerQuery = [&](ConfQueryParam& q) {
    if (q.type == 2) *static_cast<long long*>(q.value) = stored;
    if (q.type == 3 || q.type == 7) {
      *static_cast<unsigned long long*>(q.value) = static_cast<unsigned long long>(stored);
    }
    if (q.type == 4) *static_cast<double*>(q.value) = static_cast<double>(stored);
    if (q.type == 10) *static_cast<TimeSpan*>(q.value) = TimeSpan(stored);
  };
  // Both ends of 1..10 pass for every numeric test, so the bounds are inclusive.
  for (const long long value : {1LL, 10LL}) {
    stored = value;
    EXPECT_NO_THROW(agent_.testInt("n", 1, 10));
    EXPECT_NO_THROW(agent_.testUInt("n", 1, 10));
    EXPECT_NO_THROW(agent_.testFloat("n", 1, 10));
    EXPECT_NO_THROW(agent_.testTime("n", 1, 10));
    EXPECT_NO_THROW(agent_.testTimeSpan("n", TimeSpan(1), TimeSpan(10)));
  }
  stored = 0;
  // Below the minimum; the values are path, value, minimum and maximum, "n|0|1|10".
  Exception e = raised([&] { agent_.testInt("n", 1, 10); });
  EXPECT_EQ("Test_ValueOutOfRange", e.getName());
  EXPECT_EQ("n|0|1|10", valuesOf(e, 4));
  stored = 11;
  EXPECT_EQ("Test_ValueOutOfRange", raised([&] { agent_.testInt("n", 1, 10); }).getName());
  EXPECT_EQ("Test_ValueOutOfRange", raised([&] { agent_.testUInt("n", 1, 10); }).getName());
  EXPECT_EQ("Test_ValueOutOfRange", raised([&] { agent_.testFloat("n", 1, 10); }).getName());
  EXPECT_EQ("Test_ValueOutOfRange", raised([&] { agent_.testTime("n", 1, 10); }).getName());
  // A span failure reports the path and the span as its string form, checked against TimeSpan(11)
  // converted the same way.
  e = raised([&] { agent_.testTimeSpan("n", TimeSpan(1), TimeSpan(10)); });
  EXPECT_EQ("Test_ValueOutOfRange", e.getName());
  EXPECT_EQ("n|" + static_cast<std::string>(TimeSpan(11)), valuesOf(e, 2));
  // A minimum above the maximum lets nothing pass.
  stored = 5;
  EXPECT_EQ("Test_ValueOutOfRange", raised([&] { agent_.testInt("n", 6, 4); }).getName());
}

TEST_F(ConfWithService, FloatThatIsNotANumberPasses) {
  // A NaN value passes the 0..1 range test without raising, as every ordered comparison with NaN
  // is false.
  service_.answerQuery = [](ConfQueryParam& q) {
    *static_cast<double*>(q.value) = std::numeric_limits<double>::quiet_NaN();
  };
  EXPECT_NO_THROW(agent_.testFloat("f", 0, 1));
}

TEST_F(ConfWithService, StringTestsMatchGlobsAndOptions) {
  std::string stored;
  service_.answerQuery = [&](ConfQueryParam& q) { *static_cast<std::string*>(q.value) = stored; };
  // Globs match case-sensitively: "abc" fits "a*", "Abc" does not, and the failure reports path,
  // value and glob.
  stored = "abc";
  EXPECT_NO_THROW(agent_.testString("s", "a*"));
  stored = "Abc";
  Exception e = raised([&] { agent_.testString("s", "a*"); });
  EXPECT_EQ("Test_ValueNotMatchingGlob", e.getName());
  EXPECT_EQ("s|Abc|a*", valuesOf(e, 3));

  // Options compare the lowered value, so "YES" passes; a failure reports the lowered value
  // "maybe" and the options sorted and joined by ", ", "no, yes".
  stored = "YES";
  EXPECT_NO_THROW(agent_.testStringOptions("s", {"yes", "no"}));
  stored = "Maybe";
  e = raised([&] { agent_.testStringOptions("s", {"yes", "no"}); });
  EXPECT_EQ("Test_ValueNotOption", e.getName());
  EXPECT_EQ("s|maybe|no, yes", valuesOf(e, 3));
}

// The stored list, whether an empty list is allowed, glob patterns every one of which must match,
// glob patterns of which at least one must match, and the expected name and values.
struct ListCase {
  const char* name;
  std::list<std::string> stored;
  bool emptyAllowed;
  std::list<std::string> required;
  std::list<std::string> alternatives;
  const char* raised;
  const char* values;
};

TEST_F(ConfWithService, ListTestsCheckRequiredAndAlternativeElements) {
  // Required patterns are checked in order and the first unmatched one is reported with the path
  // (z* before y*); when no alternative matches, all of them are reported joined by ", ".
  const ListCase kCases[] = {
      {"empty allowed, nothing asked", {}, true, {}, {}, "", ""},
      {"empty refused", {}, false, {}, {}, "Test_EmptyList", "l"},
      {"required missing", {}, true, {"x*"}, {}, "Test_MissingRequiredListElement", "x*|l"},
      {"first missing reported",
       {"ab"},
       true,
       {"a*", "z*", "y*"},
       {},
       "Test_MissingRequiredListElement",
       "z*|l"},
      {"required present", {"xa", "b"}, false, {"x*", "b"}, {}, "", ""},
      {"no alternative",
       {"a"},
       true,
       {},
       {"b*", "c?"},
       "Test_MissingRequiredListElement",
       "b*, c?|l"},
      {"one alternative", {"a", "cd"}, true, {}, {"b*", "c?"}, "", ""},
  };
  for (const ListCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Re-set per case because the lambda captures c by reference and must hand out this case's
    // stored list.
    service_.answerQuery = [&](ConfQueryParam& q) {
      *static_cast<std::list<std::string>*>(q.value) = c.stored;
    };
    const Exception e =
        raised([&] { agent_.testList("l", c.emptyAllowed, c.required, c.alternatives); });
    EXPECT_EQ(c.raised, e.getName());
    if (*c.raised != '\0') {
      EXPECT_EQ(c.values, valuesOf(e, 2));
    }
  }
  service_.answerQuery = [](ConfQueryParam& q) {
    *static_cast<std::list<std::string>*>(q.value) = {"a"};
  };
  // The no-alternative failure also says so in its message text, which contains "any of".
  EXPECT_NE(std::string::npos,
            raised([&] { agent_.testList("l", true, {}, {"b"}); }).getMessage().find("any of"));
}

TEST_F(ConfWithService, SubEntryTestsCountAndRequireNames) {
  std::list<std::string> subs;
  // Sub-entry tests read type 14, the sub-entry list, whose size must lie in the inclusive range:
  // 0 entries pass 0..0.
  service_.answerQuery = [&](ConfQueryParam& q) {
    EXPECT_EQ(14, q.type);
    *static_cast<std::list<std::string>*>(q.value) = subs;
  };
  EXPECT_NO_THROW(agent_.testSubEntries("s", 0u, 0u));
  subs = {"a", "b", "c"};
  // Three entries fall outside 1..2; the values are path, count, minimum and maximum, "s|3|1|2".
  Exception e = raised([&] { agent_.testSubEntries("s", 1u, 2u); });
  EXPECT_EQ("Test_InvalidNumberOfSubs", e.getName());
  EXPECT_EQ("s|3|1|2", valuesOf(e, 4));
  EXPECT_NO_THROW(agent_.testSubEntries("s", std::list<std::string>{"c", "a"}));
  // Missing names are reported in the order given with duplicates kept, "x, y, x"; "a" is present
  // and left out.
  e = raised([&] { agent_.testSubEntries("s", std::list<std::string>{"x", "a", "y", "x"}); });
  EXPECT_EQ("Test_MissingRequiredSub", e.getName());
  EXPECT_EQ("s|x, y, x", valuesOf(e, 2));
}

TEST_F(ConfWithService, DirAndFileTestsLookAtTheDisk) {
  ZorvatTest::TempDir dir;
  std::string stored;
  service_.answerQuery = [&](ConfQueryParam& q) { *static_cast<std::string*>(q.value) = stored; };

  // A path with a doubled slash, a "." segment and a trailing slash is reported in cleaned form,
  // dir + "/made/new", with forward slashes.
  stored = dir.path() + "//made/./new/";
  Exception e = raised([&] { agent_.testDir("d", ConfAgent::MustExist); });
  EXPECT_EQ("Test_DirMustExist", e.getName());
  EXPECT_EQ(standardPath(dir.path()) + "/made/new|d", valuesOf(e, 2));  // the made-valid path
  // NoExistenceCheck neither raises nor creates anything, while CreateIfMissing makes the nested
  // folders so that MustExist then passes.
  EXPECT_NO_THROW(agent_.testDir("d", ConfAgent::NoExistenceCheck));
  EXPECT_FALSE(ZorvatTest::pathExists(dir.file("made")));
  EXPECT_NO_THROW(agent_.testDir("d", ConfAgent::CreateIfMissing));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("made/new")));
  EXPECT_NO_THROW(agent_.testDir("d", ConfAgent::MustExist));

  // A plain file named "plain" makes "plain/sub" impossible to create; the failure carries the
  // path and name and holds the underlying error as its one contained exception.
  ASSERT_TRUE(ZorvatTest::writeFile(dir.file("plain"), "x"));
  stored = dir.file("plain") + "/sub";
  e = raised([&] { agent_.testDir("d", ConfAgent::CreateIfMissing); });
  EXPECT_EQ("Test_DirCouldNotBeCreated", e.getName());
  EXPECT_EQ(standardPath(stored) + "|d", valuesOf(e, 2));
  EXPECT_EQ(1u, e.getContainedExceptions().size());

  // "made" exists by now, so CreateIfMissing can create the file inside it; under "plain" it
  // cannot and raises Test_FileCouldNotBeCreated.
  stored = dir.file("made/file.txt");
  e = raised([&] { agent_.testFile("f", ConfAgent::MustExist); });
  EXPECT_EQ("Test_FileMustExist", e.getName());
  EXPECT_EQ(standardPath(stored) + "|f", valuesOf(e, 2));
  EXPECT_NO_THROW(agent_.testFile("f", ConfAgent::CreateIfMissing));
  EXPECT_TRUE(ZorvatTest::pathExists(stored));
  EXPECT_NO_THROW(agent_.testFile("f", ConfAgent::MustExist));
  stored = dir.file("plain") + "/file.txt";
  e = raised([&] { agent_.testFile("f", ConfAgent::CreateIfMissing); });
  EXPECT_EQ("Test_FileCouldNotBeCreated", e.getName());
  EXPECT_EQ(1u, e.getContainedExceptions().size());
}

// ------------------------------------------------- local settings with a fake agent

class LocalWithFakeAgent : public ConfClient {
 protected:
  // Local requests go to the "system" general type, so this fake answers them in place of the
  // system agent.
  FakeService service_{bus_, "system"};
};

TEST_F(LocalWithFakeAgent, WritesSendTypeFlagsAndValue) {
  // Writes send the given flags, while modify sends flags | 16, e.g. 2 | 16 = 18, 1 | 16 = 17 and
  // 16 stays 16. The value type picks the code: long long 21, unsigned long long 22, double 23,
  // string 24, list 25.
  agent_.setLocalConf("k", 5LL, 2);
  agent_.modifyLocalConf("k", 5LL, 2);
  agent_.setLocalConf("k", 7ULL, 0);
  agent_.modifyLocalConf("k", 7ULL, 1);
  agent_.setLocalConf("k", 1.5, 0);
  agent_.modifyLocalConf("k", 1.5, 16);
  agent_.setLocalConf("k", std::string("text"), 4);
  agent_.setLocalConf("k", std::list<std::string>{}, 6);
  const std::pair<int, int> kSent[] = {{21, 2}, {21, 18}, {22, 0}, {22, 17},
                                       {23, 0}, {23, 16}, {24, 4}, {25, 6}};
  ASSERT_EQ(8u, service_.locals.size());
  for (std::size_t i = 0; i < service_.locals.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ("k", service_.locals[i].key);
    EXPECT_EQ(kSent[i].first, service_.locals[i].type);
    EXPECT_EQ(kSent[i].second, service_.locals[i].flags);
    EXPECT_EQ(0, service_.locals[i].result);
    // Every write is sent in group "set" with an empty kind; result leaves the agent as 0.
    EXPECT_EQ("set", service_.groups[i]);
    EXPECT_EQ("", service_.kinds[i]);
  }
}

TEST_F(LocalWithFakeAgent, ValuesTravelBothWays) {
  std::vector<std::string> seen;
  // Records what the agent sent and answers in place: the write sends 5, the reads send 0, an
  // empty string and an empty list ("0"), and each read returns the answer.
  service_.answerLocal = [&](SystemQueryParam& r) {
    switch (r.type) {
      case 21:
        seen.push_back(std::to_string(*static_cast<long long*>(r.value)));
        *static_cast<long long*>(r.value) = -9;
        break;
      case 24:
        seen.push_back(*static_cast<std::string*>(r.value));
        *static_cast<std::string*>(r.value) = "answer";
        break;
      case 25:
        seen.push_back(std::to_string(static_cast<std::list<std::string>*>(r.value)->size()));
        *static_cast<std::list<std::string>*>(r.value) = {"a", "b"};
        break;
      case 20:
        *static_cast<std::string*>(r.value) = "host.example";
        r.result = 3;  // not read by getSystem
        break;
    }
  };
  agent_.setLocalConf("k", 5LL, 0);
  EXPECT_EQ(-9, agent_.getLocalConfInt("k", 0));
  EXPECT_EQ("answer", agent_.getLocalConfString("k", 0));
  EXPECT_EQ((std::list<std::string>{"a", "b"}), agent_.getLocalConfList("k", 6));
  EXPECT_EQ((std::vector<std::string>{"5", "0", "", "0"}), seen);
  // getSystem sends type 20 in group "query" and returns the string left in the value.
  EXPECT_EQ("host.example", agent_.getSystem("hostname"));
  EXPECT_EQ("query", service_.groups.back());
}

TEST_F(LocalWithFakeAgent, ResultCodesOfLocalRequests) {
  // Writes raise only for codes 9, 10 and 11, with the key and the type name "local string"; codes
  // such as 3 and 4 pass.
  const ResultCase kWrites[] = {
      {0, "", ""},
      {1, "", ""},
      {3, "", ""},
      {4, "", ""},
      {6, "", ""},
      {9, "SetLocal_InvalidType", "k|local string"},
      {10, "SetLocal_NoAccess", "k|local string"},
      {11, "SetLocal_Failure", "k|local string"},
  };
  for (const ResultCase& c : kWrites) {
    SCOPED_TRACE(c.result);
    service_.result = c.result;
    const Exception e = raised([&] { agent_.setLocalConf("k", std::string("v"), 0); });
    EXPECT_EQ(c.raised, e.getName());
    if (*c.raised != '\0') {
      EXPECT_EQ(c.values, valuesOf(e, 2));
    }
  }
  // Reads raise only for 3, 4 and 6; WrongType and NoAccess add the requested type name, here
  // "local uint", while NotFound carries only the key.
  const ResultCase kReads[] = {
      {0, "", ""},
      {1, "", ""},
      {5, "", ""},
      {9, "", ""},
      {10, "", ""},
      {11, "", ""},
      {3, "GetLocal_NotFound", "k"},
      {4, "GetLocal_WrongType", "k|local uint"},
      {6, "GetLocal_NoAccess", "k|local uint"},
  };
  for (const ResultCase& c : kReads) {
    SCOPED_TRACE(c.result);
    service_.result = c.result;
    const Exception e = raised([&] { agent_.getLocalConfUInt("k", 0); });
    EXPECT_EQ(c.raised, e.getName());
    if (*c.raised != '\0') {
      EXPECT_EQ(c.values, valuesOf(e, 2));
    }
  }
}

// ------------------------------------------------- local settings with the live agent

class LocalWithSystemAgent : public testing::Test {
 protected:
  // Members are constructed in declaration order: the registry root, then the real system agent,
  // then the client that talks to it.
  ZorvatCorelibTest::RegistryRoot registry_;
  ZorvatCorelib::SystemBase system_;
  ConfAgent agent_;
};

TEST_F(LocalWithSystemAgent, SettingsRoundTripThroughTheRegistry) {
  // The stored list is trimmed, joined by ';' with a ';' inside an element written as "\:", and
  // ends with ";\n"; reading gives the trimmed elements back with "two;three" whole.
  agent_.setLocalConf("app/enum", std::list<std::string>{" one ", "two;three"}, 6);
  EXPECT_EQ("one;two\\:three;\n", ZorvatTest::readFile(registry_.path("app/enum/list")));
  EXPECT_EQ((std::list<std::string>{"one", "two;three"}), agent_.getLocalConfList("app/enum", 6));

  // Modifying twice by 5 leaves 10, so modify adds to the stored number rather than replacing it.
  agent_.modifyLocalConf("app/count", 5LL, 2);
  agent_.modifyLocalConf("app/count", 5LL, 2);
  EXPECT_EQ(10, agent_.getLocalConfInt("app/count", 0));
  agent_.setLocalConf("app/ratio", 0.25, 0);
  EXPECT_EQ(0.25, agent_.getLocalConfFloat("app/ratio", 0));
  // The largest 64-bit unsigned value survives the round trip unchanged.
  agent_.setLocalConf("app/big", 18446744073709551615ULL, 0);
  EXPECT_EQ(18446744073709551615ULL, agent_.getLocalConfUInt("app/big", 0));
  agent_.setLocalConf("app/name", std::string("  spaced  "), 0);
  EXPECT_EQ("  spaced  ", agent_.getLocalConfString("app/name", 0));
  // The value is stored with its spaces; read flags 2 return it trimmed to "spaced", flags 0 as
  // stored.
  EXPECT_EQ("spaced", agent_.getLocalConfString("app/name", 2));
}

TEST_F(LocalWithSystemAgent, FailuresReachTheCallerAsExceptions) {
  // A missing key is NotFound; reading an int as a string is WrongType with the key and "local
  // string".
  EXPECT_EQ("GetLocal_NotFound", raised([&] { agent_.getLocalConfList("x", 6); }).getName());
  agent_.setLocalConf("only-int", 1LL, 0);
  const Exception wrong = raised([&] { agent_.getLocalConfString("only-int", 0); });
  EXPECT_EQ("GetLocal_WrongType", wrong.getName());
  EXPECT_EQ("only-int|local string", valuesOf(wrong, 2));
  // A plain file where a key folder must go makes the write fail as SetLocal_Failure.
  ASSERT_TRUE(ZorvatTest::writeFile(registry_.path("file"), "in the way"));
  EXPECT_EQ("SetLocal_Failure",
            raised([&] { agent_.setLocalConf("file/key", std::string("v"), 0); }).getName());
  EXPECT_FALSE(agent_.getSystem("os").empty());
}

// --------------------------------------------------------------------- data bank

class DataWithService : public ConfClient {
 protected:
  // Data-bank requests go to the "databank" general type.
  FakeService service_{bus_, "databank"};
};

TEST_F(DataWithService, RequestsCarryKindPointersAndLists) {
  // Fills the value when only a value pointer is sent, the list when only a list pointer is sent,
  // and names on every request.
  service_.answerData = [](DataQueryParam& d) {
    if (d.value != nullptr && d.list == nullptr) *d.value = "text of " + d.key;
    if (d.list != nullptr && d.value == nullptr) *d.list = {"l1", "l2"};
    d.names = {"n1", "n2"};
  };
  EXPECT_EQ("text of k", agent_.getData("b", "k", "q"));
  EXPECT_EQ("text of k", agent_.extractData("b", "k", ""));
  EXPECT_EQ((std::list<std::string>{"l1", "l2"}), agent_.getDataList("b", "k"));
  EXPECT_EQ((std::list<std::string>{"l1", "l2"}), agent_.extractDataList("b", "k"));
  EXPECT_EQ((std::set<std::string>{"n1", "n2"}), agent_.getDataNames("b"));
  // Kinds per call: getData "string", extractData "-string", getDataList "list", extractDataList
  // "-list", getDataNames "names", all in group "get"; the names request sends an empty key and no
  // pointers.
  EXPECT_EQ((std::vector<std::string>{"string", "-string", "list", "-list", "names"}),
            service_.kinds);
  EXPECT_EQ("q", service_.datas[0].qualifier);
  EXPECT_EQ("", service_.datas[4].key);
  EXPECT_EQ(nullptr, service_.datas[4].value);
  EXPECT_EQ(nullptr, service_.datas[4].list);
  for (const std::string& group : service_.groups) EXPECT_EQ("get", group);
}

TEST_F(DataWithService, WritesSendTheirListsInOrder) {
  std::string written;
  // Captures the string written by single-value writes before the fake sets its result.
  service_.answerData = [&](DataQueryParam& d) {
    if (d.value != nullptr) written = *d.value;
  };
  agent_.setData("b", "k", std::string("v1"), "q1");
  EXPECT_EQ("v1", written);
  agent_.addData("b", "k", std::string("v2"), "");
  EXPECT_EQ("v2", written);
  agent_.setData("b", "k", std::list<std::string>{"z", "a"});
  agent_.addData("b", "k", std::list<std::string>{"y"});
  std::set<std::string> inserted;
  inserted.insert("c");
  inserted.insert("a");
  inserted.insert("b");
  agent_.setData("b", "k", inserted);
  agent_.setData("b", "k", std::vector<std::string>{"v", "u"});
  agent_.setData("b", "k", std::map<std::string, std::string>{{"b", "2"}, {"a", "1"}}, "=");
  // setData sends "string" or "list" and addData "+string" or "+list"; sets, vectors and maps are
  // all sent as "list".
  EXPECT_EQ(
      (std::vector<std::string>{"string", "+string", "list", "+list", "list", "list", "list"}),
      service_.kinds);
  // Containers keep their order: the set arrives sorted, the vector as given, and the map as key,
  // separator and value in key order, "a=1" then "b=2".
  const std::vector<std::list<std::string>> kLists = {
      {"z", "a"}, {"y"}, {"a", "b", "c"}, {"v", "u"}, {"a=1", "b=2"}};
  EXPECT_EQ(kLists, service_.lists);
  for (const std::string& group : service_.groups) EXPECT_EQ("set", group);
  EXPECT_EQ("q1", service_.datas[0].qualifier);
}

TEST_F(DataWithService, ResultCodesOfDataRequests) {
  // Code 4 still returns what the service wrote ("partial"), and an unanswered list stays empty.
  service_.answerData = [](DataQueryParam& d) {
    if (d.value != nullptr) *d.value = "partial";
  };
  service_.result = 4;
  EXPECT_EQ("partial", agent_.getData("b", "k", ""));
  EXPECT_TRUE(agent_.getDataList("b", "k").empty());
  // Code 2 is BankNotFound with the bank as value, for value reads and name reads alike.
  service_.result = 2;
  Exception e = raised([&] { agent_.getData("b", "k", ""); });
  EXPECT_EQ("GetData_BankNotFound", e.getName());
  EXPECT_EQ("b", valuesOf(e, 1));
  EXPECT_EQ("GetData_BankNotFound", raised([&] { agent_.getDataNames("b"); }).getName());
  // Code 3 is NotFound with key and bank, "k|b", for value and list reads, while getDataNames
  // raises nothing for it.
  service_.result = 3;
  e = raised([&] { agent_.getDataList("b", "k"); });
  EXPECT_EQ("GetData_NotFound", e.getName());
  EXPECT_EQ("k|b", valuesOf(e, 2));
  EXPECT_NO_THROW(agent_.getDataNames("b"));
  EXPECT_NO_THROW(agent_.setData("b", "k", std::string("v"), ""));  // writes read no result
}

}  // namespace
