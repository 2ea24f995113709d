#include "seatrak/licensetypes/GNS.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "common/StringTools.h"
#include "common/TimeSpan.h"
#include "logconf/CodePage.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/model/Entry.h"

namespace Zorvat {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text holds part, ignoring the case of ASCII letters. REQUIRES: part is lower case.
bool holdsNoCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char a, char b) { return lower(a) == b; }) != text.end();
}

// Whether text begins with part, ignoring case. REQUIRES: part is lower case.
bool beginsNoCase(std::string_view text, std::string_view part) {
  return text.size() >= part.size() && holdsNoCase(text.substr(0, part.size()), part);
}

std::string_view trimmed(std::string_view text) {
  // Blanks only: a control byte at the end of a user's or a host's name is a byte of it.
  while (!text.empty() && StringTools::isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && StringTools::isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The pieces of text between the occurrences of separator, trimmed, empty ones dropped.
std::vector<std::string> pieces(std::string_view text, char separator) {
  std::vector<std::string> found;
  while (true) {
    const std::size_t end = text.find(separator);
    const std::string_view piece = trimmed(text.substr(0, end));
    if (!piece.empty()) found.emplace_back(piece);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return found;
}

}  // namespace

GNS::GNS() : ParserFrame("GNS", __FILE__) { setUpSearchers(); }

GNS::GNS(const GNS& other) : ParserFrame(other) { setUpSearchers(); }

GNS::~GNS() = default;

void GNS::setUpSearchers() {
  // The report is cut into lines by the parse itself, at every line feed; the base searcher
  // takes the settings that every copy must share.
  ownSearcher_.setSeparators("\n");
  searcher_.setQuoteCharacter(ownSearcher_.getQuoteCharacter());
  searcher_.setSeparators(ownSearcher_.getSeparators());
}

void GNS::prepareStatusArguments() {
  StringTools::trim(licenseServer_);
  insertLicenseServer(licenseServer_);
}

void GNS::parseStatusOutput() {
  logParsing();
  ensureProduct();
  if (!latestStatus_.isNull()) parseReport();
}

void GNS::parseReport() {
  ParseContext context{latestStatus_, SmartComparisonPointer<Feature>()};
  // Records of a parse that failed are never made into features, here or later.
  struct Clear {
    std::vector<UserRecord>& records;
    ~Clear() { records.clear(); }
  } clear{userRecords_};
  userRecords_.clear();
  runGuarded([this, &context] { parseProduct(context); });
}

void GNS::parseProduct(ParseContext& context) {
  logProductStart(*context.product.get());
  // Tested before anything changes, so that a rejected report keeps the server list and
  // licence count of the last report read.
  if (!holdsNoCase(statusOutput_, "animator")) {
    logger().error(46);
    rejectReport("GNS", firstLine(), quoteMarkers({"*Animator*"}), __LINE__);
  }
  const std::string previousServers = serverListText_;
  serverListText_.clear();

  bool inBlock = false;
  bool blockSeen = false;
  std::string_view rest = statusOutput_;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view raw = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::string_view line = trimmed(raw);
    if (!inBlock) {
      inBlock = holdsNoCase(line, "status of license server");
      blockSeen = blockSeen || inBlock;
    } else if (beginsNoCase(line, "total # of licenses available:")) {
      availableLicenses_ =
          ReportNumbers::count(line.substr(line.find(':') + 1), "Licences available");
    } else if (holdsNoCase(line, "user")) {
      parseUserLine(raw);
    } else if (holdsNoCase(line, "total # of licenses in use")) {
      inBlock = false;
    }
  }
  // A report without a server's status block says nothing of its licences: its features
  // must not all pass for unused.
  if (!blockSeen) {
    serverListText_ = previousServers;
    rejectReport("GNS", firstLine(), quoteMarkers({"*Status of license server*"}), __LINE__);
  }
  makeFeatures(context);
}

void GNS::parseUserLine(std::string_view line) {
  const std::vector<std::string> parts = pieces(trimmed(line), '(');
  const std::vector<std::string> detail =
      parts.size() < 2 ? std::vector<std::string>() : pieces(parts[1], ')');
  // Without a text inside the parentheses the line names no licence in use.
  if (detail.empty()) {
    logger().debug(4, "   No user in line: %s", LoggerUnit::params() << std::string(line));
    return;
  }
  const std::vector<std::string> tail =
      detail.size() < 2 ? std::vector<std::string>() : pieces(detail[1], ' ');
  const long long seconds = tail.size() < 5 ? 0 : std::strtoll(tail[4].c_str(), nullptr, 10);

  UserRecord record;
  // The configured server, as the logs show it (in UTF-8) rather than as the tool got it.
  record.server = CodePage::toUtf8(licenseServer_);
  record.licenses = availableLicenses_;

  std::string userPart = parts[0];
  StringTools::split(userPart, ' ');
  StringTools::trimSpace(userPart);
  record.user = StringTools::split(userPart, '@');
  StringTools::trimSpace(userPart);
  record.host = std::move(userPart);

  std::string inside = detail.front();
  StringTools::split(inside, ' ');
  StringTools::trimSpace(inside);
  record.handle = StringTools::split(inside, ',');
  StringTools::trimSpace(inside);
  StringTools::split(inside, '"');
  StringTools::trimSpace(inside);
  record.feature = StringTools::split(inside, ' ');

  // A start before 1970 throws: the poll then fails as one that could not be parsed.
  record.startTime -= TimeSpan(static_cast<std::int64_t>(seconds));
  userRecords_.push_back(std::move(record));
}

void GNS::makeFeatures(ParseContext& context) {
  for (const UserRecord& record : userRecords_) {
    context.currentFeature = SmartComparisonPointer<Feature>(new RecordFeature(&productNames_));
    Feature& feature = *context.currentFeature;
    feature.setKind(Feature::kKindFeature);
    feature.getNameGenerator().setAttribute("server", record.server);
    feature.setName(record.feature);
    feature.setLicenses(record.licenses);
    // Stored only now that its order keys hold their values.
    context.currentFeature = addOrJoin(*context.product.get(), context.currentFeature);
    serverListText_ = record.server;

    SmartPointer<Entry> entry(new Entry());
    Entry& e = *entry.get();
    e.setFeatureName(record.feature);
    e.setServerHost(record.server);
    e.setServerPort(0);
    e.setUser(record.user);
    e.setHost(record.host);
    e.setHandle(record.handle);
    e.setLicenses(1);
    e.setStartTime(record.startTime);
    context.currentFeature->addEntry(entry);
  }
  context.currentFeature.setNull();
  userRecords_.clear();
}

}  // namespace Zorvat
