// The parts of an lmstat report that Flex and SimpleFlex read alike, e.g. the server block
//
//   License server status: 28000@host1,28000@host2
//       License file(s) on host1: /opt/lic/license.dat:
//
//   host1: license server UP v11.13.0
//   host2: license server UP (MASTER) v11.13.0
//
//   Vendor daemon status (on host2):
//
//       daemon: UP v11.13.1
//   Feature usage info:
//
// and the fields of a user line
//   jdoe host1 /dev/pts/1 (v31.0) (host2/28000 1234), start Mon 3/4 9:15

#include "seatrak/licensetypes/FlexReportBase.h"

#include <algorithm>

#include "common/Exception.h"
#include "common/StringTools.h"
#include "seatrak/licensetypes/FlexText.h"
#include "seatrak/licensetypes/ReportNumbers.h"

namespace Zorvat {

namespace {

// The four words of the status line that make a text an lmstat report.
const char* const kMarker = "FlexibleLicenseManagerstatus";
// Matches whole items only: each piece between separators is compared to item in full, so
// "28000@host1" is not found inside "28000@host12". For example, with list "1@a,2@b" and item
// "2@b", piece "1@a" fails, start moves to 4, and piece "2@b" matches. Because the loop runs while
// start <= size, a trailing empty piece is compared too.
bool containsItem(const std::string& list, const std::string& item, char separator) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(separator, start);
    if (end == std::string::npos) end = list.size();
    if (list.compare(start, end - start, item) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Saturates rather than wraps, so an oversized port or date field becomes INT_MAX or INT_MIN. Text
// without leading digits gives 0.
int toInt(const std::string& text) { return FlexText::clampToInt(FlexText::toLong(text)); }

}  // namespace

// Only plainLines_ loses its quote character, so it splits at every newline. quotedLines_ keeps
// joining lines at double quotes.
FlexReportBase::FlexReportBase(bool masterNamesCluster) : masterNamesCluster_(masterNamesCluster) {
  plainLines_.clearQuoteCharacter();
}

FlexReportBase::FlexReportBase(const FlexReportBase& other)
    : LicenseType(other),
      domainName_(other.domainName_),
      hostName_(other.hostName_),
      useFqdnNames_(other.useFqdnNames_),
      versionArguments_(other.versionArguments_),
      masterNamesCluster_(other.masterNamesCluster_) {
  // plainLines_ is built fresh here rather than copied from other, so its quote character has to
  // be cleared again.
  plainLines_.clearQuoteCharacter();
}

FlexReportBase::~FlexReportBase() = default;

// Only the first line that is not blank after trimming decides the answer. A marker on any later
// line gives false, and so do a null text or a text of blank lines.
bool FlexReportBase::isStatusOutput(Tokenizer& tokenizer) {
  const std::string* text = tokenizer.getText();
  if (text == nullptr) return false;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string line = StringTools::getSpaceTrimmed(text->substr(start, end - start));
    if (!line.empty()) return line.find("Flexible License Manager status") != std::string::npos;
    start = end + 1;
  }
  return false;
}

void FlexReportBase::skipToStatusLine() {
  // Without the marker on the first non-blank line, that whole first line is passed over. With the
  // marker, only the newline tokens before it are skipped.
  if (!isStatusOutput(tokenizer_)) {
    tokenizer_.skipPast('\n');
    return;
  }
  Token word;
  while (tokenizer_.peekWord(word) && word.text == "\n") tokenizer_.skipWord();
}

void FlexReportBase::checkServerReached() const {
  // A server that is up, or the usage of a feature, shows that lmstat reached a server: a
  // line about another server of the triad that it could not reach is part of the report.
  bool reached = false;
  const std::string& text = statusOutput_;
  // Each line is trimmed before its tests, so indented report lines match the prefixes below.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = StringTools::getSpaceTrimmed(text.substr(start, end - start));
    // "Error getting status: Cannot connect to license server system. (-15,10:111 ...)"
    if (line.compare(0, 5, "Error") == 0) rejectUnreachableServer(line);
    // Once any line starts with "Users of " or matches "<host>: license server UP"
    // case-insensitively, reached stays true. The order of the lines in the report does not
    // matter.
    reached = reached || line.compare(0, 9, "Users of ") == 0 ||
              StringTools::patternIMatch("?*: license server UP*", line);
    start = end + 1;
  }
  // The decision comes after every line is seen, so an unreachable-server line before a good "UP"
  // line does not fail the poll by itself.
  rejectIfServerUnreachable(reached);
}

