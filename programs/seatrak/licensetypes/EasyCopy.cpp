#include "seatrak/licensetypes/EasyCopy.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <vector>

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/ProcessInstance.h"
#include "common/StringTools.h"
#include "common/Timer.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/model/CaseFold.h"
#include "seatrak/model/Entry.h"

namespace Zorvat {

namespace {

// The end tag of the document, which ends the report, as the failure of a run cut before it
// names it.
constexpr std::string_view kDocumentEnd = "</SERVER>";
// The end tag up to its blanks, lowered; EndTagFinder takes it in any letter case, as the
// reader takes element names.
constexpr std::string_view kEndTagName = "</server";
// The byte-order marks that the reader passes over among the blanks of a UTF-8 document.
constexpr std::string_view kByteOrderMarks[] = {"\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF"};
// Pause between two reads that brought nothing.
constexpr std::uint64_t kIdlePauseMs = 100;
// How long a tool may take to end after its line break, in seconds of the clock: at least
// this long, less than one second more.
constexpr std::time_t kEndGraceSeconds = 1;
// A time with more digits than this is in milliseconds.
constexpr std::size_t kSecondDigits = 10;
// Leading digits beyond this value cannot change the result (it is above DateTime::Max even
// as milliseconds), so reading stops growing there.
constexpr std::uint64_t kTimeCeiling = 1000000000000000000ULL;

std::time_t now() { return static_cast<std::time_t>(Clock::current().time()); }

// The blanks the reader allows between an end tag's name and its '>'.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

[[noreturn]] void throwBadOutput(const std::string& description, int line) {
  throw SeatrakException(SeatrakException::ST_BAD_OUTPUT, description, __FILE__, line);
}

// The value of an attribute the report must carry.
const char* requiredAttribute(const TiXmlElement& element, const char* name, int line) {
  const char* value = element.Attribute(name);
  if (value == nullptr) {
    throwBadOutput(
        std::string("Missing attribute \"") + name + "\" in " + element.Value() + " element.",
        line);
  }
  return value;
}

bool isNamed(const TiXmlElement& element, const char* lowerName) {
  return StringTools::iCompare(element.Value(), lowerName) == 0;
}

}  // namespace

EasyCopy::EasyCopy() : ParserFrame("EasyCopy", __FILE__) {}

EasyCopy::EasyCopy(const EasyCopy& other) : ParserFrame(other) {}

EasyCopy::~EasyCopy() = default;

bool EasyCopy::runStatusCommand(std::string& output) {
  logger().debug(2, "Timeout \"%s\"", LoggerUnit::params() << timeout_.toString());
  output.clear();
  SmartPointer<ProcessInstance> process = startProcess(statusCommand_, statusArguments_, true);
  if (process.isNull()) return false;
  const std::time_t deadline = now() + static_cast<std::time_t>(timeout_.getSeconds());
  std::size_t startLength = 0;
  EndTagFinder endTag;
  bool whole = false;
  while (true) {
    if (process.get()->isEof()) {
      logger().debug(2, "Pipe EOF detected.");
      break;
    }
    readProcessOutput(process, output, deadline, startLength, false);
    // Too much output, or the run stopping: the tool is killed and the poll fails.
    if (toolRunAbandoned()) return false;
    if (output.size() == startLength) {
      if (deadline < now()) {
        logger().debug(5, "Loop Detected: Unable to read output from pipe.");
        break;
      }
      Timer::sleep(kIdlePauseMs);
      continue;
    }
    if (debugging(5)) {
      logger().debug(5, "From pipe: \"%s\"", LoggerUnit::params() << output.substr(startLength));
    }
    if (endTag.feed(std::string_view(output).substr(startLength))) {
      whole = true;
      break;
    }
  }
  // Reading stops short of the end tag only at the end of the output or at the deadline.
  const bool timedOut = !whole && !process.get()->isEof();
  int error = 0;
  if (process.get()->writeInput("\n", error)) {
    awaitEnd(process);
  } else {
    logger().debug(5, "Failed to write newline to pipe (error code=%i)",
                   LoggerUnit::params() << error);
  }
  // The last holder's release ends a tool that is still running.
  process.setNull();
  // What it printed after its end tag passed the cap of a tool's output: the poll fails as
  // for any tool that prints too much.
  if (toolRunAbandoned()) return false;
  if (!whole) {
    // A document cut short is no report; what cut it (the time-out, the tool's end) is the
    // reason to give, not the XML reader's complaint about the missing end.
    failCutSession(statusCommand_, timeout_, timedOut,
                   "the end of its document (\"" + std::string(kDocumentEnd) + "\")", output);
    return false;
  }
  return true;
}

void EasyCopy::parseStatusOutput() {
  logParsing();
  if (!holdsServerElement(statusOutput_)) {
    rejectReport("EasyCopy", firstLine(), quoteMarkers({"<SERVER>"}), __LINE__);
  }
  ensureProduct();
  runGuarded([this] { parseXml(statusOutput_); });
}

bool EasyCopy::EndTagFinder::feed(std::string_view piece) {
  for (const char c : piece) {
    if (found_) break;
    if (matched_ < kEndTagName.size()) {
      // '<' occurs in the name only at its start: a byte that breaks a match starts a new one
      // only when it is a '<'.
      if (CaseFold::lower(c) == static_cast<unsigned char>(kEndTagName[matched_])) {
        ++matched_;
      } else {
        matched_ = c == '<' ? 1 : 0;
      }
      continue;
    }
    // The name is complete: blanks and byte-order marks up to the '>'.
    if (!mark_.empty() || c == kByteOrderMarks[0][0]) {
      mark_ += c;
      bool begun = false;
      for (const std::string_view mark : kByteOrderMarks) {
        if (mark.substr(0, mark_.size()) != mark_) continue;
        begun = true;
        if (mark.size() == mark_.size()) mark_.clear();
        break;
      }
      if (!begun) {
        mark_.clear();
        matched_ = c == '<' ? 1 : 0;
      }
      continue;
    }
    if (c == '>') {
      found_ = true;
    } else if (!isBlank(c)) {
      matched_ = c == '<' ? 1 : 0;
    }
  }
  return found_;
}

void EasyCopy::awaitEnd(SmartPointer<ProcessInstance>& process) {
  // What the tool prints now is no part of the report, but it counts towards the cap of its
  // output, and the clock ends the wait however much comes.
  const std::time_t deadline = now() + kEndGraceSeconds;
  std::string piece;
  std::string dropped;
  while (now() <= deadline) {
    try {
      if (!process.get()->readOutput(piece) || !takeOutput(dropped, piece)) return;
      dropped.clear();
      if (!piece.empty()) continue;
      if (process.get()->getStatus() != ProcessInstance::kRunning) return;
    } catch (...) {
      return;
    }
    Timer::sleep(kIdlePauseMs);
  }
}

bool EasyCopy::holdsServerElement(const std::string& text) {
  constexpr std::string_view kName = "server";
  const std::string_view view(text);
  for (std::size_t at = view.find('<'); at != std::string_view::npos; at = view.find('<', at + 1)) {
    const std::size_t after = at + 1 + kName.size();
    if (after >= view.size() || !CaseFold::equal(view.substr(at + 1, kName.size()), kName)) {
      continue;
    }
    const char next = view[after];
    if (next == ' ' || (next >= '\t' && next <= '\r') || next == '>' || next == '/') return true;
  }
  return false;
}

void EasyCopy::parseXml(const std::string& text) {
  const std::string padded = xmlReaderText(text);
  TiXmlDocument document;
  document.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (document.Error()) throwBadOutput(document.ErrorDesc(), __LINE__);
  const TiXmlElement* root = document.FirstChildElement();
  if (root == nullptr) throwBadOutput("No root element in XML output.", __LINE__);
  if (!isNamed(*root, "server")) {
    throwBadOutput(std::string("Expected SERVER element, but got ") + root->Value(), __LINE__);
  }
  const TiXmlElement* child = root->FirstChildElement();
  if (child == nullptr) throwBadOutput("No FEATURE element in XML output.", __LINE__);
  const std::string serverName = requiredAttribute(*root, "name", __LINE__);
  const std::string serverPort = requiredAttribute(*root, "port", __LINE__);
  addServer(serverName);
  for (; child != nullptr; child = child->NextSiblingElement()) {
    if (!isNamed(*child, "feature")) {
      throwBadOutput(std::string("Expected FEATURE element, but got ") + child->Value(), __LINE__);
    }
    parseFeature(serverName, serverPort, *child);
  }
}

void EasyCopy::parseFeature(const std::string& serverName, const std::string& serverPort,
                            const TiXmlElement& element) {
  const char* name = element.Attribute("id");
  if (name == nullptr) name = requiredAttribute(element, "name", __LINE__);
  const std::string vendor = requiredAttribute(element, "vendor", __LINE__);
  const bool floating =
      StringTools::iCompare(requiredAttribute(element, "license_type", __LINE__), "floating") == 0;
  const char* expiry = element.Attribute("exp_date_utc");
  const char* total = element.Attribute("total");

  SmartComparisonPointer<Feature> feature = createPlainFeature(&productNames_);
  ProductNameGenerator& names = feature->getNameGenerator();
  names.setAttribute("vendor", vendor);
  names.setAttribute("server", serverName);
  names.setAttribute("cluster", serverName);
  names.setAttribute("server-port", serverPort);
  names.setAttribute("server+", serverName);
  names.setAttribute("cluster+", serverName);
  feature->setName(name);
  feature->setVendor(vendor);
  feature->setDaemon(serverName);
  DateTime time(std::int64_t{0});
  if (expiry != nullptr && parseUtcTime(expiry, time)) feature->setExpiry(time);
  if (total != nullptr) feature->setLicenses(ReportNumbers::count(total, "Licence count"));

  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (!isNamed(*child, "user")) {
      throwBadOutput(std::string("Expected USER element, but got ") + child->Value(), __LINE__);
    }
    parseUser(feature, *child, floating);
  }
  // A second element of an equal feature adds its users to the first.
  addOrJoin(*latestStatus_.get(), feature);
  logger().debug(5, "   Added feature \"%s\" to product \"%s\"",
                 LoggerUnit::params() << feature->getName() << latestStatus_.get()->getName());
}

