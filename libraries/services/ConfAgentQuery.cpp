/*
 * Reads and writes typed configuration entries by path through conf messages on the bus. Typed
 * getters and setters hand a heap ConfQueryParam to sendQuery, mostly through read or write;
 * sendQuery owns it, sends it and turns its result code into exceptions. Values travel by pointer:
 * getters pass the address of a local that the answer fills, and setters pass the address of the
 * caller's value. The fallback overloads wrap the throwing getters in readOr. Path processing and
 * keyword registration send their own request types from the stack.
 */
#include <memory>

#include "corelib/base/StringTools.h"
#include "corelib/ims/Logger.h"
#include "services/ConfAgent.h"

namespace ZorvatCorelib {

namespace {

// A read that falls back to a default on any library exception of the exchange.
template <class T, class Read>
T readOr(Read read, const T& fallback) {
  // Only exceptions of the library's Exception type become the fallback; anything else thrown by
  // read goes on to the caller.
  try {
    return read();
  } catch (const Exception&) {
    return fallback;
  }
}

}  // namespace

// Takes ownership of query, sends it as a conf query and turns the result code into an exception;
// a null query is reported as out of memory before anything is sent.
void ConfAgent::sendQuery(ConfQueryParam* query) {
  if (query == nullptr) {
    throw Query_OutOfMemory("@out-of-memory{Out of memory};",
                            Logger::formatSource(__FILE__, __LINE__));
  }
  // From here the query is freed on every exit, including the throws below and a throw out of
  // sendMessage.
  const std::unique_ptr<ConfQueryParam> owned(query);
  // Path and type are taken before the send and the result right after it, so the error messages
  // and the switch use locals.
  const std::string path = query->path;
  const int type = query->type;
  ImsMessage message("conf", "query", "", query);
  const bool taken = sendMessage(message);
  const int result = query->result;
  if (!taken) {
    throw Query_ImsNotWorking(
        "@conf-agent.query.ims-not-working{Failed to query configuration entry \"%\" because "
        "IMS isn't working};",
        Logger::formatSource(__FILE__, __LINE__), ParamStream() << path);
  }
  // Five result codes throw; any other code, success included, returns and leaves the value as the
  // answerer wrote it.
  switch (result) {
    case ResultNotFound:
      throw Query_NotFound("@conf-agent.query.not-found{Configuration entry \"%\" was not found};",
                           Logger::formatSource(__FILE__, __LINE__), ParamStream() << path);
    case ResultWrongType:
      throw Query_WrongType(
          "@conf-agent.query.wrong-type{Configuration entry \"%\" is not of requested type (%)};",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << path << mapConfType(type));
    case ResultUnknownType:
      throw Query_UnknownType(
          "@conf-agent.query.unknown-type{Got request for configuration entry \"%\" of type %, "
          "but no such type is defined};",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << path << mapConfType(type));
    case ResultInvalidPath:
      throw Query_InvalidPath(
          "@conf-agent.query.invalid-path{Invalid configuration node path \"%\"};",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << path);
    case ResultFailedToRemove:
      throw Query_FailedToRemove(
          "@conf-agent.query.failed-to-remove{Failed to remove configuration node at \"%\"};",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << path);
    default:
      return;
  }
}

// The last argument false marks the query as a read; the heap query goes straight to sendQuery,
// which frees it.
void ConfAgent::read(const std::string& path, int type, void* value) {
  sendQuery(new ConfQueryParam(path, type, value, false));
}

// Same as read with the write flag set; value is only pointed at, and must stay alive until
// sendQuery returns.
void ConfAgent::write(const std::string& path, int type, void* value) {
  sendQuery(new ConfQueryParam(path, type, value, true));
}

bool ConfAgent::getBool(const std::string& path) {
  bool value = false;
  read(path, ConfBool, &value);
  return value;
}

// Reads the full 64-bit value and narrows it with static_cast, so out-of-range values wrap rather
// than throw: 70000 becomes 4464, modulo 2^16 as C++20 guarantees.
short ConfAgent::getInt16(const std::string& path) { return static_cast<short>(getInt64(path)); }

int ConfAgent::getInt32(const std::string& path) { return static_cast<int>(getInt64(path)); }

long long ConfAgent::getInt64(const std::string& path) {
  long long value = 0;
  read(path, ConfInt, &value);
  return value;
}

unsigned short ConfAgent::getUInt16(const std::string& path) {
  return static_cast<unsigned short>(getUInt64(path));
}

// Narrowed from 64 bits by static_cast, which keeps the low 32 bits: 4294967297 becomes 1.
unsigned int ConfAgent::getUInt32(const std::string& path) {
  return static_cast<unsigned int>(getUInt64(path));
}

unsigned long long ConfAgent::getUInt64(const std::string& path) {
  unsigned long long value = 0;
  read(path, ConfUInt, &value);
  return value;
}

// Read as a double and converted to float, losing any precision beyond what a float holds.
float ConfAgent::getFloat(const std::string& path) { return static_cast<float>(getDouble(path)); }

double ConfAgent::getDouble(const std::string& path) {
  double value = 0;
  read(path, ConfFloat, &value);
  return value;
}

std::string ConfAgent::getString(const std::string& path) {
  std::string value;
  read(path, ConfString, &value);
  return value;
}

// Differs from getString only in the type code ConfAsString sent with the query.
std::string ConfAgent::getAsString(const std::string& path) {
  std::string value;
  read(path, ConfAsString, &value);
  return value;
}

unsigned long long ConfAgent::getTime(const std::string& path) {
  unsigned long long value = 0;
  read(path, ConfDateTime, &value);
  return value;
}

// Both date forms are built from the same raw ConfDateTime number that getTime reads.
DateTime ConfAgent::getDateTime(const std::string& path) { return DateTime(getTime(path)); }

DateTimeDetails ConfAgent::getDateTimeDetails(const std::string& path) {
  return DateTimeDetails(getTime(path));
}

// Time of day uses its own type code but arrives as the same unsigned 64-bit number before
// conversion.
DateTimeDetails ConfAgent::getTimeOfDay(const std::string& path) {
  unsigned long long value = 0;
  read(path, ConfTimeOfDay, &value);
  return DateTimeDetails(static_cast<uint64_t>(value));
}

TimeZone ConfAgent::getTimeZone(const std::string& path) {
  TimeZone value;
  read(path, ConfTimeZone, &value);
  return value;
}

TimeSpan ConfAgent::getTimeSpan(const std::string& path) {
  TimeSpan value;
  read(path, ConfTimeSpan, &value);
  return value;
}

std::string ConfAgent::getDir(const std::string& path) {
  std::string value;
  read(path, ConfDir, &value);
  return value;
}

std::string ConfAgent::getFile(const std::string& path) {
  std::string value;
  read(path, ConfFile, &value);
  return value;
}

std::list<std::string> ConfAgent::getList(const std::string& path) {
  std::list<std::string> value;
  read(path, ConfList, &value);
  return value;
}

std::list<std::string> ConfAgent::getSubEntries(const std::string& path) {
  std::list<std::string> value;
  read(path, ConfSubEntries, &value);
  return value;
}

std::list<std::string> ConfAgent::findPath(const std::string& path) {
  std::list<std::string> value;
  read(path, ConfFindPath, &value);
  return value;
}

std::map<std::string, std::string> ConfAgent::getAttributes(const std::string& path) {
  std::map<std::string, std::string> value;
  read(path, ConfAttributes, &value);
  return value;
}

// The answer is written into value, which starts false; any error result of the query throws from
// sendQuery instead.
bool ConfAgent::haveNode(const std::string& path) {
  bool value = false;
  read(path, ConfHaveNode, &value);
  return value;
}

// Each fallback overload calls its throwing counterpart through readOr, so a missing entry, a
// wrong type or a failed send all yield fallback.
bool ConfAgent::getBool(const std::string& path, bool fallback) {
  return readOr([&] { return getBool(path); }, fallback);
}

// The inner call already narrows, so a stored 70000 still yields 4464, not fallback.
short ConfAgent::getInt16(const std::string& path, short fallback) {
  return readOr([&] { return getInt16(path); }, fallback);
}

int ConfAgent::getInt32(const std::string& path, int fallback) {
  return readOr([&] { return getInt32(path); }, fallback);
}

long long ConfAgent::getInt64(const std::string& path, long long fallback) {
  return readOr([&] { return getInt64(path); }, fallback);
}

unsigned short ConfAgent::getUInt16(const std::string& path, unsigned short fallback) {
  return readOr([&] { return getUInt16(path); }, fallback);
}

unsigned int ConfAgent::getUInt32(const std::string& path, unsigned int fallback) {
  return readOr([&] { return getUInt32(path); }, fallback);
}

unsigned long long ConfAgent::getUInt64(const std::string& path, unsigned long long fallback) {
  return readOr([&] { return getUInt64(path); }, fallback);
}

float ConfAgent::getFloat(const std::string& path, float fallback) {
  return readOr([&] { return getFloat(path); }, fallback);
}

double ConfAgent::getDouble(const std::string& path, double fallback) {
  return readOr([&] { return getDouble(path); }, fallback);
}

std::string ConfAgent::getString(const std::string& path, const std::string& fallback) {
  return readOr([&] { return getString(path); }, fallback);
}

unsigned long long ConfAgent::getTime(const std::string& path, unsigned long long fallback) {
  return readOr([&] { return getTime(path); }, fallback);
}

DateTime ConfAgent::getDateTime(const std::string& path, const DateTime& fallback) {
  return readOr([&] { return getDateTime(path); }, fallback);
}

DateTimeDetails ConfAgent::getDateTimeDetails(const std::string& path,
                                              const DateTimeDetails& fallback) {
  return readOr([&] { return getDateTimeDetails(path); }, fallback);
}

DateTimeDetails ConfAgent::getTimeOfDay(const std::string& path, const DateTimeDetails& fallback) {
  return readOr([&] { return getTimeOfDay(path); }, fallback);
}

TimeZone ConfAgent::getTimeZone(const std::string& path, const TimeZone& fallback) {
  return readOr([&] { return getTimeZone(path); }, fallback);
}

TimeSpan ConfAgent::getTimeSpan(const std::string& path, const TimeSpan& fallback) {
  return readOr([&] { return getTimeSpan(path); }, fallback);
}

std::string ConfAgent::getDir(const std::string& path, const std::string& fallback) {
  return readOr([&] { return getDir(path); }, fallback);
}

std::string ConfAgent::getFile(const std::string& path, const std::string& fallback) {
  return readOr([&] { return getFile(path); }, fallback);
}

// The stored text is lowercased before lookup, so only lowercase keys of options can match: "High"
// finds "high". Errors of getString propagate, and the message quotes the text as stored.
int ConfAgent::getStringOption(const std::string& path, const std::map<std::string, int>& options) {
  const std::string value = getString(path);
  std::string lowered = value;
  StringTools::lower(lowered);
  const auto found = options.find(lowered);
  if (found == options.end()) {
    throw Query_NotValidOption(
        "@conf-agent.get.not-valid-option{The value \"%\" at configuration entry \"%\" is not a "
        "valid option};",
        Logger::formatSource(__FILE__, __LINE__), ParamStream() << value << path);
  }
  return found->second;
}

// The parameter is already a copy, so its address goes into the query directly.
void ConfAgent::setBool(const std::string& path, bool value) { write(path, ConfBool, &value); }

void ConfAgent::setInt(const std::string& path, long long value) { write(path, ConfInt, &value); }

void ConfAgent::setUInt(const std::string& path, unsigned long long value) {
  write(path, ConfUInt, &value);
}

void ConfAgent::setDouble(const std::string& path, double value) { write(path, ConfFloat, &value); }

// The answerer only reads the value of a write, so the caller's constant objects are passed.
void ConfAgent::setString(const std::string& path, const std::string& value) {
  write(path, ConfString, const_cast<std::string*>(&value));
}

void ConfAgent::setDateTime(const std::string& path, const DateTimeDetails& value) {
  write(path, ConfDateTime, const_cast<DateTimeDetails*>(&value));
}

void ConfAgent::setTimeOfDay(const std::string& path, const DateTimeDetails& value) {
  write(path, ConfTimeOfDay, const_cast<DateTimeDetails*>(&value));
}

void ConfAgent::setTimeZone(const std::string& path, const TimeZone& value) {
  write(path, ConfTimeZone, const_cast<TimeZone*>(&value));
}

void ConfAgent::setTimeSpan(const std::string& path, const TimeSpan& value) {
  write(path, ConfTimeSpan, const_cast<TimeSpan*>(&value));
}

void ConfAgent::setDir(const std::string& path, const std::string& value) {
  write(path, ConfDir, const_cast<std::string*>(&value));
}

void ConfAgent::setFile(const std::string& path, const std::string& value) {
  write(path, ConfFile, const_cast<std::string*>(&value));
}

// Sent as a ConfList write with the caller's separator and an ltype attribute of "list" marking
// the value as a list.
void ConfAgent::setList(const std::string& path, const std::list<std::string>& values,
                        char separator) {
  auto* query =
      new ConfQueryParam(path, ConfList, const_cast<std::list<std::string>*>(&values), true);
  query->separator = separator;
  query->attributes["ltype"] = "list";
  sendQuery(query);
}

// Same write, but the value is a single string with ltype "str", so the two forms differ by that
// attribute.
void ConfAgent::setList(const std::string& path, const std::string& value, char separator) {
  auto* query = new ConfQueryParam(path, ConfList, const_cast<std::string*>(&value), true);
  query->separator = separator;
  query->attributes["ltype"] = "str";
  sendQuery(query);
}

// value points at the query's own path field, and second travels as an integer address in
// nodeArgument. So second must stay alive until sendQuery returns, as a reference parameter does.
void ConfAgent::setNode(const std::string& path, const std::string& second, int number) {
  auto* query = new ConfQueryParam(path, ConfSetNode, nullptr, true);
  query->value = &query->path;
  query->nodeArgument = reinterpret_cast<std::uintptr_t>(&second);
  query->nodeNumber = number;
  sendQuery(query);
}

// Like setNode, value points at the query's own path; sendQuery frees the query along with it.
void ConfAgent::removeNode(const std::string& path) {
  auto* query = new ConfQueryParam(path, ConfRemoveNode, nullptr, true);
  query->value = &query->path;
  sendQuery(query);
}

// A stack request, not handed over; only a failed send throws, and processedPath is returned as
// the answerer left it.
std::string ConfAgent::processPath(const std::string& rawPath) {
  ConfPathParam request;
  request.rawPath = rawPath;
  ImsMessage message("conf", "rawpath", "", &request);
  if (!sendMessage(message)) {
    throw Keyword_ImsNotWorking(
        "@conf-agent.keyword.ims-not-working{Failed to process path \"%\" because IMS isn't "
        "working};",
        Logger::formatSource(__FILE__, __LINE__), ParamStream() << rawPath);
  }
  return request.processedPath;
}

// Keyword and value travel in the request; only a failed send throws, and no result is checked.
void ConfAgent::registerKeyword(const std::string& keyword, const std::string& value) {
  ConfKeywordParam request;
  request.keyword = keyword;
  request.value = value;
  ImsMessage message("conf", "keyword", "", &request);
  if (!sendMessage(message)) {
    throw Keyword_ImsNotWorking(
        "@conf-agent.keyword.ims-not-working{Failed to register keyword \"%\" = \"%\" because "
        "IMS isn't working};",
        Logger::formatSource(__FILE__, __LINE__), ParamStream() << keyword << value);
  }
}

}  // namespace ZorvatCorelib
