/*
 * Reads the Beta status tool's report into features, entries and packages of the latest status
 * product. parseStatusOutput lends the line searcher to the tokenizer and runs parseReport in the
 * frame's guard. parseReport checks the first line for the marker, then loops over lines: a
 * "Trying" line sets the current daemon, the users title hands over to parseUsers and the package
 * title to parsePackage. Both read further lines from the same tokenizer and return where the loop
 * goes on. parseUsers makes features and one entry per user and host, counting rows as licences.
 * parsePackage makes packages, then applies feature rows and removes the first package.
 */
#include "seatrak/licensetypes/Beta.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/DateTimeT.h"
#include "common/StringTools.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/model/Entry.h"
#include "seatrak/model/EntryIndex.h"
#include "seatrak/model/Package.h"

namespace Zorvat {

namespace {

// Matched against the whole trimmed line without regard to case, as is kUsersTitle.
constexpr char kMarker[] = "Trying *@*";
constexpr char kUsersTitle[] = "Usage Report for users:*";
constexpr std::string_view kPackageTitle = "STATUS REPORT";
constexpr std::string_view kUsersHeading = "USER NAME@HOST";
constexpr std::string_view kTrying = "Trying";
constexpr std::string_view kPackageHeading = "PACKAGE";

bool startsWithIgnoringCase(const std::string& line, std::string_view prefix) {
  // The length test comes first, so subIMatch is only asked about a prefix that fits inside the
  // line.
  return line.size() >= prefix.size() && StringTools::subIMatch(line, std::string(prefix), 0);
}

bool equalsIgnoringCase(const std::string& line, std::string_view text) {
  // Equal length plus a matching prefix means the whole line equals text, ignoring case.
  return line.size() == text.size() && startsWithIgnoringCase(line, text);
}

// Rows are told apart by this count. Users rows need at least three bars for columns 0 to 3.
// Package rows have exactly three, and package-feature rows have more, reaching column 4.
std::size_t bars(const std::string& line) {
  return static_cast<std::size_t>(std::count(line.begin(), line.end(), '|'));
}

// A dotted IPv4 address such as 192.0.2.7: four numbers of one to three digits.
bool isIPv4(const std::string& text) {
  int parts = 0;
  int digits = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      if (++digits > 3) return false;
    } else if (c == '.' && digits > 0) {
      ++parts;
      digits = 0;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0;
}

int clampToInt(std::int64_t value) {
  // Clamped in 64 bits first, so the cast never sees a value outside int.
  return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// The name attributes of a feature made or taken over in one daemon's section.
void setDaemonAttributes(Feature& feature, const std::string& host, const std::string& port) {
  ProductNameGenerator& names = feature.getNameGenerator();
  // For port "7070" and host "lic01" the daemon attributes read "7070@lic01".
  const std::string daemon = port + "@" + host;
  names.setAttribute("server", host);
  names.setAttribute("cluster", host);
  names.setAttribute("server-port", port);
  names.setAttribute("server+", daemon);
  names.setAttribute("cluster+", daemon);
}

// REQUIRES: ratio and every entry's licences are counts (not negative).
void multiplyEntries(Feature& feature, int ratio) {
  for (const SmartPointer<Entry>& entry : feature.getEntries()) {
    if (entry.isNull()) continue;
    // The product is taken in 64 bits so the multiplication itself cannot overflow. For example,
    // 25 licences times ratio 4 gives 100.
    const std::int64_t held = static_cast<std::int64_t>(entry.get()->getLicenses()) * ratio;
    // A count beyond the range would be written in floating-point form, or held at a limit.
    if (held > INT_MAX) {
      throw SeatrakException(ST_BAD_OUTPUT,
                             "Licences in use of " + feature.getName() + " times the ratio " +
                                 std::to_string(ratio) + " are beyond 2147483647",
                             __FILE__, __LINE__);
    }
    entry.get()->setLicenses(static_cast<int>(held));
  }
}

}  // namespace

int Beta::monthOf(const std::string& word) {
  // A word of digits only is read as the month number. Otherwise dots are dropped, so "Jan." is
  // looked up as "Jan".
  if (std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return toInt(word);
  }
  return getMonthNumber(StringTools::getRemoveChars(word, "."));
}

Beta::Beta() : ParserFrame("Beta", __FILE__) { lineSearcher_.setSeparator('\n'); }

Beta::Beta(const Beta& other) : ParserFrame(other) { lineSearcher_.setSeparator('\n'); }

Beta::~Beta() = default;

void Beta::parseStatusOutput() {
  logParsing();
  // Set at each parse, not at construction.
  tokenizer_.setSearcher(&lineSearcher_);
  ensureProduct();
  runGuarded([this] { parseReport(); });
}

void Beta::parseReport() {
  Token token;
  std::string line;
  // The first line trimmed, or empty when the report has none.
  if (tokenizer_.nextWord(token)) line = StringTools::getSpaceTrimmed(token.text);
  if (!StringTools::patternIMatch(kMarker, line)) {
    rejectReport("Beta", line, quoteMarkers({kMarker}), __LINE__);
  }
  // The daemon of the last "Trying" line: the section that is being read.
  std::string host;
  std::string port;
  std::string unreadLine;
  for (;;) {
    if (StringTools::patternIMatch(kMarker, line)) {
      // For "Trying 7070@lic01": the first split drops "Trying", the port is "7070" and the rest
      // is "lic01", taken up to the first blank.
      std::string rest = line;
      StringTools::split(rest, ' ');
      StringTools::trimSpace(rest);
      port = StringTools::getSpaceTrimmed(StringTools::split(rest, '@'));
      StringTools::trimSpace(rest);
      const std::string address = rest.substr(0, rest.find_first_of(" \t"));
      if (isIPv4(address)) {
        host = address;
      } else {
        // A host with its domain counts by its own name.
        host = StringTools::getSpaceTrimmed(rest.substr(0, rest.find('.')));
      }
      appendServerListItem(port + "@" + host);
      // Each "Trying" line that is read adds one server list item and one server status, even for
      // a daemon that never answered.
      addServerStatus(host);
    } else if (StringTools::patternIMatch(kUsersTitle, line)) {
      // The host and port of the last "Trying" line go with the table. They are empty when the
      // table comes before any daemon line.
      parseUsers(host, port);
    } else if (equalsIgnoringCase(line, kPackageTitle)) {
      parsePackage(host, port);
    } else if (unreadLine.empty() && !line.empty()) {
      // Every other line of the trace (failed daemons, carets) says nothing about usage.
      unreadLine = line;
    }
    // The loop ends only at the end of the input. Each table reader returns at a line that this
    // loop reads next.
    if (!tokenizer_.nextWord(token)) break;
    line = StringTools::getSpaceTrimmed(token.text);
  }
  // Without a feature, a trace with lines of another kind (a daemon that did not answer,
  // tables whose titles could not be read) says nothing of the licences: they must not all
  // pass for gone.
  if (!unreadLine.empty() && !latestStatus_.get()->hasFeatures()) {
    rejectReport("Beta", unreadLine, quoteMarkers({kUsersTitle, std::string(kPackageTitle)}),
                 __LINE__);
  }
}

void Beta::parseUsers(const std::string& host, const std::string& port) {
  Product& product = *latestStatus_.get();
  // The entries of each feature by user and host: a busy report has thousands of rows.
  std::unordered_map<const Feature*, std::unique_ptr<EntryIndex>> usersOf;
  Token token;
  std::vector<std::string> columns;
  for (;;) {
    // A mark is set before every read, so the title of the next table can be handed back.
    tokenizer_.mark();
    if (!tokenizer_.nextWord(token)) return;
    const std::string line = StringTools::getSpaceTrimmed(token.text);
    if (equalsIgnoringCase(line, kPackageTitle)) {
      // The daemon loop reads the title again and starts the package table.
      tokenizer_.returnToMark();
      return;
    }
    // Skipping rows with fewer than three bars makes sure columns 0 to 3 exist below.
    if (startsWithIgnoringCase(line, kUsersHeading) || bars(line) < 3) continue;

    StringTools::split(line, "|", columns, 2147483647);
    // Columns are user@host, feature, PID and start. When parseDateTime rejects the start text,
    // start keeps its default value.
    const std::string name = StringTools::getSpaceTrimmed(columns[1]);
    DateTime start;
    parseDateTime(columns[3], start);
    // "user@host(anything)": the user before the at sign, the host up to the parenthesis.
    const std::string& who = columns[0];
    // "jdoe@pc7(x)" gives user "jdoe" and host "pc7". Without an at sign the whole text is the
    // user and the host is empty.
    const std::size_t at = who.find('@');
    const std::string user = who.substr(0, at);
    std::string userHost;
    if (at != std::string::npos) {
      userHost = who.substr(at + 1);
      userHost = userHost.substr(0, userHost.find('('));
    }

    // A feature of this name already made, from this daemon or an earlier one, is reused with the
    // attributes it already has.
    SmartComparisonPointer<Feature> feature = product.findFeature(name);
    if (feature.isLive()) {
      logger().debug(5, "Found existing feature \"%s\"", LoggerUnit::params() << name);
    } else {
      feature = createPlainFeature(&productNames_);
      logger().debug(5, "Created feature \"%s\"", LoggerUnit::params() << name);
      feature->setName(name);
      setDaemonAttributes(*feature, host, port);
      // The pointer addOrJoin returns is used from here on, so rows go to the feature the product
      // actually holds.
      feature = addOrJoin(product, feature);
    }

    // One entry per user and host; each further row of theirs is one more licence.
    std::unique_ptr<EntryIndex>& users = usersOf[feature.get()];
    if (!users) users = std::make_unique<EntryIndex>(feature->getEntries());
    // Looked up with version "0", which is what entries made here carry. A second row for jdoe on
    // pc7 raises that entry from 1 to 2.
    const SmartPointer<Entry> same = users->find(user, "", userHost, "0");
    if (!same.isNull()) {
      same.get()->setLicenses(clampToInt(std::int64_t{same.get()->getLicenses()} + 1));
      continue;
    }
    SmartPointer<Entry> entry(new Entry());
    Entry& e = *entry.get();
    e.setLock(Feature::kNoLock, "");
    e.setFeatureName(name);
    e.setUser(user);
    e.setHost(userHost);
    e.setLicenses(1);
    e.setStartTime(start);
    e.setServerHost(host);
    e.setServerPort(toInt(port));
    e.setVersion("0");
    feature->addEntry(entry);
    // Tells the index about the entry addEntry just appended, so the next row of the same user
    // finds it.
    users->added();
  }
}

void Beta::parsePackage(const std::string& host, const std::string& port) {
  Product& product = *latestStatus_.get();
  Token token;
  std::vector<std::string> columns;
  while (tokenizer_.nextWord(token)) {
    const std::string line = StringTools::getSpaceTrimmed(token.text);
    // The "Trying" line is consumed here and is not read again by the daemon loop.
    if (startsWithIgnoringCase(line, kTrying)) break;
    if (startsWithIgnoringCase(line, kPackageHeading)) continue;
    const std::size_t barCount = bars(line);
    if (barCount < 3) continue;
    StringTools::split(line, "|", columns, 2147483647);

    if (barCount == 3) {
      // A package: name, issued, expires, licences.
      const std::string name = StringTools::getSpaceTrimmed(columns[0]);
      DateTime issued;
      DateTime expires(std::int64_t{0});
      // This default stays when the expires column is not in the form parseDate reads.
      expires.set(2037, 1, 1, 0, 0, 0, true);
      parseDate(columns[1], issued);
      parseDate(columns[2], expires);
      // A name the product already has, for example a feature from the users table, gets no
      // package.
      if (product.findFeature(name).isLive()) continue;
      SmartComparisonPointer<Feature> package(new Package(&productNames_));
      package->setKind(Feature::kKindPackage);
      package->setName(name);
      package->setIssued(issued);
      package->setExpiry(expires);
      package->setLicenses(ReportNumbers::count(columns[3], "Licences"));
      addOrJoin(product, package);
      continue;
    }

    // A feature of a package: "package:feature", licences, and a ratio by which every
    // licence its users hold counts.
    const std::string& named = columns[0];
    // "PKG:solve | 5 | 10 | x | 4" gives package "PKG", feature "solve", 5 licences, divisor 4 and
    // ratio 10 / 4 = 2, since integer division cuts. A divisor of 0 gives ratio 0.
    const std::size_t colon = named.find(':');
    const std::string packageName = StringTools::getSpaceTrimmed(named.substr(0, colon));
    const std::string featureName =
        colon == std::string::npos ? "" : StringTools::getSpaceTrimmed(named.substr(colon + 1));
    const int licenses = ReportNumbers::count(columns[1], "Licences");
    const int divisor = ReportNumbers::count(columns[4], "Divisor");
    const int ratio = divisor == 0 ? 0 : ReportNumbers::count(columns[2], "Ratio") / divisor;

    // A row without a colon turns the package of that name into a plain feature with version "0"
    // and multiplies the entries it holds. The pointer rekey returns is the one used afterwards.
    if (featureName.empty()) {
      const SmartComparisonPointer<Feature> found = product.findFeature(packageName);
      if (!found.isLive()) continue;
      const SmartComparisonPointer<Feature> feature =
          rekey(product, found, [&packageName](Feature& f) {
            f.setKind(Feature::kKindFeature);
            f.setName(packageName);
            std::string version = "0";
            f.setVersion(version);
          });
      setDaemonAttributes(*feature, host, port);
      multiplyEntries(*feature, ratio);
      continue;
    }

    const SmartComparisonPointer<Feature> package = product.findFeature(packageName);
    // A feature row whose package is not already in the product is skipped.
    if (!package.isLive()) continue;
    const DateTime issued = package->getIssued();
    const DateTime expiry = package->getExpiry();
    SmartComparisonPointer<Feature> feature = product.findFeature(featureName);
    if (!feature.isLive()) {
      // A feature not seen in the users table takes the package's dates and the row's licences. It
      // has no entries, so no ratio applies.
      feature = createPlainFeature(&productNames_);
      logger().debug(5, "Created feature \"%s\"", LoggerUnit::params() << featureName);
      feature->setName(featureName);
      setDaemonAttributes(*feature, host, port);
      feature->setIssued(issued);
      feature->setExpiry(expiry);
      feature->setLicenses(licenses);
      std::string version = "0";
      feature->setVersion(version);
      addOrJoin(product, feature);
      continue;
    }
    // A feature from the users table gets the row's licences and the package's dates. Its version
    // becomes "0" through rekey, and its entries are multiplied by the ratio.
    feature->setLicenses(licenses);
    feature->setIssued(issued);
    feature->setExpiry(expiry);
    feature = rekey(product, feature, [](Feature& f) {
      std::string version = "0";
      f.setVersion(version);
    });
    multiplyEntries(*feature, ratio);
  }

  // The first package in feature order goes again once its table is read.
  product.resetFeatures();
  for (SmartComparisonPointer<Feature> feature = product.nextFeature(); feature.isLive();
       feature = product.nextFeature()) {
    if (feature->getKind() == Feature::kKindPackage) {
      product.removeCurrent();
      break;
    }
  }
}

bool Beta::parseDateTime(const std::string& text, DateTime& out) {
  std::vector<std::string> words;
  // "Mon Jan 12 10:20:30 2015" splits into five words: weekday, month, day, clock and year.
  StringTools::split(text, ' ', words, 2147483647, true);
  if (words.size() != 5) return false;
  std::vector<std::string> clock;
  StringTools::split(words[3], ':', clock, 2147483647, true);
  if (clock.size() != 3) return false;
  // Starts from the present local time; every date and clock field below is then overwritten.
  DateTimeT fields = DateTime().getDateTimeLocal();
  fields.date.month = monthOf(words[1]);
  fields.date.day = toInt(words[2]);
  fields.date.year = toInt(words[4]);
  fields.time.hour = toInt(clock[0]);
  fields.time.minute = toInt(clock[1]);
  fields.time.second = toInt(clock[2]);
  out.set(fields);
  return true;
}

bool Beta::parseDate(const std::string& text, DateTime& out) {
  std::vector<std::string> words;
  StringTools::split(text, ' ', words, 2147483647, true);
  if (words.size() != 4) return false;
  DateTimeT fields = DateTime().getDateTimeLocal();
  fields.date.month = monthOf(words[1]);
  fields.date.day = toInt(words[2]);
  fields.date.year = toInt(words[3]);
  // Clearing the time gives midnight of the date read.
  fields.time = TimeT{};
  out.set(fields);
  return true;
}

}  // namespace Zorvat
