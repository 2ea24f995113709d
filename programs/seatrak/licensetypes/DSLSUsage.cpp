// The usage report of the DSLS type: feature lines with their counts, and under each the
// lines of the users holding it.

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/PredefCharSearcher.h"
#include "common/StringTools.h"
#include "common/Token.h"
#include "common/TzDef.h"
#include "seatrak/licensetypes/DSLS.h"
#include "seatrak/licensetypes/ReportNumbers.h"

namespace Zorvat {

namespace {

// A feature line must carry these keys in this order: the first pass takes the feature name from
// before maxReleaseNumber:, the type from between type: and count:, and the customer id from after
// customerId:.
constexpr const char* kFeatureLine =
    "*?* maxReleaseNumber: ?* type: ?* count: ?* inuse: ?* customerId: ?*";
// A user line under a feature line; its "by user:" and "on host:" keys are renamed before its
// values are read, and the parenthesised text after the host is cut off.
constexpr const char* kUsageLine =
    "*internal Id: ?* granted since: ?* last used at: ?* by user: ?* on host: ?* (?*)*";
// The text before this line's '(' becomes the vendor of the feature lines that follow, until the
// next header line.
constexpr const char* kHeaderLine = "* *(?*)*";
// Only the shape of a date is checked here, ignoring case; which field is the day, month or year
// is decided by dayFirst_ and yearFirst_.
constexpr const char* kDateShapes[] = {"*-*-* *.*.*", "*-*-* *:*:*", "*/*/* *:*:*", "*/*/* *:*:* *",
                                       "* *, * *:*:* *"};
// Years written with two digits or fewer are this century's.
constexpr std::size_t kShortYear = 2;
constexpr int kCentury = 2000;

// A feature is known by its name and customer id, both ignoring case.
std::string recordKey(const std::string& name, const std::string& customerId) {
  // The line break keeps pairs apart that would read alike when joined, such as name "ab" with id
  // "c" and name "a" with id "bc".
  return StringTools::getLower(name) + '\n' + StringTools::getLower(customerId);
}

bool isBlankRun(const std::string& token) { return !token.empty() && token[0] == ' '; }
bool isKeyWord(const std::string& token) {
  return !token.empty() && token[0] != ' ' && token.back() == ':';
}

std::string join(const std::vector<std::string>& tokens, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i <= to; ++i) text += tokens[i];
  return text;
}

}  // namespace

