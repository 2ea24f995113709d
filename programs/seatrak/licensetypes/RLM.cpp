#include "seatrak/licensetypes/RLM.h"

#include <algorithm>
#include <string_view>

#include "common/StringTools.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ReportNumbers.h"

namespace Zorvat {

namespace {

// Line patterns of the report (case counts).
const std::string kServerHeader = "*rlm status on * (port *)*";
const std::string kIsvHeader = "*ISV server status on * (port *)*";
const std::string kPoolHeader = "* license pool status on *";
const std::string kUsageHeader = "* license usage status on *";
const std::string kIsvTable = "*ISV servers*";
const std::string kDashes = "*----*";
const std::string kProductLine = "?* v?*";
const std::string kUsageLine = "?* v?*: *@* */* at */* *:*";

const char* const kRejectFormat = "RLM: Got output \"%s\", expected %s.";

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The words of text, cut at blanks and tabs.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> found;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isBlankOrTab(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !isBlankOrTab(text[i])) ++i;
    if (i > start) found.emplace_back(text, start, i - start);
  }
  return found;
}

std::string firstWord(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size() && isBlankOrTab(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !isBlankOrTab(text[end])) ++end;
  return text.substr(start, end - start);
}

// A line that opens a part of the report: no table or section runs on across it.
bool isSectionHeader(const std::string& line) {
  return StringTools::patternMatch(kPoolHeader, line) ||
         StringTools::patternMatch(kUsageHeader, line) ||
         StringTools::patternMatch(kIsvHeader, line) ||
         StringTools::patternMatch(kServerHeader, line);
}

// The text between a prefix of the given length and the last byte (a closing parenthesis).
std::string inner(const std::string& column, std::size_t prefix) {
  if (column.size() < prefix + 1) return std::string();
  return column.substr(prefix, column.size() - prefix - 1);
}

}  // namespace

RLM::RLM() : ReportHelpers("RLM", __FILE__), licenseSearcher_('\n') {
  forgetPollOnFailedBuild_ = true;
}

RLM::RLM(const RLM& other) : ReportHelpers(other), licenseSearcher_('\n') { typeName_ = "RLM"; }

RLM::~RLM() = default;

bool RLM::buildDataStructure() {
  logger().debug(1, "Building %s data structure...", LoggerUnit::params() << typeName_);
  beginBuildFromReport();
  if (!readLicenseFiles()) return false;
  logger().debug(3, "Performing preliminary polling to build datastructure...");
  return pollAndAdopt();
}

void RLM::parseStatusOutput() {
  logParsing();
  tokenizer_.setSearcher(&licenseSearcher_);
  tokenizer_.setPosition(0);
  // The report has no marker line: its first server or ISV header, wherever it stands,
  // shows that it is one.
  bool found = false;
  bool serverHeader = false;
  std::size_t before = tokenizer_.getPosition();
  Token token;
  while (tokenizer_.nextWord(token)) {
    if (StringTools::patternMatch(kServerHeader, token.text)) {
      found = serverHeader = true;
    } else if (StringTools::patternMatch(kIsvHeader, token.text)) {
      found = true;
    }
    if (found) break;
    before = tokenizer_.getPosition();
  }
  if (!found) {
    // rlmutil's own lines, then "Error connecting to "rlm" server ...".
    rejectIfServerUnreachable(false);
    rejectReport(kRejectFormat, firstReportLine(),
                 "\"" + kServerHeader + "\" or \"" + kIsvHeader + "\"", __LINE__);
  }
  tokenizer_.setPosition(before);
  if (serverHeader) parseServerSection();

  latestStatus_ = SmartPointer<Product>(new Product());
  latestStatus_.get()->setName(getServerList(false));
  usageEntries_.clear();
  const bool sections = parsePoolSections();
  rejectIfServerUnreachable(hasStatusFeatures());
  // An ISV header says nothing of the licences. Without the server's section, which tells
  // whether its ISVs run, and without a pool or usage section, no part of the report was
  // read: the features must not all pass for gone.
  if (!serverHeader && !sections) {
    rejectReport(kRejectFormat, firstReportLine(),
                 "\"" + kServerHeader + "\" or \"" + kPoolHeader + "\"", __LINE__);
  }
}

