/*
 * Defines the bodies of the client's error classes, the constructors of its request parameters and
 * its static lookups between type codes and names and between error codes and texts. A single
 * macro expands to the four constructors and the destructor of each error class, and each class
 * gets its thrown name from its own spelling. The two lookup tables are indexed by the numeric
 * value of ConfType and ConfError, so an entry's position is its code. The type lookup works both
 * ways over the same table and the error lookup one way.
 */
#include "services/ConfAgent.h"

#include <utility>

#include "corelib/base/StringTools.h"

namespace ZorvatCorelib {

// Each constructor forwards to the matching Exception constructor and then overwrites name_ with
// the class name as text. The body ends in "= default" with no semicolon, so each use below
// supplies it.
#define ZORVAT_CONF_AGENT_ERROR_DEFINE(Name)                                      \
  ConfAgent::Name::Name(const std::string& message, const std::string& location)  \
      : Exception(message, location) {                                            \
    name_ = #Name;                                                                \
  }                                                                               \
  ConfAgent::Name::Name(const std::string& message, const std::string& location,  \
                        ParamStream values)                                       \
      : Exception(message, location, std::move(values)) {                         \
    name_ = #Name;                                                                \
  }                                                                               \
  ConfAgent::Name::Name(const std::wstring& message, const std::string& location, \
                        ParamStream values)                                       \
      : Exception(message, location, std::move(values)) {                         \
    name_ = #Name;                                                                \
  }                                                                               \
  ConfAgent::Name::Name(const std::string& location, const Exception& cause)      \
      : Exception(location, cause) {                                              \
    name_ = #Name;                                                                \
  }                                                                               \
  ConfAgent::Name::~Name() = default

// Every class declared with ZORVAT_CONF_AGENT_ERROR in the header needs its own line here, or its
// constructors stay undefined at link time.
ZORVAT_CONF_AGENT_ERROR_DEFINE(GetLocal_OutOfMemory);
ZORVAT_CONF_AGENT_ERROR_DEFINE(GetLocal_ImsNotWorking);
ZORVAT_CONF_AGENT_ERROR_DEFINE(GetLocal_NotFound);
ZORVAT_CONF_AGENT_ERROR_DEFINE(GetLocal_WrongType);
ZORVAT_CONF_AGENT_ERROR_DEFINE(GetLocal_NoAccess);
ZORVAT_CONF_AGENT_ERROR_DEFINE(SetLocal_OutOfMemory);
ZORVAT_CONF_AGENT_ERROR_DEFINE(SetLocal_ImsNotWorking);
ZORVAT_CONF_AGENT_ERROR_DEFINE(SetLocal_InvalidType);
ZORVAT_CONF_AGENT_ERROR_DEFINE(SetLocal_NoAccess);
ZORVAT_CONF_AGENT_ERROR_DEFINE(SetLocal_Failure);
ZORVAT_CONF_AGENT_ERROR_DEFINE(GetSystem_Failed);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Keyword_ImsNotWorking);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Query_OutOfMemory);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Query_ImsNotWorking);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Query_NotFound);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Query_WrongType);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Query_UnknownType);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Query_InvalidPath);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Query_FailedToRemove);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Query_NotValidOption);
ZORVAT_CONF_AGENT_ERROR_DEFINE(GetData_ImsNotWorking);
ZORVAT_CONF_AGENT_ERROR_DEFINE(GetData_BankNotFound);
ZORVAT_CONF_AGENT_ERROR_DEFINE(GetData_NotFound);
ZORVAT_CONF_AGENT_ERROR_DEFINE(SetData_ImsNotWorking);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_OutOfMemory);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_ImsNotWorking);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_NotFound);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_WrongType);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_UnknownType);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_ValueOutOfRange);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_ValueNotMatchingGlob);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_ValueNotOption);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_DirMustExist);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_DirCouldNotBeCreated);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_FileMustExist);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_FileCouldNotBeCreated);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_EmptyList);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_MissingRequiredListElement);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_MissingRequiredSub);
ZORVAT_CONF_AGENT_ERROR_DEFINE(Test_InvalidNumberOfSubs);

