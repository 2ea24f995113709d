// Local settings and system values, answered by the system agent.

#include <memory>

#include "corelib/ims/Logger.h"
#include "services/ConfAgent.h"

namespace ZorvatCorelib {

// Takes ownership of request and sends it as a system set; a null request is reported as out of
// memory and nothing is sent.
void ConfAgent::setLocal(SystemQueryParam* request) {
  if (request == nullptr) {
    throw SetLocal_OutOfMemory("@out-of-memory{Out of memory};",
                               Logger::formatSource(__FILE__, __LINE__));
  }
  // Frees the request on every exit below, the throws included.
  const std::unique_ptr<SystemQueryParam> owned(request);
  ImsMessage message("system", "set", "", request);
  const bool taken = sendMessage(message);
  // Copied into a local so the error messages below need not reach into the request.
  const std::string key = request->key;
  if (!taken) {
    throw SetLocal_ImsNotWorking(
        "@conf-agent.set-local.ims-not-working{Failed to set local configuration key \"%\" "
        "because IMS isn't working};",
        Logger::formatSource(__FILE__, __LINE__), ParamStream() << key);
  }
  // The type name is computed once from request->type for the messages below, so it reflects the
  // type the request carried when the send returned.
  const std::string type = mapConfType(request->type);
  // Only the three listed results throw; any other result, success included, ends the call
  // normally.
  switch (request->result) {
    case ResultInvalidType:
      throw SetLocal_InvalidType(
          "@conf-agent.set-local.invalid-type{Cannot set configuration key \"%\" of type \"%\" - "
          "invalid type};",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << key << type);
    case ResultSetNoAccess:
      throw SetLocal_NoAccess(
          "@conf-agent.set-local.no-access{Cannot set configuration key \"%\" of type \"%\" "
          "because access to it was denied};",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << key << type);
    case ResultFailure:
      throw SetLocal_Failure(
          "@conf-agent.set-local.failure{Configuration key \"%\" of type \"%\" could not be set};",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << key << type);
    default:
      return;
  }
}

// Same ownership and sending pattern as setLocal, but as a system query; the answer is written
// through the request's value pointer into the caller's variable.
void ConfAgent::queryLocal(SystemQueryParam* request) {
  if (request == nullptr) {
    throw GetLocal_OutOfMemory("@out-of-memory{Out of memory};",
                               Logger::formatSource(__FILE__, __LINE__));
  }
  // Owning the request before the send means it is freed even when sendMessage itself throws.
  const std::unique_ptr<SystemQueryParam> owned(request);
  ImsMessage message("system", "query", "", request);
  const bool taken = sendMessage(message);
  const std::string key = request->key;
  if (!taken) {
    throw GetLocal_ImsNotWorking(
        "@conf-agent.get-local.ims-not-working{Failed to query local configuration key \"%\" "
        "because IMS isn't working};",
        Logger::formatSource(__FILE__, __LINE__), ParamStream() << key);
  }
  const std::string type = mapConfType(request->type);
  // Not-found, wrong-type and no-access results throw; any other result returns and leaves the
  // answer as written.
  switch (request->result) {
    case ResultNotFound:
      throw GetLocal_NotFound(
          "@conf-agent.get-local.not-found{Configuration key \"%\" was not found};",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << key);
    case ResultWrongType:
      throw GetLocal_WrongType(
          "@conf-agent.get-local.wrong-type{Configuration key \"%\" is not of requested type "
          "(%)};",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << key << type);
    case ResultNoAccess:
      throw GetLocal_NoAccess(
          "@conf-agent.get-local.no-access{Got request for configuration key \"%\" of type %, "
          "but failed to get access to it};",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << key << type);
    default:
      return;
  }
}

// The value is copied into a local so the request holds a pointer to a non-const object, which
// outlives the synchronous setLocal call.
void ConfAgent::setLocalConf(const std::string& key, long long value, int flags) {
  auto copy = value;
  setLocal(new SystemQueryParam(key, ConfLocalInt, &copy, flags));
}

void ConfAgent::setLocalConf(const std::string& key, unsigned long long value, int flags) {
  auto copy = value;
  setLocal(new SystemQueryParam(key, ConfLocalUInt, &copy, flags));
}

void ConfAgent::setLocalConf(const std::string& key, double value, int flags) {
  auto copy = value;
  setLocal(new SystemQueryParam(key, ConfLocalFloat, &copy, flags));
}

// The system agent only reads the value of a set.
void ConfAgent::setLocalConf(const std::string& key, const std::string& value, int flags) {
  setLocal(new SystemQueryParam(key, ConfLocalString, const_cast<std::string*>(&value), flags));
}

void ConfAgent::setLocalConf(const std::string& key, const std::list<std::string>& values,
                             int flags) {
  setLocal(
      new SystemQueryParam(key, ConfLocalSet, const_cast<std::list<std::string>*>(&values), flags));
}

// The change is added to the stored value because kAdd is joined to the caller's flags; the
// parameter is already a copy, so its own address is passed.
void ConfAgent::modifyLocalConf(const std::string& key, long long change, int flags) {
  setLocal(new SystemQueryParam(key, ConfLocalInt, &change, flags | SystemBase::kAdd));
}

void ConfAgent::modifyLocalConf(const std::string& key, unsigned long long change, int flags) {
  setLocal(new SystemQueryParam(key, ConfLocalUInt, &change, flags | SystemBase::kAdd));
}

void ConfAgent::modifyLocalConf(const std::string& key, double change, int flags) {
  setLocal(new SystemQueryParam(key, ConfLocalFloat, &change, flags | SystemBase::kAdd));
}

// Starts at zero and is returned as queryLocal left it; when queryLocal throws, nothing is
// returned.
long long ConfAgent::getLocalConfInt(const std::string& key, int flags) {
  long long value = 0;
  queryLocal(new SystemQueryParam(key, ConfLocalInt, &value, flags));
  return value;
}

unsigned long long ConfAgent::getLocalConfUInt(const std::string& key, int flags) {
  unsigned long long value = 0;
  queryLocal(new SystemQueryParam(key, ConfLocalUInt, &value, flags));
  return value;
}

double ConfAgent::getLocalConfFloat(const std::string& key, int flags) {
  double value = 0;
  queryLocal(new SystemQueryParam(key, ConfLocalFloat, &value, flags));
  return value;
}

// Same pattern as the numeric getters, with the answer written into the local string.
std::string ConfAgent::getLocalConfString(const std::string& key, int flags) {
  std::string value;
  queryLocal(new SystemQueryParam(key, ConfLocalString, &value, flags));
  return value;
}

// Queried with ConfLocalSet; the list arrives in value.
std::list<std::string> ConfAgent::getLocalConfList(const std::string& key, int flags) {
  std::list<std::string> value;
  queryLocal(new SystemQueryParam(key, ConfLocalSet, &value, flags));
  return value;
}

// Uses a stack request with ConfSystemString and flags 0, with no ownership transfer; only a
// failed send throws, and request.result is not examined.
std::string ConfAgent::getSystem(const std::string& key) {
  std::string value;
  SystemQueryParam request(key, ConfSystemString, &value, 0);
  ImsMessage message("system", "query", "", &request);
  if (!sendMessage(message)) {
    throw GetSystem_Failed("@conf-agent.get-system.failed{Failed to get system value for \"%\"};",
                           Logger::formatSource(__FILE__, __LINE__), ParamStream() << key);
  }
  return value;
}

}  // namespace ZorvatCorelib