void RLM::parseServerSection() {
  Token token;
  if (!tokenizer_.nextWord(token)) return;
  serverRunning_ = StringTools::patternMatch("*rlm status on*", token.text);
  const std::size_t afterHeader = tokenizer_.getPosition();

  bool hasTable = false;
  while (tokenizer_.nextWord(token)) {
    if (StringTools::patternMatch(kIsvTable, token.text)) {
      hasTable = true;
      break;
    }
    if (isSectionHeader(token.text)) break;
  }
  // Without a table the pools are read from the header on.
  if (!hasTable) tokenizer_.setPosition(afterHeader);

  if (hasTable && tokenizer_.nextWord(token)) {
    const std::vector<std::string> header = splitColumns(token.text);
    const std::size_t nameColumn =
        static_cast<std::size_t>(std::find(header.begin(), header.end(), "Name") - header.begin());
    std::size_t before = tokenizer_.getPosition();
    while (tokenizer_.nextWord(token)) {
      if (StringTools::patternMatch(kDashes, token.text)) break;
      if (isSectionHeader(token.text)) {
        tokenizer_.setPosition(before);
        break;
      }
      const std::vector<std::string> row = splitColumns(token.text);
      // A row without the "Running" column says nothing about the ISV server.
      if (row.size() > nameColumn && row.size() >= 3) {
        const bool up = StringTools::iCompare(row[2], "Yes") == 0;
        daemons_.push_back(row[nameColumn] + (up ? " UP" : " not running"));
      }
      before = tokenizer_.getPosition();
    }
  }
  std::sort(daemons_.begin(), daemons_.end());
  daemons_.erase(std::unique(daemons_.begin(), daemons_.end()), daemons_.end());
}

bool RLM::parsePoolSections() {
  std::string host;
  int port = 0;
  bool found = false;
  Token token;
  while (tokenizer_.nextWord(token)) {
    if (StringTools::patternMatch(kPoolHeader, token.text)) {
      parsePoolSection(token.text, host, port);
      found = true;
    } else if (StringTools::patternMatch(kUsageHeader, token.text)) {
      parseUsageSection(host, port);
      found = true;
    }
  }
  return found;
}

