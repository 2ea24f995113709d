// The lmstat report of a FlexNet licence server (the server block is read in the shared
// FlexReportBase.cpp), e.g.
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

#include "common/Exception.h"
#include "common/StringTools.h"
#include "seatrak/licensetypes/Flex.h"
#include "seatrak/licensetypes/FlexText.h"

namespace Zorvat {

namespace {

// The lines that end the users of a description, made once: every user line meets them.
const std::string kDescriptionPattern = "\"?*\" v?*, vendor: ?*";
const std::string kVersionedLinePattern = "?*: *v?*";

// A quoted description line: "f1" v2.0, vendor: vend, expiry: permanent
bool isDescriptionLine(const std::string& line) {
  return !line.empty() && line[0] == '"' && StringTools::patternMatch(kDescriptionPattern, line);
}

using FlexText::lowered;
using FlexText::SearcherSwap;
using FlexText::withoutQuotes;

std::string trimmed(const std::string& text) { return StringTools::getSpaceTrimmed(text); }

}  // namespace

void Flex::parseStatusOutput() {
  logger().debug(2, "Parsing %s status output...", LoggerUnit::params() << typeName_);
  Tokenizer& words = tokenizer_;
  skipToStatusLine();
  std::string collected;
  Token token;
  for (int count = 0; count < 4 && words.nextWord(token); ++count) collected += token.text;
  verifyStatusMarker(collected);
  checkServerReached();
  words.skipPast('\n');
  parseReport();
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
      // "Error getting status: Cannot connect to license server system. (-15,10:111 ...)":
      // lmstat could not ask the server, and the blocks after it say nothing of its usage.
      logger().debug(1, "Error in LM status output.");
      rejectUnreachableServer(StringTools::getSpaceTrimmed("Error" + tokenizer_.peekUntil('\n')));
    } else {
      tokenizer_.skipPast('\n');
    }
  }
}

void Flex::readFeature() {
  logger().debug(4, "Reading feature...");
  const bool trace = debugging(5);
  Tokenizer& words = tokenizer_;
  StringSearcher* const wordSearcher = words.getSearcher();
  std::string name;
  int issued = 0;
  if (!readUsageHead(true, name, issued)) return;
  Token word;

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
    StringTools::trimSpace(described);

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
      bool consumed = false;
      if (passUndescribedLines(feature, consumed)) return;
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
        FlexText::passBlankLine(words);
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
      SearcherSwap lines(words, &plainLines_);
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
          words.setSearcher(&plainLines_);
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
  lockValue.clear();
  lockType = readLockKind(line, true, lockValue);
  if (lockType == 9 || lockType == 13) {
    Token word;
    while (line.next(word)) {
      const std::string item = lowered(withoutQuotes(word.text));
      if (item == "address" || item == "," || item == "or" || item == "internet") continue;
      const std::string value = FlexText::startsWith(item, "internet=") ? item.substr(9) : item;
      lockValue += lockValue.empty() ? value : " or " + value;
      Token ahead;
      if (!words.peekWord(ahead) || ahead.text != ",") break;
    }
  } else if (lockType == 3 || lockType == 7 || lockType == 10 || lockType == 12) {
    lockValue = lockValueWord(line);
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
