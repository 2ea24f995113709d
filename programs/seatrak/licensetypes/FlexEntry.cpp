// The user lines of an lmstat report and the placing of report features into products, e.g.
//   jdoe host1 /dev/pts/1 (v2.0) (lmhost/27000 1234), start Mon 3/4 9:15, 2 licenses
//   jdoe host1 /dev/pts/1 (v2.0) (lmhost/27000 1234) queued for 3 licenses
//   ACTIVATED LICENSE(S) host2 display (v1.0) (lmhost/27000 99), start Tue 5/6 7:08

#include <algorithm>
#include <string_view>

#include "common/Exception.h"
#include "common/StringTools.h"
#include "seatrak/licensetypes/Flex.h"
#include "seatrak/licensetypes/FlexText.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/model/Component.h"
#include "seatrak/model/Package.h"

namespace Zorvat {

namespace {

// The name given to report features whose product nobody knows.
const char* const kUnknownProduct = "<<unknown>>";

// The patterns of a user line, made once: every line of a report is tried against them.
const std::string kStartPattern = "* * start *";
// Both patterns are tried only after a cheap find of " start " or " queued for " has passed, and a
// line that matches the start pattern is never tested as queued.
const std::string kQueuedPattern = "* * queued for * license*";

using FlexText::isVersionOrServerWord;

// A trailing comment of a user line ("# note") is not part of its fields; a comment closed
// by a second '#' after " (" is cut out, the rest of the line stays.
void cutComment(std::string& line) {
  // Every single space counts, so a run of blanks counts several times; a line with fewer than
  // three spaces is left untouched.
  std::size_t blanks = 0;
  std::size_t from = std::string::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ' && ++blanks == 3) {
      // The search for '#' begins after the third space, at the fourth word, so a '#' inside the
      // user, host or display words is kept. In "jdoe host1 tty (v2.0) # note" the search starts
      // at "(v2.0)" and the line is cut to "jdoe host1 tty (v2.0) ".
      from = i + 1;
      break;
    }
  }
  if (from == std::string::npos) return;
  const std::size_t hash = line.find('#', from);
  if (hash == std::string::npos) return;
  // With a " (" after the '#', only the span from that '#' through the next '#' after " (" is
  // erased; when no second '#' follows, nothing is cut.
  const std::size_t paren = line.find(" (", hash);
  if (paren == std::string::npos) {
    line.erase(hash);
    return;
  }
  const std::size_t closing = line.find('#', paren);
  if (closing != std::string::npos) line.erase(hash, closing - hash + 1);
}

// Restarts the package's component cursor, so any walk over its components in progress elsewhere
// loses its place; names compare without regard to case.
bool containsComponentNamed(Package& package, const std::string& name) {
  package.resetComponents();
  for (Flex::FeatureRef component = package.nextComponent(); component.isLive();
       component = package.nextComponent()) {
    if (FlexText::equalsIgnoreCase(component->getName(), name)) return true;
  }
  return false;
}

}  // namespace