void RLM::parsePoolSection(const std::string& headerLine, std::string& host, int& port) {
  // "acme license pool status on lic01 (port 49679)"
  std::string header = StringTools::getSpaceTrimmed(headerLine);
  const std::string isv = firstWord(header);
  // Cut behind the words of the header rather than behind the first "on ": an ISV name
  // may end in "on".
  static const std::string kStatusOn = " license pool status on ";
  const std::size_t on = header.find(kStatusOn);
  header.erase(0, on == std::string::npos ? 0 : on + kStatusOn.size());
  host = firstWord(header);
  const std::size_t portAt = header.find("(port ");
  port = portAt == std::string::npos ? 0 : toInt(header.substr(portAt + 6));
  if (host == "localhost" || host == "127.0.0.1") {
    const std::string local = localHostName();
    if (!local.empty()) host = local;
  }

  const std::string serverId = std::to_string(port) + "@" + host;
  appendServerListItem(serverId);
  addServerStatus(host + (!serverRunning_ && daemons_.empty() ? ";DOWN" : ";UP"));

  Product& product = *latestStatus_.get();
  const DateTime now;
  auto addPool = [&product, &now](const SmartComparisonPointer<Feature>& pool) {
    if (product.addFeature(pool)) return;
    // One product version in several pools: the pools that have not expired add up to its
    // licences. While every pool seen so far has expired (the stored expiry, the latest of
    // them, lies in the past), the version is the latest-expiring pool alone, as a version
    // of one pool would be.
    SmartComparisonPointer<Feature> stored = product.findFeature(pool);
    if (!stored.isLive() || stored.equals(pool)) return;
    const bool poolExpired = pool->getExpiry() <= now;
    const bool storedExpired = stored->getExpiry() <= now;
    if (storedExpired) {
      if (poolExpired && pool->getExpiry() <= stored->getExpiry()) return;
      stored->setLicenses(pool->getLicenses());
      stored->setExpiry(pool->getExpiry());
      return;
    }
    if (poolExpired) return;
    const int count = pool->getLicenses();
    if (count >= 0) {
      if (stored->getLicenses() < 0) {
        stored->setLicenses(count);
      } else {
        ReportNumbers::addLicenses(*stored, count, "Licence count");
      }
    }
    if (pool->getExpiry() > stored->getExpiry()) stored->setExpiry(pool->getExpiry());
  };

  Token token;
  std::size_t before = tokenizer_.getPosition();
  if (!tokenizer_.nextWord(token)) return;
  std::string line = StringTools::getSpaceTrimmed(token.text);
  if (!StringTools::patternMatch(kProductLine, line)) {
    // Not a pool: the line is passed over, unless it opens the next part of the report.
    if (isSectionHeader(token.text)) tokenizer_.setPosition(before);
    return;
  }
  for (;;) {
    // "editor v2024.0331, pool: 3": the name is the words before the one starting with 'v';
    // the version ends at the comma that precedes the pool number.
    const std::vector<std::string> parts = words(line);
    std::string name = parts.empty() ? std::string() : parts[0];
    std::size_t i = 1;
    for (; i < parts.size() && parts[i][0] != 'v'; ++i) name += " " + parts[i];
    std::string versionText = i < parts.size() ? parts[i] : std::string();
    versionText.erase(std::min(versionText.find(','), versionText.size()));
    StringTools::removeChar(versionText, 'v');

    SmartComparisonPointer<Feature> pool = createFeature(&productNames_);
    pool->setKind(Feature::kKindFeature);
    pool->setName(name);
    pool->setVersionAsGiven(versionName(versionText));
    pool->setDaemon(isv);
    ProductNameGenerator& names = pool->getNameGenerator();
    names.setAttribute("server", host);
    names.setAttribute("cluster", host);
    names.setAttribute("server-port", std::to_string(port));
    names.setAttribute("server+", serverId);
    names.setAttribute("cluster+", serverId);
    names.setAttribute("vendor", isv);
    const auto expiry = expiries_.find(name + "_" + versionText);
    if (expiry != expiries_.end()) pool->setExpiry(expiry->second);

    bool nextPool = false;
    while (!nextPool) {
      before = tokenizer_.getPosition();
      if (!tokenizer_.nextWord(token)) {
        addPool(pool);
        return;
      }
      if (StringTools::patternMatch(kDashes, token.text)) {
        addPool(pool);
        return;
      }
      // A section not closed by dashes ends at the next header; its usage lines must not
      // turn into pools.
      if (isSectionHeader(token.text)) {
        addPool(pool);
        tokenizer_.setPosition(before);
        return;
      }
      line = StringTools::getSpaceTrimmed(token.text);
      if (StringTools::patternMatch(kProductLine, line)) {
        addPool(pool);
        nextPool = true;
        continue;
      }
      // Applied in byte order of the keys, so "count" wins over "UNCOUNTED".
      for (const auto& [key, value] : parseKeyValues(token.text)) {
        if (key == "Token-based license") {
          std::int64_t tokens = 0;
          for (const TokenShare& share : tokenShares_) tokens += share.count;
          // Held at the limit, the sum would read as uncounted.
          pool->setLicenses(ReportNumbers::sum(tokens, "The tokens of " + name));
        } else if (key == "UNCOUNTED") {
          pool->setLicenses(Feature::kUncounted);
        } else if (key == "count") {
          pool->setLicenses(ReportNumbers::count(value, "Licence count"));
        } else if (key == "exp") {
          pool->setExpiry(value == "permanent" ? DateTime(Feature::kNoExpiry)
                                               : parsePoolDate(value));
        }
      }
    }
  }
}

std::vector<std::string> RLM::splitColumns(const std::string& line) {
  std::vector<std::string> columns;
  std::string column;
  bool inParentheses = false;
  for (const char c : line) {
    if (inParentheses) {
      column += c;
      if (c == ')') inParentheses = false;
    } else if (isBlankOrTab(c)) {
      if (!column.empty()) columns.push_back(std::move(column));
      column.clear();
    } else {
      column += c;
      if (c == '(') inParentheses = true;
    }
  }
  if (!column.empty()) columns.push_back(std::move(column));
  return columns;
}

