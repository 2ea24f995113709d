#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "corelib/base/Exception.h"
#include "corelib/base/ParamStream.h"
#include "corelib/ims/ImsAgent.h"
#include "corelib/ims/ImsMessage.h"
#include "corelib/time/DateTime.h"
#include "corelib/time/DateTimeDetails.h"
#include "corelib/time/TimeSpan.h"
#include "corelib/time/TimeZone.h"
#include "services/SystemBase.h"

namespace ZorvatCorelib {

// Configuration type codes: what the value pointer of a request points at (see ConfAgent).
enum ConfType : int {
  ConfNone = 0,
  ConfBool = 1,         // bool
  ConfInt = 2,          // long long
  ConfUInt = 3,         // unsigned long long
  ConfFloat = 4,        // double
  ConfString = 5,       // std::string
  ConfAsString = 6,     // any entry as text, std::string
  ConfDateTime = 7,     // unsigned long long when read or tested, DateTimeDetails when set
  ConfTimeOfDay = 8,    // unsigned long long when read, DateTimeDetails when set or tested
  ConfTimeZone = 9,     // TimeZone
  ConfTimeSpan = 10,    // TimeSpan
  ConfDir = 11,         // std::string
  ConfFile = 12,        // std::string
  ConfList = 13,        // std::list<std::string> (std::string for setList of one text)
  ConfSubEntries = 14,  // std::list<std::string>
  ConfFindPath = 15,    // std::list<std::string>
  ConfAttributes = 16,  // std::map<std::string, std::string>
  ConfHaveNode = 17,    // bool
  ConfSetNode = 18,
  ConfRemoveNode = 19,
  ConfSystemString = 20,  // std::string
  ConfLocalInt = 21,      // long long
  ConfLocalUInt = 22,     // unsigned long long
  ConfLocalFloat = 23,    // double
  ConfLocalString = 24,   // std::string
  ConfLocalSet = 25,      // std::list<std::string>
};

// Result codes that the answerer of a configuration, system or data-bank request stores in
// the request; the sender sets 0 first. Each operation reads only some of them and takes every
// other code as success.
enum ConfResult : int {
  ResultNothingStored = 0,
  ResultDone = 1,
  ResultBankNotFound = 2,
  ResultNotFound = 3,
  ResultWrongType = 4,
  ResultUnknownType = 5,
  ResultNoAccess = 6,
  ResultInvalidPath = 7,
  ResultFailedToRemove = 8,
  ResultInvalidType = 9,
  ResultSetNoAccess = 10,
  ResultFailure = 11,
};

// Error names with the texts of ConfAgent::mapConfError; a numbering of its own, not the
// result codes.
enum ConfError : int {
  ConfErrorNone = 0,
  ConfErrorIms = 1,
  ConfErrorWrongType = 2,
  ConfErrorUnknownType = 3,
  ConfErrorNotFound = 4,
  ConfErrorFormatting = 5,
  ConfErrorInputFormat = 6,
  ConfErrorAccessDenied = 7,
  ConfErrorOutOfMemory = 8,
  ConfErrorFile = 9,
};

// One configuration query ("conf", "query"). It points at the caller's variable and owns only
// its own texts and map.
class ConfQueryParam : public ImsMessageParameter {
 public:
  ConfQueryParam() = default;
  ConfQueryParam(const std::string& path, int type, void* value, bool set);
  ~ConfQueryParam() override;

  std::string path;
  std::uintptr_t nodeArgument = 0;  // setNode: address of its second text
  int nodeNumber = 0;               // setNode: its number
  int type = ConfNone;
  void* value = nullptr;                          // the variable of the type's representation
  char separator = 0;                             // setList only
  std::map<std::string, std::string> attributes;  // setList: "ltype" = "list" or "str"
  bool set = false;                               // a writing request
  int result = ResultNothingStored;
};

// Turning a raw path into a processed one ("conf", "rawpath").
class ConfPathParam : public ImsMessageParameter {
 public:
  ~ConfPathParam() override;

  std::string rawPath;
  std::string processedPath;  // written by the answerer
};

// Registering a keyword ("conf", "keyword").
class ConfKeywordParam : public ImsMessageParameter {
 public:
  ~ConfKeywordParam() override;

  std::string keyword;
  std::string value;
};

// One data-bank request ("databank", "get"/"set", kind). Points at the caller's text or list.
class DataQueryParam : public ImsMessageParameter {
 public:
  DataQueryParam(const std::string& bank, const std::string& key, std::list<std::string>& list);
  ~DataQueryParam() override;

