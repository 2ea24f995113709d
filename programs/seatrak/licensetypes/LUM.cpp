/*
 * Reads the output of the LUM tool in two passes. buildDataStructure runs the status command with
 * licenseArguments_, after putting the configured server in place of "$license-server" or dropping
 * "-n" when there is none. listLicenses then turns each '='-framed block of the licence listing
 * into a feature of products_, with its count, lock, servers and expiry. parseStatusOutput reads
 * each block of the product status report into latestStatus_: its counts come from the usage
 * table, its users from the user section, and its expiry from the equal listed feature. Both
 * passes walk blocks with forEachBlock over tokens cut at '@', ',' and line feeds, and find
 * labelled lines with readFields, which marks wide blank runs with kColumnMark so that firstColumn
 * and restColumns can split a value.
 */
#include "seatrak/licensetypes/LUM.h"

#include <cstddef>
#include <vector>

#include "common/DateTimeT.h"
#include "common/SmartPointer.h"
#include "common/StringTools.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/model/Entry.h"

namespace Zorvat {

namespace {

// The line of '=' that opens and closes every block; a longer run holds it too.
const std::string kBlockLine(75, '=');
const std::string kListTitle =
    "===                            L i c e n s e s                          ===";
const std::string kStatusTitle =
    "===                P r o d u c t  S t a t u s  R e p o r t              ===";
const std::string kUsageTitle = "Usage Information";
const std::string kUserTitle =
    "----------------------------- User Information ---------------------------";
const std::string kSerialLabel = "Serial Number:";
// A word of exactly this many dashes ends a dashed title; readFields passes the rest of its line
// and forgets any label begun.
constexpr std::size_t kDashedTitleRun = 27;
// A value whose first blank run is longer than this has an empty first column.
constexpr std::size_t kLeadingColumnGap = 20;

// Exact length: a run of 76 '=' is no block line here, though text.find(kBlockLine) finds one
// inside it.
bool isBlockLine(const std::string& word) {
  return word.size() == kBlockLine.size() && word.find_first_not_of('=') == std::string::npos;
}

bool isDashedTitleEnd(const std::string& word) {
  return word.size() == kDashedTitleRun && word.find_first_not_of('-') == std::string::npos;
}

bool isNewline(const Token& token) { return token.isWord && token.text == "\n"; }

// Passes the tokens up to and including the next line feed.
void skipLine(Tokenizer& tokens) {
  Token token;
  while (tokens.next(token)) {
    if (isNewline(token)) return;
  }
}

// The next word that is not a line feed.
bool nextTextWord(Tokenizer& tokens, Token& token) {
  while (tokens.next(token)) {
    if (token.isWord && token.text != "\n") return true;
  }
  return false;
}

// The words up to the end of the line, joined by single blanks; the line feed is passed.
std::string restOfLine(Tokenizer& tokens) {
  std::string text;
  Token token;
  while (tokens.next(token)) {
    if (!token.isWord) continue;
    if (token.text == "\n") break;
    if (!text.empty()) text += ' ';
    text += token.text;
  }
  return text;
}

// What follows the first ':' of text (all of text when it has none), trimmed.
std::string afterLabel(const std::string& text) {
  const std::size_t colon = text.find(':');
  std::string rest = colon == std::string::npos ? text : text.substr(colon + 1);
  StringTools::trimSpace(rest);
  return rest;
}

bool allDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Reads blocks for as long as each starts with a block line; the first other word, such as text
// after the last block, ends the walk. Each block runs from after its opening line to the next 75
// '=' in the text, or to the end. The closing line of the last block therefore opens one more
// block of whatever follows it, which adds nothing unless it holds the labels the readers look
// for.
template <typename Reader>
void LUM::forEachBlock(const std::string& text, Tokenizer& tokens, Reader&& read) {
  Token token;
  while (tokens.next(token)) {
    if (!token.isWord || token.text == "\n") continue;
    if (!isBlockLine(token.text)) return;
    const std::size_t start = tokens.getPosition();
    const std::size_t end = text.find(kBlockLine, start);
    read(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return;
    // Just before the closing line, so that the loop reads it as the next block's opening
    // line, or ends at it when it is not exactly such a line.
    tokens.setPosition(end - 1);
  }
}

LUM::LUM() : ParserFrame("LUM", __FILE__) { setUpSearchers(); }

LUM::LUM(const LUM& other)
    : ParserFrame(other),
      reportSearcher_(other.reportSearcher_),
      offline_(other.offline_),
      licenseServer_(other.licenseServer_),
      licenseArguments_(other.licenseArguments_) {
  // Run after reportSearcher_ is copied, so that the tokenizer points at this object's searcher,
  // not other's.
  setUpSearchers();
}

LUM::~LUM() = default;

void LUM::setUpSearchers() {
  // searcher_ gets the same quote character and separators as reportSearcher_, through which
  // tokenizer_ reads.
  reportSearcher_.setSeparators(std::string("@,\n"));
  searcher_.setQuoteCharacter(reportSearcher_.getQuoteCharacter());
  searcher_.setSeparators(reportSearcher_.getSeparators());
  tokenizer_.setSearcher(&reportSearcher_);
}

std::string LUM::getStatusArguments(const std::string& arguments) const {
  // The mode word is appended as it stands, with no blank of its own; offline_ also chooses which
  // usage column counts users in readProductStatus.
  return arguments + (offline_ ? "-offline" : "-online");
}

// Trace: "-x -n  -y" keeps "-x ", drops "-n" and the blanks after it, and ends as "-x -y"; "a -n"
// ends as "a" once the trailing blank is cut. Longer words such as "-node" are kept.
void LUM::removeNodeOption(std::string& arguments) {
  std::string kept;
  kept.reserve(arguments.size());
  std::size_t i = 0;
  const std::size_t n = arguments.size();
  while (i < n) {
    if (isBlank(arguments[i])) {
      kept += arguments[i++];
      continue;
    }
    std::size_t end = i;
    while (end < n && !isBlank(arguments[end])) ++end;
    if (end - i == 2 && arguments.compare(i, 2, "-n") == 0) {
      i = end;
      while (i < n && isBlank(arguments[i])) ++i;
      continue;
    }
    kept.append(arguments, i, end - i);
    i = end;
  }
  while (!kept.empty() && isBlank(kept.back())) kept.pop_back();
  arguments = std::move(kept);
}

bool LUM::buildDataStructure() {
  logger().debug(1, "Building %s data structure...", LoggerUnit::params() << typeName_);
  beginBuildFromReport();
  // The server is trimmed before it replaces "$license-server", so a server of blanks leaves "-n"
  // with no value, and the option is dropped below.
  StringTools::trim(licenseServer_);
  StringTools::searchAndReplace(licenseArguments_, "$license-server", licenseServer_);
  StringTools::searchAndReplace(statusArguments_, "$license-server", licenseServer_);
  if (licenseServer_.empty()) {
    removeNodeOption(licenseArguments_);
    removeNodeOption(statusArguments_);
  }
  std::string listing;
  // A command that fails leaves the status unreadable and no structure built.
  if (!runCommand(statusCommand_, licenseArguments_, timeout_, listing)) {
    markStatusUnreadable();
    return false;
  }
  unifyLineEnds(listing);
  logCompleteInput("License list: ", listing);
  // Output without the listing's title (nothing, an error text) lists no licence: a structure
  // without features would drop the users of every later poll without a word.
  if (listing.find(kListTitle) == std::string::npos) {
    logger().warning(25, LoggerUnit::params()
                             << typeName_ << (listing.empty() ? "Missing output" : "No listing"));
    markStatusUnreadable();
    return false;
  }
  try {
    readLicenseList(listing);
  } catch (const SeatrakException& caught) {
    // A listing with a count that does not fit cannot be read: tried again like one the
    // tool could not print.
    logger().warning(25, LoggerUnit::params() << typeName_ << caught.getDetailedCode());
    logger().debug(1, caught.getDetailedMessage());
    // No partial structure stays behind: products_ is emptied and the reason is recorded for the
    // status.
    products_.setNull();
    statusFailure_ = "its licence listing could not be read (" + caught.getDescription() + ")";
    markStatusUnreadable();
    return false;
  }
  if (!acceptBuildReport(products_)) return false;
  logger().debug(1, "%s datastructure built.%s", LoggerUnit::params() << typeName_ << kLineEnd);
  return true;
}

void LUM::parseStatusOutput() {
  logParsing();
  // Output without the status title is rejected before any product is made.
  if (statusOutput_.find(kStatusTitle) == std::string::npos) {
    rejectReport("LUM", firstLine(), quoteMarkers({kStatusTitle}), __LINE__);
  }
  ensureProduct();
  runGuarded([this] {
    Product& product = *latestStatus_.get();
    tokenizer_.setPosition(0);
    // Blocks follow the title; everything before it is passed over.
    tokenizer_.skipPast(kStatusTitle);
    forEachBlock(statusOutput_, tokenizer_,
                 [this, &product](const std::string& block) { readProductStatus(block, product); });
  });
}

// Runs the listing like buildDataStructure but hands the product back instead of storing it, and
// records a reason instead of marking the status unreadable; exceptions from listLicenses reach
// the caller.
bool LUM::readListing(SmartPointer<Product>& listed) {
  std::string listing;
  if (!runCommand(statusCommand_, licenseArguments_, timeout_, listing)) return false;
  unifyLineEnds(listing);
  logCompleteInput("License list: ", listing);
  if (listing.find(kListTitle) == std::string::npos) {
    statusFailure_ = "its output holds no licence listing";
    return false;
  }
  listed = listLicenses(listing);
  return true;
}

void LUM::readLicenseList(const std::string& listing) { products_ = listLicenses(listing); }

SmartPointer<Product> LUM::listLicenses(const std::string& listing) {
  SmartPointer<Product> listed(new Product());
  Product& product = *listed.get();
  // The product is named by getServerList(false) before any block of this listing is read.
  product.setName(getServerList(false));
  logger().debug(3, "Created product \"%s\".", LoggerUnit::params() << product.getName());
  Tokenizer tokens(listing, &reportSearcher_);
  tokens.skipPast(kListTitle);
  logger().debug(3, "Reading license list...");
  forEachBlock(listing, tokens,
               [this, &product](const std::string& block) { readLicense(block, product); });
  return listed;
}

// readField passes lines with other labels, so these three must come in this order; a missing or
// misplaced label makes the block give no feature.
bool LUM::readProductFields(Tokenizer& tokens, Feature& feature, bool logVersion) {
  std::string value;
  if (!readField(tokens, "Vendor Name:", value)) return false;
  const std::string vendor = firstColumn(value);
  feature.setVendor(vendor);
  feature.getNameGenerator().setAttribute("vendor", vendor);
  // The vendor goes to the name generator under two attribute names, "vendor" and "cmp".
  feature.getNameGenerator().setAttribute("cmp", vendor);
  if (!readField(tokens, "Product Name:", value)) return false;
  feature.setName(firstColumn(value));
  logger().debug(4, "   Got feature \"%s\".", LoggerUnit::params() << feature.getName());
  if (!readField(tokens, "Product Version:", value)) return false;
  std::string version = firstColumn(value);
  feature.setVersion(version);
  if (logVersion) {
    logger().debug(4, "      Version \"%s\".", LoggerUnit::params() << feature.getVersion());
  }
  return true;
}

// Exact texts only; -1 tells callers that the type is unknown.
int LUM::lockTypeOf(const std::string& licenseType) {
  if (licenseType == "Concurrent Access License(s)") return Feature::kNoLock;
  if (licenseType == "Concurrent Node-Locked License(s)") return kNodeLockedLock;
  if (licenseType == "Concurrent OffLine License(s)") return kOfflineLock;
  return -1;
}

void LUM::readLicense(const std::string& block, Product& product) {
  Tokenizer tokens(block, &reportSearcher_);
  SmartComparisonPointer<Feature> feature = createPlainFeature(&productNames_);
  if (!readProductFields(tokens, *feature, true)) return;

  // The line after the version line says nothing we use; the count line follows it, or the
  // line after a "Features" line.
  skipLine(tokens);
  Token word;
  if (!nextTextWord(tokens, word)) return;
  if (word.text.find("Features") != std::string::npos) {
    skipLine(tokens);
    if (!nextTextWord(tokens, word)) return;
  }
  // The first word of the count line is the count, e.g. "5" of "5 Concurrent Access License(s)";
  // restOfLine joins the rest by single blanks, so the type compares equal to lockTypeOf's text
  // whatever blank runs separated its words.
  feature->setLicenses(ReportNumbers::count(word.text, "Licence count"));
  logger().debug(5, "      Got %i license(s).", LoggerUnit::params() << feature->getLicenses());
  const std::string licenseType = restOfLine(tokens);
  const int lock = lockTypeOf(licenseType);
  // A licence of unknown type is kept, but it gets no lock.
  if (lock < 0) {
    logger().debug(1, "Encountered unknown license type \"%s\".",
                   LoggerUnit::params() << licenseType);
  } else {
    feature->addLock(lock, "");
  }

  Fields place{{"Server:", ""}, {"Cluster:", ""}};
  std::string server;
  std::string cluster;
  // readFields passes labelled lines it was not asked for, "Start Date:" among them, so the
  // position is restored when neither label comes.
  const std::size_t beforePlace = tokens.getPosition();
  if (!readFields(tokens, place)) {
    // A licence without a server or cluster line: its dates are still to be read.
    tokens.setPosition(beforePlace);
  } else {
    server = place["Server:"];
    if (!server.empty()) {
      // "ip:" is removed ignoring case, then the blanks after it: "IP: lic1" gives "lic1".
      if (StringTools::subIMatch(server, "ip:", 0)) {
        server.erase(0, 3);
        StringTools::trimSpaceLeft(server);
      }
      // A column mark is no part of a server's name.
      server = firstColumn(server);
      // The server is listed and added to the status list even when the dates below then drop the
      // licence.
      appendServerListItem(server);
      addServerStatus(server);
      feature->getNameGenerator().setAttribute("server", server);
    } else {
      // Only a licence whose Server value is empty takes the Cluster value.
      cluster = firstColumn(place["Cluster:"]);
    }
    // The line after the server or cluster line says nothing we use.
    skipLine(tokens);
  }

  std::string dates;
  if (!readField(tokens, "Start Date:", dates)) return;
  const DateTime now;
  DateTime start(now);
  DateTime end(now);
  // Start and end begin at now, and a date that cannot be read stays at now, which passes both
  // tests below; the end date is the text after the first ':' of the later columns.
  parseDate(firstColumn(dates), start);
  parseDate(afterLabel(restColumns(dates)), end);
  if (start > now) {
    logger().debug(4,
                   "      License is not yet activated. (Starts on \"%s\".) Ignoring it for now.",
                   LoggerUnit::params() << start.toStringGmt(true, false));
    return;
  }
  if (end < now) {
    logger().debug(4, "      License has expired. (Expired on \"%s\".) Ignoring it.",
                   LoggerUnit::params() << end.toStringGmt(true, false));
    return;
  }
  feature->setExpiry(end);
  // A cluster licence adds its member servers from the "Server Name:" lines up to the end of the
  // block; a plain licence uses its server as the cluster.
  if (!cluster.empty()) {
    std::string member;
    while (readField(tokens, "Server Name:", member)) {
      const std::string name = firstColumn(member);
      if (!name.empty()) appendServerListItem(name);
    }
  } else {
    cluster = server;
  }
  feature->getNameGenerator().setAttribute("cluster", cluster);

  // A licence equal to a stored one adds its count to it through ReportNumbers::addLicenses and
  // leaves the earlier of the two expiries.
  SmartComparisonPointer<Feature> stored = product.findFeature(feature);
  if (stored.isLive()) {
    ReportNumbers::addLicenses(*stored, feature->getLicenses(), "Licence count");
    if (feature->getExpiry() < stored->getExpiry()) stored->setExpiry(feature->getExpiry());
    logger().debug(4, "      Found existing feature. Added, to a total of %i licenses.",
                   LoggerUnit::params() << stored->getLicenses());
    return;
  }
  logger().debug(4, "      Added new feature.");
  product.addFeature(feature);
}

void LUM::readProductStatus(const std::string& block, Product& product) {
  Tokenizer tokens(block, &reportSearcher_);
  SmartComparisonPointer<Feature> feature = createFeature(&productNames_);
  if (!readProductFields(tokens, *feature, false)) return;
  std::string value;
  if (!readField(tokens, "License Type:", value)) return;
  const std::string licenseType = firstColumn(value);
  int lock = lockTypeOf(licenseType);
  if (lock < 0) {
    logger().debug(1, "Encountered unknown license type \"%s\".",
                   LoggerUnit::params() << licenseType);
    // The users then carry no lock, and the feature gets none added.
    lock = Feature::kNoLock;
  } else {
    feature->addLock(lock, "");
  }
  // The expiry comes from the equal feature of the listing, when a listing was read and holds one.
  if (!products_.isNull()) {
    const SmartComparisonPointer<Feature> known = products_.get()->findFeature(feature);
    if (known.isLive()) feature->setExpiry(known->getExpiry());
  }

  // The usage table starts on the line after its title.
  tokens.skipPast(kUsageTitle);
  tokens.skipPast('\n');
  const Usage usage = readUsageTable(tokens);
  feature->setLicenses(usage.total);
  if (debugging(5)) {
    logger().debug(5, "      %i license(s), %i in use, %i offline, %i soft-stop, and %i queued.",
                   LoggerUnit::params() << usage.total << usage.inUse << usage.offline
                                        << usage.softStop << usage.queued);
  }
  // In offline mode the offline column decides whether the user section is read, otherwise the
  // in-use column.
  const int users = offline_ ? usage.offline : usage.inUse;
  if (users > 0) readUsers(tokens, *feature, lock);
  // Stored only now that it is complete: a second block of an equal product gives its users
  // to the first one instead of losing them.
  addOrJoin(product, feature);
}

// Header lines "Concurrent OffLine" and "Licenses In-Use In-Use Soft-Stop Users Requests" give
// groups Concurrent and OffLine and columns Licenses, Concurrent, OffLine, Soft-Stop, Requests,
// since each In-Use takes the next group's name and "Soft-Stop Users" counts as one; a value line
// "10 3 1 0 0" then gives total 10, in use 3, offline 1, soft-stop 0 and queued 0.
LUM::Usage LUM::readUsageTable(Tokenizer& tokens) {
  // The header's first line names the groups ("Concurrent  OffLine") whose "In-Use" columns
  // the second line lists; two-word names beginning "Not" or "Soft-Stop" count as one.
  std::vector<std::string> groups;
  std::vector<std::string> columns;
  std::string pending;
  std::size_t nextGroup = 0;
  bool firstLineDone = false;
  Token token;
  while (tokens.next(token)) {
    if (!token.isWord) continue;
    const std::string& word = token.text;
    // A dashed rule ends the header; its line is passed so that the values come next.
    if (word.find("---") != std::string::npos) {
      skipLine(tokens);
      break;
    }
    if (word == "\n") {
      if (!groups.empty()) firstLineDone = true;
      continue;
    }
    // A first word "Licenses" ends the group line at once, so a one-line header has no groups and
    // its In-Use columns keep their own name.
    if (!firstLineDone && word != "Licenses") {
      groups.push_back(word);
      continue;
    }
    firstLineDone = true;
    if (pending.empty() && word == "In-Use" && nextGroup < groups.size()) {
      columns.push_back(groups[nextGroup++]);
    } else if (word == "Not" || word == "Soft-Stop") {
      pending = word;
    } else if (pending.empty()) {
      columns.push_back(word);
    } else {
      columns.push_back(pending);
      pending.clear();
    }
  }

  Usage usage;
  // Every column takes one value in turn, so a column with a name not handled below still keeps
  // the later values in place.
  for (const std::string& column : columns) {
    // Line feeds are words here: a short value line lets the next line fill the columns.
    if (!tokens.nextWord(token)) break;
    const std::string& text = token.text;
    if (column == "Licenses") {
      usage.total = ReportNumbers::count(text, column);
    } else if (column == "Concurrent" || column == "In-Use") {
      usage.inUse = ReportNumbers::count(text, column);
    } else if (column == "Offline" || column == "OffLine") {
      usage.offline = ReportNumbers::count(text, column);
    } else if (column == "Soft-Stop") {
      usage.softStop = toInt(text);
    } else if (column == "Requests") {
      usage.queued = ReportNumbers::count(text, column);
    }
  }
  return usage;
}

// Each user is three labelled lines in this order, "User:", "Group:" and "Node:"; a missing one
// ends the section.
void LUM::readUsers(Tokenizer& tokens, Feature& feature, int lockType) {
  tokens.skipPast(kUserTitle);
  // Users whose start cannot be read take the one before them.
  DateTime start;
  std::string value;
  for (;;) {
    if (!readField(tokens, "User:", value)) return;
    SmartPointer<Entry> entry(new Entry());
    Entry& e = *entry.get();
    e.setLock(lockType, "");
    e.setUser(firstColumn(value));
    const std::string held = restColumns(value);
    // The held count is the first word of the User line's later columns.
    e.setLicenses(ReportNumbers::count(held.substr(0, held.find(' ')), "Licences in use"));

    if (!readField(tokens, "Group:", value)) return;
    // The start is the text after the first ':' of the Group line's later columns.
    parseDate(afterLabel(restColumns(value)), start);
    e.setStartTime(start);

    if (!readField(tokens, "Node:", value)) return;
    std::string host = firstColumn(value);
    const std::size_t serial = host.find(kSerialLabel);
    if (serial != std::string::npos) {
      const std::size_t blank = serial == 0 ? std::string::npos : host.rfind(' ', serial - 1);
      host.erase(blank == std::string::npos ? serial : blank + 1);
    }
    e.setHost(host);
    feature.addEntry(entry);
    logger().debug(4, "      Added entry.");

    Token token;
    // Passes on to the next "User:" word, stepping back so that readField finds it, or to a block
    // line, stepping back so that the block walk sees it; running out of tokens ends the section
    // at the next readField.
    while (tokens.next(token)) {
      if (!token.isWord) continue;
      if (token.text == "User:") {
        tokens.stepBack();
        break;
      }
      if (isBlockLine(token.text)) {
        tokens.stepBack();
        return;
      }
    }
  }
}

bool LUM::readFields(Tokenizer& tokens, Fields& fields) {
  std::string label;
  Token token;
  while (tokens.next(token)) {
    // A label is the words up to one ending in ':', so "Vendor Name:" is built from two words; a
    // labelled line not asked for is passed whole.
    if (!token.isWord || token.text == "\n") continue;
    if (isBlockLine(token.text)) {
      tokens.stepBack();
      return false;
    }
    if (isDashedTitleEnd(token.text)) {
      skipLine(tokens);
      label.clear();
      continue;
    }
    if (!label.empty()) label += ' ';
    label += token.text;
    if (token.text.back() != ':') continue;
    const auto wanted = fields.find(label);
    label.clear();
    if (wanted == fields.end()) {
      skipLine(tokens);
      continue;
    }
    std::string value;
    while (tokens.next(token)) {
      if (!token.isWord) {
        const std::size_t run = token.text.size();
        // Blank runs become column marks: at the start only runs longer than kLeadingColumnGap,
        // later any run of two or more. The words "a", two blanks, "b", one blank, "c" give "a", a
        // mark, then "b c".
        if (value.empty() ? run > kLeadingColumnGap : run > 1) value += kColumnMark;
        continue;
      }
      if (token.text == "\n") {
        // The first wanted label found ends the call; the other entries of fields keep their
        // values.
        wanted->second = std::move(value);
        return true;
      }
      if (!value.empty() && value.back() != kColumnMark) value += ' ';
      value += token.text;
    }
    // The tokens ran out before the line feed; the value is dropped.
    return false;
  }
  return false;
}

bool LUM::readField(Tokenizer& tokens, const std::string& label, std::string& value) {
  Fields fields{{label, ""}};
  if (!readFields(tokens, fields)) return false;
  // fields holds one entry, so begin() is that label's.
  value = std::move(fields.begin()->second);
  return true;
}

std::string LUM::firstColumn(const std::string& value) {
  return value.substr(0, value.find(kColumnMark));
}

std::string LUM::restColumns(const std::string& value) {
  const std::size_t mark = value.find(kColumnMark);
  // Only the first mark splits; any later marks stay inside the rest.
  return mark == std::string::npos ? std::string() : value.substr(mark + 1);
}

bool LUM::parseDate(const std::string& text, DateTime& time) {
  std::vector<std::string> pieces;
  StringTools::split(text, ' ', pieces, 2147483647, true);
  // Needs month, day, year and clock, with an optional AM or PM; any other count leaves time as it
  // was.
  if (pieces.size() < 4 || pieces.size() > 5) return false;

  // fields start as the current local time; the date and the clock then overwrite them.
  DateTimeT fields = DateTime().getDateTimeLocal();
  std::string month = pieces[0];
  if (allDigits(month)) {
    fields.date.month = toInt(month);
  } else {
    // "Jun." loses its dot before getMonthNumber looks it up.
    StringTools::removeChar(month, '.');
    fields.date.month = getMonthNumber(month);
  }
  fields.date.day = toInt(pieces[1]);
  fields.date.year = toInt(pieces[2]);

  std::vector<std::string> clock;
  StringTools::split(pieces[3], ":", clock, 2147483647);
  // A clock that is not three ':'-separated parts leaves time untouched.
  if (clock.size() != 3) return false;
  fields.time.hour = toInt(clock[0]);
  fields.time.minute = toInt(clock[1]);
  fields.time.second = toInt(clock[2]);
  if (pieces.size() == 5) {
    // "12:30:00 AM" gives hour 0 and "02:05:59 PM" hour 14; "12:00:00 PM" stays at 12.
    if (StringTools::iCompare(pieces[4], "AM") == 0 && fields.time.hour == 12) {
      fields.time.hour = 0;
    } else if (StringTools::iCompare(pieces[4], "PM") == 0 && fields.time.hour < 12) {
      fields.time.hour += 12;
    }
  }
  time.set(fields);
  return true;
}

}  // namespace Zorvat