void FlexReportBase::parseServerStatus() {
  // For the life of lines, the tokenizer reads with quotedLines_. Each nextWord then yields one
  // report line.
  FlexText::SearcherSwap lines(tokenizer_, &quotedLines_);
  // The server is assumed running. Only an "is not running:" line clears this, and that line also
  // ends the scan.
  serverRunning_ = true;
  ServerMap servers;
  bool vendorSection = false;
  Token token;
  while (tokenizer_.nextWord(token)) {
    const std::string line = StringTools::getSpaceTrimmed(token.text);
    if (line.empty()) continue;
    if (line == "Feature usage info:") break;
    // After the vendor-daemon header, every line up to "Feature usage info:" is read as a daemon
    // line if it has the form "name: value". Other lines are skipped.
    if (vendorSection) {
      if (StringTools::patternMatch("?*: ?*", line)) parseVendorDaemonLine(line);
      continue;
    }
    if (StringTools::subIMatch(line, "server status", 0)) {
      // A second status line replaces the map, dropping server records gathered before it.
      servers = parseServerStatusLine(line);
    } else if (StringTools::patternIMatch("license file* on ?*: *:", line)) {
      parseLicenseFileLine(line);
    } else if (StringTools::patternIMatch("?*is not running:*", line)) {
      serverRunning_ = false;
      break;
    } else if (StringTools::patternIMatch("?*: license server *", line)) {
      parseServerLine(servers, line);
    } else if (StringTools::subIMatch(line, "vendor daemon status ", 0)) {
      vendorSection = true;
    }
  }
  // Cluster attributes are set only when some server was seen. A block that names only a licence
  // file leaves them as they were.
  if (!servers.empty()) buildServerList(servers);
}

// "server status: 27000@host1,27000@host2" or "server status: (License file: /a/b.dat)"
FlexReportBase::ServerMap FlexReportBase::parseServerStatusLine(std::string line) {
  ServerMap servers;
  // Drops the 13 characters of "server status". For "server status: 28000@host1,28000@host2" this
  // leaves ": 28000@host1,28000@host2".
  line = FlexText::after(line, 13);
  FlexText::dropLeadingBlanks(line);
  if (line.empty()) return servers;
  if (line[0] == '(' && StringTools::subIMatch(line, "(License file:", 0)) {
    // After the 14 characters of "(License file:", the path is cut and trimmed. It goes both to
    // the "license-file" attribute and to licenseFileText_, and no servers come back.
    std::string file = FlexText::after(line, 14);
    file.erase(file.size() >= 2 ? file.size() - 2 : 0);
    StringTools::trimSpace(file);
    productNames_.setAttribute("license-file", file);
    licenseFileText_ = file;
    return servers;
  }
  // Any other text that does not open with ':' yields an empty map.
  if (line[0] != ':') return servers;
  line.erase(0, 1);
  FlexText::dropLeadingBlanks(line);
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t end = line.find(',', start);
    if (end == std::string::npos) end = line.size();
    // Empty pieces, such as those from ",," or a trailing comma, are skipped.
    if (end > start) {
      const std::string piece = line.substr(start, end - start);
      const std::size_t at = piece.find('@');
      ServerRecord record;
      // strtol reads the digits before '@'. A piece without '@' is filed under the empty host
      // name, with whatever leading number the piece has as its port.
      record.port = FlexText::toLong(piece.substr(0, at));
      // A host named twice keeps the port of its last piece.
      servers[at == std::string::npos ? std::string() : piece.substr(at + 1)] = record;
    }
    start = end + 1;
  }
  return servers;
}