// Reads the report in three passes. First, the feature lines of one name and customer id are
// merged into the first of them, and user lines are gathered under the feature line above them.
// Then each feature is placed, in order of first appearance, before all of its users. Last, each
// record is parsed in that order. This lets users listed under a repeated feature line count for
// the merged feature.
void DSLS::parseLicenseUsage(ParseContext& context) {
  logger().debug(1, "Parsing usage of product %s...",
                 LoggerUnit::params() << context.product.get()->getName());
  tokenizer_.setPosition(0);

  // First pass: feature lines of one feature merged, the users of each feature collected.
  std::vector<UsageRecord> features;
  // Key of a feature to its place in features, set only by the first feature line of that key.
  std::unordered_map<std::string, std::size_t> featureIndex;
  // Users by the key of the feature line above them, so the users of repeated feature lines share
  // one list.
  std::unordered_map<std::string, std::vector<UsageRecord>> usages;
  std::string header;
  // The last feature line read, which owns the user lines that follow it.
  UsageRecord lastFeature;
  Token token;
  while (tokenizer_.nextWord(token)) {
    std::string& line = token.text;
    if (StringTools::patternMatch(kFeatureLine, line)) {
      std::string rest = StringTools::getSpaceTrimmed(line);
      UsageRecord record;
      // Each split returns the text before its key and leaves the rest: "F1 maxReleaseNumber: 5
      // type: NamedUser count: 3 inuse: 1 customerId: AB" gives name "F1", type "NamedUser" and id
      // "AB".
      record.featureName = StringTools::split(rest, "maxReleaseNumber:");
      StringTools::split(rest, "type:");
      record.featureType = StringTools::split(rest, "count:");
      StringTools::split(rest, "customerId:");
      record.customerId = StringTools::patternMatch("?* pricing structure: ?*", rest)
                              ? StringTools::split(rest, "pricing structure:")
                              : rest;
      StringTools::trimSpace(record.featureName);
      StringTools::trimSpace(record.featureType);
      StringTools::trimSpace(record.customerId);
      record.header = header;
      record.isFeature = true;
      lastFeature = record;
      const auto [known, added] =
          featureIndex.emplace(recordKey(record.featureName, record.customerId), features.size());
      // A repeated key keeps the place of its first line, whose counts grow by the repeat's: count
      // 3 inuse 1, then count 2 inuse 2, become count 5 inuse 3.
      if (added) {
        record.line = std::move(line);
        features.push_back(std::move(record));
      } else {
        UsageRecord& first = features[known->second];
        first.line = mergeFeatureLines(first.line, line);
      }
    } else if (StringTools::patternMatch(kUsageLine, line)) {
      UsageRecord record;
      // The user takes the key and type of the feature line above it; the type later picks the
      // date the user is read by.
      record.featureName = lastFeature.featureName;
      record.featureType = lastFeature.featureType;
      record.customerId = lastFeature.customerId;
      record.line = std::move(line);
      usages[recordKey(record.featureName, record.customerId)].push_back(std::move(record));
    } else if (StringTools::patternMatch(kHeaderLine, line)) {
      // Tested last, so a line that also fits the feature or user shape is never taken for a
      // header.
      header = std::move(line);
    }
  }

  // Second pass: each feature followed by its users.
  usageRecords_.clear();
  // Users whose key matches no feature line are never copied into usageRecords_.
  for (UsageRecord& feature : features) {
    const auto users = usages.find(recordKey(feature.featureName, feature.customerId));
    usageRecords_.push_back(std::move(feature));
    if (users == usages.end()) continue;
    for (UsageRecord& user : users->second) usageRecords_.push_back(std::move(user));
  }

  // Third pass: the features and entries themselves.
  bool skip = false;
  std::string headerSeen;
  for (UsageRecord& record : usageRecords_) {
    context.line = record.line;
    context.featureType = record.featureType;
    if (record.isFeature) {
      // The vendor changes only when the header differs, ignoring case, from the last one applied:
      // "Vendor One (srv)" gives vendor "Vendor One".
      if (StringTools::iCompare(record.header, headerSeen) != 0) {
        headerSeen = record.header;
        if (StringTools::patternMatch(kHeaderLine, headerSeen)) {
          context.vendor = StringTools::getSpaceTrimmed(headerSeen.substr(0, headerSeen.find('(')));
        }
      }
      skip = !parseFeatureLine(context);
    } else if (!skip) {
      parseUsageLine(context);
    }
  }
  // No later feature line stores the last feature, so it is stored here; the records were moved
  // from and are dropped.
  if (context.currentFeature.isLive()) addOrJoin(*context.product.get(), context.currentFeature);
  usageRecords_.clear();
}

// Works on copies, so the callers' strings are unchanged. It keeps the first line's text before
// count: and after customerId:, and writes the summed count and inuse between them. Both lines fit
// kFeatureLine, so the three keys occur in this order.
std::string DSLS::mergeFeatureLines(std::string& first, std::string& second) {
  std::string one = first;
  std::string two = second;
  const std::string prefix = StringTools::split(one, "count:");
  const long long count = ReportNumbers::count(StringTools::split(one, "inuse:"), "count");
  const long long inUse = ReportNumbers::count(StringTools::split(one, "customerId:"), "inuse");
  StringTools::split(two, "count:");
  const long long secondCount = ReportNumbers::count(StringTools::split(two, "inuse:"), "count");
  const long long secondInUse =
      ReportNumbers::count(StringTools::split(two, "customerId:"), "inuse");
  std::string merged = prefix + " count: " + StringTools::toString(count + secondCount) +
                       " inuse: " + StringTools::toString(inUse + secondInUse) +
                       " customerId: " + one;
  StringTools::trimSpace(merged);
  return merged;
}

// Stores the feature parsed before and starts a new one. The name is the text up to the first
// blank, and the rest is read as key and value pairs. It returns false, after logging an error,
// when there is no count; that feature stays current with no licence number set by this call.
bool DSLS::parseFeatureLine(ParseContext& context) {
  if (context.currentFeature.isLive()) addOrJoin(*context.product.get(), context.currentFeature);
  context.currentFeature = createPlainFeature(&productNames_);
  Feature& feature = *context.currentFeature;
  StringTools::trimSpace(context.line);
  std::string name = StringTools::split(context.line, ' ');
  StringTools::trimSpace(name);
  feature.setName(name);
  feature.setVendor(context.vendor);
  const std::map<std::string, std::string> values = parseKeyValues(context);
  const auto customerId = values.find("customerId");
  feature.setCustomerId(customerId == values.end() ? "" : customerId->second);
  if (!hasKeys(context, values, "count")) return false;
  feature.setLicenses(ReportNumbers::count(values.at("count"), "count"));
  return true;
}