// Reads one user line of a "Users of" block into an Entry and hangs it on current, on a token
// feature or on an asset-ID clone; a new token feature or clone is stored in features and placed
// through addFeature. A line that is neither a start nor a queued line is consumed and dropped.
// The entry starts at one licence with the lock of its block, and the tokenizer ends after the
// line.
void Flex::readEntry(FeatureRef& current, FeatureSet& features, int lockType,
                     const std::string& lockValue) {
  logger().debug(4, "   Reading entry...");
  const bool trace = debugging(5);
  Tokenizer& words = tokenizer_;
  StringSearcher* const wordSearcher = words.getSearcher();
  SmartPointer<Entry> entry(new Entry());
  entry.get()->setLicenses(1);
  entry.get()->setLock(lockType, lockValue);

  // The entry line: the first line that is not empty.
  words.setSearcher(&quotedLines_);
  Token raw;
  std::string line;
  std::size_t lineStart = 0;
  while (words.nextWord(raw)) {
    line = StringTools::getSpaceTrimmed(raw.text);
    if (!line.empty()) {
      // lineStart is the line's offset in the report text; it is where the search for the words
      // after the version and server begins.
      lineStart = words.getPosition() - raw.text.size();
      break;
    }
  }
  words.setSearcher(wordSearcher);
  if (line.empty()) return;
  // Checked on the whole line, before its comment is cut.
  const bool activated = line.find("ACTIVATED LICENSE(S)") != std::string::npos;

  const bool startLine =
      line.find(" start ") != std::string::npos && StringTools::patternMatch(kStartPattern, line);
  const bool queuedLine = !startLine && line.find(" queued for ") != std::string::npos &&
                          StringTools::patternMatch(kQueuedPattern, line);
  if (!startLine && !queuedLine) {
    if (trace) {
      logger().debug(5, "      Entry \"%s\" is not a normal/queued entry. Ignoring it.",
                     LoggerUnit::params() << line);
    }
    return;
  }
  cutComment(line);
  std::vector<std::string> w;
  // A line that userLineWords rejects yields no entry.
  if (!userLineWords(line, 8, w)) return;
  std::size_t i = readUserAndHost(*entry.get(), w, activated);

  // Display words, and the token word of a token-based licence.
  const std::string& featureName = current->getName();
  std::string display;
  std::string tokenName;
  std::string tokenBase;
  bool tokenSeen = false;
  // Display words run up to the first version or server word and stop after w[7]. Words after a
  // token word are read but left out of the display; words before it are joined with single
  // spaces.
  while (i < w.size() && !isVersionOrServerWord(w[i]) && i <= 7) {
    const std::string& word = w[i];
    bool isToken = false;
    if (tokenBased_) {
      // The form "feature:token": for the feature "pool" the word "pool:cad" names the token
      // "cad".
      if (StringTools::patternMatch(featureName + ":?*", word)) {
        tokenBase = featureName;
        tokenName = word.substr(featureName.size() + 1);
        isToken = true;
      } else if ((i + 1 == w.size() || isVersionOrServerWord(w[i + 1])) && word != featureName &&
                 tokenLines_.count(word) != 0) {
        tokenBase = featureName;
        tokenName = word;
        isToken = true;
      }
      if (isToken && trace) logger().debug(5, "      Got token based license");
    }
    if (isToken) {
      tokenSeen = true;
    } else if (!tokenSeen) {
      if (!display.empty()) display += ' ';
      display += word;
    }
    ++i;
  }
  entry.get()->setDisplay(display);
  if (trace) logger().debug(5, "      TTY: %s", LoggerUnit::params() << entry.get()->getDisplay());

  const bool hasServer = readVersionAndServer(*entry.get(), w, i, line);

  // The usage of a token-based licence belongs to a feature of the token.
  FeatureRef target = current;
  FeatureRef tokenBaseFeature;
  // The token feature takes the highest version of its token lines by compareVersions, so "9.5"
  // and "10.0" give "10.0"; without such lines it keeps the entry's version.
  if (!tokenName.empty()) {
    std::string version = entry.get()->getVersion();
    const auto lines = tokenLines_.find(tokenName);
    if (lines != tokenLines_.end() && !lines->second.empty()) {
      version = lines->second.front()->getVersion();
      for (const FeatureRef& tokenLine : lines->second) {
        if (compareVersions(tokenLine->getVersion(), version) > 0) {
          version = tokenLine->getVersion();
        }
      }
    }
    FeatureRef tokenFeature(new Feature(*current));
    tokenFeature->setName(tokenName);
    tokenFeature->setTokenPool(tokenBase);
    tokenFeature->setVersion(version);
    tokenFeature->setTokenBased(1);
    // A token feature already stored is raised to at least current's licence count and token cost,
    // never lowered; a new one is stored and placed under its vendor as product name.
    const auto stored = features.find(tokenFeature);
    if (stored != features.end()) {
      target = *stored;
      if (target->getLicenses() < current->getLicenses()) {
        target->setLicenses(current->getLicenses());
      }
      if (target->getTokenCost() < current->getTokenCost()) {
        target->setTokenCost(current->getTokenCost());
      }
    } else {
      features.insert(tokenFeature);
      addFeature(tokenFeature, tokenFeature->getVendor());
      target = tokenFeature;
    }
    tokenBaseFeature = current;
  }

  // The rest of the line: handle, then start time or queue, then the licence count.
  const std::string& anchor = w[std::min(i, w.size() - 1)];
  const std::size_t anchorAt = words.getText()->find(anchor, lineStart);
  words.setPosition(anchorAt == std::string::npos ? lineStart + raw.text.size()
                                                  : anchorAt + anchor.size());
  Token word;
  // The handle is read only when the line had a server part; "1234)" becomes "1234".
  if (hasServer && FlexText::peekLineWord(words, word)) {
    words.nextWord(word);
    std::string handle = word.text;
    if (!handle.empty() && handle.back() == ')') handle.pop_back();
    entry.get()->setHandle(handle);
    if (trace)
      logger().debug(5, "      Handle: %s", LoggerUnit::params() << entry.get()->getHandle());
  }
  FlexText::LineCursor rest(words);
  const bool hasWord = FlexText::peekLineWord(words, word);
  // For "queued for 3 licenses" two words are passed, "3" becomes the queued count and the licence
  // count becomes the queued-request marker instead of a number.
  if (hasWord && word.text == "queued") {
    rest.pass(2);
    const int queued = rest.next(word) ? ReportNumbers::count(word.text, "Licences queued") : 0;
    entry.get()->setQueued(queued);
    entry.get()->setLicenses(Entry::kQueuedRequest);
    if (trace) logger().debug(5, "      Queued for %i license(s).", LoggerUnit::params() << queued);
  } else {
    // In ", start Mon 3/4 9:15, 2 licenses" the three passed words are ",", "start" and "Mon", and
    // then come the date "3/4" and the time "9:15".
    rest.pass(3);
    Token date;
    Token time;
    if (!rest.next(date)) date.text.clear();
    if (!rest.next(time)) time.text.clear();
    readStartTime(*entry.get(), date.text, time.text);
    // Only a following ", <n> license..." replaces the default of one licence; ", 2 licenses"
    // gives 2.
    if (FlexText::peekLineWord(words, word) && word.text == ",") {
      rest.pass(1);
      Token count;
      if (rest.next(count)) {
        Token unit;
        if (FlexText::peekLineWord(words, unit) && unit.text.compare(0, 7, "license") == 0) {
          entry.get()->setLicenses(ReportNumbers::count(count.text, "Licences in use"));
        }
      }
    }
  }

  // Floating usage counts against the licence lines with asset IDs, in ID order.
  if (lockType == Feature::kNoLock) {
    std::string baseName = target->getName();
    std::string idText;
    // "f1 (ID=A7)" gives the base name "f1" and the ID "A7".
    if (StringTools::patternMatch("*(ID=*", baseName)) {
      idText = FlexText::between(baseName, " (ID=", ')');
      baseName = baseName.substr(0, baseName.find(" (ID="));
    }
    const auto records = floatingIds_.find(baseName);
    if (records != floatingIds_.end() && !records->second.empty()) {
      auto& byId = records->second;
      IdRecord* record = nullptr;
      // Without an ID the first record in ID order is chosen; an ID with no record chooses none.
      if (idText.empty()) {
        record = &byId.begin()->second;
      } else if (const auto found = byId.find(idText); found != byId.end()) {
        record = &found->second;
      }
      // The chosen record takes the whole checkout as long as its use is still below its licence
      // count before the checkout is added.
      if (record != nullptr && record->used < record->licenses) {
        record->used += entry.get()->getLicenses();
      } else {
        // Otherwise the first record with room gets the usage through a clone named "base (ID=id)"
        // without entries, reusing the stored one when there is one. With A at 2 of 2 and B at 0
        // of 3, the next checkout of "f1" goes to "f1 (ID=B)". When no record has room, the usage
        // stays on target and no record counts it.
        for (auto& [id, candidate] : byId) {
          if (candidate.used >= candidate.licenses) continue;
          candidate.matched = true;
          FeatureRef clone = Feature::clone(*target);
          clone->setName(baseName + " (ID=" + candidate.id + ")");
          clone->clearEntries();
          const auto stored = features.find(clone);
          if (stored != features.end()) {
            target = *stored;
          } else {
            features.insert(clone);
            addFeature(clone, clone->getVendor());
            target = clone;
          }
          candidate.used += entry.get()->getLicenses();
          break;
        }
      }
    }
  }

  if (trace) {
    logger().debug(5, "   Added entry to feature \"%s\" (token-base: %s), version %s",
                   LoggerUnit::params() << target->getName()
                                        << (target->getTokenPool().empty() ? std::string("none")
                                                                           : target->getTokenPool())
                                        << target->getVersion());
  }
  target->addEntry(entry);
  // The base feature of a token keeps a "base_" duplicate of the entry too, so both the token and
  // its pool show the usage.
  if (tokenBaseFeature.isLive()) tokenBaseFeature->addEntry(entry.get()->duplicate("base_"));
  // Unless the cursor already stands at the line's end, the rest of the line is skipped, so the
  // next call starts on a new line.
  if (!rest.ended()) words.skipPast('\n');
}