// "host1: license server UP (MASTER) v11.13.0" or "host3: license server not running"
void FlexReportBase::parseServerLine(ServerMap& servers, std::string line) {
  const std::size_t colon = line.find(':');
  const std::string host = line.substr(0, colon);
  std::string rest = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  // operator[] creates a record with port 0 for a host that the status line did not name.
  ServerRecord& record = servers[host];
  // Skips the 16 characters of " license server ". For example, " license server UP (MASTER)
  // v11.13.0" becomes "UP (MASTER) v11.13.0".
  rest = FlexText::after(rest, 16);
  bool up = true;
  if (StringTools::subIMatch(rest, "not running", 0)) {
    up = false;
    // Skips "not running" (11 characters). The other branch skips "UP" (2 characters).
    rest = FlexText::after(rest, 11);
  } else {
    rest = FlexText::after(rest, 2);
  }
  FlexText::dropLeadingBlanks(rest);
  auto takeWord = [&rest]() {
    const std::size_t blank = rest.find(' ');
    std::string word = rest.substr(0, blank);
    rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    return word;
  };
  // Traced for "UP (MASTER) v11.13.0": the first word is "(MASTER)", so the next word "v11.13.0"
  // is taken as the version text.
  std::string word = takeWord();
  const bool master = word == "(MASTER)";
  if (master) word = takeWord();
  std::string version;
  if (!word.empty()) {
    if (word[0] == 'v') word.erase(0, 1);
    StringTools::trimSpace(word);
    if (!word.empty()) {
      StringTools::trimNumber(word);
      version = word;
      record.version = version;
    }
  }
  record.up = up;
  record.master = master;
  // Only the master's line sets the server attributes, and it sets the port-bearing ones only when
  // the status line gave a port above 0.
  if (master) {
    productNames_.setAttribute("server", host);
    if (masterNamesCluster_) productNames_.setAttribute("cluster", host);
    productNames_.setAttribute("server-version", version);
    if (record.port > 0) {
      const std::string port = std::to_string(record.port);
      productNames_.setAttribute("server+", port + "@" + host);
      if (masterNamesCluster_) productNames_.setAttribute("cluster+", port + "@" + host);
      productNames_.setAttribute("server-port", port);
    }
  }
  // The status entry looks like "host2;UP;11.13.0;MASTER", or "host3;DOWN;" for a server that is
  // not running.
  addServerStatus(host + (up ? ";UP" : ";DOWN") + ";" + version + (master ? ";MASTER" : ""));
}

// "License file(s) on host1: /opt/flex/license.dat:"
void FlexReportBase::parseLicenseFileLine(std::string line) {
  const std::size_t on = line.find(" on ");
  // The host starts after the first " on ". For example, "License file(s) on host1:
  // /opt/flex/license.dat:" becomes "host1: /opt/flex/license.dat:".
  if (on != std::string::npos) line.erase(0, on + 4);
  const std::size_t colon = line.find(':');
  const std::string host = line.substr(0, colon);
  std::string rest = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  // Drops the trailing ':' of the line, so licenseFileText_ becomes "host1:
  // /opt/flex/license.dat".
  if (!rest.empty()) rest.pop_back();
  StringTools::trimSpace(rest);
  productNames_.setAttribute("license-file", rest);
  licenseFileText_ = host + ": " + rest;
}

