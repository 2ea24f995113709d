/*
 * Reads a ClearCase licensing report into features and entries of a product. parseStatusOutput
 * joins the first three non-empty words and lets parseAfterMarker run parseProduct only when they
 * spell the marker. parseProduct rereads the output line by line. A server line sets the current
 * server, a section line opens a feature, and the licence, maximum and active lines fill it. The
 * statistics line adds the feature to the product. readLicenseLine and readUsers read further
 * lines from the same tokenizer, so the main loop goes on after what they consumed.
 */
#include "seatrak/licensetypes/ClearCase.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/CharSearcher.h"
#include "common/DateTime.h"
#include "common/DateTimeT.h"
#include "common/StringTools.h"
#include "common/TimeSpan.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ReportNumbers.h"

namespace Zorvat {

namespace {

// The words of "Licensing information for" with the blanks removed, as readMarker joins them.
constexpr std::string_view kMarker = "Licensinginformationfor";
constexpr std::string_view kServerLine = "License server on host";
constexpr std::string_view kSectionLine = "Licensing information for";
constexpr std::string_view kStatisticsLine = "License Usage Statistics:";
constexpr std::string_view kLicensesLine = "LICENSES:";
constexpr std::string_view kMaximumLine = "Maximum active users allowed:";
constexpr std::string_view kActiveLine = "ACTIVE users:";
// The line number the input error of a short licence block is logged with.
constexpr int kShortLicenseBlock = 269;
// Minutes beyond this are no session length; they are held here so the seconds cannot
// overflow.
constexpr long long kMaxMinutes = 1000000000000LL;

bool startsWith(const std::string& line, std::string_view prefix) {
  // A line shorter than the prefix compares unequal, so it never counts as starting with it.
  return line.compare(0, prefix.size(), prefix) == 0;
}

void dropFinalDot(std::string& text) {
  if (!text.empty() && text.back() == '.') text.pop_back();
}

// Cuts the text up to the first blank off rest, and the blanks in front of what is left.
std::string cutWord(std::string& rest) {
  std::string word = StringTools::split(rest, ' ');
  StringTools::trimSpaceLeft(rest);
  return word;
}

}  // namespace

ClearCase::ClearCase() : ParserFrame("ClearCase", __FILE__) {}

ClearCase::ClearCase(const ClearCase& other) : ParserFrame(other) {}

ClearCase::~ClearCase() = default;

void ClearCase::parseStatusOutput() {
  logParsing();
  const std::string marker = readMarker();
  parseAfterMarker(marker == kMarker, "ClearCase", marker, quoteMarkers({std::string(kMarker)}),
                   [this](SmartPointer<Product>& product) { parseProduct(product); });
}

// Reads with the tokenizer's own searcher, before the line searcher is lent, and stops after three
// non-empty words or at the end.
std::string ClearCase::readMarker() {
  std::string marker;
  int words = 0;
  Token token;
  while (words < 3 && tokenizer_.next(token)) {
    if (!token.isWord) continue;
    StringTools::trimSpace(token.text);
    if (token.text.empty()) continue;
    marker += token.text;
    ++words;
  }
  return marker;
}

void ClearCase::parseProduct(SmartPointer<Product>& product) {
  logProductStart(*product.get());
  serverListText_.clear();
  licenseFileText_.clear();
  // The tokenizer reads whole lines through this searcher for the parse. It is reset to position
  // 0, so the marker words are read again as part of the first line.
  CharSearcher lines('\n');
  SearcherLoan loan(tokenizer_, &lines);
  tokenizer_.setPosition(0);

  std::string server;
  // The section being read; it reaches the product only at its statistics line.
  SmartComparisonPointer<Feature> feature;
  Token token;
  while (tokenizer_.nextWord(token)) {
    std::string& line = token.text;
    StringTools::trimSpace(line);
    if (line.empty()) continue;
    // A trailing dot is dropped from every line before it is compared.
    dropFinalDot(line);
    if (startsWith(line, kServerLine)) {
      // For "License server on host \"srv1\"." the dot is already gone, and unQuote leaves "srv1".
      server = line.substr(kServerLine.size());
      StringTools::trimSpace(server);
      dropFinalDot(server);
      StringTools::unQuote(server);
      appendServerListItem(server);
      productNames_.setAttribute("server", server);
      addServerStatus(server);
    } else if (startsWith(line, kSectionLine)) {
      // A new section replaces a feature whose statistics line never came, and that feature never
      // reaches the product.
      feature = createPlainFeature(&productNames_);
      std::string name = line.substr(kSectionLine.size());
      StringTools::trimSpaceLeft(name);
      feature->setName(name);
      logger().debug(5, "Got feature \"%s\".", LoggerUnit::params() << name);
    } else if (!feature.isLive()) {
      continue;
    } else if (startsWith(line, kStatisticsLine)) {
      ProductNameGenerator& names = feature->getNameGenerator();
      names.setAttribute("server", server);
      names.setAttribute("cluster", server);
      names.setAttribute("cmp", server);
      // The feature reaches the product only here and is then cleared, so the lines that follow
      // wait for the next section.
      product.get()->addFeature(feature);
      logger().debug(5, "Done with feature \"%s\".", LoggerUnit::params() << feature->getName());
      feature.setNull();
    } else if (startsWith(line, kLicensesLine)) {
      // A licence block cut short ends the parse. Features already added stay.
      if (!readLicenseLine(*feature)) {
        logger().debug(1, "ERROR in input. %i", LoggerUnit::params() << kShortLicenseBlock);
        return;
      }
    } else if (startsWith(line, kMaximumLine)) {
      const int licenses = ReportNumbers::count(line.substr(kMaximumLine.size()), "Licence count");
      feature->setLicenses(licenses);
      logger().debug(5, "   Available licenses=%i.", LoggerUnit::params() << licenses);
    } else if (startsWith(line, kActiveLine)) {
      // A clock time that cannot be read ends the parse, keeping what was added.
      if (!readUsers(*feature, server)) return;
    }
  }
}

bool ClearCase::readLicenseLine(Feature& feature) {
  Token token;
  // The column heading, then the licence line itself.
  if (!tokenizer_.nextWord(token) || !tokenizer_.nextWord(token)) return false;
  std::string rest = StringTools::getSpaceTrimmed(token.text);
  // The first word is dropped, the second is the date and the third the key.
  cutWord(rest);
  const std::string date = cutWord(rest);
  const std::string key = cutWord(rest);

  std::vector<std::string> pieces;
  StringTools::split(date, '/', pieces, 2147483647, true);
  // "12/31/20" splits into month 12, day 31 and year 20, which becomes 2020. The expiry is then
  // midnight of that date plus one day.
  if (pieces.size() == 3) {
    int year = toInt(pieces[2]);
    // Two-digit years are this century's; a full year stands as it is.
    if (year >= 0 && year < 100) year += 2000;
    DateTime expiry(std::int64_t{0});
    expiry.set(year, toInt(pieces[0]), toInt(pieces[1]), 0, 0, 0, false);
    // The licence holds through its last day.
    expiry += TimeSpan(std::int64_t{86400});
    feature.setExpiry(expiry);
    logger().debug(5, "   Expiration date=%s.",
                   LoggerUnit::params() << expiry.toStringLocal(true, false));
  }
  // The key is set even when the date could not be read.
  feature.setKey(key);
  return true;
}

bool ClearCase::readUsers(Feature& feature, const std::string& server) {
  Token token;
  // A block with no heading line adds no user and does not stop the parse.
  if (!tokenizer_.nextWord(token)) return true;  // the column heading
  while (tokenizer_.nextWord(token)) {
    std::string rest = StringTools::getSpaceTrimmed(token.text);
    // A line of blanks ends the block.
    if (rest.empty()) return true;
    if (startsWith(rest, kStatisticsLine)) {
      // The main loop reads it again and completes the section.
      tokenizer_.stepBack();
      return true;
    }
    // Per user line, the words are taken in turn: user, a skipped word, the minutes, two more
    // skipped words, and the rest as the clock time.
    const std::string user = cutWord(rest);
    logger().debug(5, "   Got user %s.", LoggerUnit::params() << user);
    cutWord(rest);
    // strtoll gives 0 for text that is not a number, so such a line counts as a session of no
    // minutes.
    long long minutes = std::strtoll(cutWord(rest).c_str(), nullptr, 10);
    if (minutes > kMaxMinutes) minutes = kMaxMinutes;
    if (minutes < -kMaxMinutes) minutes = -kMaxMinutes;
    cutWord(rest);
    cutWord(rest);
    // A line too short for a clock time is no user line.
    if (rest.empty()) return true;
    // The last character is cut from the rest before it is read as a clock time.
    rest.pop_back();
    try {
      // Today's GMT date with the line's clock time, then set back by the session minutes. Clock
      // 10:20:00 with 30 minutes gives 09:50:00 today.
      DateTimeT fields = DateTime().getDateTimeGmt();
      fields.time.fromString(rest);
      DateTime start(fields);
      start -= TimeSpan(static_cast<std::int64_t>(minutes) * 60);
      SmartPointer<Entry> entry(new Entry());
      entry.get()->setUser(user);
      entry.get()->setStartTime(start);
      entry.get()->setLicenses(1);
      entry.get()->setServerHost(server);
      feature.addEntry(entry);
    } catch (TimeException& caught) {
      caught.addLocation(sourceFile_, __LINE__);
      logger().error(11, LoggerUnit::params() << typeName_ << caught.getDetailedCode());
      logger().debug(1, caught.getDetailedMessage());
      return false;
    }
  }
  return true;
}

}  // namespace Zorvat
