// The report of the Sentinel status tool, e.g.
//
//    [Contacting Sentinel RMS Development Kit server on host "lic01"]
//
//    |- Feature Information
//      |- Feature name                   : "solver"
//      |- Feature version                : "1.0"
//      |- Maximum concurrent user(s)     : 130
//      |- Expiration date                : Sat Nov 19 23:59:59 2022
//
//      |- License Information
//        |- License status                 : Active
//        |- Maximum concurrent user(s)     : 130
//
//      |- Client Information
//        |- User name                      : jdoe
//        |- Host name                      : ws1
//        |- X display name                 : local
//        |- Status                         : Running since Tue Nov 03 11:34:40 2020
//    Press Enter to continue . . .
//
// The parser goes by the labels only; indentation and the "|-" marks carry no meaning.

#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <vector>

#include "common/DateTimeT.h"
#include "common/Exception.h"
#include "common/StringTools.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/licensetypes/Sentinel.h"

namespace Zorvat {

namespace {

// The contact lines, in the order they are tried.
const char* const kContactMarkers[] = {
    "[Contacting SentinelLM server on host",
    "[Contacting Sentinel LM server on host",
    "[Contacting Sentinel RMS Development Kit server on host",
};
// The user count that an unlimited licence reports.
constexpr int kUnlimitedUsers = 99999;
constexpr std::size_t kNoLine = std::string::npos;

// Whether text begins with label, letter case ignored.
bool beginsWith(std::string_view text, std::string_view label) {
  if (text.size() < label.size()) return false;
  for (std::size_t i = 0; i < label.size(); ++i) {
    char a = text[i];
    char b = label[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

bool beginsWithAny(std::string_view text, std::initializer_list<std::string_view> labels) {
  for (std::string_view label : labels) {
    if (beginsWith(text, label)) return true;
  }
  return false;
}

bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

void removeMarks(std::string& line) {
  if (line.find("|-") != std::string::npos) StringTools::searchAndReplace(line, "|-", "");
}

// A number as the report prints it: strtol rules, held within the range of an int.
int leadingNumber(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// Cuts "key : value" (key without trailing blanks, value without leading ones); a line
// without ':' is all key.
void splitLabel(const std::string& line, std::string& key, std::string& value) {
  const std::size_t colon = line.find(':');
  key = line.substr(0, colon);
  StringTools::trimSpaceRight(key);
  value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  StringTools::trimSpaceLeft(value);
}

// The fields of a date text up to the next blank or the next stop byte; the blanks after it
// are passed, however many the tool printed to align a number.
std::string nextField(const std::string& text, std::size_t& at, char stop) {
  const std::size_t start = at;
  while (at < text.size() && text[at] != ' ' && text[at] != stop) ++at;
  std::string field = text.substr(start, at - start);
  if (at < text.size() && text[at] == stop && stop != ' ') {
    ++at;
  } else {
    while (at < text.size() && text[at] == ' ') ++at;
  }
  return field;
}

// The state of one feature block.
struct BlockState {
  int userCount = -1;
  int countLabels = 0;
  bool active = true;
  bool licenceSection = false;
  std::string pending;
};

}  // namespace

void Sentinel::parseStatusOutput() {
  logParsing();
  // The contact line names the server; a text without one is no report of this tool (an
  // error message, another manager's report), and this poll fails before anything changes.
  std::size_t contactEnd = kNoLine;
  for (const char* marker : kContactMarkers) {
    const std::size_t at = statusOutput_.find(marker);
    const std::size_t end = at == std::string::npos ? at : at + std::string_view(marker).size();
    if (end != std::string::npos && end < statusOutput_.size()) {
      contactEnd = end;
      break;
    }
  }
  if (contactEnd == kNoLine) {
    rejectIfServerUnreachable(false);
    std::vector<std::string> markers(std::begin(kContactMarkers), std::end(kContactMarkers));
    rejectReport("Sentinel", firstLine(), quoteMarkers(markers), __LINE__);
  }

  runGuarded([this, contactEnd] {
    tokenizer_.setPosition(contactEnd);
    std::string host;
    Token word;
    if (tokenizer_.peekWord(word) && word.text != "\n") {
      tokenizer_.skipWord();
      host = word.text;
      StringTools::unQuote(host);
    }
    currentServer_ = host;
    if (!host.empty()) appendServerListItem(host);
    addServerStatus(host);
    tokenizer_.skipWord();

    // Every parse starts with no held-back shares: a token of the last report is not one of
    // this report.
    sharedTokens_.clear();
    entryKeys_.clear();
    ensureProduct();
    parseBlocks();
  });
  // "[Contacting ... server on host "lic1"]" and then the tool's word that it could not.
  rejectIfServerUnreachable(hasStatusFeatures());
}

void Sentinel::parseBlocks() {
  Token word;
  while (tokenizer_.nextWord(word)) {
    if (word.text != "License" && word.text != "Feature") continue;
    tokenizer_.setPosition(tokenizer_.getPosition() - word.text.size());
    parseFeatureBlock();
  }
}

void Sentinel::parseFeatureBlock() {
  SmartComparisonPointer<Feature> feature = createPlainFeature(&productNames_);
  feature->getNameGenerator().setAttribute("server", currentServer_);
  feature->getNameGenerator().setAttribute("cluster", currentServer_);
  Product& product = *latestStatus_.get();
  SearcherLoan lines(tokenizer_, &lineSearcher_);
  BlockState block;
  auto applyUserCount = [&]() {
    if (block.userCount != -1 && block.active) feature->setLicenses(block.userCount);
  };

  // The header: the feature's own labels, up to its client section.
  Token raw;
  std::string key;
  std::string value;
  bool newBlock = false;
  while (tokenizer_.nextWord(raw)) {
    const std::size_t lineStart = tokenizer_.getPosition() - raw.text.size();
    std::string line = StringTools::getSpaceTrimmed(raw.text);
    if (line.empty()) continue;
    removeMarks(line);
    if ((beginsWith(line, "License type") || contains(line, "Feature Information")) &&
        !feature->getName().empty()) {
      tokenizer_.setPosition(lineStart);
      newBlock = true;
      break;
    }
    if (line == "Users:" || contains(line, "Client Information")) break;
    if (contains(line, "Feature Information")) continue;
    if (contains(line, "License Information")) {
      block.licenceSection = true;
      if (block.userCount != -1 && block.active) feature->setLicenses(block.userCount);
      block.active = false;
    }
    if (!block.pending.empty()) {
      line = block.pending + line;
      block.pending.clear();
    }
    if (line.find(':') == std::string::npos) {
      // A label wrapped onto the next line.
      block.pending = line + " ";
      continue;
    }
    splitLabel(line, key, value);
    StringTools::trimSpaceLeft(key);

    if (beginsWithAny(
            key, {"License type", "Trial period", "License Version", "Commuter License Allowed",
                  "Maximum commuter checkout period", "Maximum commuter checkout days"})) {
    } else if (beginsWith(key, "License status")) {
      block.active = beginsWith(value, "Active");
    } else if (beginsWith(key, "Feature name")) {
      // "\"name\"", possibly followed by "Feature version : \"1.0\"" on the same line.
      std::string rest = value;
      std::string quoted = StringTools::splitQuote(rest, true);
      if (quoted.size() >= 2) quoted = quoted.substr(1, quoted.size() - 2);
      feature->setName(quoted);
      StringTools::trimSpaceLeft(rest);
      std::string versionKey;
      std::string versionValue;
      splitLabel(rest, versionKey, versionValue);
      if (rest.find(':') != std::string::npos && beginsWith(versionKey, "Feature version")) {
        StringTools::unQuote(versionValue);
        feature->setVersion(versionValue);
      }
    } else if (beginsWith(key, "Feature version")) {
      StringTools::unQuote(value);
      feature->setVersion(value);
    } else if (beginsWithAny(key, {"Max concurrent user(s)", "Maximum concurrent user(s)"})) {
      if (++block.countLabels == 1) block.userCount = ReportNumbers::count(value, key);
    } else if (beginsWithAny(key, {"Unreserved keys in use", "Unreserved tokens in use"})) {
    } else if (beginsWith(key, "Available unreserved")) {
      if (beginsWith(value, "Unlimited")) block.userCount = kUnlimitedUsers;
    } else if (beginsWithAny(
                   key, {"Commuter Keys In Use", "Commuter tokens in use", "Commuter Keys Left",
                         "Commuter tokens left", "Reserved keys in use", "Reserved tokens in use",
                         "Available reserved", "Soft limit on users", "License start date"})) {
    } else if (beginsWith(key, "Expiration date")) {
      if (!block.licenceSection) feature->setExpiry(parseDate(value));
    } else if (beginsWithAny(key, {"Check time tamper", "Log Encryption Level",
                                   "Able to issue Commuter Licenses"})) {
    } else if (beginsWithAny(key, {"App-server locking", "Application-server locking"})) {
      if (value == "Floating license.") feature->addLock(Feature::kNoLock, "");
    } else if (beginsWithAny(
                   key, {"Server #1 locking code", "Client #1 locking code", "Additive/exclusive",
                         "Sharing criterion", "Sharing limit", "Held licenses",
                         "Key lifetime (heartbeat)", "Token lifetime (heartbeat)",
                         "Trial current status", "Trial days", "Trial calendar period left"})) {
    } else {
      logger().debug(4, "Sentinel Didn't parse key %s for feature", LoggerUnit::params() << key);
    }
  }

  applyUserCount();
  // The order keys (vendor among them) are all set before the feature joins the product. A
  // block without clients gets the same vendor as one with them: the feature matches itself
  // from report to report however its clients come and go.
  feature->setVendor(currentServer_);
  feature = addOrJoin(product, feature);
  if (newBlock) return;

  // The client section: one user block after another.
  while (tokenizer_.nextWord(raw)) {
    const std::size_t lineStart = tokenizer_.getPosition() - raw.text.size();
    std::string line = StringTools::getSpaceTrimmed(raw.text);
    if (line.empty()) continue;
    removeMarks(line);
    StringTools::trimSpace(line);
    if (beginsWith(line, "License type") || contains(line, "Feature Information")) {
      tokenizer_.setPosition(lineStart);
      break;
    }
    if (beginsWith(line, "User name")) {
      tokenizer_.setPosition(lineStart);
      parseUserBlock(feature, Feature::kNoLock);
    }
  }
  // Shares of a token that no further user completed still count once, for this feature.
  flushSharedTokens(feature, Feature::kNoLock);
}

void Sentinel::parseUserBlock(SmartComparisonPointer<Feature>& feature, int lockType) {
  SmartPointer<Entry> entry(new Entry());
  entry.get()->setLock(lockType, "");
  entry.get()->setLicenses(1);
  entry.get()->setServerHost(currentServer_);
  bool userSeen = false;
  Token raw;
  std::string key;
  std::string value;
  while (tokenizer_.nextWord(raw)) {
    const std::size_t lineStart = tokenizer_.getPosition() - raw.text.size();
    std::string line = raw.text;
    removeMarks(line);
    StringTools::trimSpace(line);
    if (line.empty()) continue;
    if (beginsWith(line, "License type") || contains(line, "Feature Information")) {
      finishUserBlock(feature, entry, line, lineStart, true);
      return;
    }
    if (userSeen && (beginsWith(line, "User name") || contains(line, "Client Information"))) {
      finishUserBlock(feature, entry, line, lineStart, false);
      return;
    }
    splitLabel(line, key, value);

    if (beginsWith(key, "User name")) {
      client_.user = value;
      userSeen = true;
    } else if (beginsWith(key, "Host name")) {
      client_.host = value;
    } else if (beginsWith(key, "X display name")) {
      client_.display = value;
    } else if (beginsWith(key, "Group name")) {
    } else if (beginsWith(key, "Status")) {
      if (beginsWith(value, "Running since")) {
        const std::size_t at = value.find("Running since");
        std::string date = at == std::string::npos ? std::string() : value.substr(at + 13);
        StringTools::trimSpaceLeft(date);
        client_.start = parseDate(date);
      }
    } else if (beginsWithAny(key,
                             {"Is Commuter Key", "Is commuter token", "Commuter checkout days"})) {
    } else if (beginsWith(key, "Number of tokens used")) {
      client_.tokens = ReportNumbers::count(value, key);
    } else if (beginsWith(key, "Token shared by")) {
      client_.sharers = ReportNumbers::count(value.substr(0, value.find("other user(s)")), key);
      client_.sharersSeen = 0;
    } else if (beginsWith(key, "ID for token sharing")) {
      client_.shareId = value;
    } else {
      logger().debug(4, "Sentinel Didn't parse key %s for user", LoggerUnit::params() << key);
    }
  }
  // The text ended inside the block: nothing is given back, so the reading ends here.
  if (userSeen) finishUserBlock(feature, entry, std::string(), kNoLine, true);
}

void Sentinel::finishUserBlock(SmartComparisonPointer<Feature>& feature, SmartPointer<Entry>& entry,
                               const std::string& line, std::size_t lineStart, bool flush) {
  bool yields = true;
  if (client_.sharers != -1 && !client_.shareId.empty()) {
    // The users of one shared token give one entry: the one whose block completes the count.
    const auto held = sharedTokens_.find(client_.shareId);
    if (held == sharedTokens_.end()) {
      sharedTokens_.emplace(client_.shareId, client_);
      yields = false;
    } else if (++held->second.sharersSeen < held->second.sharers) {
      yields = false;
    } else {
      sharedTokens_.erase(held);
    }
  }
  if (yields) {
    if (!client_.user.empty()) entry.get()->setUser(client_.user);
    if (!client_.host.empty()) entry.get()->setHost(client_.host);
    if (!client_.display.empty()) entry.get()->setDisplay(client_.display);
    entry.get()->setStartTime(client_.start);
    if (client_.tokens >= 0) entry.get()->setLicenses(client_.tokens);
    addEntryIfNew(feature, entry);
  }
  // The line that ended the block is read again by the caller, unless it is the heading of
  // the next user block, which belongs to the block just ended.
  if (lineStart != kNoLine && !contains(line, "Client Information")) {
    tokenizer_.setPosition(lineStart);
  }
  const int lockType = entry.get()->getLockType();
  client_.clear();
  if (flush) flushSharedTokens(feature, lockType);
}

void Sentinel::flushSharedTokens(SmartComparisonPointer<Feature>& feature, int lockType) {
  for (const auto& [shareId, record] : sharedTokens_) {
    SmartPointer<Entry> entry(new Entry());
    entry.get()->setLock(lockType, "");
    entry.get()->setLicenses(1);
    entry.get()->setServerHost(currentServer_);
    if (!record.user.empty()) entry.get()->setUser(record.user);
    if (!record.host.empty()) entry.get()->setHost(record.host);
    if (!record.display.empty()) entry.get()->setDisplay(record.display);
    entry.get()->setStartTime(record.start);
    if (record.tokens != -1) entry.get()->setLicenses(record.tokens);
    addEntryIfNew(feature, entry);
  }
  sharedTokens_.clear();
}

void Sentinel::addEntryIfNew(SmartComparisonPointer<Feature>& feature,
                             const SmartPointer<Entry>& entry) {
  const Entry& added = *entry.get();
  std::string key = added.getUser();
  key += '\0';
  key += added.getDisplay();
  key += '\0';
  key += added.getHost();
  key += '\0';
  key += std::to_string(added.getStartTime().getInternalTime());
  std::unordered_set<std::string>& keys = entryKeys_[feature.get()];
  if (keys.empty()) {
    // Entries the feature got before this parse looked at it.
    for (const SmartPointer<Entry>& known : feature->getEntries()) {
      const Entry& e = *known.get();
      keys.insert(e.getUser() + '\0' + e.getDisplay() + '\0' + e.getHost() + '\0' +
                  std::to_string(e.getStartTime().getInternalTime()));
    }
  }
  if (!keys.insert(std::move(key)).second) return;
  feature->addEntry(entry);
}

DateTime Sentinel::parseDate(const std::string& text) {
  const DateTime never(DateTime::Max);
  if (!StringTools::patternMatch("?* ?* ?* ?*:?*:?* ?*", text)) return never;
  std::size_t at = 0;
  nextField(text, at, ' ');
  const std::string monthName = nextField(text, at, ' ');
  const int day = leadingNumber(nextField(text, at, ' '));
  const int hour = leadingNumber(nextField(text, at, ':'));
  const int minute = leadingNumber(nextField(text, at, ':'));
  const int second = leadingNumber(nextField(text, at, ' '));
  const int year = leadingNumber(nextField(text, at, ' '));
  const int month = getMonthNumber(monthName);
  if (year >= 2038 && day >= 19 && month >= 1) return never;

  DateTimeT fields = DateTime().getDateTimeLocal();
  fields.date.year = year;
  fields.date.month = month;
  fields.date.day = day;
  fields.time.hour = hour;
  fields.time.minute = minute;
  fields.time.second = second;
  DateTime result(std::int64_t{0});
  result.set(fields);
  return result;
}

}  // namespace Zorvat