// Without a product name the feature is first merged into an equal feature of this report, and
// then nothing more is done. Failing that, it takes the name of the structure product that knows
// it, else "<<unknown>>". A report product of that name is created and appended to the chain when
// it is missing.
void Flex::addFeature(FeatureRef& feature, const std::string& productName) {
  std::string name = productName;
  FeatureRef packageCopy;
  const bool trace = debugging(5);
  if (name.empty()) {
    if (trace) logger().debug(5, "   Searching among parsed products...");
    if (searchProducts(latestStatus_, feature, true, name, packageCopy)) return;
  }
  if (name.empty()) {
    if (trace) logger().debug(5, "   Searching for product...");
    searchProducts(products_, feature, false, name, packageCopy);
  }
  if (name.empty()) name = kUnknownProduct;

  SmartPointer<Product> product = productNamed(latestStatus_, name);
  if (product.isNull()) {
    product = SmartPointer<Product>(new Product());
    // packageCache_ is keyed by address, so an entry left under the address the new product now
    // has is dropped.
    packageCache_.erase(product.get());
    product.get()->setName(name);
    logger().debug(3, "No product found. Created %s.",
                   LoggerUnit::params() << product.get()->getName());
    if (latestStatus_.isNull()) {
      latestStatus_ = product;
    } else {
      latestStatus_.get()->append(product);
    }
  }
  product.get()->addFeature(feature);
  if (trace) {
    logger().debug(5, "   Added feature %s, version %s, to product %s.",
                   LoggerUnit::params()
                       << feature->getName() << feature->getVersion() << product.get()->getName());
  }
  if (packageCopy.isLive()) {
    // A package copy without a version takes the feature's version, e.g. "2.0". It is added, with
    // the feature's prime time, only when the product has no feature of that name and version.
    if (packageCopy->getVersion() == Feature::kNoVersion) {
      std::string version = feature->getVersion();
      packageCopy->setVersion(version);
    }
    if (!product.get()->findFeature(packageCopy->getName(), packageCopy->getVersion()).isLive()) {
      if (trace) {
        logger().debug(5, "   Added package %s to product %s.",
                       LoggerUnit::params() << packageCopy->getName() << product.get()->getName());
      }
      product.get()->addFeature(packageCopy);
      packageCopy->setPrimeTime(feature->getPrimeTime());
      // A cached package list keeps its order through insertion at the sorted place, so packagesOf
      // needs no rebuild.
      const auto cached = packageCache_.find(product.get());
      if (cached != packageCache_.end()) {
        FeatureList& packages = cached->second;
        packages.insert(std::upper_bound(packages.begin(), packages.end(), packageCopy),
                        packageCopy);
      }
    }
  }
}

