#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Zorvat {

class Entry;
class Feature;

// The lines of the usage data log, as the data-log generator appends them to a poll's text.
// Every line ends with a single line feed. Header lines are "@key=value":
//   @polling.start=1700000000
// Records are ':'-separated fields; the fields present depend on the data-log version
// (token pool and cost from 22, PPU count from 24, linger from 25). Feature (code 2) and
// missing-feature (code 10) records end after the feature's licence count:
//   2:1:CAD_lic1:suite:2.0: :1:0:5
// Entry records (code 1) go on with licences, queued, user, display, daemon, server host,
// server port, handle, host, start, entry version, lock and linger:
//   1:0:CAD_lic1:solver:11.2: :1:0:10:2:0:jdoe:ws12:vend1:lic1:27000:101:ws12:1700000100:11.2:99:0
//
// A text field never holds the separator: ':' inside a value is written as '_', and an empty
// text as a single blank. No value puts a control byte (0x00 to 0x1F, 0x7F) into the log: a
// value that holds one has each control byte and each backslash written as "\x" and two
// upper-case hex digits ("u\x1B[31m\x002" for the bytes u ESC [31m NUL 2), which keeps it on
// its line and whole; a value without one is written as it is, backslashes included. Counts
// of an entry (licences and queued) are written as numbers in general notation with up to six
// significant digits, and the value -1 as a blank. Stateless; the anonymisation rules
// (Anonymizer) are read.
class DataLogFormat {
 public:
  static constexpr int kEntryRecord = 1;
  static constexpr int kFeatureRecord = 2;
  static constexpr int kMissingRecord = 10;
  // The poller's version text in the header line "@seatrak.version=".
  static constexpr const char* kProgramVersion = "7.0.0.0";

  DataLogFormat() = delete;

  // "2.5" for 25: the version number divided by ten, a point, the remainder.
  static std::string versionText(long version);
  // The token cost a record is written and divided with: a cost of 0 or less counts as 1.
  static std::int64_t effectiveTokenCost(std::int64_t cost) { return cost > 0 ? cost : 1; }

  // "@" key "=" value and a line feed; a value with control bytes is escaped as a field is.
  static void appendHeaderLine(std::string& out, std::string_view key, std::string_view value);
  // A feature or missing-feature record of the feature.
  static void appendFeatureRecord(std::string& out, int code, const Feature& feature,
                                  std::string_view productName, long version);
  // An entry record; with expired, licences and queued are written 0. User and host are
  // written under the anonymisation rules.
  static void appendEntryRecord(std::string& out, const Feature& feature,
                                std::string_view productName, const Entry& entry, bool expired,
                                long version);

  // Appends value with its control bytes escaped as in a field, ':' left as it is: the form
  // the status logs share with the data log.
  static void appendEscaped(std::string& out, std::string_view value);

  // Field writers, exposed for the tests of the field rules.
  static void appendText(std::string& out, std::string_view value);
  static void appendNumber(std::string& out, std::int64_t value);
  static void appendCount(std::string& out, double value);
};

}  // namespace Zorvat