void DSLS::parseUsageLine(ParseContext& context) {
  if (!context.currentFeature.isLive()) {
    logger().debug(1, "HAVE NO FEATURE WHEN PARSING USAGE LINE \"%s\"",
                   LoggerUnit::params() << context.line);
    return;
  }
  normaliseUsageKeys(context);
  const std::map<std::string, std::string> values = parseKeyValues(context);
  // Compared ignoring case: a NamedUser feature dates its user by when it was last used, any other
  // type by when it was granted.
  const std::string dateKey = StringTools::iCompare(context.featureType, "NamedUser") == 0
                                  ? "last used at"
                                  : "granted since";
  if (!hasKeys(context, values, dateKey + ",user,host")) return;
  const std::string& host = values.at("host");
  SmartPointer<Entry> entry(new Entry());
  entry.get()->setUser(values.at("user"));
  // The host ends before " (": "pc7 (x)" gives "pc7"; a host without it is kept whole.
  entry.get()->setHost(host.substr(0, host.find(" (")));
  entry.get()->setLicenses(1);
  DateTime start(std::int64_t{0});
  // An unreadable date drops the entry, which has not been added yet.
  if (!parseUsageDate(values.at(dateKey), start)) return;
  entry.get()->setStartTime(start);
  context.currentFeature->addEntry(entry);
}

void DSLS::normaliseUsageKeys(ParseContext& context) {
  // parseKeyValues joins every word before a key's ':' into the key, so "by user:" would give "by
  // user"; renamed, the keys are the user and host that parseUsageLine asks for.
  StringTools::searchAndReplace(context.line, "by user:", "user:");
  StringTools::searchAndReplace(context.line, "on host:", "host:");
}

// Reads "key: value" pairs from context.line, which it trims in place. A key is every word from
// the end of the last value up to a word ending in ':', and that ':' is dropped. Its value runs to
// a blank run of two or more or to the next key. "user: j doe  x host: pc7" gives user "j doe",
// and the x joins the next key, giving "x host".
std::map<std::string, std::string> DSLS::parseKeyValues(ParseContext& context) {
  StringTools::trimSpace(context.line);
  std::string text;
  if (StringTools::patternMatch("?* pricing?*", context.line)) {
    text = StringTools::split(context.line, "pricing structure:");
  } else {
    text = context.line;
  }
  const std::vector<std::string> tokens = splitWords(text);
  const std::size_t count = tokens.size();
  std::map<std::string, std::string> values;
  std::size_t at = 0;
  while (at < count) {
    std::size_t keyEnd = at;
    while (keyEnd < count && !isKeyWord(tokens[keyEnd])) ++keyEnd;
    if (keyEnd == count) break;
    std::string key = join(tokens, at, keyEnd);
    key.pop_back();
    std::size_t valueStart = keyEnd + 1;
    while (valueStart < count && isBlankRun(tokens[valueStart])) ++valueStart;
    if (valueStart == count) break;
    const std::size_t valueEnd = findValueEnd(tokens, valueStart);
    std::string value = join(tokens, valueStart, valueEnd);
    StringTools::trimSpace(key);
    StringTools::trimSpace(value);
    // A pair with an empty key or value is not stored; a repeated key keeps its last value.
    if (!key.empty() && !value.empty()) values[key] = std::move(value);
    at = valueEnd + 1;
    while (at < count && isBlankRun(tokens[at])) ++at;
  }
  return values;
}

// Cuts text into runs of blanks and runs of other bytes, in order: "a  b:" gives "a", "  " and
// "b:". Only ' ' counts as a blank, and joining the runs gives the text back.
std::vector<std::string> DSLS::splitWords(const std::string& text) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (at < text.size()) {
    const bool blank = text[at] == ' ';
    std::size_t end = at;
    while (end < text.size() && (text[end] == ' ') == blank) ++end;
    tokens.push_back(text.substr(at, end - at));
    at = end;
  }
  return tokens;
}

// The token at start is always part of the value. The value ends before a run of two or more
// blanks or before a word ending in ':', else at the last token. A single blank before that word
// may be included; the caller trims it.
std::size_t DSLS::findValueEnd(const std::vector<std::string>& tokens, std::size_t start) {
  for (std::size_t at = start + 1; at < tokens.size(); ++at) {
    if (isBlankRun(tokens[at]) && tokens[at].size() >= 2) return at - 1;
    if (isKeyWord(tokens[at])) return at - 1;
  }
  return tokens.size() - 1;
}

