/*
 * Reads the status reports of the Elan licence manager and its relatives into products, features
 * and entries. parseStatusOutput joins the first line's words before "-", matches them against the
 * known vendor markers and hands the rest to parseProduct. That method walks the tokens: "Server"
 * sets the server name, "CID" opens a users table, a word at the very start of a line begins a
 * feature line, and any other word starts an entry. Entries collect in pendingFeature_ until
 * parseFeatureLine gives them to the feature whose line follows, and readFeature takes that
 * feature's licence count and expiry. The number-to-name map is read once into static storage that
 * all objects share.
 */
#include "seatrak/licensetypes/Abaqus.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "common/DateTime.h"
#include "common/Exception.h"
#include "common/FileBase.h"
#include "common/FileOps.h"
#include "common/FilePlain.h"
#include "common/StringTools.h"
#include "seatrak/licensetypes/ReportNumbers.h"

namespace Zorvat {

// Stays empty unless setMapFile registers a file that exists; while empty, readMap reads nothing.
std::string Abaqus::mapFile_;
// Once it holds any mapping, later readMap calls return at once, so the file is read by the first
// construction that finds it registered.
std::map<int, std::string> Abaqus::featureNames_;

namespace {

// The first line's words before "-", lower-cased, and the vendor each names; in the order
// the mismatch message lists them.
struct VendorMarker {
  std::string_view marker;
  std::string_view vendor;
};
// Markers are compared whole, so "elanlicensemanager" and "elanlicensemanager(ghs)" select
// different vendors; two of the markers share the vendor greenhill.
constexpr std::array<VendorMarker, 5> kVendors = {{
    {"arbortextlicensemanager", "arbortext"},
    {"elanlicensemanager", "abaqus_elan"},
    {"elanlicensemanager(ghs)", "greenhill"},
    {"ghslicensemanager", "greenhill"},
    {"licensemanagerforvalisys/nt", "valisys"},
}};

bool endsWithColon(const std::string& word) { return !word.empty() && word.back() == ':'; }

// Removes at most one trailing c: "cae::" becomes "cae:".
void dropFinal(std::string& text, char c) {
  if (!text.empty() && text.back() == c) text.pop_back();
}

// False for the empty string, so an empty feature name is not taken for a number.
bool allDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The feature name without its bracketed number: "cae [12]" gives "cae".
std::string baseName(const std::string& name) {
  const std::size_t open = name.find('[');
  if (open == std::string::npos) return name;
  const std::size_t close = name.find(']', open);
  std::string base = name;
  // A name that starts with "[" keeps its number: "[12]" becomes "12".
  if (open == 0) {
    if (close != std::string::npos) base.erase(close, 1);
    base.erase(0, 1);
    return base;
  }
  // Erases from the space before "[" through "]": for "cae [12]", open is 4 and close 7, so five
  // characters from index 3 go and "cae" stays; without a "]" everything from the space on goes.
  base.erase(open - 1, close == std::string::npos ? std::string::npos : close - open + 2);
  return base;
}

// Two-digit years of the expiry lines: 90-99 are the 1900s, the others this century.
int fullYear(int year) {
  // Negative years and years of three or four digits pass unchanged: 25 gives 2025, 95 gives 1995,
  // 2025 stays 2025.
  if (year < 0 || year >= 100) return year;
  return year > 89 ? year + 1900 : year + 2000;
}

}  // namespace

// serverName_ is still empty here, so this first pending feature carries no server attributes.
Abaqus::Abaqus() : ParserFrame("Abaqus", __FILE__) {
  readMap();
  pendingFeature_ = newPendingFeature();
}

// Members not named in the initializer start empty, so the copy's pending feature also carries no
// server attributes.
Abaqus::Abaqus(const Abaqus& other) : ParserFrame(other) { pendingFeature_ = newPendingFeature(); }

Abaqus::~Abaqus() = default;

void Abaqus::setMapFile(const std::string& path) {
  if (FileOps::exists(path)) {
    mapFile_ = path;
    logger().debug(1, "Abaqus feature number-name map: \"%s\".", LoggerUnit::params() << path);
  } else {
    logger().warning(1, LoggerUnit::params() << path);
  }
}

std::string Abaqus::mapFeatureNumber(int number) {
  const auto found = featureNames_.find(number);
  // An unmapped 12 gives "12", which readFeature compares with the name to see that nothing was
  // mapped; 12 mapped to cae gives "cae [12]".
  if (found == featureNames_.end()) return std::to_string(number);
  return found->second + " [" + std::to_string(number) + "]";
}

void Abaqus::readMap() {
  if (mapFile_.empty()) {
    logger().debug(1, "No Abaqus feature number-name map file registered.");
    return;
  }
  if (!featureNames_.empty()) return;
  try {
    FilePlain file(mapFile_);
    file.open(FM_READ);
    for (bool first = true; !file.atEOF(); first = false) {
      std::string line = file.readLine();
      // Only the first line may carry a UTF-8 byte-order mark.
      if (first) StringTools::dropUtf8Bom(line);
      StringTools::trim(line);
      if (line.empty() || line[0] == '#') continue;
      const std::size_t equals = line.find('=');
      // A line without "=" uses its whole text as the number and maps it to an empty name.
      std::string name = equals == std::string::npos ? "" : line.substr(equals + 1);
      StringTools::trim(name);
      // The first line of a number wins.
      featureNames_.emplace(toInt(line.substr(0, equals)), name);
    }
    file.close();
    logger().debug(1, "Read Abaqus feature number-name mappings.");
  } catch (FileException& caught) {
    caught.addLocation(__FILE__, __LINE__);
    // Either catalogue error only logs: mappings read before the failure stay, and construction
    // goes on.
    if (caught.getCode() == FL_EXISTS_NOT) {
      logger().error(1, LoggerUnit::params() << mapFile_);
    } else {
      logger().error(2, LoggerUnit::params() << mapFile_ << caught.getDetailedCode());
    }
    logger().debug(1, caught.getDetailedMessage());
  } catch (...) {
    logger().error(2, LoggerUnit::params() << mapFile_ << "Unknown");
  }
}

SmartComparisonPointer<Feature> Abaqus::newPendingFeature() {
  // In this file the pending feature is only a holder for entries read before their feature line;
  // parseFeatureLine moves them out.
  SmartComparisonPointer<Feature> pending = createFeature(&productNames_);
  if (!serverName_.empty()) {
    ProductNameGenerator& names = pending->getNameGenerator();
    names.setAttribute("server", serverName_);
    names.setAttribute("cluster", serverName_);
    names.setAttribute("cmp", serverName_);
  }
  return pending;
}

void Abaqus::parseStatusOutput() {
  logParsing();
  std::string marker;
  Token token;
  // Non-word tokens are skipped and words are joined without spaces, so "Elan License Manager -"
  // yields "elanlicensemanager".
  while (tokenizer_.next(token)) {
    if (!token.isWord) continue;
    if (token.text == "-") break;
    marker += token.text;
  }
  StringTools::makeLower(marker);
  std::vector<std::string> expected;
  bool matched = false;
  // Every marker goes into expected whether or not it matches, so the list passed on names all
  // known managers in table order; vendor_ and the vendor attribute are set only on a match.
  for (const VendorMarker& known : kVendors) {
    expected.emplace_back(known.marker);
    if (known.marker != marker) continue;
    matched = true;
    vendor_ = known.vendor;
    productNames_.setAttribute("vendor", vendor_);
  }
  parseAfterMarker(matched, "Abaqus", marker, quoteMarkers(expected),
                   [this](SmartPointer<Product>& product) { parseProduct(product); });
}

void Abaqus::parseProduct(SmartPointer<Product>& product) {
  logProductStart(*product.get());
  // Both lists start empty for each report; readServer appends each server name to
  // serverListText_.
  serverListText_.clear();
  licenseFileText_.clear();
  // Entries of one report never wait for a feature line of the next one.
  pendingFeature_ = newPendingFeature();
  tableHasPack_ = false;
  // A feature line without a version takes the one of the last feature line that had one.
  std::string version;
  // Set by a line feed and cleared by any other token, so only a word with nothing before it on
  // its line starts a feature line; indented rows are read as entries.
  bool lineStart = false;
  Token token;
  while (tokenizer_.next(token)) {
    if (!token.isWord) {
      lineStart = false;
      continue;
    }
    if (token.text == "\n") {
      lineStart = true;
      continue;
    }
    const bool startsLine = lineStart;
    lineStart = false;
    // "Server" and "CID" are recognised wherever they occur, before the line-start test.
    if (token.text == "Server") {
      readServer();
      // Entries still waiting are now held under the new server's name attributes, as
      // newPendingFeature would set them.
      ProductNameGenerator& names = pendingFeature_->getNameGenerator();
      names.setAttribute("server", serverName_);
      names.setAttribute("cluster", serverName_);
      names.setAttribute("cmp", serverName_);
    } else if (token.text == "CID") {
      readTableHeading();
    } else if (startsLine) {
      parseFeatureLine(*product.get(), token.text, version);
    } else {
      // The word is the entry's first column, so it is put back for readEntry to read.
      tokenizer_.stepBack();
      SmartPointer<Entry> entry(new Entry());
      readEntry(*entry.get());
      pendingFeature_->addEntry(entry);
    }
  }
  if (serverListText_.empty()) serverListText_ = "{no server list}";
}

void Abaqus::readServer() {
  Token token;
  // "Server" must be followed by a word ending in ":", such as "lic01:", else the output is
  // rejected.
  if (!tokenizer_.nextWord(token) || !endsWithColon(token.text)) {
    throw SeatrakException(SeatrakException::ST_BAD_OUTPUT, "Server:", sourceFile_, __LINE__);
  }
  token.text.pop_back();
  serverName_ = token.text;
  if (!serverListText_.empty()) serverListText_ += ',';
  serverListText_ += serverName_;
  addServerStatus(serverName_);
  logger().debug(4, "Got server %s.", LoggerUnit::params() << serverName_);
}

void Abaqus::readTableHeading() {
  tableHasPack_ = false;
  Token token;
  bool lineRead = false;
  // Stops at the line feed, at "PACK" (the table has a pack column) or at "User" with no PACK
  // seen.
  while (tokenizer_.nextWord(token)) {
    if (token.text == "\n") {
      lineRead = true;
      break;
    }
    if (token.text == "PACK") {
      tableHasPack_ = true;
      break;
    }
    if (token.text == "User") break;
  }
  // If a word stopped the scan, the rest of the heading line is skipped before the rule under it.
  if (!lineRead) tokenizer_.skipPast('\n');
  // The rule under the heading.
  tokenizer_.skipPast('\n');
  // The first row follows at once; an empty line there means the table has none.
  const std::string& text = *tokenizer_.getText();
  const std::size_t at = tokenizer_.getPosition();
  if (at >= text.size() || text[at] == '\n') return;
  SmartPointer<Entry> entry(new Entry());
  readEntry(*entry.get());
  pendingFeature_->addEntry(entry);
}

void Abaqus::toLineEnd() {
  const std::string& text = *tokenizer_.getText();
  const std::size_t end = text.find('\n', tokenizer_.getPosition());
  // The position lands on the line feed, not past it, so the next token read is that line feed and
  // parseProduct sees the following line start.
  tokenizer_.setPosition(end == std::string::npos ? text.size() : end);
}

bool Abaqus::nextWordOnLine(Token& token) {
  if (!tokenizer_.nextWord(token)) return false;
  if (token.text != "\n") return true;
  // The line feed is put back so callers' line-start logic still sees it.
  tokenizer_.stepBack();
  return false;
}

void Abaqus::readEntry(Entry& entry) {
  // Each entry needs a server host, so a users table before any "Server" line is rejected.
  if (serverName_.empty()) {
    throw SeatrakException(SeatrakException::ST_NO_SERVER, "", sourceFile_, __LINE__);
  }
  entry.setServerHost(serverName_);
  entry.setPrimeTime(getPrimeTimeStatus(DateTime()));
  logger().debug(4, "    Reading entry...");
  const auto badOutput = [this](const std::string& description, int line) {
    return SeatrakException(SeatrakException::ST_BAD_OUTPUT, description, sourceFile_, line);
  };
  // Where dot stands marks the problem: after the user when the text or line ended around "@",
  // before it when whitespace or a non-word came next to "@".
  const std::string dot = "\xB7";
  Token word;
  const auto requireWord = [this, &word, &badOutput] {
    if (!tokenizer_.nextWord(word)) throw badOutput("Entry", __LINE__);
  };

  // With "S 12 4711" these reads take S, 12 and 4711; without the S they take 12 and 4711, so CID
  // and PID are skipped either way.
  requireWord();
  if (word.text == "S") requireWord();
  requireWord();
  // A pack column sits before the user only when the heading named PACK.
  if (tableHasPack_) {
    requireWord();
    entry.setPack(word.text);
  }

  // The user is the last word before "@", which must follow it directly.
  std::string user;
  bool gap = false;
  // Whitespace-separated words replace one another, so in "a b@c" the user is "b"; the word must
  // touch "@".
  for (;;) {
    if (!tokenizer_.next(word)) throw badOutput(user + dot, __LINE__);
    if (!word.isWord) {
      gap = true;
      continue;
    }
    if (word.text == "@") {
      if (gap) throw badOutput(dot + user, __LINE__);
      break;
    }
    if (word.text == "\n") throw badOutput(user + dot, __LINE__);
    user = word.text;
    gap = false;
  }
  entry.setUser(user);
  if (debugging(5)) {
    logger().debug(5, "        Got user: %s", LoggerUnit::params() << user);
  }

  if (!tokenizer_.next(word)) throw badOutput(user + dot, __LINE__);
  if (!word.isWord) throw badOutput(dot + user, __LINE__);
  if (word.text == "\n") throw badOutput(user + dot, __LINE__);
  entry.setHost(word.text);
  if (debugging(5)) {
    logger().debug(5, "        Got host: %s", LoggerUnit::params() << word.text);
  }

  Token after;
  // A word touching the host must be "," followed at once by the TTY: "pc7,pts/1" gives display
  // "pts/1".
  if (tokenizer_.peek(after) && after.isWord) {
    if (after.text != ",") throw badOutput(after.text + "TTY", __LINE__);
    tokenizer_.skip();
    if (!tokenizer_.next(word) || !word.isWord || word.text == "\n") {
      throw badOutput("TTY", __LINE__);
    }
    entry.setDisplay(word.text);
    if (debugging(5)) {
      logger().debug(5, "        Got TTY: %s", LoggerUnit::params() << word.text);
    }
  }

  requireWord();
  entry.setFeatureName(word.text);
  // Skips the version column; month, day and clock follow, so "Jul 15 10:20" gives day 15, hour 10
  // and minute 20, and a clock without ":" gives minute 0.
  requireWord();
  requireWord();
  const std::string month = word.text;
  requireWord();
  const int day = toInt(word.text);
  requireWord();
  const std::string clock = word.text;
  const int monthNumber = getMonthNumber(month);
  // An unknown month name gives 0 and rejects the entry.
  if (monthNumber == 0) throw badOutput("Month:" + month, __LINE__);
  const std::size_t colon = clock.find(':');
  const int hour = toInt(clock.substr(0, colon));
  const int minute = colon == std::string::npos ? 0 : toInt(clock.substr(colon + 1));
  const DateTime start = makeStartTime(monthNumber, day, hour, minute);
  entry.setStartTime(start);
  if (debugging(5)) {
    logger().debug(5, "        Got start: %s",
                   LoggerUnit::params() << start.toStringLocal(true, false));
  }
  toLineEnd();

  // A next line such as "   3 tokens" gives the licences the user holds.
  Token count;
  Token unit;
  // Looks past the line feed at the next line's first two words; the unit need only start with
  // "token", so "token" and "tokens" both count.
  if (tokenizer_.peekWord(count, 2) && count.text != "\n" && tokenizer_.peekWord(unit, 3) &&
      unit.text.compare(0, 5, "token") == 0) {
    const int held = ReportNumbers::count(count.text, "Licences in use");
    entry.setLicenses(held);
    if (debugging(5)) {
      logger().debug(5, "        Got licenses held: %i", LoggerUnit::params() << held);
    }
    // Steps over the line feed so toLineEnd consumes the count line too.
    tokenizer_.setPosition(tokenizer_.getPosition() + 1);
    toLineEnd();
  } else {
    // Without a count line the user holds one licence.
    entry.setLicenses(1);
    logger().debug(5, "        Got no licenses held. Assuming 1.");
  }
}

std::string Abaqus::readFeatureName(const std::string& first, std::string& version) {
  std::string name;
  std::string word = first;
  Token token;
  bool ended = false;
  for (;;) {
    // A "," ends the name but leaves the line for pack and version; a word ending in ":" or the
    // line's end ends the whole name part.
    if (word == ",") break;
    if (!name.empty()) name += ' ';
    name += word;
    if (endsWithColon(word) || !nextWordOnLine(token)) {
      ended = true;
      break;
    }
    word = token.text;
  }
  while (!ended && nextWordOnLine(token)) {
    // "cae, pack 3:" names the feature "cae pack 3", the form parseFeatureLine rebuilds from an
    // entry's feature name and pack.
    if (token.text == "pack") {
      if (!nextWordOnLine(token)) break;
      name += " pack " + token.text;
      featureHasPack_ = true;
    } else if (token.text == "version") {
      // The version is the second word after "version", without a final ":".
      if (!nextWordOnLine(token) || !nextWordOnLine(token)) break;
      version = token.text;
      dropFinal(version, ':');
    }
    ended = endsWithColon(token.text);
  }
  dropFinal(name, ':');
  return name;
}

void Abaqus::parseFeatureLine(Product& product, const std::string& first, std::string& version) {
  // Cleared per line; only readFeatureName sets it, on a "pack" word.
  featureHasPack_ = false;
  const std::string name = readFeatureName(first, version);
  SmartComparisonPointer<Feature> feature = createFeature(&productNames_);
  feature->setName(name);
  ProductNameGenerator& names = feature->getNameGenerator();
  names.setAttribute("server", serverName_);
  names.setAttribute("cluster", serverName_);
  names.setAttribute("cmp", serverName_);
  if (!version.empty()) {
    std::string text = version;
    feature->setVersion(text);
  }

  // A feature already in the product keeps its licences and expiry; its line and at most one
  // following Starts or Expires line are skipped.
  const SmartComparisonPointer<Feature> existing = product.findFeature(feature);
  if (existing.isLive()) {
    if (debugging(5)) {
      logger().debug(5, "Feature %s existed.", LoggerUnit::params() << name);
    }
    feature = existing;
    toLineEnd();
    Token next;
    if (tokenizer_.peekWord(next, 2) && (next.text == "Expires" || next.text == "Starts")) {
      tokenizer_.setPosition(tokenizer_.getPosition() + 1);
      toLineEnd();
    }
  } else {
    if (debugging(5)) {
      logger().debug(5, "Feature %s was created.", LoggerUnit::params() << name);
    }
    feature->setDaemon(vendor_);
    feature->setKind(Feature::kKindFeature);
    readFeature(*feature);
  }

  // The entries listed before this line: all of them, or for a pack feature those of its
  // feature and pack; the others wait for the next feature line.
  const std::string base = baseName(feature->getName());
  // For "cae pack 3", an entry for cae with pack 3 builds "cae pack 3" and joins; one with pack 4
  // stays pending. Without a pack every entry joins.
  SmartComparisonPointer<Feature> pending = newPendingFeature();
  for (const SmartPointer<Entry>& entry : pendingFeature_->getEntries()) {
    SmartPointer<Entry> copy = entry.get()->duplicate("");
    const Entry& e = *entry.get();
    if (!featureHasPack_ || e.getFeatureName() + " pack " + e.getPack() == base) {
      feature->addEntry(copy);
      if (debugging(5)) {
        logger().debug(5, "        Added entry by user %s, host %s, to feature.",
                       LoggerUnit::params() << e.getUser() << e.getHost());
      }
    } else {
      pending->addEntry(copy);
    }
  }
  pendingFeature_ = pending;

  // An expired feature is not added, and the entries it took stay with it instead of returning to
  // the pending feature.
  if (feature->getExpiry() < DateTime()) {
    logger().debug(2, "Feature \"%s\" has expired.", LoggerUnit::params() << feature->getName());
    return;
  }
  addOrJoin(product, feature);
}

void Abaqus::readFeature(Feature& feature) {
  feature.setPrimeTime(getPrimeTimeStatus(DateTime()));
  logger().debug(4, "Reading feature...");
  const std::string name = feature.getName();
  // Only all-digit names are looked up; a name such as "cae" is left as it is.
  if (allDigits(name)) {
    const std::string mapped = mapFeatureNumber(toInt(name));
    if (mapped != name) {
      if (debugging(5)) {
        logger().debug(5, "   Mapped feature number %s to \"%s\".",
                       LoggerUnit::params() << name << mapped);
      }
      feature.setName(mapped);
    }
  }

  Token token;
  // The word after the name part is the licence count: "10 licenses available" gives 10; a line
  // with nothing more gives 0.
  const int licenses =
      nextWordOnLine(token) ? ReportNumbers::count(token.text, "Licence count") : 0;
  feature.setLicenses(licenses);
  if (debugging(5)) {
    logger().debug(5, "    Got available licenses: %i", LoggerUnit::params() << licenses);
  }
  toLineEnd();

  bool expires = false;
  Token first;
  // Each following line whose first word is Starts or Expires is consumed; only Expires sets the
  // date, and a later one overrides an earlier.
  while (tokenizer_.peekWord(first, 2) && (first.text == "Starts" || first.text == "Expires")) {
    if (first.text == "Expires") {
      Token date;
      std::string text;
      if (tokenizer_.peekWord(date, 3) && date.text != "\n") text = date.text;
      // "Dec-31-25." loses its ".", then gives month Dec, day 31 and year 25, which fullYear makes
      // 2025.
      dropFinal(text, '.');
      const std::string month = StringTools::split(text, '-');
      const std::string day = StringTools::split(text, '-');
      DateTime expiry(std::int64_t{0});
      expiry.set(fullYear(toInt(text)), getMonthNumber(month), toInt(day), 0, 0, 0, false);
      feature.setExpiry(expiry);
      expires = true;
      if (debugging(5)) {
        logger().debug(5, "    Got expiration date: %s",
                       LoggerUnit::params() << expiry.toStringLocal(true, false));
      }
    }
    tokenizer_.setPosition(tokenizer_.getPosition() + 1);
    toLineEnd();
  }
  if (!expires) {
    // Without an Expires line the expiry is the maximum date, so the expiry test in
    // parseFeatureLine always keeps the feature.
    feature.setExpiry(DateTime(DateTime::Max));
    logger().debug(5, "    Got no expiration date.");
  }
}

}  // namespace Zorvat
