/*
 * Reads the report of the ecsinfo tool into one product holding one feature. parseStatusOutput
 * finds the first line starting with the product marker and takes the feature's name and version
 * from it. It then skips lines up to the rule, failing the poll on the server-down line.
 * parseUsage goes on through the same tokenizer from there, turning session lines into entries and
 * reading the totals from the licence line. completeBuild names the machine the poller runs on as
 * the server.
 */
#include "seatrak/licensetypes/EOD.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "common/DateTime.h"
#include "common/DateTimeT.h"
#include "common/InventoryOps.h"
#include "common/StringTools.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/model/Entry.h"
#include "seatrak/model/EntryIndex.h"

namespace Zorvat {

namespace {

// The product line begins with it, at the line's first byte.
constexpr std::string_view kProductLine = "ecsinfo";
// Its first this many bytes are no part of the product text ("ecsinfo: ").
constexpr std::size_t kProductPrefix = 9;
// Any line holding it ends the lines skipped after the product line; the session lines follow it.
constexpr std::string_view kRule = "===";
constexpr std::string_view kLicenseLine = "Licenses:";
// Only a line equal to this text, with nothing around it, fails the poll.
constexpr std::string_view kServerDown = "Could not connect to server";

// compare clamps to the line's length, so a line shorter than the prefix is simply no match.
bool startsWith(const std::string& line, std::string_view prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

EOD::EOD() : ParserFrame("EOD", __FILE__) { lineSearcher_.setSeparator('\n'); }

EOD::EOD(const EOD& other) : ParserFrame(other) { lineSearcher_.setSeparator('\n'); }

EOD::~EOD() = default;

// Only the host name is used; the domain, architecture and system are read but not used.
bool EOD::completeBuild() {
  std::string domain;
  std::string host;
  std::string arch;
  std::string os;
  InventoryOps::getStaticInfo(domain, host, arch, os);
  serverListText_ = host;
  addServerStatus(host);
  productNames_.setAttribute("server", host);
  productNames_.setAttribute("cluster", host);
  return true;
}

void EOD::parseStatusOutput() {
  logParsing();
  tokenizer_.setSearcher(&lineSearcher_);
  runGuarded([this] {
    Token token;
    bool found = false;
    while (!found && tokenizer_.nextWord(token)) found = startsWith(token.text, kProductLine);
    if (!found) {
      logger().debug(1, "Invalid EOD data - missing product info line:\n%s",
                     LoggerUnit::params() << statusOutput_);
      rejectReport("EOD", firstLine(), quoteMarkers({std::string(kProductLine) + "*"}), __LINE__);
    }
    // "ecsinfo: My Product 12.5" loses its first nine bytes and leading blanks, leaving "My
    // Product 12.5": name "My Product", and the version read from " 12.5" after the last blank.
    std::string text = StringTools::getSpaceTrimmed(token.text);
    text.erase(0, kProductPrefix);
    StringTools::trimSpaceLeft(text);

    latestStatus_ = SmartPointer<Product>(new Product());
    latestStatus_.get()->setName(getServerList(false));
    SmartComparisonPointer<Feature> feature = createPlainFeature(&productNames_);
    // "<name> <version>"; a text without a blank is all name, with the version unknown.
    const std::size_t blank = text.rfind(' ');
    if (blank == std::string::npos) {
      feature->setName(text);
    } else {
      feature->setName(text.substr(0, blank));
      std::string version = text.substr(blank);
      StringTools::trimNumber(version);
      feature->setVersion(version);
    }
    latestStatus_.get()->addFeature(feature);

    // The lines between the product line and the rule are checked only for the server-down
    // message.
    while (tokenizer_.nextWord(token)) {
      if (token.text.find(kRule) != std::string::npos) break;
      if (token.text == kServerDown) {
        // No sessions can be told: the poll fails rather than report that nobody works.
        logger().debug(1, " Exceed on Server seems to be down ");
        throw SeatrakException(SeatrakException::ST_WRONG_LM, std::string(kServerDown), sourceFile_,
                               __LINE__);
      }
    }
    parseUsage(*feature);
  });
}

// Each session line is split on blanks into user@host, a three-letter month with the day, an
// hour:minute clock and a state. Only state "R" with at least six fields makes an entry; other
// lines are logged and passed over. Reading stops at the first line starting with the licence
// marker.
void EOD::parseUsage(Feature& feature) {
  const DateTime now;
  const DateTimeT today = now.getDateTimeLocal();
  // The sessions taken so far by user and host: a busy report lists thousands.
  EntryIndex sessions(feature.getEntries());
  Token token;
  std::string lastLine;
  std::string licenseText;
  bool licenseLine = false;
  std::vector<std::string> fields;
  while (tokenizer_.nextWord(token)) {
    if (startsWith(token.text, kLicenseLine)) {
      licenseText = token.text.substr(kLicenseLine.size());
      licenseLine = true;
      break;
    }
    // Kept past the loop: when no line starts with the licence marker, the totals are looked for
    // in this last line.
    lastLine = StringTools::getSpaceTrimmed(token.text);
    const std::string& line = lastLine;
    StringTools::split(line, ' ', fields, 2147483647, true);
    trimFields(fields);
    if (fields.size() < 4) {
      logger().debug(1, "Required number of parametere is less for EOD usage: \"%s\"",
                     LoggerUnit::params() << line);
      continue;
    }
    if (fields[3] != "R") {
      logger().debug(1, "Not a running session for EOD usage: \"%s\"",
                     LoggerUnit::params() << line);
      continue;
    }
    if (fields.size() < 6) {
      logger().debug(1, "Required number of parameters is less for EOD running session: \"%s\"",
                     LoggerUnit::params() << line);
      continue;
    }
    const std::size_t at = fields[0].find('@');
    const std::string user = fields[0].substr(0, at);
    // Without '@' the whole field is the user and the host is empty.
    const std::string host = at == std::string::npos ? "" : fields[0].substr(at + 1);

    // "Jul15 10:20": the year is the one that puts the start before now.
    DateTimeT start = today;
    start.time.second = 0;
    start.date.month = getMonthNumber(fields[1].substr(0, 3));
    start.date.day = toInt(fields[1].size() > 3 ? fields[1].substr(3) : "");
    const std::string& clock = fields[2];
    // A clock not written as two digits, ':' and two digits keeps the current hour and minute.
    if (clock.size() == 5 && clock[2] == ':') {
      start.time.hour = toInt(clock.substr(0, 2));
      start.time.minute = toInt(clock.substr(3));
    }
    DateTime startTime(start);
    // A session of 31 December read in early January would lie ahead of now, so it is put in the
    // year before.
    if (startTime > now) {
      start.date.year -= 1;
      startTime = DateTime(start);
    }

    // Several sessions of one user on one host hold one licence.
    if (!sessions.find(user, "", host, "0").isNull()) continue;
    SmartPointer<Entry> entry(new Entry());
    Entry& e = *entry.get();
    e.setLock(Feature::kNoLock, "");
    e.setFeatureName(feature.getName());
    e.setUser(user);
    e.setHost(host);
    e.setLicenses(1);
    e.setStartTime(DateTime(startTime.getInternalTime()));
    // Every entry gets handle "0", the handle the duplicate check looks for.
    e.setHandle("0");
    feature.addEntry(entry);
    sessions.added();
  }
  if (!licenseLine) {
    // The totals may stand in the last line read, after blanks that hid them.
    const std::size_t at = lastLine.find(kLicenseLine);
    if (at != std::string::npos) licenseText = lastLine.substr(at + kLicenseLine.size());
  }

  // "total: 10, in use: 3" sets ten licences; the in-use number is only compared with the count of
  // entries.
  int inUse = 0;
  for (const auto& [key, value] : parseKeyValues(licenseText)) {
    if (key == "total") {
      feature.setLicenses(ReportNumbers::count(value, "Licence count"));
    } else if (key == "in use") {
      inUse = toInt(value);
    }
  }
  const int entries = static_cast<int>(feature.getEntries().size());
  if (inUse != entries) {
    // Filled here: the log's own "%d" stands for a date.
    logger().debug(1, "Number of feature entries " + std::to_string(entries) +
                          " did not match that of licenses used " + std::to_string(inUse));
  }
}

// Walks the text byte by byte: bytes gather into a key until ':', then into a value until ','. A
// ':' inside a value stays in it, so "a: 1:2" gives a as "1:2", and a repeated key keeps its last
// value.
std::map<std::string, std::string> EOD::parseKeyValues(const std::string& text) {
  std::map<std::string, std::string> values;
  std::string key;
  std::string value;
  bool inValue = false;
  for (const char c : text) {
    if (inValue) {
      if (c == ',') {
        StringTools::trimSpace(value);
        values[key] = value;
        key.clear();
        value.clear();
        inValue = false;
      } else {
        value += c;
      }
    } else if (c == ':') {
      StringTools::trimSpace(key);
      inValue = true;
    } else if (c == ',' && !key.empty()) {
      StringTools::trimSpace(key);
      values[key].clear();
      key.clear();
    } else {
      key += c;
    }
  }
  if (!key.empty()) {
    StringTools::trimSpace(value);
    values[key] = value;
  }
  return values;
}

}  // namespace Zorvat
