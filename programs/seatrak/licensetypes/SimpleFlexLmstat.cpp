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

#include <vector>

#include "common/Exception.h"
#include "common/StringTools.h"
#include "seatrak/licensetypes/FlexText.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/licensetypes/SimpleFlex.h"

namespace Zorvat {

namespace {

// A quoted description line: "f1" v2.0, vendor: vend, expiry: permanent
const char* const kDescriptionPattern = "\"?*\" v?*, vendor: ?*";

using FlexText::lowered;
using FlexText::SearcherSwap;
using FlexText::startsWith;
using FlexText::withoutQuotes;

std::string trimmed(const std::string& text) { return StringTools::getSpaceTrimmed(text); }

// Report lines know no continuation marks: a lone backslash is a word.
constexpr bool kNoContinuations = false;

}  // namespace

void SimpleFlex::parseStatusOutput() {
  logger().debug(2, "Parsing %s SimpleFlex status output...", LoggerUnit::params() << typeName_);
  Tokenizer& words = tokenizer_;
  skipToStatusLine();
  std::string collected;
  Token token;
  int count = 0;
  while (count < 4 && words.nextWord(token)) {
    if (token.text == "\n") continue;
    collected += token.text;
    ++count;
  }
  verifyStatusMarker(collected);
  checkServerReached();
  words.skipPast('\n');
  parseReport();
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
      // "Error getting status: Cannot connect to license server system. (-15,10:111 ...)":
      // lmstat could not ask the server, and the blocks after it say nothing of its usage.
      logger().debug(1, "Error in LM status output.");
      rejectUnreachableServer(StringTools::getSpaceTrimmed("Error" + tokenizer_.peekUntil('\n')));
    } else {
      tokenizer_.skipPast('\n');
    }
  }
  logger().debug(4, "Done parsing.");
}

void SimpleFlex::parseServerStatus() {
  serverStatus_.clear();
  serverListText_.clear();
  daemons_.clear();
  FlexReportBase::parseServerStatus();
}

void SimpleFlex::readFeature() {
  logger().debug(4, "Reading feature...");
  const bool trace = debugging(5);
  Tokenizer& words = tokenizer_;
  StringSearcher* const wordSearcher = words.getSearcher();
  Token word;
  std::string name;
  int issued = 0;
  if (!readUsageHead(kNoContinuations, name, issued)) return;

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
      FlexText::LineCursor description(words, kNoContinuations);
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
          FlexText::passBlankLine(words);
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
    bool consumed = false;
    if (passUndescribedLines(feature, consumed)) return;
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
  FlexText::LineCursor line(words, kNoContinuations);
  std::string value;
  int lockType = readLockKind(line, false, value);
  if (trace && lockType != 0) logger().debug(5, "   Locked to...");
  if (lockType == 9 || lockType == 13) {
    // "address A, B or C": every address, joined by "or". In "INTERNET=10.1.1.*" the '='
    // stands as a word of its own between the kind and the address.
    Token word;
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
    value = lockValueWord(line);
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

  std::vector<std::string> w;
  if (!userLineWords(line, 7, w)) return;
  std::size_t i = readUserAndHost(*entry.get(), w, activated);

  // Display words, and the token word "<feature>:<token>" of a token-based licence.
  const std::string tokenPrefix = current->getName() + ":";
  std::string display;
  std::string tokenName;
  bool tokenSeen = false;
  while (i < w.size() && !FlexText::isVersionOrServerWord(w[i]) && i <= 7) {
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

  const bool hasServer = readVersionAndServer(*entry.get(), w, i, line);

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
  FlexText::LineCursor rest(words, kNoContinuations);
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
    const int queued = rest.next(word) ? ReportNumbers::count(word.text, "Licences queued") : 0;
    entry.get()->setQueued(queued);
    entry.get()->setLicenses(Entry::kQueuedRequest);
    if (trace) logger().debug(5, "      Queued for %i license(s).", LoggerUnit::params() << queued);
  } else {
    if (trace) logger().debug(5, "      Not queued.");
    rest.pass(3);
    Token date;
    Token time;
    if (!rest.next(date)) date.text.clear();
    if (!rest.next(time)) time.text.clear();
    readStartTime(*entry.get(), date.text, time.text);
    if (rest.peek(word) && word.text == ",") {
      rest.pass(1);
      Token count;
      Token unit;
      if (rest.next(count) && rest.peek(unit) && unit.text.compare(0, 7, "license") == 0) {
        entry.get()->setLicenses(ReportNumbers::count(count.text, "Licences in use"));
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