// "vendor1: UP v11.10" or "vendor2: The daemon is down"
void FlexReportBase::parseVendorDaemonLine(std::string line) {
  const std::size_t colon = line.find(':');
  // The vendor is the text before the first colon. A line without a colon makes the whole line the
  // vendor and leaves an empty rest.
  const std::string vendor = line.substr(0, colon);
  std::string rest = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  FlexText::dropLeadingBlanks(rest);
  const bool down = StringTools::patternIMatch("*not running*", rest) ||
                    StringTools::patternIMatch("*daemon is down*", rest);
  // Skips 11 characters for a down daemon and 2 for "UP". The version word read next is used only
  // for a daemon that is up.
  rest = FlexText::after(rest, down ? 11 : 2);
  FlexText::dropLeadingBlanks(rest);
  std::string version = rest.substr(0, rest.find(' '));
  if (!version.empty() && version[0] == 'v') version.erase(0, 1);
  StringTools::trimNumber(version);
  // lastDaemon_ is set on every daemon line, so the last line of the section wins.
  lastDaemon_ = vendor;
  if (down) {
    daemons_.push_back(vendor + ": not running");
  } else {
    daemons_.push_back(vendor + ": UP" + (version.empty() ? std::string() : " v" + version));
  }
}

// "cluster" is the hosts joined by ';' (with the polling host's domain when the run wants
// fully qualified names and the hosts are bare), "cluster+" the servers as "<port>@<host>",
// '?' standing for a port that was not given.
void FlexReportBase::buildServerList(const ServerMap& servers) {
  // entries is a set, so "<port>@<host>" strings come out sorted and without repeats. cluster
  // follows the host-name order of the map.
  std::set<std::string> entries;
  std::string cluster;
  for (const auto& [host, record] : servers) {
    entries.insert((record.port == 0 ? std::string("?") : std::to_string(record.port)) + "@" +
                   host);
    if (!cluster.empty()) cluster += ';';
    cluster += host;
  }
  // The dot count is taken over all hosts together. A single host "h.x" has one dot and is still
  // qualified. For example, with domainName_ "corp.lan", "host1;host2" becomes
  // "host1.corp.lan;host2.corp.lan".
  if (useFqdnNames_ && std::count(cluster.begin(), cluster.end(), '.') <= 1) {
    if (cluster.find(';') != std::string::npos) {
      std::string qualified;
      for (const auto& [host, record] : servers) {
        if (!qualified.empty()) qualified += ';';
        qualified += host + "." + domainName_;
      }
      cluster = qualified;
    } else {
      cluster += "." + domainName_;
    }
  }
  productNames_.setAttribute("cluster", cluster);
  std::string joined;
  for (const std::string& entry : entries) {
    if (!joined.empty()) joined += ';';
    joined += entry;
    // serverListText_ grows across calls as a comma-separated list. "cluster+" joins only this
    // call's entries, with ';'.
    if (containsItem(serverListText_, entry, ',')) continue;
    if (!serverListText_.empty()) serverListText_ += ',';
    serverListText_ += entry;
  }
  productNames_.setAttribute("cluster+", joined);
}

void FlexReportBase::readLmutilVersion(StringSearcher* searcher) {
  // Data-log versions up to 22 skip the run and leave lmstatVersion_ untouched.
  if (getDataLogVersion() <= 22) return;
  if (versionArguments_.empty()) {
    lmstatVersion_ = "N/A";
    return;
  }
  std::string output;
  // A failed run also leaves lmstatVersion_ as it was.
  if (runCommand(statusCommand_, versionArguments_, timeout_, output)) {
    logCompleteInput("LMutil Version: ", output);
    Tokenizer versionWords(output, searcher);
    parseLmutilVersion(versionWords);
  }
}

// An lmutil version run prints its banner, e.g.
//   lmutil v11.16.2.0 build 269460 x64_lsb
// possibly cut over several lines, which are joined without a gap.
void FlexReportBase::parseLmutilVersion(Tokenizer& tokenizer) {
  Token token;
  bool named = false;
  // Every token is scanned, newlines included, until one is exactly "lmutil".
  while (tokenizer.next(token)) {
    if (token.text == "lmutil") {
      named = true;
      break;
    }
  }
  if (!named) {
    lmstatVersion_ = "N/A";
    return;
  }
  std::string collected = token.text;
  // The rest of the text is gathered with its newline tokens dropped, so a banner broken across
  // lines joins up again.
  while (tokenizer.next(token)) {
    if (token.text != "\n") collected += token.text;
  }
  StringTools::trimSpace(collected);
  std::string version;
  if (StringTools::patternMatch("lmutil v*", collected)) {
    version = collected.substr(collected.find("lmutil ") + 7);
    StringTools::trimSpace(version);
  }
  lmstatVersion_ = version;
}