// keys is a comma-separated list, such as "granted since,user,host", and empty names are passed
// over. Each name missing from values is logged with the line, type name and server, and any
// missing one makes the result false.
bool DSLS::hasKeys(ParseContext& context, const std::map<std::string, std::string>& values,
                   const std::string& keys) {
  std::vector<std::string> wanted;
  StringTools::split(keys, ',', wanted, 2147483647, true);
  bool complete = true;
  for (const std::string& key : wanted) {
    if (key.empty() || values.count(key) != 0) continue;
    logger().error(43, LoggerUnit::params() << key << context.line << typeName_ << licenseServer_);
    complete = false;
  }
  return complete;
}

// Checks the shape, then fills the fields from 1970-01-01 in the current zone. The field order is
// day first when dayFirst_ is set, else year first when yearFirst_ is set, else month first. A
// year of two digits or fewer gets 2000 added, so "7" becomes 2007.
bool DSLS::parseUsageDate(const std::string& text, DateTime& out) {
  bool shaped = false;
  for (const char* shape : kDateShapes) {
    if (StringTools::patternIMatch(shape, text)) {
      shaped = true;
      break;
    }
  }
  if (!shaped) {
    logger().warning(25, LoggerUnit::params() << "Date/Time format not supported.");
    return false;
  }
  DateTimeT fields;
  fields.date.year = 1970;
  fields.date.month = 1;
  fields.date.day = 1;
  fields.zone = DateTime::getCurrentTz(false);
  std::string yearText;
  if (dayFirst_) {
    parseDayFirst(text, yearText, fields);
  } else if (yearFirst_) {
    parseYearFirst(text, yearText, fields);
  } else {
    parseMonthFirst(text, yearText, fields);
  }
  int year = toInt(yearText);
  if (yearText.size() <= kShortYear) year += kCentury;
  fields.date.year = year;
  out.set(fields);
  return true;
}

void DSLS::parseYearFirst(std::string text, std::string& yearText, DateTimeT& out) {
  PredefCharSearcher dateParts(". -/");
  yearText = StringTools::split(text, dateParts);
  StringTools::split(text, dateParts);
  const std::string month = StringTools::split(text, dateParts);
  StringTools::split(text, dateParts);
  out.date.month = monthOf(month);
  out.date.day = toInt(text);
  StringTools::split(text, dateParts);
  StringTools::trimSpaceLeft(text);
  parseTime(text, out);
}

void DSLS::parseDayFirst(std::string text, std::string& yearText, DateTimeT& out) {
  PredefCharSearcher dateParts(". -/");
  out.date.day = toInt(StringTools::split(text, dateParts));
  StringTools::split(text, dateParts);
  out.date.month = monthOf(StringTools::split(text, dateParts));
  StringTools::split(text, dateParts);
  yearText = StringTools::split(text, ' ');
  parseTime(text, out);
}

void DSLS::parseMonthFirst(std::string text, std::string& yearText, DateTimeT& out) {
  PredefCharSearcher dateParts(". -/");
  out.date.month = monthOf(StringTools::split(text, dateParts));
  StringTools::split(text, dateParts);
  out.date.day = toInt(StringTools::split(text, dateParts));
  StringTools::split(text, dateParts);
  yearText = StringTools::split(text, ' ');
  parseTime(text, out);
}

int DSLS::monthOf(const std::string& text) {
  // at(): an empty month is a malformed date, which fails the parse.
  const char first = text.at(0);
  return first >= '0' && first <= '9' ? toInt(text) : getMonthNumber(text);
}

// Reads hour, minute and second separated by '.' or ':', then am or pm in any case: "10:20:30 PM"
// gives hour 22, while "12:00:00 pm" stays 12.
void DSLS::parseTime(std::string& text, DateTimeT& out) {
  PredefCharSearcher timeParts(".:");
  // A second blank before the time must not turn the hour into 0.
  StringTools::trimSpaceLeft(text);
  int hour = toInt(StringTools::split(text, timeParts));
  StringTools::split(text, timeParts);
  out.time.minute = toInt(StringTools::split(text, timeParts));
  StringTools::split(text, timeParts);
  out.time.second = toInt(StringTools::split(text, timeParts));
  StringTools::trimSpaceLeft(text);
  StringTools::makeLower(text);
  if (text == "pm" && hour <= 11) hour += 12;
  // Midnight is written 12 am.
  if (text == "am" && hour == 12) hour = 0;
  out.time.hour = hour;
}

}  // namespace Zorvat
