/*
 * Reads the STI status report into the current product. checkStatusOutput first looks for the
 * licence-file line among the report's opening tokens. parseLines then walks the report line by
 * line through the same tokenizer and hands each line to parse, which keeps licence-file and
 * server lines in the shared StiState and passes feature lines to parseFeatureLine.
 * parseFeatureLine reads the entry lines right below it through parseEntryLine and moves the
 * tokenizer back to the first line that is no entry. The server-list and licence-file texts are
 * rebuilt in every parse and put back when the report is rejected.
 */
#include "seatrak/licensetypes/STI.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>
#include <vector>

#include "common/StringTools.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ReportNumbers.h"

namespace Zorvat {

namespace {

const std::string kServerLine = "*Server: ?* (hostid: ?*, port: ?*)*";
const std::string kFeatureLine =
    "?* qty: ?* inuse: ?* checkout: ?* checkin: ?* timeout: ?* deny: ?* maxout: ?*";
const std::string kEntryLine = "*key: ?* user: ?* host: ?* qty: ?* age: ?*? expires: ?*";
// The report's first tokens that the check looks at; separator runs count.
constexpr int kCheckedTokens = 10;

// The pieces of a line cut at every single blank, empty pieces kept.
std::vector<std::string> pieces(const std::string& line) {
  std::vector<std::string> found;
  // The callers pair pieces by position, so a key and its value must stand one blank apart.
  StringTools::split(line, ' ', found, INT_MAX, false);
  return found;
}

// Lower-cased so that "QTY:" and "qty:" are one key; the callers compare with the colon included.
std::string keyOf(const std::string& piece) {
  std::string key = StringTools::getSpaceTrimmed(piece);
  StringTools::makeLower(key);
  return key;
}

// Gives a plus b, or a times b with multiply, clamped to the int64 range. A sum overflows only
// when both operands have a's sign, and a product takes the sign of its factors. So INT64_MAX + 1
// gives INT64_MAX, and -2 times INT64_MAX gives INT64_MIN.
std::int64_t saturated(std::int64_t a, std::int64_t b, bool multiply) {
  std::int64_t result = 0;
  const bool overflow =
      multiply ? __builtin_mul_overflow(a, b, &result) : __builtin_add_overflow(a, b, &result);
  if (!overflow) return result;
  const bool negative = multiply ? (a < 0) != (b < 0) : a < 0;
  return negative ? std::numeric_limits<std::int64_t>::min()
                  : std::numeric_limits<std::int64_t>::max();
}

}  // namespace

STI::STI()
    : ReportHelpers("STI", __FILE__), lineSearcher_('\n'), linePattern_("Using?*License File: ?*") {
  // The tokenizer hands out the report one line at a time, cut at line feeds.
  tokenizer_.setSearcher(&lineSearcher_);
}

STI::STI(const STI& other)
    : ReportHelpers(other), lineSearcher_('\n'), linePattern_("Using?*License File: ?*") {
  typeName_ = "STI";
  // Points the copy's tokenizer at the copy's own searcher, not at other's.
  tokenizer_.setSearcher(&lineSearcher_);
}

STI::~STI() = default;

SmartPointer<ProcessInstance> STI::createProcessInstance(const std::string& command,
                                                         const std::string& arguments) {
  logCompleteInput("License file", LicenseType::getServerList(false));
  std::string withFiles = arguments;
  StringTools::searchAndReplace(withFiles, "$license", "\"" + getServerList(true) + "\"");
  return LicenseType::createProcessInstance(command, withFiles);
}

void STI::parseStatusOutput() {
  logParsing();
  // The check throws before anything is reset, so a foreign report leaves the product as it was;
  // without a latest status there is nothing to fill.
  checkStatusOutput();
  ensureCurrentProduct();
  if (latestStatus_.isNull()) return;
  parseReport<StiState>([this](StiState& state) { parseLines(state); });
}

void STI::checkStatusOutput() {
  tokenizer_.setPosition(0);
  Token token;
  std::string last;
  // Only the first ten tokens are tried. last keeps the last one read for the message and stays
  // empty for an empty report.
  for (int i = 0; i < kCheckedTokens && tokenizer_.next(token); ++i) {
    last = token.text;
    if (token.isWord && !token.text.empty() &&
        StringTools::patternMatch(linePattern_, token.text)) {
      logger().debug(2, "STI LM status output verified.");
      return;
    }
  }
  rejectReport("STI: Got output \"%s\", expected something matching this pattern: \"%s\".", last,
               linePattern_, __LINE__);
}

void STI::parseLines(StiState& state) {
  logProductStart(*state.product.get());
  // The texts of the last good parse are kept, so a rejected report can put them back.
  const std::string previousServers = serverListText_;
  const std::string previousLicenseFile = licenseFileText_;
  serverListText_.clear();
  // Cleared so that each server enters the server list once per parse.
  serversSeen_.clear();
  licenseFileText_.clear();
  // Reading starts over from the first line, since checkStatusOutput moved the tokenizer.
  tokenizer_.setPosition(0);
  Token token;
  while (tokenizer_.next(token)) {
    if (!token.isWord) continue;
    state.line = token.text;
    state.trimmedLine = StringTools::getSpaceTrimmed(token.text);
    if (state.trimmedLine.empty() || state.trimmedLine[0] == '#') continue;
    if (!parse(state)) break;
  }
  // No feature is believed only from a report read in full: one whose lines could not be
  // read must not pass for a server whose licences are all gone.
  if (!state.unreadLine.empty() && !state.product.get()->hasFeatures()) {
    serverListText_ = previousServers;
    licenseFileText_ = previousLicenseFile;
    rejectReport("STI: Got output \"%s\", expected a feature line matching \"%s\".",
                 state.unreadLine, kFeatureLine, __LINE__);
  }
}

bool STI::parse(StiState& state) {
  std::string& line = state.trimmedLine;
  if (StringTools::patternMatch(linePattern_, line)) {
    // The file is everything behind the first ':', e.g. "/opt/sti/license.dat" from "Using License
    // File: /opt/sti/license.dat".
    state.licenseFile = StringTools::getSpaceTrimmed(line.substr(line.find(':') + 1));
    line.clear();
    logger().debug(4, "   License file: %s", LoggerUnit::params() << state.licenseFile);
    return true;
  }
  if (StringTools::patternMatch(kServerLine, line)) {
    // "Server: sti01 (hostid: 0a1b2c3d, port: 7070)"
    std::string rest = line.substr(line.find(':') + 1);
    state.server = StringTools::getSpaceTrimmed(rest.substr(0, rest.find('(')));
    // In the example, the text between the first ':' and '(' gives the server "sti01", and the
    // text from "port:" up to ')' gives port 7070. Both stay in the state for the feature lines
    // that follow.
    const std::size_t port = rest.find("port:");
    rest = port == std::string::npos ? std::string() : rest.substr(port + 5);
    state.port = toInt64(StringTools::getSpaceTrimmed(rest.substr(0, rest.find(')'))));
    logger().debug(4, "   Server: %i@%s",
                   LoggerUnit::params() << static_cast<long>(state.port) << state.server);
    return true;
  }
  if (StringTools::patternMatch(kFeatureLine, line)) return parseFeatureLine(state);
  logger().debug(1, "STI::parse: Unrecognized line: \"%s\" read from status output - ignoring it",
                 LoggerUnit::params() << line);
  // The tool's own lines stand before the licence-file line.
  if (!state.licenseFile.empty() && state.unreadLine.empty()) state.unreadLine = line;
  // An unknown line never ends the parse; only the check at the end of parseLines acts on the
  // first of them.
  return true;
}

bool STI::parseFeatureLine(StiState& state) {
  state.feature = createFeature(&productNames_);
  Feature& feature = *state.feature;
  feature.setKind(Feature::kKindFeature);

  // "solver qty: 5 inuse: 2 ...": the name, then pairs of a key and a value.
  std::string& line = state.trimmedLine;
  // "solver qty: 5 inuse: 2" gives the name "solver" and leaves "qty: 5 inuse: 2"; a line without
  // a blank leaves no counts.
  const std::size_t blank = line.find(' ');
  state.featureName = StringTools::getSpaceTrimmed(line.substr(0, blank));
  line = blank == std::string::npos ? std::string() : line.substr(blank + 1);
  StringTools::trimSpaceLeft(line);
  feature.setName(state.featureName);
  if (debugging(4)) {
    logger().debug(4, "   Feature name: %s", LoggerUnit::params() << state.featureName);
  }

  // The feature takes the server and port of the last server line above it; server+ reads
  // "7070@sti01".
  const std::string port = std::to_string(state.port);
  ProductNameGenerator& names = feature.getNameGenerator();
  names.setAttribute("server", state.server);
  names.setAttribute("server+", port + "@" + state.server);
  names.setAttribute("server-port", port);
  feature.setDaemon(state.server);
  // insert's second is true only for a server not yet met in this parse.
  if (serversSeen_.insert(state.server).second) appendServerListItem(state.server);

  const std::vector<std::string> counts = pieces(line);
  // A trailing key without a value is dropped, and keys other than qty and inuse (checkout, deny,
  // maxout and so on) are skipped.
  for (std::size_t i = 0; i + 1 < counts.size(); i += 2) {
    const std::string key = keyOf(counts[i]);
    if (key == "qty:") {
      state.licenses = ReportNumbers::count(counts[i + 1], "qty");
      feature.setLicenses(static_cast<int>(state.licenses));
      if (debugging(4)) {
        logger().debug(4, "      Licenes: %i", LoggerUnit::params() << feature.getLicenses());
      }
    } else if (key == "inuse:") {
      // inuse goes into the state only, not onto the feature.
      state.inUse = ReportNumbers::count(counts[i + 1], "inuse");
      if (debugging(4)) {
        logger().debug(4, "      Used   : %i",
                       LoggerUnit::params() << static_cast<long>(state.inUse));
      }
    }
  }

  // The entry lines below the feature line; the first other line is left for the loop.
  Token token;
  // Marking before each read lets returnToMark put back the first line that is no entry, so the
  // parseLines loop reads it next.
  tokenizer_.mark();
  while (tokenizer_.nextWord(token)) {
    if (!StringTools::patternMatch(kEntryLine, token.text)) {
      tokenizer_.returnToMark();
      break;
    }
    state.line = token.text;
    state.trimmedLine = StringTools::getSpaceTrimmed(token.text);
    if (!state.trimmedLine.empty() && state.trimmedLine[0] != '#' && !parseEntryLine(state)) {
      break;
    }
    tokenizer_.mark();
  }

  // Feature lines of one name are one feature.
  Product& product = *state.product.get();
  // Trace: a "solver qty: 3" line after "solver qty: 5" moves its entries to the first solver
  // feature and adds 3 to its 5. A feature stored without a reported count takes the new count as
  // it is.
  SmartComparisonPointer<Feature> known = product.findFeature(state.featureName);
  if (known.isLive() && !known.equals(state.feature)) {
    for (const SmartPointer<Entry>& entry : feature.getEntries()) known->addEntry(entry);
    const int count = feature.getLicenses();
    if (count != Feature::kNotReported) {
      if (known->getLicenses() == Feature::kNotReported) {
        known->setLicenses(count);
      } else {
        ReportNumbers::addLicenses(*known, count, "qty");
      }
    }
  } else {
    product.addFeature(state.feature);
  }
  // The state holds no feature between feature lines.
  state.feature.setNull();
  return true;
}

bool STI::parseEntryLine(StiState& state) {
  SmartPointer<Entry> entry(new Entry());
  Entry& added = *entry.get();
  added.setFeatureName(state.featureName);
  const std::vector<std::string> fields = pieces(state.trimmedLine);
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    const std::string key = keyOf(fields[i]);
    const std::string& value = fields[i + 1];
    if (key == "key:") {
      added.setHandle(value);
    } else if (key == "user:") {
      added.setUser(value);
    } else if (key == "host:") {
      added.setHost(value);
    } else if (key == "qty:") {
      // One licence per line, whatever the count says.
      added.setLicenses(1);
    } else if (key == "age:") {
      // Trace: age "1D2h3m4s" gives 93784, so the start is the poll time's internal value minus
      // 93784, saturated and not below 0. INT64_MIN cannot be negated, so it maps to INT64_MAX.
      const std::int64_t age = parseDuration(value);
      const std::int64_t back = age == std::numeric_limits<std::int64_t>::min()
                                    ? std::numeric_limits<std::int64_t>::max()
                                    : -age;
      const std::int64_t start = saturated(state.pollTime.getInternalTime(), back, false);
      added.setStartTime(DateTime(std::max<std::int64_t>(start, 0)));
    }
  }
  if (debugging(4)) {
    logger().debug(4, "         User \"%s\" at host \"%s\" using %i licenses from %s, handle=%s",
                   LoggerUnit::params()
                       << added.getUser() << added.getHost() << added.getLicenses()
                       << added.getStartTime().toStringLocal(true, false) << added.getHandle());
  }
  state.feature->addEntry(entry);
  return true;
}

std::int64_t STI::parseDuration(const std::string& text) {
  // Every character that is not a unit letter is gathered into number; a unit letter converts
  // number and adds count times unit, saturated. Trace: "1D2h3m4s" gives 86400 + 7200 + 180 + 4 =
  // 93784.
  std::int64_t total = 0;
  std::string number;
  for (const char c : text) {
    std::int64_t unit = 0;
    switch (c) {
      case 'Y':
        unit = 31536000;
        break;
      case 'M':
        unit = 2592000;
        break;
      case 'W':
        unit = 604800;
        break;
      case 'D':
        unit = 86400;
        break;
      case 'h':
        unit = 3600;
        break;
      case 'm':
        unit = 60;
        break;
      case 's':
        unit = 1;
        break;
      default:
        number += c;
        continue;
    }
    // strtoll stops at the first non-digit and reads an empty text as 0. So "1.5h" counts 3600,
    // and a unit with nothing before it adds nothing.
    const std::int64_t count = std::strtoll(number.c_str(), nullptr, 10);
    total = saturated(total, saturated(count, unit, true), false);
    number.clear();
  }
  return total;
}

}  // namespace Zorvat
