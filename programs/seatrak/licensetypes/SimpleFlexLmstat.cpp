// The lmstat report as SimpleFlex reads it, e.g.
//
//   lmutil - Copyright (c) 1989-2016 Example Software. All Rights Reserved.
//   Flexible License Manager status on Thu 11/23/2017 15:08
//
//   License server status: 27000@lic01
//       License file(s) on lic01: /opt/lic/license.dat:
//
//   lic01: license server UP (MASTER) v11.13.0
//
//   Vendor daemon status (on lic01):
//
//       vend1: UP v11.13.1
//   Feature usage info:
//
//   Users of solver:  (Total of 10 licenses issued;  Total of 1 license in use)
//
//     "solver" v2.0, vendor: vend1, expiry: 31-dec-2030
//     vendor_string: site:north
//     floating license
//
//       jdoe ws1 /dev/pts/1 (v2.0) (lic01/27000 1234), start Mon 3/4 9:15
//
// Every block yields plain features in the product named after the vendor of its
// description line.

#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

#include "common/Exception.h"
#include "common/StringTools.h"
#include "seatrak/licensetypes/SimpleFlex.h"

namespace Zorvat {

namespace {

// The four words of the status line that make a text an lmstat report.
const char* const kMarker = "FlexibleLicenseManagerstatus";
// A quoted description line: "f1" v2.0, vendor: vend, expiry: permanent
const char* const kDescriptionPattern = "\"?*\" v?*, vendor: ?*";

std::string trimmed(const std::string& text) { return StringTools::getTrimmed(text); }

void dropLeadingBlanks(std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  text.erase(0, i);
}

// text without its first count bytes ("" when it is shorter).
std::string after(const std::string& text, std::size_t count) {
  return count >= text.size() ? std::string() : text.substr(count);
}

std::string lowered(std::string text) {
  StringTools::makeLower(text);
  return text;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// One pair of enclosing double quotes removed.
std::string withoutQuotes(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// A number as reports print it (strtol rules), held within the range of an int.
int toInt(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

bool isDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "(v2.0)" or "(lmhost/27000": the words that end a user line's display.
bool isVersionWord(std::string_view word) { return word.size() >= 2 && word.substr(0, 2) == "(v"; }
bool isServerWord(std::string_view word) {
  return word.size() >= 2 && word[0] == '(' && word.find('/', 1) != std::string_view::npos;
}
bool endsDisplay(std::string_view word) { return isVersionWord(word) || isServerWord(word); }

// Splits at blank bytes, dropping empty pieces.
std::vector<std::string> splitAtBlanks(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ') ++i;
    if (i > start) pieces.emplace_back(text, start, i - start);
  }
  return pieces;
}

// The linger time of a line holding "(linger: <seconds>)" in any letter case: the text up to
// the next ')'; "" when the line holds none.
std::string lingerText(const std::string& line) {
  static const std::string kLinger = " (linger: ";
  const std::string lower = lowered(line);
  const std::size_t at = lower.find(kLinger);
  if (at == std::string::npos) return std::string();
  const std::size_t from = at + kLinger.size();
  const std::size_t end = line.find(')', from);
  if (end == std::string::npos) return std::string();
  return line.substr(from, end - from);
}

// Reads the words of one line of the report. Once the line's end (its "\n" consumed) or the
// text's end has been met, every further read fails, so that a field never comes from the
// next line.
class LineWords {
 public:
  explicit LineWords(Tokenizer& tokenizer) : tokenizer_(tokenizer) {}
  LineWords(const LineWords&) = delete;
  LineWords& operator=(const LineWords&) = delete;

  bool next(Token& word) {
    if (ended_) return false;
    if (tokenizer_.nextWord(word) && word.text != "\n") return true;
    ended_ = true;
    return false;
  }
  bool peek(Token& word) const { return !ended_ && tokenizer_.peekWord(word) && word.text != "\n"; }
  void pass(int count) {
    Token word;
    for (int i = 0; i < count && next(word); ++i) {
    }
  }
  // Passes one token of any kind: a gap, a separator or a word.
  void passToken() {
    if (ended_) return;
    Token token;
    if (!tokenizer_.next(token) || token.text == "\n") ended_ = true;
  }
  // Moves past the rest of the line.
  void finish() {
    if (!ended_) tokenizer_.skipPast('\n');
    ended_ = true;
  }
  bool ended() const { return ended_; }

 private:
  Tokenizer& tokenizer_;
  bool ended_ = false;
};

// Puts a searcher in the tokenizer's place for a scope and gives the previous one back.
class SearcherSwap {
 public:
  SearcherSwap(Tokenizer& tokenizer, StringSearcher* searcher)
      : tokenizer_(tokenizer), previous_(tokenizer.getSearcher()) {
    tokenizer_.setSearcher(searcher);
  }
  ~SearcherSwap() { tokenizer_.setSearcher(previous_); }
  SearcherSwap(const SearcherSwap&) = delete;
  SearcherSwap& operator=(const SearcherSwap&) = delete;

 private:
  Tokenizer& tokenizer_;
  StringSearcher* previous_;
};

}  // namespace

void SimpleFlex::parseStatusOutput() {
  logger().debug(2, "Parsing %s SimpleFlex status output...", LoggerUnit::params() << typeName_);
  Tokenizer& words = tokenizer_;
  // The status line may open the report or follow the tool's banner line.
  if (!isStatusOutput(words)) words.skipPast('\n');
  std::string collected;
  Token token;
  int count = 0;
  while (count < 4 && words.nextWord(token)) {
    if (token.text == "\n") continue;
    collected += token.text;
    ++count;
  }
  if (collected != kMarker) {
    logger().debug(1, "Flex: Got output \"%s\", expected \"%s\".",
                   LoggerUnit::params() << collected << kMarker);
    throw SeatrakException(ST_WRONG_LM, "", __FILE__, __LINE__);
  }
  logger().debug(2, "Flex LM status output verified.");
  words.skipPast('\n');
  parseReport();
}

bool SimpleFlex::isStatusOutput(Tokenizer& tokenizer) {
  const std::string* text = tokenizer.getText();
  if (text == nullptr) return false;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string line = trimmed(text->substr(start, end - start));
    if (!line.empty()) return line.find("Flexible License Manager status") != std::string::npos;
    start = end + 1;
  }
  return false;
}

void SimpleFlex::parseReport() {
  logger().debug(4, "Parsing...");
  serverListText_.clear();
  reportPrimeTime_ = getPrimeTimeStatus(DateTime());
  const bool trace = debugging(5);
  Token word;
  while (tokenizer_.nextWord(word)) {
    if (word.text == "\n") continue;
    if (trace) logger().debug(5, "   Got token \"%s\"", LoggerUnit::params() << word.text);
    if (word.text == "License") {
      parseServerStatus();
    } else if (word.text == "Users") {
      readFeature();
    } else if (word.text == "Error") {
      logger().debug(1, "Error in LM status output.");
      statusFailed_ = true;
      break;
    } else {
      tokenizer_.skipPast('\n');
    }
  }
  logger().debug(4, "Done parsing.");
}

void SimpleFlex::parseServerStatus() {
  // Each server block lists the servers afresh: a second block in one report replaces what
  // the first one said.
  serverStatus_.clear();
  serverListText_.clear();
  daemons_.clear();
  SearcherSwap lines(tokenizer_, &quotedLines_);
  serverRunning_ = true;
  ServerMap servers;
  bool vendorSection = false;
  Token token;
  while (tokenizer_.nextWord(token)) {
    const std::string line = trimmed(token.text);
    if (line.empty()) continue;
    if (line == "Feature usage info:") break;
    if (vendorSection) {
      if (StringTools::patternMatch("?*: ?*", line)) parseVendorDaemonLine(line);
      continue;
    }
    if (StringTools::subIMatch(line, "server status", 0)) {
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
  if (!servers.empty()) buildServerList(servers);
}

// "server status: 27000@host1,27000@host2" or "server status: (License file: /a/b.dat)"
SimpleFlex::ServerMap SimpleFlex::parseServerStatusLine(std::string line) {
  ServerMap servers;
  line = after(line, 13);
  dropLeadingBlanks(line);
  if (line.empty()) return servers;
  if (line[0] == '(' && StringTools::subIMatch(line, "(License file:", 0)) {
    std::string file = after(line, 14);
    file.erase(file.size() >= 2 ? file.size() - 2 : 0);
    StringTools::trim(file);
    productNames_.setAttribute("license-file", file);
    licenseFileText_ = file;
    return servers;
  }
  if (line[0] != ':') return servers;
  line.erase(0, 1);
  dropLeadingBlanks(line);
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t end = line.find(',', start);
    if (end == std::string::npos) end = line.size();
    if (end > start) {
      const std::string piece = line.substr(start, end - start);
      const std::size_t at = piece.find('@');
      ServerRecord record;
      record.port = std::strtoll(piece.substr(0, at).c_str(), nullptr, 10);
      servers[at == std::string::npos ? std::string() : piece.substr(at + 1)] = record;
    }
    start = end + 1;
  }
  return servers;
}

// "host1: license server UP (MASTER) v11.13.0" or "host3: license server not running"
void SimpleFlex::parseServerLine(ServerMap& servers, std::string line) {
  const std::size_t colon = line.find(':');
  const std::string host = line.substr(0, colon);
  std::string rest = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  ServerRecord& record = servers[host];
  rest = after(rest, 16);
  bool up = true;
  if (StringTools::subIMatch(rest, "not running", 0)) {
    up = false;
    rest = after(rest, 11);
  } else {
    rest = after(rest, 2);
  }
  dropLeadingBlanks(rest);
  auto takeWord = [&rest]() {
    const std::size_t blank = rest.find(' ');
    std::string word = rest.substr(0, blank);
    rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    return word;
  };
  std::string word = takeWord();
  const bool master = word == "(MASTER)";
  if (master) word = takeWord();
  std::string version;
  if (!word.empty()) {
    if (word[0] == 'v') word.erase(0, 1);
    StringTools::trim(word);
    if (!word.empty()) {
      StringTools::trimNumber(word);
      version = word;
      record.version = version;
    }
  }
  record.up = up;
  record.master = master;
  if (master) {
    // The cluster attributes come from the whole block (buildServerList).
    productNames_.setAttribute("server", host);
    productNames_.setAttribute("server-version", version);
    if (record.port > 0) {
      const std::string port = std::to_string(record.port);
      productNames_.setAttribute("server+", port + "@" + host);
      productNames_.setAttribute("server-port", port);
    }
  }
  addServerStatus(host + (up ? ";UP" : ";DOWN") + ";" + version + (master ? ";MASTER" : ""));
}

// "License file(s) on host1: /opt/flex/license.dat:"
void SimpleFlex::parseLicenseFileLine(std::string line) {
  const std::size_t on = line.find(" on ");
  if (on != std::string::npos) line.erase(0, on + 4);
  const std::size_t colon = line.find(':');
  const std::string host = line.substr(0, colon);
  std::string rest = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  if (!rest.empty()) rest.pop_back();
  StringTools::trim(rest);
  productNames_.setAttribute("license-file", rest);
  licenseFileText_ = host + ": " + rest;
}

// "vendor1: UP v11.10" or "vendor2: The daemon is down"
void SimpleFlex::parseVendorDaemonLine(std::string line) {
  const std::size_t colon = line.find(':');
  const std::string vendor = line.substr(0, colon);
  std::string rest = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  dropLeadingBlanks(rest);
  const bool down = StringTools::patternIMatch("*not running*", rest) ||
                    StringTools::patternIMatch("*daemon is down*", rest);
  rest = after(rest, down ? 11 : 2);
  dropLeadingBlanks(rest);
  std::string version = rest.substr(0, rest.find(' '));
  if (!version.empty() && version[0] == 'v') version.erase(0, 1);
  StringTools::trimNumber(version);
  lastDaemon_ = vendor;
  if (down) {
    daemons_.push_back(vendor + ": not running");
  } else {
    daemons_.push_back(vendor + ": UP" + (version.empty() ? std::string() : " v" + version));
  }
}

// "cluster" is the hosts joined by ';' (with the polling host's domain when the run wants
// fully qualified names and the hosts are bare), "cluster+" and serverListText_ the servers as
// "<port>@<host>", '?' standing for a port the report did not give.
void SimpleFlex::buildServerList(const ServerMap& servers) {
  std::set<std::string> entries;
  std::string cluster;
  for (const auto& [host, record] : servers) {
    entries.insert((record.port == 0 ? std::string("?") : std::to_string(record.port)) + "@" +
                   host);
    if (!cluster.empty()) cluster += ';';
    cluster += host;
  }
  std::size_t dots = 0;
  for (char c : cluster) dots += c == '.' ? 1 : 0;
  if (dots <= 1 && useFqdnNames_) {
    std::string qualified;
    for (const auto& [host, record] : servers) {
      if (!qualified.empty()) qualified += ';';
      qualified += host + "." + domainName_;
    }
    cluster = qualified;
  }
  productNames_.setAttribute("cluster", cluster);
  std::string clusterPlus;
  for (const std::string& entry : entries) {
    if (!clusterPlus.empty()) clusterPlus += ';';
    clusterPlus += entry;
    if (!serverListText_.empty()) serverListText_ += ',';
    serverListText_ += entry;
  }
  productNames_.setAttribute("cluster+", clusterPlus);
}

void SimpleFlex::readFeature() {
  logger().debug(4, "Reading feature...");
  const bool trace = debugging(5);
  Tokenizer& words = tokenizer_;
  StringSearcher* const wordSearcher = words.getSearcher();
  Token word;
  std::string name;
  int issued = 0;
  {
    LineWords header(words);
    header.pass(1);
    if (!header.next(word)) {
      logger().debug(4, "Found no feature name.");
      return;
    }
    name = word.text;
    if (!name.empty() && name.back() == ':') name.pop_back();
    if (trace) logger().debug(5, "   Got feature %s.", LoggerUnit::params() << name);
    if (!header.next(word)) {
      logger().debug(4, "Found no available licenses.");
      return;
    }
    if (word.text == "(Total") {
      header.pass(1);
      if (!header.next(word)) {
        logger().debug(4, "Found no available licenses.");
        return;
      }
      issued = toInt(word.text);
    } else if (word.text == "(Uncounted") {
      issued = 1;
    } else if (startsWith(word.text, "Cannot")) {
      logger().warning(36, LoggerUnit::params() << name);
      return;
    }
    if (trace) logger().debug(5, "   Got %i available licenses", LoggerUnit::params() << issued);
    header.finish();
    words.skipPast('\n');
  }

  FeatureSet features;
  bool lookAhead = true;
  std::size_t previousStart = std::string::npos;
  for (;;) {
    // Every round of this loop reads at least one line; a round that would start where the
    // last one did would read the same line for ever, so the block ends before it.
    const std::size_t roundStart = words.getPosition();
    if (roundStart == previousStart) {
      logger().debug(4, "   No progress in feature block; ending it.");
      return;
    }
    previousStart = roundStart;

    if (lookAhead) {
      // Past empty lines to the next word: another block, or a dash line, ends this one.
      Token ahead;
      bool found = false;
      while (words.nextWord(ahead)) {
        if (ahead.text != "\n") {
          found = true;
          break;
        }
      }
      words.setPosition(roundStart);
      if (!found || ahead.text == "Users" || ahead.text.find("---") != std::string::npos) {
        // A block without any description: a feature of the issued count alone.
        FeatureRef bare = createPlainFeature(&productNames_);
        bare->setName(name);
        bare->setLicenses(issued);
        bare->setDaemon(lastDaemon_);
        bare->setVendor(lastDaemon_);
        bare->getNameGenerator().setAttribute("vendor", bare->getVendor());
        addFeature(bare, "");
        logger().debug(4, "Registered feature \"%s\" with no entries.",
                       LoggerUnit::params() << name);
        return;
      }
    }
    lookAhead = true;

    FeatureRef feature = createPlainFeature(&productNames_);
    feature->setName(name);
    if (trace) logger().debug(5, "   Created feature \"%s\".", LoggerUnit::params() << name);
    feature->setLicenses(issued);
    feature->setPrimeTime(reportPrimeTime_);
    feature->setDaemon(lastDaemon_);
    feature->setVendor(lastDaemon_);
    feature->getNameGenerator().setAttribute("vendor", feature->getVendor());
    const std::size_t mark = words.getPosition();

    Token ahead;
    while (words.peekWord(ahead) && ahead.text == "\n") words.skipWord();
    bool described = false;
    if (!words.peekWord(ahead)) {
      logger().debug(4, "   Missing feature name in usage entry");
    } else {
      std::string quoted = withoutQuotes(ahead.text);
      StringTools::searchAndReplace(quoted, ':', '_');
      described = StringTools::iCompare(quoted, name) == 0;
      if (!described &&
          StringTools::patternMatch(kDescriptionPattern, trimmed(words.peekUntil('\n')))) {
        // A description that names another feature than its block (an edited report, a
        // name printed otherwise) still describes this block: its users are this feature's.
        logger().debug(4, "   Description of \"%s\" read for feature \"%s\".",
                       LoggerUnit::params() << quoted << name);
        described = true;
      }
    }

    if (described) {
      // The description line: "f1" v2.0, vendor: vend, expiry: 1-jan-0
      words.skipWord();
      LineWords description(words);
      description.pass(1);
      description.passToken();
      description.pass(1);
      if (!description.next(word)) {
        logger().debug(4, "   Got no vendor.");
        feature.setNull();
        if (trace) logger().debug(5, "      Looping...");
        if (words.atEnd()) return;
        continue;
      }
      feature->setVendor(word.text);
      feature->getNameGenerator().setAttribute("vendor", feature->getVendor());
      if (trace) logger().debug(5, "   Vendor: %s", LoggerUnit::params() << feature->getVendor());
      feature->setDaemon(word.text);
      description.finish();

      // The licence kind.
      int lockType = 0;
      for (;;) {
        const std::size_t kindStart = words.getPosition();
        if (!words.nextWord(word)) {
          if (trace) logger().debug(5, "   Got no license type.");
          break;
        }
        if (word.text == "vendor_string:") {
          if (trace) logger().debug(5, "   ignoring vendor_string.");
          words.skipPast('\n');
          continue;
        }
        if (word.text == "uncounted") {
          if (trace) logger().debug(5, "   Uncounted license.");
          continue;
        }
        if (word.text == "floating") {
          words.skipPast('\n');
          words.skipPast('\n');
          feature->addLock(Feature::kNoLock, "");
          if (trace) logger().debug(5, "   Floating license.");
          lockType = Feature::kNoLock;
          break;
        }
        if (word.text == "nodelocked") {
          if (trace) logger().debug(5, "   Node locked license.");
          readNodeLock(feature);
          lockType = 14;
          break;
        }
        if (trace) logger().debug(5, "   Unknown license type.");
        // The word may open the first user line: it is left for the entries.
        words.setPosition(kindStart);
        break;
      }

      // Register the feature once per block.
      const auto stored = features.find(feature);
      if (stored != features.end()) {
        feature = *stored;
        logger().debug(4, "   Found existing feature \"%s\".",
                       LoggerUnit::params() << feature->getName());
      } else {
        logger().debug(4, "   Registered new feture \"%s\".",
                       LoggerUnit::params() << feature->getName());
        addFeature(feature, feature->getVendor());
        features.insert(feature);
      }

      // The user lines of this description.
      logger().debug(4, "   Reading entries...");
      bool blockDone = false;
      {
        SearcherSwap lines(words, &plainLines_);
        Token raw;
        while (words.peekWord(raw)) {
          const std::string line = trimmed(raw.text);
          if (trace) logger().debug(5, "      Got token \"%s\".", LoggerUnit::params() << line);
          if (line.empty() || line.find("RESERVATION") != std::string::npos) {
            words.skipWord();
            continue;
          }
          if (startsWith(line, "------------")) {
            blockDone = true;
            break;
          }
          if (line.substr(0, line.find_first_of(" \t")) == "Users") {
            if (trace) logger().debug(5, "   End of entries.");
            logger().debug(4, "End of feature.");
            blockDone = true;
            break;
          }
          // Another description of this block.
          if (line[0] == '"') break;
          words.setSearcher(wordSearcher);
          readEntry(feature, features, lockType);
          words.setSearcher(&plainLines_);
        }
      }
      if (blockDone) return;
      lookAhead = false;
      continue;
    }

    // No description: until the next block, a line "vendor: status" still tells of a daemon.
    words.setPosition(mark);
    bool blockEnds = false;
    {
      SearcherSwap lines(words, &quotedLines_);
      Token raw;
      while (words.peekWord(raw)) {
        const std::string line = trimmed(raw.text);
        if (line == "Feature usage info:") {
          words.skipWord();
          blockEnds = true;
          break;
        }
        if (line.compare(0, 8, "Users of") == 0 || StringTools::patternMatch("\"*\" *", line)) {
          break;
        }
        if (StringTools::patternMatch("?*: ?*", line)) {
          addFeature(feature, feature->getVendor());
          logger().debug(4, "Registered feature \"%s\" with no entries.",
                         LoggerUnit::params() << feature->getName());
          parseVendorDaemonLine(line);
        }
        words.skipWord();
      }
    }
    if (blockEnds) return;
    feature.setNull();
    if (trace) logger().debug(5, "      Looping...");
    if (words.atEnd()) {
      if (trace) logger().debug(5, "   Looping...");
      return;
    }
  }
}

// After "nodelocked": "license, locked to HOSTID=1234abcd", "license locked to ETHERNET
// address 00a0b0c0d0e0", "uncounted nodelocked license locked to NOTHING (hostid=ANY)" ...
// The words are read up to the end of the line, whose rest is left for the caller.
void SimpleFlex::readNodeLock(FeatureRef& feature) {
  logger().debug(4, "Reading node locked license data...");
  const bool trace = debugging(5);
  Tokenizer& words = tokenizer_;
  LineWords line(words);
  Token word;
  while (line.next(word) && word.text != "to") {
  }
  int lockType = 0;
  std::string value;
  if (line.next(word)) {
    const std::string kind = lowered(word.text);
    if (kind == "username") {
      lockType = 10;
      if (trace) logger().debug(5, "   License locked to user.");
    } else if (kind == "hostid") {
      lockType = 7;
      if (trace) logger().debug(5, "   License locked to host id.");
    } else if (kind == "ethernet") {
      lockType = 13;
      if (trace) logger().debug(5, "   License locked to ethernet.");
    } else if (kind == "internet") {
      lockType = 9;
      if (trace) logger().debug(5, "   License locked to internet.");
    } else if (kind == "disk") {
      std::vector<Token> ahead;
      if (words.peekWords(ahead, 2) && lowered(ahead[0].text) == "serial" &&
          lowered(ahead[1].text) == "number") {
        lockType = 3;
        line.pass(2);
      }
    } else if (kind == "nothing") {
      lockType = 12;
      if (trace) logger().debug(5, "   License locked to NOTHING.");
    } else if (trace) {
      logger().debug(5, "   License locked to %s. (Unknown type.)", LoggerUnit::params() << kind);
    }
    if (trace && lockType != 0) logger().debug(5, "   Locked to...");

    if (lockType == 9 || lockType == 13) {
      // "address A, B or C": every address, joined by "or". In "INTERNET=10.1.1.*" the '='
      // stands as a word of its own between the kind and the address.
      while (line.next(word)) {
        const std::string item = lowered(withoutQuotes(word.text));
        if (item == "address" || item == "," || item == "or" || item == "internet" || item == "=") {
          continue;
        }
        const std::string address = startsWith(item, "internet=") ? item.substr(9) : item;
        value += value.empty() ? address : "or" + address;
        Token ahead;
        if (!line.peek(ahead) || ahead.text != ",") break;
      }
    } else if (lockType == 3 || lockType == 7 || lockType == 10 || lockType == 12) {
      while (line.next(word)) {
        if (word.text[0] == '(' || word.text == "=") continue;
        value = word.text.back() == ')' ? word.text.substr(0, word.text.size() - 1)
                                        : withoutQuotes(word.text);
        break;
      }
    }
  }
  if (value == "ANY") {
    lockType = 1;
    value.clear();
  }
  feature->addLock(lockType, value);
  if (trace) logger().debug(5, "   License locked to %s.", LoggerUnit::params() << value);
}

// One user line of a block, e.g.
//   jdoe ws1 /dev/pts/1 (v2.0) (lic01/27000 1234), start Mon 3/4 9:15, 2 licenses
//   jdoe ws1 /dev/pts/1 (v2.0) (lic01/27000 1234) queued for 3 licenses
void SimpleFlex::readEntry(FeatureRef& current, FeatureSet& features, int lockType) {
  logger().debug(4, "Reading entry...");
  const bool trace = debugging(5);
  Tokenizer& words = tokenizer_;
  SmartPointer<Entry> entry(new Entry());
  entry.get()->setLicenses(1);
  entry.get()->setLock(lockType, "");

  std::string line;
  std::size_t lineStart = 0;
  std::size_t lineEnd = 0;
  {
    SearcherSwap lines(words, &quotedLines_);
    Token raw;
    while (words.nextWord(raw)) {
      line = trimmed(raw.text);
      if (!line.empty()) {
        lineEnd = words.getPosition();
        lineStart = lineEnd - raw.text.size();
        break;
      }
    }
  }
  if (line.empty()) return;

  const bool startLine =
      line.find(" start ") != std::string::npos && StringTools::patternMatch("* * start *", line);
  const bool queuedLine = !startLine && lowered(line).find(" queued for ") != std::string::npos &&
                          StringTools::patternIMatch("* * queued for *", line);
  if (!startLine && !queuedLine) return;
  const bool activated = line.find("ACTIVATED LICENSE(S)") != std::string::npos;
  if (trace) logger().debug(5, "   Got line \"%s\".", LoggerUnit::params() << line);

  std::vector<std::string> w = splitAtBlanks(line);
  if (w.size() < 2) {
    logger().debug(1, "      Entry line is too short.");
    return;
  }
  if (w[0] == "RESERVATION" || w[1] == "RESERVATIONs") {
    if (trace) logger().debug(5, "      Got \"%s\". Ignoring it.", LoggerUnit::params() << line);
    return;
  }
  if (w.size() < 7) {
    logger().debug(1, "      Entry line is too short.");
    return;
  }
  for (std::string& piece : w) {
    if (endsWith(piece, "),")) piece.pop_back();
  }

  std::size_t i = 2;
  if (activated) {
    entry.get()->setUser(w[0] + " " + w[1]);
    entry.get()->setHost(w[2]);
    i = 3;
  } else {
    entry.get()->setUser(w[0]);
    entry.get()->setHost(w[1]);
  }
  if (trace) {
    logger().debug(5, "      User: %s", LoggerUnit::params() << entry.get()->getUser());
    logger().debug(5, "      Host: %s", LoggerUnit::params() << entry.get()->getHost());
  }

  // A display of up to five digits right before the version or server word is a process
  // number, not a display.
  for (std::size_t k = 0; k + 1 < w.size(); ++k) {
    if (w[k].size() <= 5 && isDigits(w[k]) && endsDisplay(w[k + 1])) {
      w.erase(w.begin() + static_cast<std::ptrdiff_t>(k));
      break;
    }
  }

  // Display words, and the token word "<feature>:<token>" of a token-based licence.
  const std::string tokenPrefix = current->getName() + ":";
  std::string display;
  std::string tokenName;
  bool tokenSeen = false;
  while (i < w.size() && !endsDisplay(w[i]) && i <= 7) {
    const std::string& piece = w[i];
    if (tokenBased_ && startsWith(piece, tokenPrefix)) {
      tokenName = piece.substr(tokenPrefix.size());
      tokenSeen = true;
      if (trace) logger().debug(5, "      Got token based license");
    } else if (!tokenSeen) {
      if (!display.empty()) display += ' ';
      display += piece;
    }
    ++i;
  }
  entry.get()->setDisplay(display);
  if (trace) logger().debug(5, "      TTY: %s", LoggerUnit::params() << entry.get()->getDisplay());

  if (i < w.size() && StringTools::patternIMatch("(v*)", w[i])) {
    std::string version = w[i].substr(1, w[i].find(')') - 1);
    if (!version.empty() && version[0] == 'v') version.erase(0, 1);
    StringTools::trimNumber(version);
    entry.get()->setVersion(version);
    if (trace) logger().debug(5, "      Version: %s", LoggerUnit::params() << version);
    ++i;
  }
  bool hasServer = false;
  if (i < w.size() && isServerWord(w[i])) {
    const std::size_t slash = w[i].find('/');
    entry.get()->setServerHost(w[i].substr(1, slash - 1));
    entry.get()->setServerPort(toInt(w[i].substr(slash + 1)));
    if (trace) {
      logger().debug(5, "      License server host: %s",
                     LoggerUnit::params() << entry.get()->getServerHost());
      logger().debug(5, "      License server port: %i",
                     LoggerUnit::params() << entry.get()->getServerPort());
    }
    hasServer = true;
  } else if (i > 0) {
    --i;
  }
  const std::string linger = lingerText(line);
  if (!linger.empty()) {
    entry.get()->setLinger(static_cast<std::int64_t>(StringTools::getULong(linger)));
  }

  // The usage of a token belongs to a feature of the token, of the entry's version.
  FeatureRef target = current;
  if (tokenSeen) {
    FeatureRef tokenFeature(new Feature(*current));
    tokenFeature->setName(tokenName);
    std::string version = entry.get()->getVersion();
    tokenFeature->setVersion(version);
    tokenFeature->setTokenBased(1);
    const auto stored = features.find(tokenFeature);
    if (stored != features.end()) {
      target = *stored;
      if (target->getLicenses() < current->getLicenses()) {
        target->setLicenses(current->getLicenses());
      }
    } else {
      addFeature(tokenFeature, tokenFeature->getVendor());
      features.insert(tokenFeature);
      target = tokenFeature;
    }
  }

  // The rest of the line, read as words: handle, then the start time or the queue, then the
  // licence count.
  const std::string& anchor = w[i < w.size() ? i : w.size() - 1];
  const std::size_t anchorAt = words.getText()->find(anchor, lineStart);
  words.setPosition(
      anchorAt == std::string::npos || anchorAt >= lineEnd ? lineEnd : anchorAt + anchor.size());
  LineWords rest(words);
  Token word;
  if (hasServer && rest.next(word)) {
    std::string handle = word.text;
    if (!handle.empty() && handle.back() == ')') handle.pop_back();
    entry.get()->setHandle(handle);
    if (trace) {
      logger().debug(5, "      Handle: %s", LoggerUnit::params() << entry.get()->getHandle());
    }
  }
  if (rest.peek(word) && word.text == "queued") {
    rest.pass(2);
    const int queued = rest.next(word) ? toInt(word.text) : 0;
    entry.get()->setQueued(queued);
    entry.get()->setLicenses(Entry::kQueuedRequest);
    if (trace) logger().debug(5, "      Queued for %i license(s).", LoggerUnit::params() << queued);
  } else {
    if (trace) logger().debug(5, "      Not queued.");
    rest.pass(3);
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    if (rest.next(word)) {
      const std::size_t slash = word.text.find('/');
      month = toInt(word.text.substr(0, slash));
      if (slash != std::string::npos) day = toInt(word.text.substr(slash + 1));
    }
    if (rest.next(word)) {
      const std::size_t colon = word.text.find(':');
      hour = toInt(word.text.substr(0, colon));
      if (colon != std::string::npos) minute = toInt(word.text.substr(colon + 1));
    }
    entry.get()->setStartTime(makeStartTime(month, day, hour, minute));
    if (trace) {
      logger().debug(5, "      Start time: %s",
                     LoggerUnit::params()
                         << entry.get()->getStartTime().toStringLocal(false, false));
    }
    if (rest.peek(word) && word.text == ",") {
      rest.pass(1);
      Token count;
      Token unit;
      if (rest.next(count) && rest.peek(unit) && unit.text.compare(0, 7, "license") == 0) {
        entry.get()->setLicenses(toInt(count.text));
        if (trace) {
          logger().debug(5, "      Licenses: %i",
                         LoggerUnit::params() << entry.get()->getLicenses());
        }
      }
    }
  }

  if (trace) logger().debug(5, "   Adding entry to feature.");
  target->addEntry(entry);
  rest.finish();
  // A line that a quote carried over further lines is consumed as a whole.
  if (words.getPosition() < lineEnd) words.setPosition(lineEnd);

  Token ahead;
  if (!words.peekWord(ahead)) {
    logger().debug(4, "No more entries.");
  } else if (ahead.text == "\n" || ahead.text == "Users") {
    logger().debug(4, "Done reading entry - this was the last entry for this feature.");
  } else {
    logger().debug(4, "Have more entries.");
  }
}

void SimpleFlex::addFeature(FeatureRef& feature, const std::string& productName) {
  const bool trace = debugging(5);
  if (debugging(4)) {
    logger().debug(4, "Adding feature \"%s\" to product \"%s\"...",
                   LoggerUnit::params() << feature->getName() << productName);
  }
  std::string name = productName;
  if (name.empty()) {
    // The data structure names the product: the last product of its chain that holds a
    // feature of exactly this name.
    if (trace) logger().debug(5, "   Searching for product...");
    const std::string& featureName = feature->getName();
    for (SmartPointer<Product> product = products_; !product.isNull();
         product = product.get()->getNext()) {
      Product& candidate = *product.get();
      if (trace) {
        logger().debug(5, "      Found product product \"%s\", now searching for feature...",
                       LoggerUnit::params() << candidate.getName());
      }
      FeatureRef named = candidate.findFeature(featureName);
      if (!named.isLive()) continue;
      bool exact = named->getName() == featureName;
      if (!exact) {
        // Names that differ in letter case only: look for the exact one.
        candidate.resetFeatures();
        for (FeatureRef other = candidate.nextFeature(); other.isLive() && !exact;
             other = candidate.nextFeature()) {
          exact = other->getName() == featureName;
        }
      }
      if (!exact) continue;
      name = candidate.getName();
      if (trace) {
        logger().debug(5, "      Feature \"%s\" with no data found in product \"%s\".",
                       LoggerUnit::params() << featureName << name);
      }
    }
  }
  if (name.empty()) name = kUnknownProduct;

  SmartPointer<Product> product;
  SmartPointer<Product> last;
  for (SmartPointer<Product> candidate = latestStatus_; !candidate.isNull();
       candidate = candidate.get()->getNext()) {
    last = candidate;
    if (candidate.get()->getName() == name) {
      product = candidate;
      break;
    }
  }
  if (product.isNull()) {
    product = SmartPointer<Product>(new Product());
    product.get()->setName(name);
    logger().debug(3, "   No product found. Created \"%s\".", LoggerUnit::params() << name);
    if (last.isNull()) {
      latestStatus_ = product;
    } else {
      last.get()->append(product);
    }
  }
  if (!product.get()->addFeature(feature)) {
    // An equal feature is there already (the same feature in two blocks): the usage goes to
    // the stored one, which stays where it is in the product's order.
    FeatureRef stored = product.get()->findFeature(feature);
    if (stored.isLive() && !stored.equals(feature)) {
      for (const SmartPointer<Entry>& entry : feature->getEntries()) stored->addEntry(entry);
      feature->clearEntries();
      feature = stored;
    }
  }
  if (trace) {
    logger().debug(5, "   Added feature \"%s\", version \"%s\", to product \"%s\".",
                   LoggerUnit::params()
                       << feature->getName() << feature->getVersion() << product.get()->getName());
  }
  logger().debug(4, "Feature added.");
}

}  // namespace Zorvat