  std::string bank;
  std::string key;
  std::string qualifier;  // passed on unread
  std::map<std::string, std::string> fields;
  std::string* value = nullptr;
  std::list<std::string>* list = nullptr;
  std::set<std::string> names;  // filled by a names request
  int result = ResultNothingStored;
};

// Declares an error class of the configuration client: derived from Exception, no fields, named
// after itself. The wrapping form keeps a caught exception as its cause and has no message.
#define ZORVAT_CONF_AGENT_ERROR(Name)                                                   \
  class Name : public Exception {                                                       \
   public:                                                                              \
    Name(const std::string& message, const std::string& location);                      \
    Name(const std::string& message, const std::string& location, ParamStream values);  \
    Name(const std::wstring& message, const std::string& location, ParamStream values); \
    Name(const std::string& location, const Exception& cause);                          \
    ~Name() override;                                                                   \
  }

// The configuration client of the core library: a bus agent named "conf-agent" that takes no
// message itself. Every operation packs one request, sends it synchronously on the bus to the
// configuration service ("conf"), the system agent ("system") or the data bank ("databank"),
// and turns the answer written back into the request into a value or an exception. Requests
// live only for their exchange; the answerer writes the caller's variables during the send.
//
// No state between calls: an agent may be built for a single call. Each call runs in the
// calling thread.
class ConfAgent : public ImsAgent {
 public:
  // What testDir and testFile check on the disk: 0 must exist, 1 create when missing, any
  // other value nothing.
  enum ExistenceCheck : int {
    MustExist = 0,
    CreateIfMissing = 1,
    NoExistenceCheck = 2,
  };

  ZORVAT_CONF_AGENT_ERROR(GetLocal_OutOfMemory);
  ZORVAT_CONF_AGENT_ERROR(GetLocal_ImsNotWorking);
  ZORVAT_CONF_AGENT_ERROR(GetLocal_NotFound);
  ZORVAT_CONF_AGENT_ERROR(GetLocal_WrongType);
  ZORVAT_CONF_AGENT_ERROR(GetLocal_NoAccess);
  ZORVAT_CONF_AGENT_ERROR(SetLocal_OutOfMemory);
  ZORVAT_CONF_AGENT_ERROR(SetLocal_ImsNotWorking);
  ZORVAT_CONF_AGENT_ERROR(SetLocal_InvalidType);
  ZORVAT_CONF_AGENT_ERROR(SetLocal_NoAccess);
  ZORVAT_CONF_AGENT_ERROR(SetLocal_Failure);
  ZORVAT_CONF_AGENT_ERROR(GetSystem_Failed);
  ZORVAT_CONF_AGENT_ERROR(Keyword_ImsNotWorking);
  ZORVAT_CONF_AGENT_ERROR(Query_OutOfMemory);
  ZORVAT_CONF_AGENT_ERROR(Query_ImsNotWorking);
  ZORVAT_CONF_AGENT_ERROR(Query_NotFound);
  ZORVAT_CONF_AGENT_ERROR(Query_WrongType);
  ZORVAT_CONF_AGENT_ERROR(Query_UnknownType);
  ZORVAT_CONF_AGENT_ERROR(Query_InvalidPath);
  ZORVAT_CONF_AGENT_ERROR(Query_FailedToRemove);
  ZORVAT_CONF_AGENT_ERROR(Query_NotValidOption);
  ZORVAT_CONF_AGENT_ERROR(GetData_ImsNotWorking);
  ZORVAT_CONF_AGENT_ERROR(GetData_BankNotFound);
  ZORVAT_CONF_AGENT_ERROR(GetData_NotFound);
  ZORVAT_CONF_AGENT_ERROR(SetData_ImsNotWorking);
  ZORVAT_CONF_AGENT_ERROR(Test_OutOfMemory);
  ZORVAT_CONF_AGENT_ERROR(Test_ImsNotWorking);
  ZORVAT_CONF_AGENT_ERROR(Test_NotFound);
  ZORVAT_CONF_AGENT_ERROR(Test_WrongType);
  ZORVAT_CONF_AGENT_ERROR(Test_UnknownType);
  ZORVAT_CONF_AGENT_ERROR(Test_ValueOutOfRange);
  ZORVAT_CONF_AGENT_ERROR(Test_ValueNotMatchingGlob);
  ZORVAT_CONF_AGENT_ERROR(Test_ValueNotOption);
  ZORVAT_CONF_AGENT_ERROR(Test_DirMustExist);
  ZORVAT_CONF_AGENT_ERROR(Test_DirCouldNotBeCreated);
  ZORVAT_CONF_AGENT_ERROR(Test_FileMustExist);
  ZORVAT_CONF_AGENT_ERROR(Test_FileCouldNotBeCreated);
  ZORVAT_CONF_AGENT_ERROR(Test_EmptyList);
  ZORVAT_CONF_AGENT_ERROR(Test_MissingRequiredListElement);
  ZORVAT_CONF_AGENT_ERROR(Test_MissingRequiredSub);
  ZORVAT_CONF_AGENT_ERROR(Test_InvalidNumberOfSubs);