void FlexReportBase::verifyStatusMarker(const std::string& collected) {
  // The comparison is exact and case-sensitive against the four words run together, so any change
  // in case or spelling throws ST_WRONG_LM.
  if (collected != kMarker) {
    logger().debug(1, "Flex: Got output \"%s\", expected \"%s\".",
                   LoggerUnit::params() << collected << kMarker);
    throw SeatrakException(ST_WRONG_LM, "", __FILE__, __LINE__);
  }
  logger().debug(2, "Flex LM status output verified.");
}

bool FlexReportBase::addLmstatArguments(std::string& line) {
  if (StringTools::iCompare(line, "-v") == 0) return false;
  // The "-c $license" test ignores case and may match anywhere in the line.
  if (!StringTools::patternIMatch("*-c $license*", line)) line += " -c $license";
  // Any occurrence of "-a" counts as present, including one inside a longer option.
  if (line.find("-a") == std::string::npos) line += " -a";
  return true;
}

bool FlexReportBase::readUsageHead(bool continuations, std::string& name, int& issued) {
  const bool trace = debugging(5);
  FlexText::LineCursor head(tokenizer_, continuations);
  Token word;
  // Passes "of". Then for "Users of f1:  (Total of 10 licenses issued; ..." the next word gives
  // name "f1" once the colon is dropped.
  head.pass(1);
  if (!head.next(word)) {
    logger().debug(4, "Found no feature name.");
    return false;
  }
  name = word.text;
  if (!name.empty() && name.back() == ':') name.pop_back();
  if (trace) logger().debug(5, "   Got feature %s.", LoggerUnit::params() << name);
  issued = 0;
  if (!head.next(word)) {
    logger().debug(4, "Found no available licenses.");
    return false;
  }
  if (word.text == "(Total") {
    // Passes "of" after "(Total", so the next word is the issued count, e.g. "10".
    head.pass(1);
    if (!head.next(word)) {
      logger().debug(4, "Found no available licenses.");
      return false;
    }
    issued = ReportNumbers::count(word.text, "Licences issued");
  } else if (word.text == "(Uncounted") {
    issued = 1;
  } else if (FlexText::startsWith(word.text, "Cannot")) {
    logger().warning(36, LoggerUnit::params() << name);
    return false;
  }
  if (trace) logger().debug(5, "   Got %i available licenses", LoggerUnit::params() << issued);
  // Skips whatever remains of the head line. passBlankLine then consumes the next line only if it
  // is blank.
  head.finish();
  FlexText::passBlankLine(tokenizer_);
  return true;
}

bool FlexReportBase::passUndescribedLines(FeatureRef& feature, bool& consumed) {
  // Reads whole lines through quotedLines_. Each line is peeked first, so the line that stops the
  // loop stays for the caller.
  FlexText::SearcherSwap lines(tokenizer_, &quotedLines_);
  Token raw;
  while (tokenizer_.peekWord(raw)) {
    const std::string line = StringTools::getSpaceTrimmed(raw.text);
    if (line == "Feature usage info:") {
      tokenizer_.skipWord();
      return true;
    }
    // A "Users of" line or a quoted description ("..." followed by more text) belongs to the
    // caller and ends the pass.
    if (line.compare(0, 8, "Users of") == 0 || StringTools::patternMatch("\"*\" *", line)) break;
    // Each "name: value" line enters the feature again under its vendor before it is parsed as a
    // daemon line.
    if (StringTools::patternMatch("?*: ?*", line)) {
      addFeature(feature, feature->getVendor());
      logger().debug(4, "Registered feature \"%s\" with no entries.",
                     LoggerUnit::params() << feature->getName());
      parseVendorDaemonLine(line);
    }
    tokenizer_.skipWord();
    consumed = true;
  }
  return false;
}

