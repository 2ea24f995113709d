// Data bank access: keyed texts and text lists of a data-bank service on the bus.

#include "corelib/ims/Logger.h"
#include "services/ConfAgent.h"

namespace ZorvatCorelib {

namespace {

// The request of one text exchange: the value points at text, no list.
struct TextRequest {
  // The fields are built in declaration order, so unused exists before request is constructed from
  // it. The body then drops the list pointer and points value at the caller's text, so the
  // exchange carries one text.
  TextRequest(const std::string& bank, const std::string& key, const std::string& qualifier,
              std::string* text)
      : request(bank, key, unused) {
    request.list = nullptr;
    request.value = text;
    request.qualifier = qualifier;
  }
  // Only there to satisfy the list constructor of DataQueryParam; the request no longer points at
  // it once construction ends.
  std::list<std::string> unused;
  DataQueryParam request;
};

}  // namespace

// Sends the request as a databank get of the given kind, then checks request.result as the answer
// left it. A failed send, a missing bank and, unless namesOnly, a missing key each throw; any
// other result returns.
void ConfAgent::dataRead(DataQueryParam& request, const std::string& kind, bool namesOnly) {
  ImsMessage message("databank", "get", kind, &request);
  if (!sendMessage(message)) {
    throw GetData_ImsNotWorking(
        L"@conf-agent.get-data.ims-not-working{Failed to query data bank \"%\" because IMS "
        L"isn't working};",
        Logger::formatSource(__FILE__, __LINE__), ParamStream() << request.bank);
  }
  if (request.result == ResultBankNotFound) {
    throw GetData_BankNotFound(
        L"@conf-agent.get-data.bank-not-found{Data bank \"%\" was not found};",
        Logger::formatSource(__FILE__, __LINE__), ParamStream() << request.bank);
  }
  // A names listing carries no key, so a not-found result there is not treated as an error.
  if (request.result == ResultNotFound && !namesOnly) {
    throw GetData_NotFound(
        L"@conf-agent.get-data.not-found{Key \"%\" was not found in bank \"%\"};",
        Logger::formatSource(__FILE__, __LINE__), ParamStream() << request.key << request.bank);
  }
}

// Unlike dataRead, only a failed send throws; request.result is not inspected after a write.
void ConfAgent::dataWrite(DataQueryParam& request, const std::string& kind) {
  ImsMessage message("databank", "set", kind, &request);
  if (!sendMessage(message)) {
    throw SetData_ImsNotWorking(
        L"@conf-agent.set-data.ims-not-working{Failed to set to data bank \"%\" because IMS "
        L"isn't working};",
        Logger::formatSource(__FILE__, __LINE__), ParamStream() << request.bank);
  }
}

// The answer lands in text through the request's value pointer, so text is only returned when
// dataRead did not throw.
std::string ConfAgent::getData(const std::string& bank, const std::string& key,
                               const std::string& qualifier) {
  std::string text;
  TextRequest exchange(bank, key, qualifier, &text);
  dataRead(exchange.request, "string", false);
  return text;
}

// Identical to getData except for the kind "-string" sent to the service.
std::string ConfAgent::extractData(const std::string& bank, const std::string& key,
                                   const std::string& qualifier) {
  std::string text;
  TextRequest exchange(bank, key, qualifier, &text);
  dataRead(exchange.request, "-string", false);
  return text;
}

// Here the list constructor is used as is, so the answer is written into list.
std::list<std::string> ConfAgent::getDataList(const std::string& bank, const std::string& key) {
  std::list<std::string> list;
  DataQueryParam request(bank, key, list);
  dataRead(request, "list", false);
  return list;
}

std::list<std::string> ConfAgent::extractDataList(const std::string& bank, const std::string& key) {
  std::list<std::string> list;
  DataQueryParam request(bank, key, list);
  dataRead(request, "-list", false);
  return list;
}

// Empty key and qualifier and a null text pointer; the result is read from the names field of the
// request.
std::set<std::string> ConfAgent::getDataNames(const std::string& bank) {
  TextRequest exchange(bank, "", "", nullptr);
  dataRead(exchange.request, "names", true);
  return exchange.request.names;
}

// The service only reads the text or list of a write.
void ConfAgent::setData(const std::string& bank, const std::string& key, const std::string& value,
                        const std::string& qualifier) {
  TextRequest exchange(bank, key, qualifier, const_cast<std::string*>(&value));
  dataWrite(exchange.request, "string");
}

void ConfAgent::addData(const std::string& bank, const std::string& key, const std::string& value,
                        const std::string& qualifier) {
  TextRequest exchange(bank, key, qualifier, const_cast<std::string*>(&value));
  dataWrite(exchange.request, "+string");
}

void ConfAgent::setData(const std::string& bank, const std::string& key,
                        const std::list<std::string>& values) {
  DataQueryParam request(bank, key, const_cast<std::list<std::string>&>(values));
  dataWrite(request, "list");
}

void ConfAgent::addData(const std::string& bank, const std::string& key,
                        const std::list<std::string>& values) {
  DataQueryParam request(bank, key, const_cast<std::list<std::string>&>(values));
  dataWrite(request, "+list");
}

void ConfAgent::setData(const std::string& bank, const std::string& key,
                        const std::set<std::string>& values) {
  // The set's elements go out in ascending order, as std::set keeps them.
  setData(bank, key, std::list<std::string>(values.begin(), values.end()));
}

void ConfAgent::setData(const std::string& bank, const std::string& key,
                        const std::vector<std::string>& values) {
  // A vector keeps its order in the list.
  setData(bank, key, std::list<std::string>(values.begin(), values.end()));
}

void ConfAgent::setData(const std::string& bank, const std::string& key,
                        const std::map<std::string, std::string>& values,
                        const std::string& separator) {
  std::list<std::string> list;
  // Each entry becomes one element, in key order: {"a":"1","b":"2"} with separator "=" gives "a=1"
  // then "b=2".
  for (const auto& [name, value] : values) list.push_back(name + separator + value);
  setData(bank, key, list);
}

}  // namespace ZorvatCorelib
