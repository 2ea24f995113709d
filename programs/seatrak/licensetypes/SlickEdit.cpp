/*
 * Turns the output of the SlickEdit status tool into features of the current product.
 * parseStatusOutput first checks that some line is a server line, then has parseReport call
 * parseLines, which sends each line to a parser by its leading key. Product and user lines fill
 * productRecord_ and userRecord_, and a totals or start line moves the finished record into
 * productRecords_ or userRecords_. joinRecords then pairs products with their users into rows_,
 * and buildFeatures makes one feature per row and merges them through addOrJoin. prepareBuild must
 * run before the tool is started, so that the server is put into its arguments.
 */
#include "seatrak/licensetypes/SlickEdit.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "common/DateTimeT.h"
#include "common/Exception.h"
#include "common/StringTools.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ReportNumbers.h"

namespace Zorvat {

namespace {

// Used both by the check in parseStatusOutput and by the line dispatch in parseLines, so that both
// agree on which lines start a server block.
const std::string kServerLine = "server=\"*";

// The value of key in rest: the text after the first occurrence of key up to the next
// blank (or, with toEnd, to the end), trimmed; rest keeps what follows for the next key.
// A key that is not there uses up rest, so it and every later key of the line read "".
std::string takeValue(std::string& rest, const std::string& key, bool toEnd) {
  StringTools::split(rest, key);
  std::string value;
  if (toEnd) {
    // The swap takes all that is left and leaves rest empty, so any key asked for after a toEnd
    // key reads "".
    value.swap(rest);
  } else {
    value = StringTools::split(rest, ' ');
  }
  StringTools::trimSpace(value);
  return value;
}

const std::string& field(const SlickEdit::Record& record, const std::string& key) {
  // A static empty string lets a missing key return a reference that stays valid after the call.
  static const std::string kEmpty;
  const auto found = record.find(key);
  return found == record.end() ? kEmpty : found->second;
}

// Users belong to a product by its ProductID and Version, letter case ignored.
std::string productKey(const SlickEdit::Record& record) {
  // The separator keeps pairs apart that would otherwise join to the same text: ("ab", "c") and
  // ("a", "bc") give different keys.
  return StringTools::getLower(field(record, "ProductID")) + '\x1f' +
         StringTools::getLower(field(record, "Version"));
}

}  // namespace

// The tokenizer keeps a pointer to lineSearcher_, so each token is one whole line of the output.
SlickEdit::SlickEdit() : ReportHelpers("SlickEdit", __FILE__), lineSearcher_('\n') {
  tokenizer_.setSearcher(&lineSearcher_);
}

// The tokenizer is pointed at this object's own searcher, not at the searcher of other.
SlickEdit::SlickEdit(const SlickEdit& other) : ReportHelpers(other), lineSearcher_('\n') {
  typeName_ = "SlickEdit";
  tokenizer_.setSearcher(&lineSearcher_);
}

SlickEdit::~SlickEdit() = default;

void SlickEdit::prepareBuild() {
  // Trimming first keeps blanks around the configured server out of the tool's arguments.
  StringTools::trim(licenseServer_);
  StringTools::searchAndReplace(statusArguments_, "$license-server", licenseServer_);
}

void SlickEdit::parseStatusOutput() {
  logParsing();
  // Every report names its server; output without a server line is no report.
  tokenizer_.setPosition(0);
  bool hasServer = false;
  Token token;
  // The search stops at the first server line; where it is in the output does not matter.
  while (!hasServer && tokenizer_.nextWord(token)) {
    hasServer = StringTools::patternMatch(kServerLine, StringTools::getSpaceTrimmed(token.text));
  }
  if (!hasServer) {
    rejectReport("SlickEdit: Got output \"%s\", expected a line matching \"%s\".",
                 firstReportLine(), kServerLine, __LINE__);
  }
  ensureCurrentProduct();
  // Without a current status product there is nothing to fill, so the lines are not read.
  if (latestStatus_.isNull()) return;
  parseReport<ParseState>([this](ParseState& state) { parseLines(state); });
}

void SlickEdit::parseLines(ParseState& state) {
  logProductStart(*state.product.get());
  // Kept so that a rejected report can put the server text of the last good parse back.
  const std::string previousServers = serverListText_;
  serverListText_.clear();
  tokenizer_.setPosition(0);
  std::string unreadLine;
  Token token;
  while (tokenizer_.nextWord(token)) {
    state.line = token.text;
    state.trimmedLine = StringTools::getSpaceTrimmed(token.text);
    const std::string& line = state.trimmedLine;
    if (line.empty()) continue;
    if (StringTools::patternMatch(kServerLine, line)) {
      // Only the last server's block counts.
      rows_.clear();
      productRecords_.clear();
      userRecords_.clear();
      productRecord_.clear();
      userRecord_.clear();
      parseServerLine(line);
    } else if (StringTools::patternMatch("uptime=\"*", line) ||
               StringTools::patternMatch("Licenses (*", line)) {
      // Heading lines carry no values and are skipped.
      continue;
    } else if (StringTools::patternMatch("ProductID=*", line)) {
      parseProductLine(line);
    } else if (StringTools::patternMatch("Total Licenses=*", line)) {
      parseTotalsLine(line);
    } else if (StringTools::patternMatch("Users (*", line)) {
      continue;
    } else if (StringTools::patternMatch("User=*", line)) {
      parseUserLine(line);
    } else if (StringTools::patternMatch("Start=*", line)) {
      parseStartLine(line);
    } else if (unreadLine.empty()) {
      // Only the first unknown line is kept, for the rejection message.
      unreadLine = line;
    }
  }
  // No feature is believed only from a report read in full: one whose lines could not be
  // read must not pass for a server whose licences are all gone.
  if (!unreadLine.empty() && productRecords_.empty()) {
    serverListText_ = previousServers;
    userRecords_.clear();
    rejectReport("SlickEdit: Got output \"%s\", expected a line matching \"%s\".", unreadLine,
                 "Total Licenses=*", __LINE__);
  }
  // The join must come first: buildFeatures reads only rows_, which joinRecords fills.
  joinRecords();
  buildFeatures(state);
}

void SlickEdit::parseServerLine(const std::string& line) {
  // server="27100@slick01"
  std::string rest = line;
  // Example: server="27100@slick01" gives serverPort_ "27100" (the text before '@') and
  // serverHost_ "slick01".
  StringTools::split(rest, std::string("server=\""));
  serverPort_ = StringTools::getSpaceTrimmed(StringTools::split(rest, '@'));
  serverHost_ = StringTools::getSpaceTrimmed(StringTools::split(rest, '"'));
}

void SlickEdit::parseProductLine(const std::string& line) {
  std::string rest = line;
  for (const char* key : {"ProductID", "Version", "Vendor", "Serial"}) {
    // Because takeValue consumes rest, the keys must appear in this order; a key that is missing
    // blanks itself and every key after it.
    productRecord_[key] = takeValue(rest, std::string(key) + "=", false);
  }
}

void SlickEdit::parseTotalsLine(const std::string& line) {
  std::string rest = line;
  productRecord_["Total Licenses"] = takeValue(rest, "Total Licenses=", false);
  productRecord_["Used"] = takeValue(rest, "Used=", false);
  productRecords_.push_back(std::move(productRecord_));
  // A moved-from map is valid but its contents are unspecified, so clear makes the next record
  // start empty.
  productRecord_.clear();
}

void SlickEdit::parseUserLine(const std::string& line) {
  std::string rest = line;
  for (const char* key : {"User", "Host", "CheckoutID", "ProductID"}) {
    userRecord_[key] = takeValue(rest, std::string(key) + "=", false);
  }
  // Version is the last key and is read to the end of the line, so "... ProductID=SE2015
  // Version=20.0" gives "20.0".
  userRecord_["Version"] = takeValue(rest, "Version=", true);
}

void SlickEdit::parseStartLine(const std::string& line) {
  // Start=2024-03-28 09:15:00 Platform=Linux x86_64
  std::string rest = line;
  StringTools::split(rest, std::string("Start="));
  const std::string date = StringTools::getSpaceTrimmed(StringTools::split(rest, ' '));
  const std::string time = StringTools::getSpaceTrimmed(StringTools::split(rest, ' '));
  // Example: "Start=2024-03-28 09:15:00 Platform=Linux x86_64" gives Start "2024-03-28 09:15:00"
  // and Platform "Linux x86_64", read to the end because the value holds a blank.
  userRecord_["Start"] = date + " " + time;
  userRecord_["Platform"] = takeValue(rest, "Platform=", true);
  // The start line completes a user record, so a user line with no start line after it never
  // reaches userRecords_.
  userRecords_.push_back(std::move(userRecord_));
  userRecord_.clear();
}

void SlickEdit::joinRecords() {
  std::unordered_map<std::string, std::vector<std::size_t>> usersByProduct;
  for (std::size_t i = 0; i < userRecords_.size(); ++i) {
    usersByProduct[productKey(userRecords_[i])].push_back(i);
  }
  // Taken once, so that every start read in this join fills its missing parts from the same
  // moment.
  const DateTimeT today = DateTime().getDateTimeLocal();
  for (const Record& product : productRecords_) {
    UsageRow row;
    row.serverHost = serverHost_;
    row.serverPort = serverPort_;
    row.productId = field(product, "ProductID");
    row.version = field(product, "Version");
    row.vendor = field(product, "Vendor");
    row.serial = field(product, "Serial");
    row.totalLicenses = ReportNumbers::count(field(product, "Total Licenses"), "Total Licenses");
    row.used = ReportNumbers::count(field(product, "Used"), "Used");
    // An idle product still gives one row, with empty user fields and start 0.
    if (row.used == 0) {
      rows_.push_back(row);
      continue;
    }
    // A user line is one checkout: it belongs to the first product record it matches.
    const auto users = usersByProduct.find(productKey(product));
    // A product that reports licences in use but has no matching user lines gives no row at all.
    if (users == usersByProduct.end()) continue;
    // The row is reused: product fields stay the same, and the user fields are overwritten for
    // each user.
    for (const std::size_t i : users->second) {
      const Record& user = userRecords_[i];
      row.user = field(user, "User");
      row.host = field(user, "Host");
      row.checkoutId = field(user, "CheckoutID");
      row.platform = field(user, "Platform");
      // Fields the text leaves out keep today's values; a start of one word ("2024-03-30")
      // stands joined with an empty second word.
      DateTimeT fields = today;
      try {
        fields.fromString(StringTools::getSpaceTrimmed(field(user, "Start")));
        row.start.set(fields);
      } catch (const TimeException&) {
        logger().debug(1, "SlickEdit: unreadable start \"%s\" of user %s; start unknown.",
                       LoggerUnit::params() << field(user, "Start") << row.user);
        // An unreadable start gives start 0, and the row is still kept.
        row.start.set(std::int64_t{0});
      }
      rows_.push_back(row);
    }
    // A later product record with the same key and licences in use therefore finds no users and
    // gives no row.
    usersByProduct.erase(users);
  }
  // Emptied so that the next parse starts with no records from this one.
  productRecords_.clear();
  userRecords_.clear();
}

void SlickEdit::buildFeatures(ParseState& state) {
  Product& product = *state.product.get();
  for (const UsageRow& row : rows_) {
    state.feature = createFeature(&productNames_);
    Feature& feature = *state.feature;
    feature.setKind(Feature::kKindFeature);
    // Rebuilt in the server line's own form, so port "27100" and host "slick01" give
    // "27100@slick01".
    const std::string server = row.serverPort + "@" + row.serverHost;
    feature.getNameGenerator().setAttribute("server", server);
    feature.getNameGenerator().setAttribute("vendor", row.vendor);
    feature.setName(row.productId);
    feature.setVendor(row.vendor);
    std::string version = row.version;
    feature.setVersion(version);
    feature.setLicenses(
        static_cast<int>(std::clamp<std::int64_t>(row.totalLicenses, INT_MIN, INT_MAX)));
    // All rows come from the last server block, so every row here sets the same server text.
    serverListText_ = server;
    // Only rows with licences in use get an entry; idle products keep a feature with no usage.
    if (row.used != 0) {
      SmartPointer<Entry> entry(new Entry());
      Entry& added = *entry.get();
      added.setFeatureName(row.productId);
      added.setServerHost(row.serverHost);
      added.setServerPort(toInt(row.serverPort));
      added.setHandle(row.checkoutId);
      added.setUser(row.user);
      added.setHost(row.host);
      added.setStartTime(row.start);
      added.setVersion(row.version);
      // Each user line is one checkout, so it counts as one licence.
      added.setLicenses(1);
      feature.addEntry(entry);
    }
    // The users of one product and version gather in one feature.
    addOrJoin(product, state.feature);
  }
  // The pointer and the rows are dropped so that nothing from this parse is held into the next
  // one.
  state.feature.setNull();
  rows_.clear();
}

}  // namespace Zorvat