#undef ZORVAT_CONF_AGENT_ERROR_DEFINE

namespace {

// Names of the type codes; codes without a name are empty here.
const char* const kTypeNames[] = {
    "none",
    "bool",
    "int",
    "uint",
    "float",
    "string",
    "",
    "datetime",
    "time-of-day",
    "timezone",
    "timespan",
    "dir",
    "file",
    "list",
    "sub-entries",
    "",
    "attributes",
    "",
    "",
    "",
    "system string",
    "local int",
    "local uint",
    "local float",
    "local string",
    "local set",
};
// The position in kTypeNames is the type code, so the 26 entries cover codes 0 through 25. A new
// name must go at its ConfType value, with empty entries kept as gaps: "string" sits at 5 for
// ConfString.
constexpr int kTypeCount = static_cast<int>(sizeof kTypeNames / sizeof kTypeNames[0]);

// Indexed by ConfError, so "File error" sits at 9. ConfErrorNone maps to an empty text.
const char* const kErrorTexts[] = {
    "",
    "IMS error",
    "Wrong type",
    "Unknown type",
    "Not found",
    "Incorrect formatting",
    "Input format is wrong",
    "Access denied",
    "Out of memory",
    "File error",
};
constexpr int kErrorCount = static_cast<int>(sizeof kErrorTexts / sizeof kErrorTexts[0]);

}  // namespace

// The other fields keep their defaults: no node argument, no separator, no attributes and result
// ResultNothingStored.
ConfQueryParam::ConfQueryParam(const std::string& p, int t, void* v, bool s)
    : path(p), type(t), value(v), set(s) {}

ConfQueryParam::~ConfQueryParam() = default;

ConfPathParam::~ConfPathParam() = default;

ConfKeywordParam::~ConfKeywordParam() = default;

// Keeps only the address of l, so the caller's list must outlive the request. value stays null.
DataQueryParam::DataQueryParam(const std::string& b, const std::string& k,
                               std::list<std::string>& l)
    : bank(b), key(k), list(&l) {}

DataQueryParam::~DataQueryParam() = default;

// Both constructors give the agent the same bus name "conf-agent".
ConfAgent::ConfAgent() : ImsAgent("conf-agent") {}

ConfAgent::ConfAgent(Ims& system) : ImsAgent("conf-agent", system) {}

ConfAgent::~ConfAgent() = default;

std::string ConfAgent::mapConfType(int type) {
  // Rejects negative codes, codes past the table and codes whose entry is empty. So 6
  // (ConfAsString) and 26 give "undefined", while 5 gives "string".
  if (type < 0 || type >= kTypeCount || kTypeNames[type][0] == '\0') return "undefined";
  return kTypeNames[type];
}

// The name is taken by value, so lowering it leaves the caller's text alone. "TimeZone" becomes
// "timezone" and is found at 9.
int ConfAgent::mapConfType(std::string name) {
  StringTools::lower(name);
  for (int type = 0; type < kTypeCount; ++type) {
    // Empty entries are skipped so that an empty name does not match a gap such as code 6.
    if (kTypeNames[type][0] != '\0' && name == kTypeNames[type]) return type;
  }
  // An unknown name gives ConfNone, which is also what "none" gives, so the two cannot be told
  // apart.
  return ConfNone;
}

std::string ConfAgent::mapConfError(ConfError error) {
  const int value = static_cast<int>(error);
  // Values outside the table, reachable only through a cast, give "Unknown error". ConfErrorNone
  // gives an empty text.
  if (value < 0 || value >= kErrorCount) return "Unknown error";
  return kErrorTexts[value];
}

}  // namespace ZorvatCorelib