int FlexReportBase::readLockKind(FlexText::LineCursor& line, bool withIds, std::string& value) {
  Token word;
  // Words are passed up to "to". If the line ends first, the next read fails and the result is 0.
  while (line.next(word) && word.text != "to") {
  }
  if (!line.next(word)) return 0;
  const std::string kind =
      FlexText::lowered(withIds ? FlexText::withoutQuotes(word.text) : word.text);
  const bool trace = debugging(5);
  int lockType = 0;
  if (kind == "username") {
    lockType = 10;
    if (trace) logger().debug(5, "   License locked to user.");
  } else if (kind == "hostid") {
    lockType = 7;
    if (trace) logger().debug(5, "   License locked to host id.");
  } else if (withIds && FlexText::startsWith(kind, "id=")) {
    lockType = 16;
    // The value comes from the lowered kind, so an id such as "ID=AbC" comes back as "abc".
    value = StringTools::getSpaceTrimmed(kind.substr(3));
    if (trace) logger().debug(5, "   License locked to id = %s.", LoggerUnit::params() << value);
  } else if (kind == "ethernet") {
    lockType = 13;
    if (trace) logger().debug(5, "   License locked to ethernet.");
  } else if (kind == "internet") {
    lockType = 9;
    if (trace) logger().debug(5, "   License locked to internet.");
  } else if (kind == "disk") {
    std::vector<Token> ahead;
    // "disk" counts only when the next two words are "serial number", which are then passed. A
    // bare "disk" gives 0.
    if (line.tokenizer().peekWords(ahead, 2) && FlexText::lowered(ahead[0].text) == "serial" &&
        FlexText::lowered(ahead[1].text) == "number") {
      lockType = 3;
      line.pass(2);
    }
  } else if (kind == "nothing") {
    lockType = 12;
    if (trace) logger().debug(5, "   License locked to NOTHING.");
  } else if (trace) {
    logger().debug(5, "   License locked to %s. (Unknown type.)", LoggerUnit::params() << kind);
  }
  return lockType;
}

std::string FlexReportBase::lockValueWord(FlexText::LineCursor& line) {
  Token word;
  while (line.next(word)) {
    // Remarks in parentheses and a lone "=" are skipped.
    if (word.text[0] == '(' || word.text == "=") continue;
    // A word ending in ')' loses only that character, e.g. "host1)" becomes "host1". Other words
    // lose their surrounding quotes.
    return word.text.back() == ')' ? word.text.substr(0, word.text.size() - 1)
                                   : FlexText::withoutQuotes(word.text);
  }
  return std::string();
}

bool FlexReportBase::userLineWords(const std::string& line, std::size_t minWords,
                                   std::vector<std::string>& words) {
  words = FlexText::splitAtBlanks(line);
  if (words.size() < 2) {
    logger().debug(1, "      Entry line is too short.");
    return false;
  }
  // A reservation is dropped before the minWords test, so a short reservation line is not logged
  // as too short.
  if (words[0] == "RESERVATION" || words[1] == "RESERVATIONs") {
    if (debugging(5)) {
      logger().debug(5, "      Got \"%s\". Ignoring it.", LoggerUnit::params() << line);
    }
    return false;
  }
  if (words.size() < minWords) {
    logger().debug(1, "      Entry line is too short.");
    return false;
  }
  for (std::string& word : words) {
    // For example, "1234)," becomes "1234)", matching words that had no comma.
    if (FlexText::endsWith(word, "),")) word.pop_back();
  }
  return true;
}