// "count: 5, # reservations: 0, inuse: 1, exp: permanent" gives the keys count,
// "# reservations", inuse and exp; "UNCOUNTED, inuse: 0" gives UNCOUNTED with no value.
std::map<std::string, std::string> RLM::parseKeyValues(const std::string& line) {
  std::map<std::string, std::string> pairs;
  std::string key;
  std::string value;
  bool inValue = false;
  auto store = [&pairs](std::string k, std::string v) {
    StringTools::trimSpace(k);
    StringTools::trimSpace(v);
    if (!k.empty()) pairs[k] = v;
  };
  for (const char c : line) {
    if (inValue) {
      if (c == ',' || c == '\n') {
        store(key, value);
        key.clear();
        value.clear();
        inValue = false;
      } else {
        value += c;
      }
    } else if (c == ':') {
      inValue = true;
    } else if (c == ',' && !key.empty()) {
      store(key, std::string());
      key.clear();
    } else {
      key += c;
    }
  }
  store(key, value);
  return pairs;
}

DateTime RLM::parsePoolDate(const std::string& text) {
  const std::size_t first = text.find('-');
  const std::string day = text.substr(0, first);
  const std::string rest = first == std::string::npos ? std::string() : text.substr(first + 1);
  const std::size_t second = rest.find('-');
  const std::string month = rest.substr(0, second);
  const std::string year = second == std::string::npos ? std::string() : rest.substr(second + 1);
  DateTime date(std::int64_t{0});
  date.set(toInt(year), getMonthNumber(month), toInt(day), 0, 0, 0, false);
  return date;
}

