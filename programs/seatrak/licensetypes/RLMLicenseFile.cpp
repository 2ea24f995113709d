// The licence files of the RLM licence type: read once by the build into the tables of
// expiry dates, sharing options and token lists that the status parser consults.

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "common/Exception.h"
#include "common/FilePlain.h"
#include "common/FileUtils.h"
#include "common/StringTools.h"
#include "common/Token.h"
#include "logconf/CodePage.h"
#include "seatrak/licensetypes/RLM.h"
#include "seatrak/licensetypes/ReportNumbers.h"

namespace Zorvat {

namespace {

// Between the texts of two licence files in the combined licence text.
const char* const kFileSeparator = "----------**********----------\n";
constexpr std::uint64_t kReadBlock = 65536;

// Separates the fields of the keys by which shared checkouts are compared.
constexpr char kKeySeparator = '\x1f';

void readWholeFile(const std::string& path, std::string& raw) {
  FilePlain file(path);
  file.open(FM_READ);
  std::string block;
  for (;;) {
    const bool full = file.read(block, kReadBlock);
    raw += block;
    if (!full || block.empty()) break;
  }
  file.close();
}

// Appends the lines of one licence file: a UTF-8 byte-order mark at its start passed over,
// each line trimmed, only tabs and printable ASCII kept, blank lines left out and a line that
// this file already gave once not repeated. A line with nothing printable leaves a bare line
// end.
void appendLicenseLines(const std::string& raw, std::string& combined) {
  std::unordered_set<std::string> seen;
  std::string line;
  std::string kept;
  std::size_t start = StringTools::utf8BomLength(raw);
  while (start < raw.size()) {
    std::size_t end = raw.find('\n', start);
    if (end == std::string::npos) end = raw.size();
    line.assign(raw, start, end - start);
    start = end + 1;
    StringTools::trimSpace(line);
    if (line.empty()) continue;
    kept.clear();
    for (const char c : line) {
      if (c == '\t' || (c >= 0x20 && c <= 0x7E)) kept += c;
    }
    if (kept.empty()) {
      combined += '\n';
    } else if (seen.insert(kept).second) {
      combined += kept;
      combined += '\n';
    }
  }
}

bool isLicenseKeyword(const std::string& line) {
  return line.compare(0, 7, "FEATURE") == 0 || line.compare(0, 7, "LICENSE") == 0;
}

std::string lowered(const std::string& text) { return StringTools::getLower(text); }

}  // namespace

bool RLM::readLicenseFiles() {
  // A build tried again reads the files afresh: a token list read twice would count its
  // tokens twice, and an edited file would keep the values of the last try.
  expiries_.clear();
  shareOptions_.clear();
  tokenShares_.clear();
  if (servers_.size() < 2) return true;
  std::string combined;
  for (std::size_t i = 1; i < servers_.size(); ++i) {
    currentLicenseFile_ = servers_[i];
    const std::string& path = currentLicenseFile_;
    logger().debug(3, "Using license file: \"%s\"", LoggerUnit::params() << path);
    try {
      if (!combined.empty()) combined += kFileSeparator;
      std::string raw;
      readWholeFile(path, raw);
      appendLicenseLines(raw, combined);
      if (!completeLog_.isNull()) {
        logCompleteInput("License file: \"" + getServerList(false) + "\"", raw);
      }
    } catch (const FileException& caught) {
      FileException copy(caught);
      copy.addLocation(__FILE__, __LINE__);
      logger().error(3, LoggerUnit::params()
                            << typeName_ << getServerList(false) << copy.getDetailedCode());
      logger().debug(1, copy.getDetailedMessage());
      logger().warning(25, LoggerUnit::params() << typeName_ << "License file");
      return false;
    } catch (...) {
      logger().error(3, LoggerUnit::params() << typeName_ << getServerList(false) << "Unknown");
      logger().warning(25, LoggerUnit::params() << typeName_ << "License file");
      return false;
    }
    // Built anew after the preliminary poll.
    products_.setNull();
    std::string dir = FileUtils::getDirName(path);
    if (!dir.empty()) dir.pop_back();
    // A product name, which the logs hold in UTF-8; the path is the system's.
    productNames_.setAttribute("dir", CodePage::toUtf8(FileUtils::getBaseName(dir)));
  }
  if (combined.empty()) {
    logger().error(24, LoggerUnit::params() << typeName_);
    logger().warning(25, LoggerUnit::params()
                             << typeName_ << "License file invalid or inaccessible");
    return false;
  }
  Tokenizer tokens(combined, &licenseSearcher_);
  parseLicenseText(tokens);
  return true;
}

// A licence line may continue on the next line, unless that line starts with the same
// keyword:
//   LICENSE acme editor 2024.04 30-apr-2024 1
//     share=uh:2 hostid=any                       -> appended to the line above
//   LICENSE acme viewer 2024.04 30-apr-2024 1     -> a licence line of its own
void RLM::parseLicenseText(Tokenizer& tokens) {
  logger().debug(2, "Parsing license file...");
  Token token;
  bool more = tokens.nextWord(token);
  while (more) {
    if (!token.text.empty() && token.text[0] == '#') {
      more = tokens.nextWord(token);
      continue;
    }
    if (!isLicenseKeyword(token.text)) {
      more = tokens.nextWord(token);
      continue;
    }
    std::string line = token.text;
    const std::string keyword = line.substr(0, 7);
    more = tokens.nextWord(token);
    if (more && !StringTools::subIMatch(token.text, keyword, 0)) {
      line += ' ';
      line += token.text;
      more = tokens.nextWord(token);
    }
    parseLicenseLine(line);
  }
}

// "LICENSE <isv> <product> <version> <expiry> <count> [options]"
void RLM::parseLicenseLine(const std::string& licenseLine) {
  const std::string line = StringTools::getSpaceTrimmed(licenseLine);
  std::vector<std::string> fields;
  StringTools::split(line, ' ', fields, 7, false);
  trimFields(fields);
  if (fields.size() < 6) {
    logger().debug(1, "Skipping short RLM license line: \"%s\"", LoggerUnit::params() << line);
    return;
  }
  const bool tokenUnlocked = fields[5] == "token_unlocked";
  if (tokenUnlocked && line.find("token=\"<") == std::string::npos) {
    logger().debug(1, "Skipping RLM token license without a token list: \"%s\"",
                   LoggerUnit::params() << line);
    return;
  }
  const std::string key = fields[2] + "_" + fields[3];
  DateTime expiry(Feature::kNoExpiry);
  if (fields[4] != "permanent") {
    if (!parseLicenseDate(fields[4], expiry)) {
      logger().debug(1, "Skipping RLM license line with unreadable expiry: \"%s\"",
                     LoggerUnit::params() << line);
      return;
    }
    expiries_.emplace(key, expiry);
  }
  if (tokenUnlocked) readTokenList(fields, line);
  if (fields.size() == 7 && StringTools::patternIMatch("share=*", fields[6])) {
    addShareOption(fields, expiry);
  }
}

bool RLM::parseLicenseDate(const std::string& text, DateTime& date) {
  std::vector<std::string> pieces;
  StringTools::split(StringTools::getSpaceTrimmed(text), '-', pieces, INT_MAX, true);
  trimFields(pieces);
  if (pieces.size() < 3) return false;
  date.set(toInt(pieces[2]), getMonthNumber(pieces[1]), toInt(pieces[0]), 0, 0, 0, false);
  return true;
}

// token="<a 1.0 2> <b 2.0 3>" appends (a, 1.0, 2) and (b, 2.0, 3).
void RLM::readTokenList(const std::vector<std::string>& /*fields*/, const std::string& line) {
  const std::size_t start = line.find("token=\"<");
  if (start == std::string::npos) return;
  const std::size_t close = line.find(">\"", start);
  std::string list =
      line.substr(start, close == std::string::npos ? std::string::npos : close + 1 - start);
  list.erase(0, list.find("token=") + 6);
  std::vector<std::string> entries;
  StringTools::split(list, " <", entries, INT_MAX);
  trimFields(entries);
  std::vector<std::string> parts;
  for (std::string& entry : entries) {
    StringTools::removeChars(entry, "<>\"");
    StringTools::split(entry, ' ', parts, INT_MAX, false);
    int count = -1;
    try {
      if (parts.size() >= 3) count = ReportNumbers::count(parts[2], "Token count");
    } catch (const SeatrakException&) {
      count = -1;
    }
    // A token count that does not fit would add up to the wrong licence count of the pool.
    if (count < 0) {
      logger().debug(1, "Skipping RLM token entry \"%s\" of: \"%s\"",
                     LoggerUnit::params() << entry << line);
      continue;
    }
    tokenShares_.push_back({parts[0], parts[1], count});
  }
}

void RLM::addShareOption(const std::vector<std::string>& fields, const DateTime& expiry) {
  std::string shareText = fields[6];
  shareText.erase(std::min(shareText.find(' '), shareText.size()));
  shareText.erase(0, shareText.find('=') + 1);
  const std::string key = fields[2] + "_" + fields[3];
  shareOptions_.emplace(key, ShareOption{fields[2], fields[3], shareText});
  expiries_.emplace(key, expiry);
}

// Kind "u" shares a licence between the checkouts of one user, "h" between those on one
// host, "uh" between those of one user on one host; a number after ':' is the share limit.
bool RLM::isSharedCheckout(const std::string& product, const std::string& version,
                           const std::string& host, const std::string& user) {
  const std::string key = product + "_" + version;
  const auto option = shareOptions_.find(key);
  if (option == shareOptions_.end()) return false;
  const std::string& share = option->second.shareText;
  const std::size_t colon = share.find(':');
  const std::string kind = lowered(share.substr(0, colon));
  const int limit = colon == std::string::npos ? -1 : toInt(share.substr(colon + 1));

  const std::string productVersion = lowered(product) + kKeySeparator + lowered(version);
  const std::string byUser = productVersion + kKeySeparator + lowered(user);
  const std::string byHost = productVersion + kKeySeparator + lowered(host);
  const std::string byBoth = byHost + kKeySeparator + lowered(user);
  bool shared = false;
  if (kind == "u") {
    shared = sharedByUser_.count(byUser) != 0;
  } else if (kind == "h") {
    shared = sharedByHost_.count(byHost) != 0;
  } else if (kind == "uh") {
    shared = sharedByBoth_.count(byBoth) != 0;
  }
  if (shared) return true;
  sharedCheckouts_.push_back({key, product, version, host, user, limit});
  sharedByUser_.insert(byUser);
  sharedByHost_.insert(byHost);
  sharedByBoth_.insert(byBoth);
  return false;
}

}  // namespace Zorvat
