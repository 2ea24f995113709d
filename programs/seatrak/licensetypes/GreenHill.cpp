/*
 * Reads the GreenHill licence manager status report into features of the latest product, one
 * server-tagged line at a time. parseStatusOutput first has verifyOutput check that a tagged line
 * appears near the top. It then has ensureProduct supply latestStatus_ and, when there is one,
 * runs parseProduct inside runGuarded. parseProduct rewinds the line tokenizer and hands each
 * tagged line to parseFeatureLine, which cuts the tag, server and feature name off the front of
 * ParseContext::line; parseCounts and then parseUsers each cut off their own part of what is left.
 * The server list text, the set of seen servers and the licence file text are reset for each
 * product and filled as lines are read.
 */
#include "seatrak/licensetypes/GreenHill.h"

#include <algorithm>
#include <vector>

#include "common/StringTools.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/model/Entry.h"

namespace Zorvat {

namespace {

// The shape a line must have, as StringTools::patternMatch reads it, to count as server-tagged;
// the rejection message quotes it as well.
constexpr const char* kLinePattern = "[G ?*] ?*";
// Matched ignoring case against the feature name; a match marks the "lm" line, whose server
// becomes licenseFileText_ and which adds no feature.
constexpr const char* kLicenseServerPattern =
    "lm (?*), ?*, License Server (?* products), featurebits ?*";
// Tokens (lines and runs of line feeds alike) that the marker test looks at.
constexpr int kMarkerTokens = 10;

// Larger values of one unit are held here: far beyond any real elapsed time, and small
// enough that days * 86400 stays inside 64 bits.
constexpr std::int64_t kMaxUnitValue = 2147483647;

// An instant span before at; never before 1970. REQUIRES: span is not negative.
DateTime before(const DateTime& at, const TimeSpan& span) {
  // Clamps instead of subtracting: with at at 1000 and a span of 5000 seconds the result is the
  // instant 0, not an instant before it.
  if (span.getSeconds() > at.getInternalTime()) return DateTime(std::int64_t{0});
  return at - span;
}

}  // namespace

// The tokenizer reads through lineSearcher_, so each token is a line or a run of line feeds.
GreenHill::GreenHill() : ParserFrame("GreenHill", __FILE__), linePattern_(kLinePattern) {
  lineSearcher_.setSeparator('\n');
  tokenizer_.setSearcher(&lineSearcher_);
}

// Points the tokenizer at this object's own lineSearcher_ rather than leaving it at other's.
GreenHill::GreenHill(const GreenHill& other) : ParserFrame(other), linePattern_(kLinePattern) {
  lineSearcher_.setSeparator('\n');
  tokenizer_.setSearcher(&lineSearcher_);
}

GreenHill::~GreenHill() = default;

bool GreenHill::isTaggedLine(const std::string& text) const {
  return StringTools::patternMatch(linePattern_, text);
}

void GreenHill::parseStatusOutput() {
  logParsing();
  verifyOutput();
  ensureProduct();
  // Without a product there is nothing to fill; the report was verified and the call ends without
  // features.
  if (latestStatus_.isNull()) return;
  runGuarded([this] { parseProduct(latestStatus_); });
}

void GreenHill::verifyOutput() {
  Token token;
  for (int read = 0; read < kMarkerTokens && tokenizer_.next(token); ++read) {
    // The loop ends early on the first tagged word; empty words are passed over.
    if (token.isWord && !token.text.empty() && isTaggedLine(token.text)) {
      logger().debug(2, "GreenHill LM status output verified.");
      return;
    }
  }
  // token still holds the last token the loop read, which the rejection quotes beside the expected
  // pattern.
  rejectReport("GreenHill", token.text, "something matching this pattern: \"" + linePattern_ + "\"",
               __LINE__);
}

void GreenHill::parseProduct(SmartPointer<Product>& product) {
  logProductStart(*product.get());
  serverListText_.clear();
  seenServers_.clear();
  licenseFileText_.clear();
  ParseContext context;
  context.referenceTime = pollTime_;
  context.product = product;

  // verifyOutput has already taken tokens from the front, so the report is read again from its
  // start.
  tokenizer_.setPosition(0);
  Token token;
  while (tokenizer_.next(token)) {
    if (!token.isWord) continue;
    // rawLine keeps the untrimmed text for the warning; line is what the cutting steps below
    // consume.
    context.rawLine = std::move(token.text);
    context.line = StringTools::getSpaceTrimmed(context.rawLine);
    if (context.line.empty()) continue;
    if (!isTaggedLine(context.line)) {
      logger().warning(42, LoggerUnit::params()
                               << context.rawLine << typeName_ << product.get()->getName());
      continue;
    }
    parseFeatureLine(context);
  }
  // Drops the context's hold on the last feature once every line is read.
  context.feature.setNull();
}

void GreenHill::parseFeatureLine(ParseContext& context) {
  context.feature = createPlainFeature(&productNames_);
  std::string& line = context.line;
  // Cuts through the first blank, which removes the tag: "[G srv1] feat: 5 installed, 1 in use <<
  // ... >>" leaves "srv1] feat: ...", then the server "srv1" is cut up to ']' and the name "feat"
  // up to ':', leaving " 5 installed, 1 in use << ... >>" in line.
  StringTools::split(line, ' ');
  context.server = StringTools::getSpaceTrimmed(StringTools::split(line, ']'));
  context.featureName = StringTools::getSpaceTrimmed(StringTools::split(line, ':'));
  context.feature->setName(context.featureName);
  logger().debug(4, "   Feature name: %s", LoggerUnit::params() << context.featureName);

  if (StringTools::patternIMatch(kLicenseServerPattern, context.featureName)) {
    licenseFileText_ = context.server;
    logger().debug(4, "      Ignoring lm");
    return;
  }
  parseCounts(context);
  parseUsers(context);
  // An equal feature read before keeps its place; this one's users join it.
  context.feature = addOrJoin(*context.product.get(), context.feature);
}

void GreenHill::parseCounts(ParseContext& context) {
  Feature& feature = *context.feature;
  feature.getNameGenerator().setAttribute("server", context.server);
  feature.setDaemon(context.server);
  // insert reports true only for a server not yet seen, so each server enters the comma-separated
  // list once, e.g. "srv1,srv2".
  if (seenServers_.insert(context.server).second) {
    if (!serverListText_.empty()) serverListText_ += ',';
    serverListText_ += context.server;
  }

  std::vector<std::string> counts;
  // Takes the part before "<<" and splits it on commas: " 5 installed, 1 in use " gives "5
  // installed" and "1 in use", each then cut into its number and the words after it; pieces with
  // other words are ignored.
  StringTools::split(StringTools::split(context.line, "<<"), ',', counts, 2147483647, true);
  for (std::string& piece : counts) {
    StringTools::trimSpace(piece);
    const std::string number = StringTools::split(piece, ' ');
    StringTools::trimSpace(piece);
    // A negative count, or one beyond the range, fails the poll: left out, the feature
    // would be logged missing.
    if (piece == "installed") {
      const int installed = ReportNumbers::count(number, "installed");
      context.installed = installed;
      feature.setLicenses(installed);
      logger().debug(4, "      Licenses: %i", LoggerUnit::params() << installed);
    } else if (piece == "in use") {
      context.inUse = ReportNumbers::count(number, "in use");
      logger().debug(4, "      Used    : %i", LoggerUnit::params() << context.inUse);
    }
  }
}

void GreenHill::parseUsers(ParseContext& context) {
  // The part before ">>" holds items that each end at '}', with an optional comma after: " joe@pc1
  // 1h 5m{77}, ann@pc2 30s{78} " gives "joe@pc1 1h 5m{77}" and "ann@pc2 30s{78}". Text after the
  // last '}' is dropped.
  const std::string users = StringTools::split(context.line, ">>");
  std::size_t start = 0;
  while (true) {
    const std::size_t close = users.find('}', start);
    if (close == std::string::npos) break;
    parseUser(context, StringTools::getSpaceTrimmed(users.substr(start, close + 1 - start)));
    start = close + 1;
    if (start < users.size() && users[start] == ',') ++start;
  }
}

void GreenHill::parseUser(ParseContext& context, const std::string& item) {
  std::string rest = item;
  SmartPointer<Entry> entry(new Entry());
  Entry& e = *entry.get();
  e.setFeatureName(context.featureName);
  // Cut in order: "joe@pc1 1h 5m{77}" gives user "joe", host "pc1", elapsed text "1h 5m" (3900
  // seconds) and handle "77".
  e.setUser(StringTools::split(rest, '@'));
  e.setHost(StringTools::split(rest, ' '));
  const TimeSpan elapsed =
      parseElapsed(StringTools::getSpaceTrimmed(StringTools::split(rest, '{')));
  // The start is the poll time less the elapsed time, never before the instant 0.
  e.setStartTime(before(context.referenceTime, elapsed));
  e.setHandle(StringTools::split(rest, '}'));
  // Every user holds one licence; the items carry no count of their own.
  e.setLicenses(1);
  logger().debug(4, "         User \"%s\" at host \"%s\" from %s, handle=%s",
                 LoggerUnit::params()
                     << e.getUser() << e.getHost() << e.getStartTime().toStringLocal(true, false)
                     << e.getHandle());
  context.feature->addEntry(entry);
}

TimeSpan GreenHill::parseElapsed(const std::string& text) {
  std::int64_t days = 0;
  std::int64_t hours = 0;
  std::int64_t minutes = 0;
  std::int64_t seconds = 0;
  std::int64_t digits = 0;
  for (const char c : text) {
    // Blanks and control characters are skipped, so "1 d" reads as "1d".
    if (static_cast<unsigned char>(c) <= 32) continue;
    if (c >= '0' && c <= '9') {
      // The value saturates at kMaxUnitValue instead of overflowing.
      digits = std::min(digits * 10 + (c - '0'), kMaxUnitValue);
      continue;
    }
    switch (c) {
      case 'd':
        days = digits;
        break;
      case 'h':
        hours = digits;
        break;
      case 'm':
        minutes = digits;
        break;
      case 's':
        seconds = digits;
        break;
      default:
        break;
    }
    // Any letter or other sign ends the digits before it; only d, h, m and s store them.
    digits = 0;
  }
  // "1d 2h 30m" gives 86400 + 7200 + 1800 = 95400 seconds.
  return TimeSpan(days * 86400 + hours * 3600 + minutes * 60 + seconds);
}

}  // namespace Zorvat