void RLM::parseUsageSection(const std::string& host, int port) {
  const DateTime now;
  const DateTimeT today = now.getDateTimeLocal();
  sharedCheckouts_.clear();
  sharedByUser_.clear();
  sharedByHost_.clear();
  sharedByBoth_.clear();
  Product& product = *latestStatus_.get();

  Token token;
  for (;;) {
    const std::size_t before = tokenizer_.getPosition();
    if (!tokenizer_.nextWord(token)) return;
    if (!StringTools::patternMatch(kUsageLine, token.text)) {
      if (isSectionHeader(token.text)) tokenizer_.setPosition(before);
      return;
    }
    // "editor v2024.0331: alice@ws01 1/0 at 03/28 21:44  (handle: 36a5)"
    const std::string line = StringTools::getSpaceTrimmed(token.text);
    const std::size_t colon = line.find(':');
    const std::string productVersion = line.substr(0, colon);
    const std::size_t blank = productVersion.rfind(' ');
    const std::string name = productVersion.substr(0, blank);
    const std::string version = blank == std::string::npos || blank + 2 > productVersion.size()
                                    ? std::string()
                                    : productVersion.substr(blank + 2);
    const std::string lookupVersion = versionName(version);
    std::string columnText = line.substr(colon + 1);
    StringTools::trimSpaceLeft(columnText);

    SmartComparisonPointer<Feature> feature = product.findFeature(name, lookupVersion);
    if (!feature.isLive()) {
      logger().error(2, LoggerUnit::params() << name << "Usage status but not license status");
      continue;
    }
    const std::vector<std::string> columns = splitColumns(columnText);
    if (columns.size() < 5) {
      logger().debug(1, "Invalid RLM line: \"%s\"", LoggerUnit::params() << columnText);
      continue;
    }
    const std::size_t at = columns[0].find('@');
    const std::string user = columns[0].substr(0, at);
    const std::string userHost =
        at == std::string::npos ? std::string() : columns[0].substr(at + 1);

    int month = today.date.month;
    int day = today.date.day;
    int hour = today.time.hour;
    int minute = today.time.minute;
    int used = 0;
    bool countsRead = false;
    std::string appVersion;
    std::string handle;
    for (std::size_t i = 1; i < columns.size(); ++i) {
      std::string column = columns[i];
      StringTools::unQuote(column);
      if (StringTools::patternMatch("(v?*)", column)) {
        appVersion = versionName(inner(column, 2));
      } else if (StringTools::patternMatch("?*/?*", column)) {
        const std::size_t slash = column.find('/');
        if (!countsRead) {
          // "1/0": the two counts of the checkout add up to its licences.
          used = ReportNumbers::sum(
              std::int64_t{ReportNumbers::count(column.substr(0, slash), "Licences in use")} +
                  ReportNumbers::count(column.substr(slash + 1), "Licences in use"),
              "Licences in use of " + name + " by " + user);
          countsRead = true;
        } else {
          month = toInt(column.substr(0, slash));
          day = toInt(column.substr(slash + 1));
        }
      } else if (StringTools::patternMatch("??:??", column)) {
        hour = toInt(column.substr(0, 2));
        minute = toInt(column.substr(3));
      } else if (StringTools::patternMatch("(handle: ?*)", column)) {
        handle = inner(column, 9);
      } else if (StringTools::patternMatch("(?*)", column)) {
        handle = inner(column, 1);
      }
    }
    // The report gives no year: a start still to come lies in the previous year.
    DateTime start(std::int64_t{0});
    start.set(today.date.year, month, day, hour, minute, 0, false);
    if (start > now) start.set(today.date.year - 1, month, day, hour, minute, 0, false);

    if (!servers_.empty() && isSharedCheckout(name, version, userHost, user)) continue;
    // Another line of the same checkout: its licences are held too.
    const SmartPointer<Entry> repeated = findUsageEntry(*feature, user, userHost, handle);
    if (!repeated.isNull()) {
      Entry& joined = *repeated.get();
      joined.setLicenses(ReportNumbers::sum(std::int64_t{joined.getLicenses()} + used,
                                            "Licences in use of " + name + " by " + user));
      if (LoggerUnit::getDebugLevel() > 4) {
        logger().debug(5, "   Joined entry: feature=\"%s\", user=\"%s\", handle=%s, used=%i",
                       LoggerUnit::params()
                           << feature->getName() << user << handle << joined.getLicenses());
      }
      continue;
    }

    SmartPointer<Entry> entry(new Entry());
    Entry& added = *entry.get();
    added.setLock(Feature::kNoLock, "");
    added.setServerHost(host);
    added.setServerPort(port);
    added.setFeatureName(feature->getName());
    added.setUser(user);
    added.setHost(userHost);
    added.setVersion(appVersion);
    added.setLicenses(used);
    added.setStartTime(start);
    added.setHandle(handle);
    if (LoggerUnit::getDebugLevel() > 4) {
      logger().debug(5,
                     "   Added entry: feature=\"%s\", user=\"%s\", host=\"%s\", appver=\"%s\", "
                     "used=%i, start=%s, handle=%s",
                     LoggerUnit::params() << feature->getName() << user << userHost << appVersion
                                          << used << start.toStringLocal(true, false) << handle);
    }
    feature->addEntry(entry);
    usageEntries_.emplace(std::to_string(feature->getId()) + '\x1f' + added.getUser() + '\x1f' +
                              added.getHost() + '\x1f' + added.getHandle(),
                          entry);
  }
}

std::string RLM::versionName(std::string text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0) return text;
  const std::string_view major(text.data(), dot);
  const std::string_view minor(text.data() + dot + 1, text.size() - dot - 1);
  const auto digits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (digits(major) && digits(minor) && minor.find_first_not_of('0') == std::string_view::npos) {
    text.erase(dot);
  }
  return text;
}

SmartPointer<Entry> RLM::findUsageEntry(const Feature& feature, const std::string& user,
                                        const std::string& host, const std::string& handle) const {
  // Keyed as the entries store their values, so the test is the exact comparison with the
  // entry's user, host and handle ("0" for an entry without one).
  const auto found = usageEntries_.find(std::to_string(feature.getId()) + '\x1f' + user + '\x1f' +
                                        host + '\x1f' + handle);
  return found == usageEntries_.end() ? SmartPointer<Entry>() : found->second;
}

}  // namespace Zorvat