// Walks the products from first for the feature's name: the first feature in set order that
// has the name (with merge, the feature's values are folded into it and the search says so
// by returning true), or the first package that has a component of that name (the feature
// then becomes such a component, and a copy of the package goes with it). Either gives the
// product's name. Lookups go through the products' name indexes, so a report of thousands of
// features is not read feature by feature for each of them.
bool Flex::searchProducts(const SmartPointer<Product>& first, FeatureRef& feature, bool merge,
                          std::string& productName, FeatureRef& packageCopy) {
  const bool trace = debugging(5);
  for (SmartPointer<Product> product = first; !product.isNull();
       product = product.get()->getNext()) {
    if (trace) {
      logger().debug(5, "      Searching product %s...",
                     LoggerUnit::params() << product.get()->getName());
    }
    // Packages are tried only while they sort before the named feature, so whichever of the two
    // comes first in the product's set order decides.
    FeatureRef named = product.get()->findFeature(feature->getName());
    FeatureRef holder;
    for (const FeatureRef& package : packagesOf(*product.get())) {
      if (named.isLive() && !package->isLess(*named)) break;
      if (trace) {
        logger().debug(5, "         %s is a package. Maybe we're looking for a component...",
                       LoggerUnit::params() << package->getName());
      }
      if (containsComponentNamed(static_cast<Package&>(*package), feature->getName())) {
        holder = package;
        break;
      }
      if (trace) logger().debug(5, "            Not found.");
    }
    if (holder.isLive()) {
      // The feature is replaced by a component, and false lets addFeature add it together with the
      // package copy.
      feature = createComponent(&productNames_, feature);
      productName = product.get()->getName();
      if (trace) {
        logger().debug(5, "            Component \"%s\" with no data found in product \"%s\".",
                       LoggerUnit::params() << feature->getName() << productName);
      }
      packageCopy = FeatureRef(new Package(static_cast<Package&>(*holder)));
      return false;
    }
    if (!named.isLive()) continue;
    if (merge) {
      if (trace) {
        logger().debug(5, "Feature \"%s\" with data found in product \"%s\".",
                       LoggerUnit::params() << feature->getName() << product.get()->getName());
      }
      mergeInto(*product.get(), named, *feature);
      return true;
    }
    if (trace) {
      logger().debug(5, "         Feature \"%s\" with no data found in product \"%s\".",
                     LoggerUnit::params() << feature->getName() << product.get()->getName());
    }
    productName = product.get()->getName();
    return false;
  }
  return false;
}

// Built once per product by walking its features, which moves the product's feature cursor; the
// kind check together with the dynamic_cast is what lets searchProducts cast each listed feature
// to Package.
const LicenseType::FeatureList& Flex::packagesOf(Product& product) {
  const auto cached = packageCache_.find(&product);
  if (cached != packageCache_.end()) return cached->second;
  FeatureList& packages = packageCache_[&product];
  product.resetFeatures();
  for (FeatureRef feature = product.nextFeature(); feature.isLive();
       feature = product.nextFeature()) {
    if (feature->getKind() == Feature::kKindPackage && dynamic_cast<Package*>(feature.get())) {
      packages.push_back(feature);
    }
  }
  return packages;
}

void Flex::mergeInto(Product& product, const FeatureRef& stored, const Feature& other) {
  // A reference of its own is held because the removal may drop the product's one. The feature
  // leaves the set before merging, since merged values may change its place, and is put back; when
  // an equal feature already stands there, that one takes the merged values.
  const FeatureRef kept = stored;
  product.removeFound();
  kept->merge(other);
  if (!product.addFeature(kept)) {
    const FeatureRef equal = product.findFeature(kept);
    if (equal.isLive()) equal->merge(*kept);
  }
}

}  // namespace Zorvat
