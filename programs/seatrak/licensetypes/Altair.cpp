/*
 * Reads the AltairLM utility's text report into features and entries of the latest status product.
 * parseStatusOutput makes sure a product exists and, when a status is present, runs parseReport,
 * which wraps parseProduct in the frame's guard. parseProduct checks for the banner, then walks
 * the output one line at a time, sorts each line with kindOf and keeps its fields in a Carried
 * record. A count line with nobody using the feature, or a user's share line, turns the carried
 * fields into a feature through makeFeature. Share lines also hang an Entry on that feature. The
 * record lives for the whole parse, so a block that lacks a line keeps the text an earlier block
 * left.
 */
#include "seatrak/licensetypes/Altair.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "common/DateTime.h"
#include "common/DateTimeT.h"
#include "common/StringTools.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ReportNumbers.h"

namespace Zorvat {

namespace {

// Searched for anywhere in the output and without regard to case; a report without it is rejected
// before any state changes.
constexpr std::string_view kBanner = "AltairLM End-user Utility";

// The texts of the report lines that the following lines use.
struct Carried {
  std::string serverPort;
  std::string serverHost;
  std::string featureName;
  std::string version;
  std::string vendor;
  std::string startDate;
  std::string expiryDate;
  // Count texts from a line such as "25 of 1000 license(s) used:", giving used "25" and total
  // "1000"; used decides whether share lines are read into entries.
  std::string used;
  std::string total;
  std::string entryLicenses;
  std::string user;
  std::string userHost;
  std::string checkoutTime;
};

// Only ASCII letters are folded, and other bytes must be equal. An empty part matches at the
// start, so it counts as contained.
bool containsIgnoringCase(const std::string& text, std::string_view part) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// Each line kind by its pattern in lower case, matched against the lower-cased line, in the
// order they are tried. A line can only match a pattern that holds the pattern's first
// literal piece (the text between its first two stars), so the matcher runs only for the
// patterns whose piece the line holds.
enum class LineKind { kServer, kFeature, kDates, kKey, kCount, kUser, kTime, kShare, kOther };
struct LinePattern {
  const char* pattern;
  std::string_view piece;
  LineKind kind;
};
// The first pattern in this order that matches decides the kind, so a line fitting two patterns
// gets the earlier one.
constexpr LinePattern kLinePatterns[] = {
    {"*lm-x license server on *:*", "lm-x license server on ", LineKind::kServer},
    {"*feature:*version:*vendor:*", "feature:", LineKind::kFeature},
    {"*start date:*expire date:*", "start date:", LineKind::kDates},
    {"*key type:*license sharing:*", "key type:", LineKind::kKey},
    {"*of*license(s) used*", "of", LineKind::kCount},
    {"* license(s) used by * [*]*", " license(s) used by ", LineKind::kUser},
    {"*login time:*checkout time:*", "login time:", LineKind::kTime},
    {"*shared on custom string:*", "shared on custom string:", LineKind::kShare},
};

// The line is lower-cased once for all patterns. The cheap find on the literal piece screens out
// most patterns before patternMatch runs. A line matching nothing, an empty one included, is
// kOther.
LineKind kindOf(const std::string& line) {
  const std::string lower = StringTools::getLower(line);
  for (const LinePattern& known : kLinePatterns) {
    if (lower.find(known.piece) == std::string::npos) continue;
    if (StringTools::patternMatch(known.pattern, lower)) return known.kind;
  }
  return LineKind::kOther;
}

DateTime readDate(const std::string& text) {
  // Built from the value 0 rather than by default, so the result does not depend on the clock
  // before set reads the text.
  DateTime date(std::int64_t{0});
  date.set(text);
  return date;
}

}  // namespace

bool Altair::ParseContext::newFeature(ProductNameGenerator* parent) {
  currentFeature = createPlainFeature(parent);
  // The feature may come back not live, and the caller then makes nothing for the line.
  return currentFeature.isLive();
}

Altair::Altair() : ParserFrame("Altair", __FILE__) { setUpSearchers(); }

// The setup runs again so that the copy's tokenizer points at the copy's own lineSearcher_.
Altair::Altair(const Altair& other) : ParserFrame(other) { setUpSearchers(); }

Altair::~Altair() = default;

// All three searchers split at newlines, so each token the tokenizer hands out is one line of the
// report.
void Altair::setUpSearchers() {
  ownSearcher_.setSeparators("\n");
  searcher_.setQuoteCharacter(ownSearcher_.getQuoteCharacter());
  searcher_.setSeparators(ownSearcher_.getSeparators());
  lineSearcher_.setSeparator('\n');
  tokenizer_.setSearcher(&lineSearcher_);
}

void Altair::prepareStatusArguments() {
  StringTools::trim(licenseServer_);
  insertLicenseServer(licenseServer_);
}

void Altair::parseStatusOutput() {
  logParsing();
  ensureProduct();
  // A null status is skipped without error.
  if (!latestStatus_.isNull()) parseReport();
}

void Altair::parseReport() {
  // The product is the latest status, and no feature is current until makeFeature runs.
  ParseContext context{latestStatus_, SmartComparisonPointer<Feature>()};
  runGuarded([this, &context] { parseProduct(context); });
}

void Altair::parseProduct(ParseContext& context) {
  logProductStart(*context.product.get());
  // Tested before anything changes, so that a rejected report leaves the server list of the
  // last report read.
  if (!containsIgnoringCase(statusOutput_, kBanner)) {
    logger().error(46);
    rejectReport("Altair", firstLine(), quoteMarkers({"*" + std::string(kBanner) + "*"}), __LINE__);
  }
  // makeFeature sets this again to the host of each feature it makes, so after the parse it holds
  // the server of the last feature only.
  serverListText_.clear();
  // Rereads the output from its start for the line walk.
  tokenizer_.setPosition(0);

  Carried c;
  // Makes the feature of a block nobody uses or of one user's share line.
  const auto makeFeature = [this, &context, &c] {
    if (!context.newFeature(&productNames_)) return false;
    Feature& feature = *context.currentFeature;
    feature.getNameGenerator().setAttribute("server", c.serverHost);
    feature.setName(c.featureName);
    std::string version = c.version;
    feature.setVersion(version);
    feature.setVendor(c.vendor);
    feature.setStart(readDate(c.startDate));
    feature.setExpiry(readDate(c.expiryDate));
    feature.setLicenses(ReportNumbers::count(c.total, "Licence count"));
    // Only now, with its keys set, does it join the product's ordered set.
    context.currentFeature = addOrJoin(*context.product.get(), context.currentFeature);
    serverListText_ = c.serverHost;
    return true;
  };

  Token token;
  while (tokenizer_.next(token)) {
    if (!token.isWord) continue;
    std::string line = token.text;
    StringTools::trimSpace(line);
    switch (kindOf(line)) {
      case LineKind::kServer:
        // Each split cuts off the text up to its separator and returns what stood before it. "LM-X
        // License Server on 6200@srv1:" gives port "6200" and host "srv1".
        StringTools::split(line, "LM-X License Server on ");
        c.serverPort = StringTools::split(line, "@");
        c.serverHost = StringTools::split(line, ":");
        productNames_.setAttribute("server", c.serverHost);
        break;
      case LineKind::kFeature:
        // "Feature: solver Version: 2019.1 Vendor: VENDORX" gives name "solver", version "2019.1"
        // and vendor "VENDORX".
        StringTools::split(line, "Feature: ");
        c.featureName = StringTools::split(line, " Version: ");
        c.version = StringTools::split(line, " Vendor: ");
        c.vendor = line;
        productNames_.setAttribute("vendor", c.vendor);
        break;
      case LineKind::kDates:
        StringTools::split(line, "Start date: ");
        c.startDate = StringTools::split(line, " Expire date: ");
        c.expiryDate = line;
        break;
      // The key line is recognised so that it never falls to another kind, but nothing from it is
      // kept.
      case LineKind::kKey:
        break;
      case LineKind::kCount:
        c.used = StringTools::split(line, " of ");
        c.total = StringTools::split(line, " license(s) used");
        // With nobody using the feature, no share line follows, so the feature is made here.
        // Otherwise it waits for the share lines.
        if (toInt(c.used) == 0) makeFeature();
        break;
      case LineKind::kUser:
        c.entryLicenses = StringTools::split(line, " license(s) used by ");
        c.user = StringTools::split(line, "@");
        c.userHost = StringTools::split(line, " [");
        break;
      case LineKind::kTime:
        StringTools::split(line, "Login time: ");
        // From "Login time: 2019-07-15 10:20   Checkout time: 2019-07-15 10:20", everything after
        // the checkout label is kept.
        StringTools::split(line, "   Checkout time: ");
        c.checkoutTime = line;
        // "YYYY-MM-DD hh:mm" gets its seconds.
        if (c.checkoutTime.size() == 16) c.checkoutTime += ":00";
        break;
      case LineKind::kShare: {
        // Each share line makes its own feature, and equal keys join them in addOrJoin. An entry
        // is only added while the carried used count is nonzero.
        if (!makeFeature() || toInt(c.used) == 0) break;
        SmartPointer<Entry> entry(new Entry());
        Entry& e = *entry.get();
        e.setFeatureName(c.featureName);
        e.setServerHost(c.serverHost);
        e.setServerPort(toInt(c.serverPort));
        e.setUser(c.user);
        e.setHost(c.userHost);
        e.setLicenses(ReportNumbers::count(c.entryLicenses, "Licences in use"));
        // Fields the checkout time lacks keep the present local value.
        DateTimeT start = DateTime().getDateTimeLocal();
        if (!c.checkoutTime.empty()) start.fromString(c.checkoutTime);
        e.setStartTime(DateTime(start));
        context.currentFeature->addEntry(entry);
        break;
      }
      case LineKind::kOther:
        break;
    }
  }
  // Lets go of the last feature so the context holds no reference after the walk.
  context.currentFeature.setNull();
}

}  // namespace Zorvat