  // On the default message system, or on the given one.
  ConfAgent();
  explicit ConfAgent(Ims& system);
  ~ConfAgent() override;

  // The name of a type code; "undefined" for codes without one.
  static std::string mapConfType(int type);
  // The code of a type name in any case; 0 for an unknown name.
  static int mapConfType(std::string name);
  static std::string mapConfError(ConfError error);

  // ------------------------------------------------------------- configuration queries

  // Sends the request and takes it over (it is deleted in every outcome). Results 3, 4, 5, 7
  // and 8 raise Query_ exceptions; every other result returns.
  void sendQuery(ConfQueryParam* query);

  bool getBool(const std::string& path);
  short getInt16(const std::string& path);
  int getInt32(const std::string& path);
  long long getInt64(const std::string& path);
  unsigned short getUInt16(const std::string& path);
  unsigned int getUInt32(const std::string& path);
  unsigned long long getUInt64(const std::string& path);
  float getFloat(const std::string& path);
  double getDouble(const std::string& path);
  std::string getString(const std::string& path);
  std::string getAsString(const std::string& path);
  unsigned long long getTime(const std::string& path);
  DateTime getDateTime(const std::string& path);
  DateTimeDetails getDateTimeDetails(const std::string& path);
  DateTimeDetails getTimeOfDay(const std::string& path);
  TimeZone getTimeZone(const std::string& path);
  TimeSpan getTimeSpan(const std::string& path);
  std::string getDir(const std::string& path);
  std::string getFile(const std::string& path);
  std::list<std::string> getList(const std::string& path);
  std::list<std::string> getSubEntries(const std::string& path);
  std::list<std::string> findPath(const std::string& path);
  std::map<std::string, std::string> getAttributes(const std::string& path);
  bool haveNode(const std::string& path);

  // The same reads, giving the default when the exchange raises a library exception.
  bool getBool(const std::string& path, bool fallback);
  short getInt16(const std::string& path, short fallback);
  int getInt32(const std::string& path, int fallback);
  long long getInt64(const std::string& path, long long fallback);
  unsigned short getUInt16(const std::string& path, unsigned short fallback);
  unsigned int getUInt32(const std::string& path, unsigned int fallback);
  unsigned long long getUInt64(const std::string& path, unsigned long long fallback);
  float getFloat(const std::string& path, float fallback);
  double getDouble(const std::string& path, double fallback);
  std::string getString(const std::string& path, const std::string& fallback);
  unsigned long long getTime(const std::string& path, unsigned long long fallback);
  DateTime getDateTime(const std::string& path, const DateTime& fallback);
  DateTimeDetails getDateTimeDetails(const std::string& path, const DateTimeDetails& fallback);
  DateTimeDetails getTimeOfDay(const std::string& path, const DateTimeDetails& fallback);
  TimeZone getTimeZone(const std::string& path, const TimeZone& fallback);
  TimeSpan getTimeSpan(const std::string& path, const TimeSpan& fallback);
  std::string getDir(const std::string& path, const std::string& fallback);
  std::string getFile(const std::string& path, const std::string& fallback);

  // The entry read as a string, lower-cased and looked up in options exactly (so the keys must
  // be lower case); Query_NotValidOption when it is not there.
  int getStringOption(const std::string& path, const std::map<std::string, int>& options);

  void setBool(const std::string& path, bool value);
  void setInt(const std::string& path, long long value);
  void setUInt(const std::string& path, unsigned long long value);
  void setDouble(const std::string& path, double value);
  void setString(const std::string& path, const std::string& value);
  void setDateTime(const std::string& path, const DateTimeDetails& value);
  void setTimeOfDay(const std::string& path, const DateTimeDetails& value);
  void setTimeZone(const std::string& path, const TimeZone& value);
  void setTimeSpan(const std::string& path, const TimeSpan& value);
  void setDir(const std::string& path, const std::string& value);
  void setFile(const std::string& path, const std::string& value);
  void setList(const std::string& path, const std::list<std::string>& values, char separator);
  void setList(const std::string& path, const std::string& value, char separator);
  void setNode(const std::string& path, const std::string& second, int number);
  void removeNode(const std::string& path);

  // Keyword_ImsNotWorking when nobody takes the request.
  std::string processPath(const std::string& rawPath);
  void registerKeyword(const std::string& keyword, const std::string& value);

  // ----------------------------------------------------------------------- value tests
  // Each reads the entry and raises a Test_ exception when it or its rule fails.