std::size_t FlexReportBase::readUserAndHost(Entry& entry, std::vector<std::string>& words,
                                            bool activated) {
  std::size_t i = 2;
  if (activated) {
    // For an activated line the user is two words and the host is the third, so the index moves to
    // 3.
    entry.setUser(words[0] + " " + words[1]);
    entry.setHost(words[2]);
    i = 3;
  } else {
    entry.setUser(words[0]);
    entry.setHost(words[1]);
  }
  if (debugging(5)) {
    logger().debug(5, "      User: %s", LoggerUnit::params() << entry.getUser());
    logger().debug(5, "      Host: %s", LoggerUnit::params() << entry.getHost());
  }

  // A display of up to five digits right before the version or server word is a process
  // number, not a display.
  for (std::size_t k = 0; k + 1 < words.size(); ++k) {
    // Only the first such word is removed. For "jdoe host1 4567 (v31.0) ...", "4567" goes, and
    // index 2 becomes "(v31.0)".
    if (words[k].size() <= 5 && FlexText::isDigits(words[k]) &&
        FlexText::isVersionOrServerWord(words[k + 1])) {
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(k));
      break;
    }
  }
  return i;
}

bool FlexReportBase::readVersionAndServer(Entry& entry, const std::vector<std::string>& words,
                                          std::size_t& i, const std::string& line) {
  const bool trace = debugging(5);
  if (i < words.size() && StringTools::patternIMatch("(v*)", words[i])) {
    // Takes the text inside the parentheses and drops a leading 'v'. For example, "(v31.0)" gives
    // "31.0" before trimNumber.
    std::string version = words[i].substr(1, words[i].find(')') - 1);
    if (!version.empty() && version[0] == 'v') version.erase(0, 1);
    StringTools::trimNumber(version);
    entry.setVersion(version);
    if (trace) logger().debug(5, "      Version: %s", LoggerUnit::params() << version);
    ++i;
  }
  bool hasServer = false;
  if (i < words.size() && words[i].size() >= 2 && words[i][0] == '(' &&
      words[i].find('/', 1) != std::string::npos) {
    const std::size_t slash = words[i].find('/');
    // For example, "(host2/28000" gives host "host2" and port 28000. toInt stops at the first
    // non-digit, so a trailing ')' does no harm.
    entry.setServerHost(words[i].substr(1, slash - 1));
    entry.setServerPort(toInt(words[i].substr(slash + 1)));
    if (trace) {
      logger().debug(5, "      License server host: %s",
                     LoggerUnit::params() << entry.getServerHost());
      logger().debug(5, "      License server port: %i",
                     LoggerUnit::params() << entry.getServerPort());
    }
    hasServer = true;
  } else if (i > 0) {
    // Steps back so that i ends one before the first word not read. At index 0 it stays where it
    // is.
    --i;
  }
  // The linger time is searched in the whole line, not in words, so where it sits among the fields
  // does not matter.
  const std::string linger = FlexText::lingerText(line);
  if (!linger.empty()) entry.setLinger(static_cast<std::int64_t>(StringTools::getULong(linger)));
  return hasServer;
}

void FlexReportBase::readStartTime(Entry& entry, const std::string& date, const std::string& time) {
  const std::size_t slash = date.find('/');
  // For "3/4" and "9:15", month is 3, day 4, hour 9 and minute 15. A missing '/' or ':' makes the
  // second part 0, and an empty word gives 0 as well.
  const int month = toInt(date.substr(0, slash));
  const int day = slash == std::string::npos ? 0 : toInt(date.substr(slash + 1));
  const std::size_t colon = time.find(':');
  const int hour = toInt(time.substr(0, colon));
  const int minute = colon == std::string::npos ? 0 : toInt(time.substr(colon + 1));
  entry.setStartTime(makeStartTime(month, day, hour, minute));
  if (debugging(5)) {
    logger().debug(5, "      Start time: %s",
                   LoggerUnit::params() << entry.getStartTime().toStringLocal(false, false));
  }
}

}  // namespace Zorvat
