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
#include "seatrak/model/Entry.h"

namespace Zorvat {

namespace {

constexpr std::string_view kDocumentEnd = "</SERVER>";
// Pause between two reads that brought nothing.
constexpr std::uint64_t kIdlePauseMs = 100;
// How long a tool may take to end after its line break.
constexpr std::uint64_t kEndGraceMs = 1000;
// A time with more digits than this is in milliseconds.
constexpr std::size_t kSecondDigits = 10;
// Leading digits beyond this value cannot change the result (it is above DateTime::Max even
// as milliseconds), so reading stops growing there.
constexpr std::uint64_t kTimeCeiling = 1000000000000000000ULL;
// The document's own nesting is three elements deep. The XML reader descends recursively,
// so a document nested far deeper than any report could exhaust the stack; it is refused.
constexpr std::size_t kMaxNesting = 256;
// NUL bytes after the text: the XML reader can step a few bytes past the end of an
// unterminated comment, character or value, and must find the end there again.
constexpr std::size_t kEndPadding = 8;

std::time_t now() { return static_cast<std::time_t>(Clock::current().time()); }

// The line break asks the tool to end: it gets a moment to do so before it is stopped. What
// it still prints is read and dropped, so that its end can be seen.
void awaitEnd(SmartPointer<ProcessInstance>& process) {
  std::string rest;
  for (std::uint64_t waited = 0; waited < kEndGraceMs; waited += kIdlePauseMs) {
    try {
      while (process.get()->readOutput(rest) && !rest.empty()) {
      }
      if (process.get()->getStatus() != ProcessInstance::kRunning) return;
    } catch (...) {
      return;
    }
    Timer::sleep(kIdlePauseMs);
  }
}

bool isXmlSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isNameStart(unsigned char c) {
  return c >= 127 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isNameByte(unsigned char c) {
  return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}
bool startsWithLower(std::string_view text, std::size_t at, std::string_view lower) {
  if (text.size() - at < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Whether the byte at k may belong to a multi-byte character that starts before it: the XML
// reader steps over whole UTF-8 sequences by their first byte, so a '<' or a quote there may
// be no markup to it.
bool mayBeInsideCharacter(std::string_view text, std::size_t k) {
  const auto at = [&](std::size_t back) { return static_cast<unsigned char>(text[k - back]); };
  return (k >= 1 && at(1) >= 0xC0) || (k >= 2 && at(2) >= 0xE0) || (k >= 3 && at(3) >= 0xF0);
}

// An upper bound of the element nesting the XML reader reaches on text. The scan follows the
// reader's grammar: comments, character data, declarations and other markup are passed as
// it passes them, start tags (quoted values included) up to their '>', and each end tag ends
// one level. Where it cannot be sure how the reader sees a byte, it assumes the worst: an
// unclear '<' opens a level, and an unclear tag or declaration lets every later '<' open one.
class NestingScan {
 public:
  explicit NestingScan(std::string_view text) : text_(text) {}

  std::size_t deepest() {
    std::size_t i = 0;
    while ((i = text_.find('<', i)) != std::string_view::npos) {
      if (mayBeInsideCharacter(text_, i)) {
        open();
        ++i;
        continue;
      }
      std::size_t next = std::string_view::npos;
      bool unclear = false;
      if (text_.compare(i, 4, "<!--") == 0) {
        next = passTo(i + 4, "-->");
      } else if (text_.compare(i, 9, "<![CDATA[") == 0) {
        next = passTo(i + 9, "]]>");
      } else if (startsWithLower(text_, i, "<?xml")) {
        next = passDeclaration(i + 5, unclear);
      } else if (i + 1 < text_.size() && text_[i + 1] == '/') {
        if (depth_ > 0) --depth_;
        next = i + 2;
      } else if (i + 1 < text_.size() && isNameStart(text_[i + 1])) {
        next = passStartTag(i + 1, unclear);
      } else {
        next = passTo(i + 1, ">");
      }
      if (unclear) return std::max(deepest_, depth_ + laterOpenings(i));
      // The reader stops where the text ends inside a construct.
      if (next == std::string_view::npos) return deepest_;
      i = next;
    }
    return deepest_;
  }

 private:
  void open() { deepest_ = std::max(deepest_, ++depth_); }
  std::size_t laterOpenings(std::size_t from) const {
    return static_cast<std::size_t>(std::count(text_.begin() + from, text_.end(), '<'));
  }
  std::size_t passTo(std::size_t from, std::string_view end) const {
    const std::size_t at = text_.find(end, from);
    return at == std::string_view::npos ? at : at + end.size();
  }
  // From the name of a start tag to after its '>'; a tag not ending in "/>" opens a level.
  std::size_t passStartTag(std::size_t from, bool& unclear) {
    char quote = 0;
    for (std::size_t j = from; j < text_.size(); ++j) {
      const char c = text_[j];
      if (quote != 0) {
        if (c != quote) continue;
        if (mayBeInsideCharacter(text_, j)) {
          unclear = true;
          return j;
        }
        quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        if (text_[j - 1] != '/') open();
        return j + 1;
      }
    }
    return std::string_view::npos;
  }
  // An XML declaration from behind "<?xml" to after its end, as the reader reads it: the
  // values of "version", "encoding" and "standalone" may be quoted, anything else runs to
  // the next blank or '>'. Bytes from 0x80 up make it unclear.
  std::size_t passDeclaration(std::size_t p, bool& unclear) {
    const std::size_t size = text_.size();
    const auto skipSpace = [&] {
      while (p < size && isXmlSpace(text_[p])) ++p;
    };
    while (p < size) {
      if (static_cast<unsigned char>(text_[p]) >= 0x80) break;
      if (text_[p] == '>') return p + 1;
      skipSpace();
      if (p >= size) return std::string_view::npos;
      if (startsWithLower(text_, p, "version") || startsWithLower(text_, p, "encoding") ||
          startsWithLower(text_, p, "standalone")) {
        while (p < size && isNameByte(text_[p])) ++p;
        skipSpace();
        if (p >= size || text_[p] != '=') return std::string_view::npos;
        ++p;
        skipSpace();
        if (p >= size) return std::string_view::npos;
        const char quote = text_[p];
        if (quote == '"' || quote == '\'') {
          const std::size_t end = text_.find(quote, p + 1);
          if (end == std::string_view::npos) return end;
          for (std::size_t k = p; k < end; ++k) {
            if (static_cast<unsigned char>(text_[k]) >= 0x80) unclear = true;
          }
          if (unclear) return end;
          p = end + 1;
        } else {
          while (p < size && !isXmlSpace(text_[p]) && text_[p] != '/' && text_[p] != '>') {
            if (text_[p] == '"' || text_[p] == '\'') return std::string_view::npos;
            ++p;
          }
        }
      } else {
        while (p < size && text_[p] != '>' && !isXmlSpace(text_[p])) ++p;
      }
    }
    unclear = p < size;
    return p < size ? p : std::string_view::npos;
  }

  std::string_view text_;
  std::size_t depth_ = 0;
  std::size_t deepest_ = 0;
};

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
    // Only the bytes just read, and the few before them, can complete the end tag.
    const std::size_t from =
        startLength < kDocumentEnd.size() ? 0 : startLength - kDocumentEnd.size();
    if (output.find(kDocumentEnd, from) != std::string::npos) break;
  }
  int error = 0;
  if (process.get()->writeInput("\n", error)) {
    awaitEnd(process);
  } else {
    logger().debug(5, "Failed to write newline to pipe (error code=%i)",
                   LoggerUnit::params() << error);
  }
  // The last holder's release ends a tool that is still running.
  process.setNull();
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

bool EasyCopy::holdsServerElement(const std::string& text) {
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    if (!startsWithLower(text, at + 1, "server")) continue;
    const std::size_t after = at + 7;
    if (after < text.size() &&
        (isXmlSpace(text[after]) || text[after] == '>' || text[after] == '/')) {
      return true;
    }
  }
  return false;
}

void EasyCopy::parseXml(const std::string& text) {
  std::string padded;
  padded.reserve(text.size() + kEndPadding);
  padded.append(text).append(kEndPadding, '\0');
  const std::string_view read(padded.c_str());
  if (NestingScan(read).deepest() > kMaxNesting) {
    throwBadOutput("XML output nested too deeply.", __LINE__);
  }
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
  if (total != nullptr) feature->setLicenses(toInt(total));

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
  entry.get()->setLicenses(licenses == nullptr ? 1 : toInt(licenses));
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
