#include "seatrak/datalog/DataLogFormat.h"

#include <charconv>

#include "seatrak/datalog/Anonymizer.h"
#include "seatrak/model/Entry.h"
#include "seatrak/model/Feature.h"

namespace Zorvat {

namespace {

constexpr char kSeparator = ':';
constexpr char kEscape = '\\';

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Appends "\x" and the byte in two upper-case hex digits.
void appendHexEscape(std::string& out, unsigned char c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  const char escape[] = {kEscape, 'x', kDigits[c >> 4], kDigits[c & 0x0F]};
  out.append(escape, sizeof escape);
}

// Appends value, with fields every separator written as '_'. A value that holds a control
// byte has each control byte and each escape character written as "\xHH", so that it stays
// on its line and whole and can be read back; a value without one keeps its escape characters
// as they are, for the readers outside this program that take such values as they stand. One pass
// over the bytes of a value without control bytes (a data-log block holds thousands of records
// of a dozen fields); the first control byte starts the value again, escaped.
void appendValue(std::string& out, std::string_view value, bool fields, bool escape = false) {
  const std::size_t start = out.size();
  const char* run = value.data();
  const char* const end = run + value.size();
  for (const char* at = run; at != end; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    if (fields && c == kSeparator) {
      out.append(run, at);
      out += '_';
      run = at + 1;
    } else if (isControl(c) || (escape && c == kEscape)) {
      if (!escape) {
        out.resize(start);
        appendValue(out, value, fields, true);
        return;
      }
      out.append(run, at);
      appendHexEscape(out, c);
      run = at + 1;
    }
  }
  out.append(run, end);
}

void appendAnonymized(std::string& out, const std::string& value, int field) {
  if (Anonymizer::getRule(field) == Anonymizer::kNoRule) {
    DataLogFormat::appendText(out, value);
  } else {
    DataLogFormat::appendText(out, Anonymizer::apply(value, field));
  }
}

// Code, kind, product, name, version, token pool and cost (22 and up), PPU count (24 and up)
// and the feature's licence count: the prefix of every record. No separator at the end.
void appendFeatureFields(std::string& out, int code, const Feature& feature,
                         std::string_view productName, long version) {
  DataLogFormat::appendNumber(out, code);
  out += kSeparator;
  DataLogFormat::appendNumber(out, feature.getKind());
  out += kSeparator;
  DataLogFormat::appendText(out, productName);
  out += kSeparator;
  DataLogFormat::appendText(out, feature.getName());
  out += kSeparator;
  const std::string& featureVersion = feature.getVersion();
  DataLogFormat::appendText(
      out, featureVersion == Feature::kNoVersion ? std::string_view() : featureVersion);
  out += kSeparator;
  if (version >= 22) {
    DataLogFormat::appendText(out, feature.getTokenPool());
    out += kSeparator;
    DataLogFormat::appendNumber(out, DataLogFormat::effectiveTokenCost(feature.getTokenCost()));
    out += kSeparator;
  }
  if (version >= 24) {
    DataLogFormat::appendNumber(out, feature.getPpu());
    out += kSeparator;
  }
  DataLogFormat::appendNumber(out, feature.getLicenses());
}

}  // namespace

void DataLogFormat::appendEscaped(std::string& out, std::string_view value) {
  appendValue(out, value, false);
}

std::string DataLogFormat::versionText(long version) {
  return std::to_string(version / 10) + "." + std::to_string(version % 10);
}

void DataLogFormat::appendText(std::string& out, std::string_view value) {
  if (value.empty()) {
    out += ' ';
  } else {
    appendValue(out, value, true);
  }
}

void DataLogFormat::appendNumber(std::string& out, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void DataLogFormat::appendCount(std::string& out, double value) {
  if (value == -1) {
    out += ' ';
    return;
  }
  // Six significant digits in general notation, as "%g" writes them, but without the
  // locale's decimal separator.
  char digits[32];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6).ptr;
  out.append(digits, end);
}

void DataLogFormat::appendHeaderLine(std::string& out, std::string_view key,
                                     std::string_view value) {
  out += '@';
  out += key;
  out += '=';
  appendValue(out, value, false);
  out += '\n';
}

void DataLogFormat::appendFeatureRecord(std::string& out, int code, const Feature& feature,
                                        std::string_view productName, long version) {
  appendFeatureFields(out, code, feature, productName, version);
  out += '\n';
}

void DataLogFormat::appendEntryRecord(std::string& out, const Feature& feature,
                                      std::string_view productName, const Entry& entry,
                                      bool expired, long version) {
  appendFeatureFields(out, kEntryRecord, feature, productName, version);
  out += kSeparator;
  if (expired) {
    out += "0:0:";
  } else {
    std::int64_t licenses = entry.getLicenses();
    if (version >= 22) licenses /= effectiveTokenCost(feature.getTokenCost());
    appendCount(out, static_cast<double>(licenses));
    out += kSeparator;
    appendCount(out, entry.getQueued());
    out += kSeparator;
  }
  appendAnonymized(out, entry.getUser(), Anonymizer::kUserName);
  out += kSeparator;
  appendText(out, entry.getDisplay());
  out += kSeparator;
  appendText(out, feature.getDaemon());
  out += kSeparator;
  appendText(out, entry.getServerHost());
  out += kSeparator;
  appendNumber(out, entry.getServerPort());
  out += kSeparator;
  appendText(out, entry.getHandle());
  out += kSeparator;
  appendAnonymized(out, entry.getHost(), Anonymizer::kHostName);
  out += kSeparator;
  appendNumber(out, entry.getStartTime().getInternalTime());
  out += kSeparator;
  appendText(out, entry.getVersion());
  out += kSeparator;
  appendText(out, entry.getLockString());
  if (version >= 25) {
    out += kSeparator;
    appendNumber(out, entry.getLinger());
  }
  out += '\n';
}

}  // namespace Zorvat
