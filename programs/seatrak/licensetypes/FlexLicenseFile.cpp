// The licence-file reader of Flex: gathering the registered licence files into one text, the
// SERVER, VENDOR/DAEMON and PACKAGE lines, the server list and the licence-file snapshots.

#include <cctype>
#include <unordered_set>

#include "common/BasicFile.h"
#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/FilePlain.h"
#include "common/FileUtils.h"
#include "common/StringTools.h"
#include "seatrak/licensetypes/Flex.h"
#include "seatrak/licensetypes/FlexText.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/model/Component.h"
#include "seatrak/model/Package.h"

namespace Zorvat {

const char* const Flex::kFileSeparator = "----------**********----------";

namespace {

using FlexText::nextLineWord;

// Licence files are read in pieces of this size; snapshots are copied in blocks of it.
constexpr std::size_t kReadBlock = 8192;
// "YYYYMMDDThhmmss" of a snapshot name.
constexpr std::size_t kStampLength = 15;

// Keeps TAB and printable ASCII other than the backslash; drops every other byte.
void appendFiltered(std::string& out, const std::string& line) {
  for (char c : line) {
    if (c == '\t' || (c >= ' ' && c <= '~' && c != '\\')) out.push_back(c);
  }
}

// Splits text at '\n', dropping empty lines.
std::vector<std::string> nonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return lines;
}

// Whether name is prefix followed by "????????T??????.last".
bool isSnapshotName(const std::string& name, const std::string& prefix) {
  static const std::string kSuffix = ".last";
  if (name.size() != prefix.size() + kStampLength + kSuffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name[prefix.size() + 8] != 'T') return false;
  return name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

}  // namespace

void Flex::gatherLicenseFile(const std::string& path, std::string& raw) {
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

// A licence file such as
//   SERVER lic01 001122aabbcc 27000
//   FEATURE editor acme 2026.0 31-dec-2026 12 \ (line continued)
//       VENDOR_STRING="team a" SIGN=0123ABCD
// becomes the logical lines "SERVER lic01 001122aabbcc 27000" and "FEATURE editor acme 2026.0
// 31-dec-2026 12 VENDOR_STRING="team a" SIGN=0123ABCD", each followed by "\n".
void Flex::appendLicenseText(const std::string& raw, std::string& content) {
  if (!content.empty()) {
    content += kFileSeparator;
    content += '\n';
  }
  std::unordered_set<std::string> seen;
  std::string pending;
  std::string line;
  std::size_t start = StringTools::utf8BomLength(raw);
  while (start < raw.size()) {
    std::size_t end = raw.find('\n', start);
    if (end == std::string::npos) end = raw.size();
    line.assign(raw, start, end - start);
    start = end + 1;
    StringTools::removeChar(line, '\r');
    StringTools::trimSpace(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.back() == '\\') {
      if (line.size() == 1) {
        line.clear();
      } else if (StringTools::isSpace(line[line.size() - 2])) {
        line.pop_back();
      } else {
        line.back() = ' ';
      }
      appendFiltered(pending, line);
      continue;
    }
    appendFiltered(pending, line);
    if (pending.empty()) {
      content += '\n';
    } else if (seen.insert(pending).second) {
      content += pending;
      content += '\n';
    }
    pending.clear();
  }
  // A continued line that the file never finishes is dropped.
}

void Flex::prepareLicenseContent(std::string& content) {
  if (content.find("PACKAGE") != std::string::npos && !packagesFirst(content)) {
    rearrangeLicenseContent(content);
  }
  if (content.find("\\vendor_info") != std::string::npos ||
      content.find("\\\t") != std::string::npos) {
    removeContinuationMarks(content);
  }
  static const std::string kViString = "VENDOR_STRING=vi=";
  const std::size_t vi = content.find(kViString);
  const std::size_t colon = content.find(": ");
  if (vi == std::string::npos || colon == std::string::npos) return;
  const std::string head =
      colon + 2 >= vi ? content.substr(vi, colon + 2 - vi) : content.substr(vi);
  if (StringTools::patternMatch("VENDOR_STRING=*:ei=*:*: ", head)) quoteVendorStrings(content);
}

bool Flex::packagesFirst(const std::string& content) {
  for (const std::string& line : nonEmptyLines(content)) {
    if (line.find("PACKAGE") != std::string::npos) return true;
    if (line.find("INCREMENT") != std::string::npos || line.find("FEATURE") != std::string::npos ||
        line.find("UPGRADE") != std::string::npos) {
      return false;
    }
  }
  return false;
}

void Flex::rearrangeLicenseContent(std::string& content) {
  logger().debug(2, "Rearranging License File Content...");
  static const char* const kGroupWords[] = {"PACKAGE", "INCREMENT", "FEATURE", "UPGRADE"};
  // Groups by the word that decides them; the last one holds the other lines.
  std::vector<std::string> groups[5];
  for (std::string& line : nonEmptyLines(content)) {
    std::size_t group = 4;
    for (std::size_t i = 0; i < 4; ++i) {
      if (line.find(kGroupWords[i]) != std::string::npos) {
        group = i;
        break;
      }
    }
    groups[group].push_back(std::move(line));
  }
  std::string arranged;
  arranged.reserve(content.size());
  for (std::size_t group : {4, 0, 2, 1, 3}) {
    for (const std::string& line : groups[group]) {
      arranged += line;
      arranged += '\n';
    }
  }
  content.swap(arranged);
}

void Flex::removeContinuationMarks(std::string& content) {
  StringTools::searchAndReplace(content, "\\vendor_info=", "vendor_info=");
  StringTools::searchAndReplace(content, "\\\t", "");
}

void Flex::quoteVendorStrings(std::string& content) {
  StringTools::searchAndReplace(content, "VENDOR_STRING=", "VENDOR_STRING=\"");
  StringTools::searchAndReplace(content, ": ", ":\" ");
}

void Flex::parseLicenses(Tokenizer& tokenizer) {
  logger().debug(2, "Parsing licenses...");
  Token word;
  while (tokenizer.peekWord(word) && (word.text == "\n" || word.text[0] == '#')) {
    if (word.text == "\n") {
      tokenizer.skipWord();
    } else {
      tokenizer.skipPast('\n');
    }
  }
  newLicenseFile_ = true;
  ServerMap servers;
  while (tokenizer.nextWord(word)) {
    const std::string& keyword = word.text;
    if (keyword == "\n") continue;
    if (keyword[0] == '#') {
      tokenizer.skipPast('\n');
    } else if (keyword == kFileSeparator) {
      newLicenseFile_ = true;
      logger().debug(5,
                     "Registered new license file - resetting server and vendor information. -*-");
    } else if (keyword == "SERVER" || keyword == "Server") {
      parseServer(tokenizer, servers);
    } else if (keyword == "DAEMON" || keyword == "VENDOR" || keyword == "Vendor") {
      parseDaemon(tokenizer);
    } else if (keyword == "PACKAGE") {
      parsePackage(tokenizer);
    } else if (keyword == "FEATURE") {
      parseFeature(tokenizer);
    } else if (keyword == "INCREMENT") {
      parseIncrement(tokenizer);
    } else if (keyword == "UPGRADE") {
      parseUpgrade(tokenizer);
    } else {
      tokenizer.skipPast('\n');
    }
  }

  logProducts(products_);
  // Nothing after this point reads the keys; the passes below change the order keys of lines
  // that may be keys there.
  featureKeys_.clear();
  processFeaturesAndIncrements();
  logProducts(products_);
  try {
    processUpgrades();
  } catch (SeatrakException& caught) {
    caught.addLocation(__FILE__, __LINE__);
    // Upgraded licences that add up beyond any count make the file corrupt, as a count
    // beyond it does: passed over, the upgrade would leave its candidate without them.
    if (caught.getCode() == ST_CORRUPT_LICENSE_FILE) throw;
    logger().error(35, LoggerUnit::params() << caught.getDetailedCode());
    logger().debug(1, caught.getDetailedMessage());
  }
  processTokenFeatures();
  buildServerList(servers);
  featureKeys_.clear();
}

// SERVER <host> [<host id>] [<port> | TCP:<port>] [options], e.g.
//   SERVER lic01 001122aabbcc 27000 PRIMARY_IS_MASTER
//   SERVER lic02 ID=1234 TCP:27001
//   SERVER lic03 TCP:27002
// A word TCP:<number> is the port wherever it stands. Any other field after the host is its
// host id whatever it looks like (a host id of decimal digits is no port); the port is then
// the first later field that is a number or TCP:<number>.
void Flex::parseServer(Tokenizer& tokenizer, ServerMap& servers) {
  Token word;
  if (!nextLineWord(tokenizer, word)) return;
  const std::string host = word.text;
  std::int64_t port = 0;
  bool found = false;
  const auto tcpPort = [&port, &found](const Token& field) {
    if (!FlexText::startsWith(field.text, "TCP:")) return false;
    port = FlexText::toInt32(field.text.substr(4));
    found = true;
    return true;
  };
  if (nextLineWord(tokenizer, word) && !tcpPort(word)) {
    Token ahead;
    bool lineGoesOn = true;
    if (tokenizer.peekWord(ahead) && ahead.text == "=") {
      tokenizer.skipWord();
      lineGoesOn = nextLineWord(tokenizer, word);
    }
    while (lineGoesOn && nextLineWord(tokenizer, word)) {
      if (FlexText::isDigits(word.text)) {
        port = FlexText::toInt32(word.text);
        found = true;
        break;
      }
      if (tcpPort(word)) break;
    }
  }
  if (!found) {
    logger().debug(5, "Could not find the port for server: %s", LoggerUnit::params() << host);
  }
  logger().debug(4, "Got server: %s, port: %i", LoggerUnit::params() << host << port);
  ServerRecord record;
  record.port = port;
  record.domain = domainName_;
  record.host = hostName_;
  servers[host] = record;
}

void Flex::parseDaemon(Tokenizer& tokenizer) {
  Token word;
  if (!nextLineWord(tokenizer, word)) return;
  const std::string& vendor = word.text;
  logger().debug(4, "Got vendor: %s", LoggerUnit::params() << vendor);
  if (productNamed(products_, vendor).isNull()) {
    logger().debug(5, "   This is a new vendor. Adding it as a product.  -*-");
    SmartPointer<Product> product(new Product());
    product.get()->setName(vendor);
    if (products_.isNull()) {
      products_ = product;
    } else {
      products_.get()->append(product);
    }
    newLicenseFile_ = false;
  }
  tokenizer.skipPast('\n');
}

// PACKAGE <name> <vendor> [<version>] [<key>] COMPONENTS="<name>[:<version>[:<count>]] ..."
//         [OPTIONS=SUITE]
// Every field stays on the package's own line: a PACKAGE line without COMPONENTS ends with
// its line and takes none of the lines after it.
void Flex::parsePackage(Tokenizer& tokenizer) {
  SmartComparisonPointer<Feature> package(new Package(&productNames_));
  package->setLicenses(0);
  DateTime expiry(std::int64_t{0});
  expiry.set(2037, 1, 1, 0, 0, 0, true);
  package->setExpiry(expiry);

  Token word;
  if (!nextLineWord(tokenizer, word)) return;
  package->setName(word.text);
  logger().debug(4, "Got package: %s", LoggerUnit::params() << word.text);

  if (!nextLineWord(tokenizer, word)) return;
  package->setDaemon(word.text);
  package->setVendor(word.text);
  package->getNameGenerator().setAttribute("vendor", package->getDaemon());
  logger().debug(5, "   Vendor: %s", LoggerUnit::params() << word.text);
  if (word.text == "INCREMENT") {
    logger().debug(1, "   Incomplete definition of Package");
    parseIncrement(tokenizer);
    return;
  }

  const std::size_t beforeVersion = tokenizer.getPosition();
  Token version;
  const bool hasWord = tokenizer.nextWord(version);
  if (!hasWord || version.text.empty() || version.text[0] < '1' || version.text[0] > '9') {
    logger().debug(2, "   No Version for Package");
    tokenizer.setPosition(beforeVersion);
  } else if (FlexText::isHexDigits(version.text)) {
    logger().debug(5, "   No Version for Package");
    tokenizer.setPosition(beforeVersion);
  } else {
    package->setVersion(version.text);
    logger().debug(5, "   Version: %s", LoggerUnit::params() << package->getVersion());
  }

  bool lineEnded = !nextLineWord(tokenizer, word);
  if (!lineEnded && word.text != "COMPONENTS") {
    package->setKey(word.text);
    logger().debug(5, "   Key: %s", LoggerUnit::params() << word.text);
    for (;;) {
      if (!nextLineWord(tokenizer, word)) {
        lineEnded = true;
        break;
      }
      if (word.text == "COMPONENTS") break;
    }
  }
  if (!lineEnded) {
    parseComponents(package, tokenizer);
    Token ahead;
    if (tokenizer.peekWord(ahead) && ahead.text == "OPTIONS") {
      tokenizer.skip(2, true);
      if (nextLineWord(tokenizer, word) && word.text == "SUITE") {
        static_cast<Package*>(package.get())->setSuite(true);
        logger().debug(2, "   This package is a SUITE");
      }
    }
    tokenizer.skipPast('\n');
  }

  SmartPointer<Product> product = productNamed(products_, package->getDaemon());
  if (newLicenseFile_ || (product.isNull() && products_.isNull())) {
    logger().debug(1, "   Have no product information so far, so ignoring package \"%s\"...",
                   LoggerUnit::params() << package->getName());
    return;
  }
  if (product.isNull()) product = products_;
  auto* thePackage = static_cast<Package*>(package.get());

  if (!thePackage->isSuite()) {
    // A plain feature of a component's name and version gives the component its details.
    // The component's vendor is one of its order keys, so a changed vendor re-sorts the set.
    bool vendorChanged = false;
    thePackage->resetComponents();
    for (FeatureRef component = thePackage->nextComponent(); component.isLive();
         component = thePackage->nextComponent()) {
      product.get()->addComponent(component);
      FeatureRef feature =
          product.get()->findFeature(component->getName(), component->getVersion());
      if (!feature.isLive() || feature->getKind() != Feature::kKindFeature) continue;
      vendorChanged |= !FlexText::equalsIgnoreCase(component->getVendor(), feature->getVendor());
      component->setVendor(feature->getVendor());
      component->setLicenses(feature->getLicenses());
      component->setIssued(feature->getIssued());
      component->setStart(feature->getStart());
      component->setExpiry(feature->getExpiry());
      product.get()->removeFound();
      logger().debug(4,
                     "      Found existing feature with same name as component \"%s\" v%s - "
                     "using feature details on component.",
                     LoggerUnit::params() << component->getName() << component->getVersion());
    }
    if (vendorChanged) {
      Package resorted(&productNames_);
      resorted.takeComponents(*thePackage);
      thePackage->takeComponents(resorted);
    }
  }

  FeatureRef same = product.get()->findFeature(package->getName(), package->getVersion());
  if (same.isLive()) {
    package->setVendor(same->getVendor());
    package->setLicenses(same->getLicenses());
    package->setIssued(same->getIssued());
    package->setStart(same->getStart());
    package->setExpiry(same->getExpiry());
    if (auto* oldPackage = dynamic_cast<Package*>(same.get())) {
      thePackage->adoptComponents(package, *oldPackage);
    }
    product.get()->removeFound();
    logger().debug(4,
                   "   Found existing feature with same name as package - using feature details "
                   "on package.");
  }
  product.get()->addFeature(package);
  logger().debug(4, "   Package added to product %s.",
                 LoggerUnit::params() << product.get()->getName());
}

// COMPONENTS=a or COMPONENTS="a:1.0:2 b:2.0": name, then optionally ":" and a version, then
// optionally ":" and a licence count.
void Flex::parseComponents(const FeatureRef& package, Tokenizer& tokenizer) {
  logger().debug(4, "   Getting components...");
  Token word;
  if (!FlexText::peekLineWord(tokenizer, word)) return;
  tokenizer.skipWord();
  // While the list is read no byte quotes, so quotes stay part of the words.
  const char quote = licenseSearcher_.getQuoteCharacter();
  licenseSearcher_.clearQuoteCharacter();

  std::vector<std::string> items;
  bool quoted = false;
  const std::size_t start = tokenizer.getPosition();
  if (tokenizer.nextWord(word) && word.text == "\"") {
    quoted = true;
  } else {
    tokenizer.setPosition(start);
  }
  for (;;) {
    Token ahead;
    if (!tokenizer.peekWord(ahead) || ahead.text == "\n") break;
    tokenizer.nextWord(word);
    std::string item = word.text;
    if (item == "\"") break;
    bool last = !quoted;
    if (item[0] == '"') {
      quoted = true;
      last = false;
      item.erase(0, 1);
    }
    if (!item.empty() && item.back() == '"') {
      item.pop_back();
      last = true;
    }
    if (!item.empty()) items.push_back(item);
    if (last) break;
  }
  licenseSearcher_.setQuoteCharacter(quote);

  const std::string& vendor = package->getVendor();
  for (const std::string& item : items) {
    FeatureRef component(new Component(&productNames_));
    component->getNameGenerator().setAttribute("vendor", vendor);
    const std::size_t colon = item.find(':');
    component->setName(item.substr(0, colon));
    std::string rest = colon == std::string::npos ? std::string() : item.substr(colon);
    if (!rest.empty() && std::ispunct(static_cast<unsigned char>(rest[0]))) rest.erase(0, 1);
    const std::size_t countColon = rest.find(':');
    std::string version = rest.substr(0, countColon);
    if (!version.empty()) component->setVersion(version);
    if (countColon != std::string::npos) {
      component->setLicenses(ReportNumbers::count(
          rest.substr(countColon + 1), "Licence count of a component", ST_CORRUPT_LICENSE_FILE));
    }
    logger().debug(5, "      Created component %s version %s, licenses=%i.",
                   LoggerUnit::params() << component->getName() << component->getVersion()
                                        << component->getLicenses());
    component->setVendor(vendor);
    addComponentToPackage(package, component);
  }
}

// The snapshot of /opt/lic/site1/license.dat taken on 2024-01-15 13:34:56 is
// "LicFile.site1.20240115T133456.last", its twin "LicFile.site1.20240115T133456.data"
// starts with
//   Type=license-file
//   Product=site1
//   Time=1705322096
//   TZ=+01:00
// TZ is the offset from UTC in force at that time, so that the local time of the name and the
// offset name the same instant as Time, also while daylight-saving time is in force.
// When the type reads several licence files of one directory, each name also holds the
// file's own name ("LicFile.site1.license.dat.20240115T133456.last"), so that each file
// keeps a snapshot of its own.
bool Flex::saveLicenseSnapshot(const std::string& path) {
  const DateTime now;
  const std::int64_t seconds = now.getInternalTime();
  const std::string directoryName = FlexText::directoryNameOf(path);
  std::string stem = directoryName.empty() ? FileUtils::getBaseName(path) : directoryName;
  if (filesPerDirectory_[FileUtils::getDirName(path)] > 1) {
    stem += "." + FileUtils::getBaseName(path);
  }
  const std::string prefix = "LicFile." + stem + ".";
  const std::string directory = workingDir_;
  const std::string listed = directory.empty() ? std::string(".") : directory;

  std::vector<std::string> existing;
  for (const DirEntryT& entry : FileOps::readDir(listed, "LicFile.*")) {
    if (isSnapshotName(entry.name, prefix)) existing.push_back(directory + entry.name);
  }
  if (existing.size() == 1 && FileUtils::areEqualFiles(existing.front(), path)) return true;
  for (const std::string& old : existing) FileUtils::remove(old, false);

  const std::string snapshot = directory + prefix + now.toStringLocal(true, false) + ".last";
  const std::string dataName = snapshot.substr(0, snapshot.size() - 4) + "data";
  if (!FileUtils::copy(path, snapshot, true)) return false;

  BasicFile data;
  if (!data.open(dataName, FAM_WRITE)) return false;
  const std::string header = "Type=license-file\nProduct=" + directoryName +
                             "\nTime=" + std::to_string(seconds) +
                             "\nTZ=" + now.getTimeZone().toIsoString(now, false) + "\n";
  if (!data.write(header)) {
    data.close();
    FileUtils::remove(dataName, false);
    return false;
  }
  BasicFile copy;
  bool copied = copy.open(snapshot, FAM_READ);
  std::string block;
  while (copied) {
    if (!copy.read(block, static_cast<std::int64_t>(kReadBlock))) {
      copied = false;
    } else if (block.empty()) {
      break;
    } else if (!data.write(block)) {
      copied = false;
    }
  }
  copy.close();
  if (!copied) {
    data.close();
    FileUtils::remove(dataName, false);
    FileUtils::remove(snapshot, false);
    return false;
  }
  data.close();
  return true;
}

}  // namespace Zorvat