  // Wraps the query's failures: OutOfMemory, ImsNotWorking, NotFound, WrongType and
  // UnknownType become their Test_ twins; InvalidPath and FailedToRemove pass unchanged.
  void test(const std::string& path, int type, void* value);
  void testBool(const std::string& path);
  void testInt(const std::string& path, long long minimum, long long maximum);
  void testUInt(const std::string& path, unsigned long long minimum, unsigned long long maximum);
  void testFloat(const std::string& path, double minimum, double maximum);
  void testTime(const std::string& path, unsigned long long minimum, unsigned long long maximum);
  void testTimeSpan(const std::string& path, const TimeSpan& minimum, const TimeSpan& maximum);
  void testTimeZone(const std::string& path);
  void testTimeOfDay(const std::string& path);
  void testString(const std::string& path, const std::string& glob);
  void testStringOptions(const std::string& path, const std::set<std::string>& options);
  void testDir(const std::string& path, ExistenceCheck check);
  void testFile(const std::string& path, ExistenceCheck check);
  void testList(const std::string& path, bool emptyAllowed, const std::list<std::string>& required,
                const std::list<std::string>& alternatives);
  void testSubEntries(const std::string& path, unsigned int minimum, unsigned int maximum);
  void testSubEntries(const std::string& path, const std::list<std::string>& required);

  // -------------------------------------------------------- local settings, system values
  // Writes take the flags unchanged (bit 2 trims texts); modifyLocalConf adds bit 16, asking
  // the system agent to add the value to the stored one.

  void setLocalConf(const std::string& key, long long value, int flags);
  void setLocalConf(const std::string& key, unsigned long long value, int flags);
  void setLocalConf(const std::string& key, double value, int flags);
  void setLocalConf(const std::string& key, const std::string& value, int flags);
  void setLocalConf(const std::string& key, const std::list<std::string>& values, int flags);
  void modifyLocalConf(const std::string& key, long long change, int flags);
  void modifyLocalConf(const std::string& key, unsigned long long change, int flags);
  void modifyLocalConf(const std::string& key, double change, int flags);
  long long getLocalConfInt(const std::string& key, int flags);
  unsigned long long getLocalConfUInt(const std::string& key, int flags);
  double getLocalConfFloat(const std::string& key, int flags);
  std::string getLocalConfString(const std::string& key, int flags);
  std::list<std::string> getLocalConfList(const std::string& key, int flags);
  // A system value as text (the result code is not read); GetSystem_Failed when not taken.
  std::string getSystem(const std::string& key);

  // Send the request ("system", "set" or "query") and take it over. Writes raise for 9, 10 and
  // 11, reads for 3, 4 and 6.
  void setLocal(SystemQueryParam* request);
  void queryLocal(SystemQueryParam* request);

  // ------------------------------------------------------------------------- data bank
  // Reads raise GetData_ exceptions (not taken, bank not found, key not found); writes raise
  // SetData_ImsNotWorking when not taken and read no result.

  std::string getData(const std::string& bank, const std::string& key,
                      const std::string& qualifier);
  std::string extractData(const std::string& bank, const std::string& key,
                          const std::string& qualifier);
  std::list<std::string> getDataList(const std::string& bank, const std::string& key);
  std::list<std::string> extractDataList(const std::string& bank, const std::string& key);
  std::set<std::string> getDataNames(const std::string& bank);
  void setData(const std::string& bank, const std::string& key, const std::string& value,
               const std::string& qualifier);
  void addData(const std::string& bank, const std::string& key, const std::string& value,
               const std::string& qualifier);
  void setData(const std::string& bank, const std::string& key,
               const std::list<std::string>& values);
  void addData(const std::string& bank, const std::string& key,
               const std::list<std::string>& values);
  void setData(const std::string& bank, const std::string& key,
               const std::set<std::string>& values);
  void setData(const std::string& bank, const std::string& key,
               const std::vector<std::string>& values);
  // One element "<key><separator><value>" per entry, in key order.
  void setData(const std::string& bank, const std::string& key,
               const std::map<std::string, std::string>& values, const std::string& separator);

 private:
  // One typed read: sends a request for path of that type into *value.
  void read(const std::string& path, int type, void* value);
  // One typed write.
  void write(const std::string& path, int type, void* value);
  // A test read that stops at the first failure.
  template <class T>
  T testRead(const std::string& path, int type);
  // Reads a path entry for testDir/testFile and makes it valid.
  std::string validPath(const std::string& path, int type);
  // A data-bank read of one kind into the request; the result is checked as the kind says.
  void dataRead(DataQueryParam& request, const std::string& kind, bool namesOnly);
  void dataWrite(DataQueryParam& request, const std::string& kind);
};

#undef ZORVAT_CONF_AGENT_ERROR

}  // namespace ZorvatCorelib