void EasyCopy::parseUser(SmartComparisonPointer<Feature>& feature, const TiXmlElement& element,
                         bool floating) {
  const std::string user = requiredAttribute(element, "name", __LINE__);
  const char* host = requiredAttribute(element, "workstation", __LINE__);
  const char* licenses = element.Attribute("number_of_lics");
  const char* start = element.Attribute("start_time_utc");

  SmartPointer<Entry> entry(new Entry());
  entry.get()->setLock(floating ? Feature::kNoLock : 1, "");
  entry.get()->setServerHost(feature->getDaemon());
  entry.get()->setUser(user);
  entry.get()->setHost(host);
  entry.get()->setLicenses(licenses == nullptr ? 1
                                               : ReportNumbers::count(licenses, "Licences in use"));
  DateTime time(std::int64_t{0});
  if (start != nullptr && parseUtcTime(start, time)) entry.get()->setStartTime(time);
  feature->addEntry(entry);
  logger().debug(5, "      Added entry \"%s\" to feature \"%s\"",
                 LoggerUnit::params() << user << feature->getName());
}

bool EasyCopy::parseUtcTime(const std::string& text, DateTime& out) {
  if (text.empty()) return false;
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    ++digits;
    if (value < kTimeCeiling) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (digits > kSecondDigits) value /= 1000;
  const auto seconds = static_cast<std::int64_t>(
      std::min<std::uint64_t>(value, static_cast<std::uint64_t>(DateTime::Max)));
  out.set(seconds);
  return true;
}

void EasyCopy::addServer(const std::string& name) {
  std::vector<std::string> items;
  StringTools::split(serverListText_, ", ", items, 2147483647);
  if (std::find(items.begin(), items.end(), name) != items.end()) return;
  if (!serverListText_.empty()) serverListText_ += ", ";
  serverListText_ += name;
  addServerStatus(name);
}

}  // namespace Zorvat
