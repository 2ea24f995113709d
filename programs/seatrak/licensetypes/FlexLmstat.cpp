// The lmstat report of a FlexNet licence server, e.g.
//
//   lmutil - Copyright (c) 1989-2016 Example Software. All Rights Reserved.
//   Flexible License Manager status on Thu 11/23/2017 15:08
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
//   Users of feature2:  (Total of 144 licenses issued;  Total of 1 licenses in use)
//
//     "feature2" v31.0, vendor: daemon, expiry: 1-jan-0
//     floating license
//
//       jdoe host1 /dev/pts/1 (v31.0) (host2/28000 1234), start Mon 3/4 9:15

#include <algorithm>

#include "common/Exception.h"
#include "common/StringTools.h"
#include "seatrak/licensetypes/Flex.h"
#include "seatrak/licensetypes/FlexText.h"

namespace Zorvat {

namespace {

// The four words of the report's second line that make it an lmstat report.
const char* const kMarker = "FlexibleLicenseManagerstatus";
// The lines that end the users of a description, made once: every user line meets them.
const std::string kDescriptionPattern = "\"?*\" v?*, vendor: ?*";
const std::string kVersionedLinePattern = "?*: *v?*";

// A quoted description line: "f1" v2.0, vendor: vend, expiry: permanent
bool isDescriptionLine(const std::string& line) {
  return !line.empty() && line[0] == '"' && StringTools::patternMatch(kDescriptionPattern, line);
}

// Puts a searcher in the tokenizer's place for a while and gives the previous one back.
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

// One pair of enclosing double quotes removed.
std::string withoutQuotes(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

}  // namespace

void Flex::parseStatusOutput() {
  logger().debug(2, "Parsing %s status output...", LoggerUnit::params() << typeName_);
  Tokenizer& words = tokenizer_;
  words.skipPast('\n');
  std::string collected;
  Token token;
  for (int count = 0; count < 4 && words.nextWord(token); ++count) collected += token.text;
  if (collected != kMarker) {
    logger().debug(1, "Flex: Got output \"%s\", expected \"%s\".",
                   LoggerUnit::params() << collected << kMarker);
    throw SeatrakException(ST_WRONG_LM, "", __FILE__, __LINE__);
  }
  logger().debug(2, "Flex LM status output verified.");
  words.skipPast('\n');
  parseReport();
}

bool Flex::isStatusOutput(Tokenizer& tokenizer) {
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

void Flex::parseReport() {
  // Every report gives the whole server state afresh: what an earlier report said about
  // servers and daemons that this one no longer lists must not linger.
  serverListText_.clear();
  daemons_.clear();
  serverStatus_.clear();
  for (IdTable* table : {&floatingIds_, &lockedIds_}) {
    for (auto& [name, records] : *table) {
      for (auto& [id, record] : records) {
        record.matched = false;
        record.used = 0;
      }
    }
  }
  reportPrimeTime_ = getPrimeTimeStatus(DateTime());
  packageCache_.clear();

  Token word;
  while (tokenizer_.nextWord(word)) {
    if (word.text == "\n") continue;
    if (word.text == "License") {
      parseServerStatus();
    } else if (word.text == "Users") {
      readFeature();
    } else if (word.text == "Error") {
      logger().debug(1, "Error in LM status output.");
      statusFailed_ = true;
      return;
    } else {
      tokenizer_.skipPast('\n');
    }
  }
}

void Flex::parseServerStatus() {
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
Flex::ServerMap Flex::parseServerStatusLine(std::string line) {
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
      record.port = FlexText::toLong(piece.substr(0, at));
      servers[at == std::string::npos ? std::string() : piece.substr(at + 1)] = record;
    }
    start = end + 1;
  }
  return servers;
}

// "host1: license server UP (MASTER) v11.13.0" or "host3: license server not running"
void Flex::parseServerLine(ServerMap& servers, std::string line) {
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
    productNames_.setAttribute("server", host);
    productNames_.setAttribute("cluster", host);
    productNames_.setAttribute("server-version", version);
    if (record.port > 0) {
      const std::string port = std::to_string(record.port);
      productNames_.setAttribute("server+", port + "@" + host);
      productNames_.setAttribute("cluster+", port + "@" + host);
      productNames_.setAttribute("server-port", port);
    }
  }
  addServerStatus(host + (up ? ";UP" : ";DOWN") + ";" + version + (master ? ";MASTER" : ""));
}

// "License file(s) on host1: /opt/flex/license.dat:"
void Flex::parseLicenseFileLine(std::string line) {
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
void Flex::parseVendorDaemonLine(std::string line) {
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

void Flex::readFeature() {
  logger().debug(4, "Reading feature...");
  const bool trace = debugging(5);
  Tokenizer& words = tokenizer_;
  StringSearcher* const wordSearcher = words.getSearcher();
  FlexText::LineCursor header(words);
  Token word;
  header.pass(1);
  if (!header.next(word)) {
    logger().debug(4, "Found no feature name.");
    return;
  }
  std::string name = word.text;
  if (!name.empty() && name.back() == ':') name.pop_back();
  if (trace) logger().debug(5, "   Got feature %s.", LoggerUnit::params() << name);

  int issued = 0;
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
    issued = FlexText::clampToInt(FlexText::toLong(word.text));
  } else if (word.text == "(Uncounted") {
    issued = 1;
  } else if (FlexText::startsWith(word.text, "Cannot")) {
    logger().warning(36, LoggerUnit::params() << name);
    return;
  }
  if (trace) logger().debug(5, "   Got %i available licenses", LoggerUnit::params() << issued);
  if (!header.ended()) words.skipPast('\n');
  words.skipPast('\n');

  FeatureSet features;
  for (;;) {
    // Step to the next word beyond empty lines: a new block or a description ends this one.
    Token ahead;
    const std::size_t position = words.getPosition();
    bool found = false;
    while (words.nextWord(ahead)) {
      if (ahead.text != "\n") {
        found = true;
        break;
      }
    }
    words.setPosition(position);
    if (!found || ahead.text == "Users" || ahead.text.find("---") != std::string::npos) break;

    // A description block: the quoted name, version and vendor, the licence kind, the users.
    FeatureRef feature = createFeature(&productNames_);
    feature->setName(name);
    if (trace) logger().debug(5, "   Created feature \"%s\".", LoggerUnit::params() << name);
    feature->setLicenses(issued);
    feature->setDaemon(lastDaemon_);
    feature->setVendor(lastDaemon_);
    feature->setPrimeTime(reportPrimeTime_);
    words.mark();
    while (words.peekWord(ahead) && ahead.text == "\n") words.skipWord();
    if (!words.peekWord(ahead)) {
      logger().debug(4, "   Missing feature name in usage entry");
      continue;
    }
    std::string described = withoutQuotes(ahead.text);
    StringTools::searchAndReplace(described, ':', '_');
    StringTools::searchAndReplace(described, ';', ' ');
    StringTools::trim(described);

    // A quoted description that names another feature than its block (an edited report,
    // a name printed otherwise) still describes this block: its users are this feature's.
    const bool foreignDescription = !FlexText::equalsIgnoreCase(described, name) &&
                                    isDescriptionLine(trimmed(words.peekUntil('\n')));
    if (foreignDescription) {
      logger().debug(4, "   Description of \"%s\" read for feature \"%s\".",
                     LoggerUnit::params() << described << name);
    }
    if (!foreignDescription && !FlexText::equalsIgnoreCase(described, name)) {
      // No description of this feature: until the next block, a line "vendor: status" still
      // tells of a daemon.
      words.returnToMark();
      SearcherSwap lines(words, &quotedLines_);
      bool consumed = false;
      bool blockEnds = false;
      while (words.peekWord(ahead)) {
        const std::string line = trimmed(ahead.text);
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
        consumed = true;
      }
      if (blockEnds) return;
      // A quoted line right at the start would stand here for ever: the block ends before
      // it, and the report reads it as an unknown line.
      if (!consumed) break;
      continue;
    }

    // The description line: "f1" v2.0, vendor: vend, expiry: 1-jan-0
    words.skipWord();
    if (!FlexText::peekLineWord(words, ahead)) return;
    words.nextWord(word);
    if (word.text == ";") {
      if (!FlexText::peekLineWord(words, ahead)) return;
      words.nextWord(word);
    }
    feature->setVersion(word.text);
    if (trace) logger().debug(5, "   Version: %s", LoggerUnit::params() << feature->getVersion());
    if (!words.peek(ahead) || ahead.text == "\n") return;
    words.skip();
    if (!FlexText::peekLineWord(words, ahead)) return;
    words.skipWord();
    if (!FlexText::peekLineWord(words, ahead)) return;
    words.nextWord(word);
    feature->setVendor(word.text);
    feature->getNameGenerator().setAttribute("vendor", feature->getVendor());
    if (trace) logger().debug(5, "   Vendor: %s", LoggerUnit::params() << feature->getVendor());
    words.skipPast('\n');

    // The licence kind.
    int lockType = 0;
    std::string lockValue;
    std::string ei = "NA";
    bool floating = false;
    bool idLocked = false;
    bool hasWord = words.nextWord(word);
    while (hasWord) {
      if (word.text == "vendor_string:") {
        const std::string value = words.peekUntil('\n');
        if (StringTools::patternMatch("*:ei=*:*:", value)) {
          ei = FlexText::between(value, "ei=", ':');
          feature->setEi(ei);
        } else if (trace) {
          logger().debug(5, "   ignoring vendor_string.");
        }
        words.skipPast('\n');
        hasWord = words.nextWord(word);
      } else if (word.text == "uncounted") {
        if (trace) logger().debug(5, "   Uncounted license.");
        hasWord = words.nextWord(word);
      } else if (word.text == "floating") {
        words.skipPast('\n');
        words.skipPast('\n');
        lockType = Feature::kNoLock;
        feature->addLock(Feature::kNoLock, "");
        if (trace) logger().debug(5, "   Floating license.");
        floating = true;
        break;
      } else if (word.text == "nodelocked") {
        if (trace) logger().debug(5, "   Node locked license.");
        readNodeLock(lockType, lockValue);
        idLocked = lockType == 16;
        break;
      } else {
        if (trace) logger().debug(5, "   Unknown license type.");
        break;
      }
    }
    if (floating) {
      const auto records = floatingIds_.find(name);
      if (records != floatingIds_.end()) {
        for (auto& [id, record] : records->second) {
          if (record.used < record.licenses &&
              FlexText::equalsIgnoreCase(record.version, feature->getVersion()) &&
              (record.ei == "NA" || FlexText::equalsIgnoreCase(record.ei, ei))) {
            record.matched = true;
            if (id.empty() || id[0] != '"') feature->setName(name + " (ID=" + id + ")");
            break;
          }
        }
      }
    } else if (idLocked) {
      // The report writes the ID in lower case; the licence file as it was issued.
      const auto records = lockedIds_.find(name);
      if (records != lockedIds_.end()) {
        for (auto& [id, record] : records->second) {
          if (!FlexText::equalsIgnoreCase(id, lockValue)) continue;
          record.matched = true;
          if (id.empty() || id[0] != '"') feature->setName(name + " (ID=" + id + ")");
          break;
        }
      }
    }

    // Register the feature once per block.
    const auto stored = features.find(feature);
    if (stored != features.end()) {
      (*stored)->merge(*feature);
      feature = *stored;
    } else {
      features.insert(feature);
      addFeature(feature, feature->getVendor());
    }

    // The user lines of this description.
    logger().debug(4, "   Reading entries...");
    bool blockDone = false;
    bool nextDescription = false;
    {
      SearcherSwap lines(words, &entryLines_);
      while (!blockDone && !nextDescription) {
        Token raw;
        if (!words.peekWord(raw)) {
          nextDescription = true;
          break;
        }
        const std::string line = trimmed(raw.text);
        if (trace) logger().debug(5, "      Got token \"%s\".", LoggerUnit::params() << line);
        if (line.empty()) {
          words.skipWord();
          continue;
        }
        const std::string firstPiece = line.substr(0, line.find_first_of(" \t"));
        if (firstPiece[0] == '"' || isDescriptionLine(line)) {
          nextDescription = true;
        } else if (line.compare(0, 12, "------------") == 0 ||
                   (line.find(": ") != std::string::npos &&
                    StringTools::patternMatch(kVersionedLinePattern, line))) {
          blockDone = true;
        } else if (firstPiece == "Users") {
          registerUnusedIds(name);
          blockDone = true;
        } else {
          words.setSearcher(wordSearcher);
          readEntry(feature, features, lockType, lockValue);
          words.setSearcher(&entryLines_);
        }
      }
    }
    if (blockDone) return;
  }

  if (!registerUnusedIds(name)) {
    FeatureRef feature = createFeature(&productNames_);
    feature->setName(name);
    feature->setLicenses(issued);
    addFeature(feature, "");
    if (debugging(4)) {
      logger().debug(4, "Registered feature \"%s\" with no entries.", LoggerUnit::params() << name);
    }
  }
}

// After "nodelocked": "license, locked to HOSTID=1234abcd", "license, locked to \"ID=AB12\"",
// "license locked to ETHERNET address 0012abcd or 0012abce", ...
void Flex::readNodeLock(int& lockType, std::string& lockValue) {
  Tokenizer& words = tokenizer_;
  FlexText::LineCursor line(words);
  Token word;
  lockType = 0;
  lockValue.clear();
  while (line.next(word) && word.text != "to") {
  }
  if (line.next(word)) {
    const std::string kind = lowered(withoutQuotes(word.text));
    const bool trace = debugging(5);
    if (kind == "username") {
      lockType = 10;
      if (trace) logger().debug(5, "   License locked to user.");
    } else if (kind == "hostid") {
      lockType = 7;
      if (trace) logger().debug(5, "   License locked to host id.");
    } else if (FlexText::startsWith(kind, "id=")) {
      lockType = 16;
      lockValue = trimmed(kind.substr(3));
      if (trace) {
        logger().debug(5, "   License locked to id = %s.", LoggerUnit::params() << lockValue);
      }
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

    if (lockType == 9 || lockType == 13) {
      while (line.next(word)) {
        const std::string item = lowered(withoutQuotes(word.text));
        if (item == "address" || item == "," || item == "or" || item == "internet") continue;
        const std::string value = FlexText::startsWith(item, "internet=") ? item.substr(9) : item;
        lockValue += lockValue.empty() ? value : " or " + value;
        Token ahead;
        if (!words.peekWord(ahead) || ahead.text != ",") break;
      }
    } else if (lockType == 3 || lockType == 7 || lockType == 10 || lockType == 12) {
      while (line.next(word)) {
        if (word.text[0] == '(' || word.text == "=") continue;
        lockValue = word.text.back() == ')' ? word.text.substr(0, word.text.size() - 1)
                                            : withoutQuotes(word.text);
        break;
      }
    }
  }
  if (lockValue == "ANY") {
    lockType = 1;
    lockValue.clear();
  }
  if (!line.ended()) words.skipPast('\n');
}

bool Flex::registerUnusedIds(const std::string& name) {
  bool registered = false;
  for (IdTable* table : {&floatingIds_, &lockedIds_}) {
    const auto records = table->find(name);
    if (records == table->end()) continue;
    for (const auto& [id, record] : records->second) {
      if (record.matched) continue;
      FeatureRef feature = createFeature(&productNames_);
      feature->setName(!id.empty() && id[0] == '"' ? name : name + " (ID=" + id + ")");
      feature->setLicenses(record.licenses);
      std::string version = record.version;
      feature->setVersion(version);
      addFeature(feature, "");
      logger().debug(4, "Registered feature \"%s\" with no entries.",
                     LoggerUnit::params() << feature->getName());
      registered = true;
    }
  }
  return registered;
}

}  // namespace Zorvat
