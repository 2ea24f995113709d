/*
 * Reads the XML status document of an LM-X server into features of the latest product.
 * prepareStatusArguments puts the configured server into the arguments and reads the port from
 * them. parseStatusOutput has verifyOutput cut the XML out of the raw output, then inside
 * runGuarded gets the product and passes the text to parseXml. parseXml checks the root and picks
 * the layout by its first child: server elements go through parseServerElement, which fills a
 * ServerContext per server, while flat features go straight to parseFeature with a context built
 * from the root and the configured server. parseFeature clears the duplicate sets, reads each user
 * through parseUser and joins the feature into the product, while elements_ counts every element
 * read for the stop query.
 */
#include "seatrak/licensetypes/LMX.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "common/DateTimeT.h"
#include "common/Exception.h"
#include "common/OptionList.h"
#include "common/StringTools.h"
#include "logconf/CodePage.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/model/Entry.h"

namespace Zorvat {

namespace {

// Patterns named in the rejection message only; the tests below use the plain texts.
constexpr const char* kBannerPattern = "LM-X End-user Utility*";
constexpr const char* kDocumentPattern = "*<LM-X STAT_VERSION=*";
// The banner counts only at the very start of the output, the root tag anywhere in it.
constexpr std::string_view kBanner = "LM-X End-user Utility";
constexpr std::string_view kRootStart = "<LM-X STAT_VERSION=";
constexpr std::string_view kXmlStart = "<?xml";
constexpr std::string_view kRootEnd = "</LM-X>";
constexpr const char* kServerSeparator = ", ";

// Whether the items of a list joined by ", " include item, compared whole.
bool listHolds(std::string_view list, std::string_view item) {
  // Compares whole items: with list "lic1, lic10", the item "lic10" fails against "lic1", the
  // prefix and separator are dropped, and "lic10" then matches; "lic" matches neither item.
  const std::string_view separator = kServerSeparator;
  while (true) {
    const std::size_t end = list.find(separator);
    if (list.substr(0, end) == item) return true;
    if (end == std::string_view::npos) return false;
    list.remove_prefix(end + separator.size());
  }
}

// The key of a user for the duplicate test: its parts in lower case, each behind its length,
// so that no two different triples share a key.
std::string userKey(std::initializer_list<std::string_view> parts) {
  // The length prefix keeps part boundaries apart: ("ab","c") gives "2:ab1:c", ("a","bc") gives
  // "1:a2:bc". Only the letters A to Z are lowered.
  std::string key;
  for (std::string_view part : parts) {
    key += std::to_string(part.size());
    key += ':';
    for (const char c : part) key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

// An absent attribute and an empty one give the same empty view, so they build the same key.
std::string_view orEmpty(const char* text) { return text == nullptr ? std::string_view() : text; }
std::string_view orEmpty(const std::string* text) {
  return text == nullptr ? std::string_view() : std::string_view(*text);
}

// The text of a required attribute, whole: a character reference "&#0;" puts a zero byte inside
// it. SeatrakException code 3 naming it when it is absent.
const std::string& required(const TiXmlElement* element, const char* name, int line) {
  // The reference points into the element's attribute, so it lives only as long as the document;
  // the callers copy it.
  const std::string* value = element->Attribute(std::string(name));
  if (value == nullptr) {
    throw SeatrakException(SeatrakException::ST_BAD_OUTPUT,
                           std::string(name) + " not found in element \"" +
                               std::string(orEmpty(element->Value())) + "\".",
                           __FILE__, line);
  }
  return *value;
}

}  // namespace

LMX::LMX() : ParserFrame("LM-X", __FILE__) {}

LMX::LMX(const LMX& other)
    : ParserFrame(other),
      licenseServer_(other.licenseServer_),
      port_(other.port_),
      seenUsers_(other.seenUsers_),
      seenShares_(other.seenShares_) {}

LMX::~LMX() = default;

void LMX::prepareStatusArguments() {
  // The port is read after the server is put in, so it comes from the arguments as they will be
  // run.
  insertLicenseServer(licenseServer_);
  readPortArgument();
}

void LMX::readPortArgument() {
  // LM-X tools name their options with one dash and a word ("-port 6200").
  OptionList::setLongSingleDash(true);
  OptionList::List options;
  OptionList::parse(statusArguments_, options);
  OptionList::getValue(options, "port", port_);
}

void LMX::parseStatusOutput() {
  logParsing();
  // The view points into statusOutput_; the copy gives parseXml a string of its own.
  const std::string xml(verifyOutput(statusOutput_));
  runGuarded([this, &xml] {
    ensureProduct();
    if (!latestStatus_.isNull()) parseXml(xml);
  });
  // The unreachable-server check runs after the guarded parse, given whether any status feature
  // was read.
  rejectIfServerUnreachable(hasStatusFeatures());
}

std::string_view LMX::verifyOutput(const std::string& output) const {
  const bool banner = output.compare(0, kBanner.size(), kBanner) == 0;
  // Either mark is enough: the banner at the start or the root tag anywhere.
  if (!banner && output.find(kRootStart) == std::string::npos) {
    // The unreachable-server check runs first, with false, before the generic rejection; the
    // missing-document case below does the same.
    rejectIfServerUnreachable(false);
    rejectReport("LM-X", firstLine(), quoteMarkers({kBannerPattern, kDocumentPattern}), __LINE__);
  }
  const std::size_t begin = output.find(kXmlStart);
  if (begin == std::string::npos) {
    // The banner, then the tool's word that it could not reach the server, and no document.
    rejectIfServerUnreachable(false);
    rejectReport("LM-X", firstLine(), quoteMarkers({"*" + std::string(kXmlStart) + "*"}), __LINE__);
  }
  // The end is searched from "<?xml" on: text after "</LM-X>", such as a trailer line, is cut off,
  // and without the closing tag the slice runs to the end of the output.
  std::size_t end = output.find(kRootEnd, begin);
  end = end == std::string::npos ? output.size() : end + kRootEnd.size();
  return std::string_view(output).substr(begin, end - begin);
}

void LMX::parseXml(const std::string& xml) {
  const std::string text = xmlReaderText(xml);
  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  // Any parse error fails the poll with code 3, carrying TinyXML's description.
  if (document.Error()) {
    throw SeatrakException(SeatrakException::ST_BAD_OUTPUT, document.ErrorDesc(), __FILE__,
                           __LINE__);
  }
  const TiXmlElement* root = document.FirstChildElement();
  if (root == nullptr) {
    throw SeatrakException(SeatrakException::ST_BAD_OUTPUT, "No root element in XML output.",
                           __FILE__, __LINE__);
  }
  const TiXmlElement* first = root->FirstChildElement();
  if (first == nullptr) {
    throw SeatrakException(SeatrakException::ST_BAD_OUTPUT, "No child elements in XML output.",
                           __FILE__, __LINE__);
  }
  const char* version = root->Attribute("STAT_VERSION");
  if (version == nullptr) {
    throw SeatrakException(SeatrakException::ST_BAD_OUTPUT, "STAT_VERSION not found.", __FILE__,
                           __LINE__);
  }
  // The version is only logged; every value is read the same way.
  logger().debug(1, "STAT_VERSIONS: Supported:2.2 and 3.2. Currrent: %s",
                 LoggerUnit::params() << version);

  ServerContext context;
  // elements_ restarts at zero for each document, so the stop query counts this parse only.
  elements_ = 0;
  // Only the first child decides the layout; later children are read the same way whether or not
  // they carry TYPE.
  if (first->Attribute("TYPE") != nullptr) {
    for (const TiXmlElement* server = first; server != nullptr;
         server = server->NextSiblingElement()) {
      parseUnlessStopping(elements_);
      parseServerElement(context, server);
    }
    // This layout takes no version or vendor from the root: each server element gives its own
    // version, and the vendor stays empty.
    return;
  }
  if (const char* serverVersion = root->Attribute("SERVER_VERSION")) {
    context.serverVersion = serverVersion;
  }
  if (const char* vendor = root->Attribute("VENDOR")) context.vendor = vendor;
  // The configured server, as the logs show it (in UTF-8) rather than as the tool got it.
  const std::string server = CodePage::toUtf8(licenseServer_);
  context.serverHost = server;
  context.serverText = server;
  context.serverPort = port_;
  // In the flat layout the server enters the status list once, here; serverListText_ is not
  // touched.
  addServerStatus(server);
  for (const TiXmlElement* feature = first; feature != nullptr;
       feature = feature->NextSiblingElement()) {
    parseUnlessStopping(elements_);
    parseFeature(context, feature);
  }
}

void LMX::parseServerElement(ServerContext& context, const TiXmlElement* element) {
  const char* type = element->Attribute("TYPE");
  // Elements whose TYPE is anything but "NETWORK" are skipped with all their features.
  if (type != nullptr && std::string_view(type) != "NETWORK") return;
  const std::string host = required(element, "HOST", __LINE__);
  context.serverText = host;
  // "6200@lic1" gives port "6200" and host "lic1"; a HOST without '@' gives the whole text as the
  // port and an empty host.
  const std::size_t at = host.find('@');
  context.serverPort = host.substr(0, at);
  context.serverHost = at == std::string::npos ? std::string() : host.substr(at + 1);
  // Reset per server so that a server without SERVER_VERSION does not inherit the one before it;
  // its first feature then fails in parseFeature.
  context.serverVersion.reset();
  if (const char* version = element->Attribute("SERVER_VERSION")) {
    context.serverVersion = version;
  }
  // The root's vendor belongs to the flat layout only.
  context.vendor.reset();
  for (const TiXmlElement* feature = element->FirstChildElement(); feature != nullptr;
       feature = feature->NextSiblingElement()) {
    parseUnlessStopping(elements_);
    parseFeature(context, feature);
    // Added after each feature, so a server element without features is not listed; listHolds
    // keeps repeats out.
    addServer(host);
  }
}

void LMX::addServer(const std::string& server) {
  if (listHolds(serverListText_, server)) return;
  if (!serverListText_.empty()) serverListText_ += kServerSeparator;
  serverListText_ += server;
  addServerStatus(server);
}

void LMX::parseFeature(ServerContext& context, const TiXmlElement* element) {
  const std::string name = required(element, "NAME", __LINE__);
  // Reached only when the parent lacks SERVER_VERSION, since the context took it from that same
  // element, so this call throws code 3 naming it; past this check context.serverVersion holds a
  // value for the dereference below.
  if (!context.serverVersion) {
    // The flat layout names it on the root, the other on the server element.
    required(element->Parent()->ToElement(), "SERVER_VERSION", __LINE__);
  }
  const char* version = element->Attribute("VERSION");
  const char* ownVendor = element->Attribute("VENDOR");
  // The feature's own VENDOR wins over the root's.
  const std::optional<std::string> vendor =
      ownVendor != nullptr ? std::optional<std::string>(ownVendor) : context.vendor;
  const char* end = element->Attribute("END");
  const char* total = element->Attribute("TOTAL_LICENSES");

  SmartComparisonPointer<Feature> feature = createPlainFeature(&productNames_);
  ProductNameGenerator& names = feature->getNameGenerator();
  if (vendor) names.setAttribute("vendor", *vendor);
  // server and cluster get the host alone ("lic1"), the "+" forms the whole HOST text
  // ("6200@lic1").
  names.setAttribute("server", context.serverHost);
  names.setAttribute("cluster", context.serverHost);
  names.setAttribute("server-version", *context.serverVersion);
  names.setAttribute("server-port", context.serverPort);
  names.setAttribute("server+", context.serverText);
  names.setAttribute("cluster+", context.serverText);
  feature->setName(name);
  if (version != nullptr) {
    std::string text = version;
    feature->setVersion(text);
  }
  if (vendor) feature->setVendor(*vendor);
  feature->setDaemon(context.serverText);
  if (end != nullptr) {
    // parseTime overwrites this instant; a text that is no date throws instead.
    DateTime expiry(std::int64_t{0});
    parseTime(end, expiry);
    feature->setExpiry(expiry);
  }
  // Without a count the feature's count stays unknown.
  if (total != nullptr) {
    // "UNLIMITED" marks the feature uncounted; any other text goes through ReportNumbers::count,
    // so a negative or too large count fails the poll.
    feature->setLicenses(std::string_view(total) == "UNLIMITED"
                             ? Feature::kUncounted
                             : ReportNumbers::count(total, "TOTAL_LICENSES"));
  }

  // Duplicates are judged per feature: a user under two features is kept in both.
  seenUsers_.clear();
  seenShares_.clear();
  const TiXmlElement* users = element->FirstChildElement("USED");
  // Without a "USED" child, every child element of the feature is read as a user.
  if (users == nullptr) users = element;
  for (const TiXmlElement* user = users->FirstChildElement(); user != nullptr;
       user = user->NextSiblingElement()) {
    parseUnlessStopping(elements_);
    parseUser(feature, user);
  }
  // An equal feature read before keeps its place; this one's users join it.
  feature = addOrJoin(*latestStatus_.get(), feature);
  logger().debug(5, "   Added feature \"%s\" to product \"%s\"",
                 LoggerUnit::params() << name << latestStatus_.get()->getName());
}

void LMX::parseUser(SmartComparisonPointer<Feature>& feature, const TiXmlElement* element) {
  // Whole values, as in required().
  const std::string* name = element->Attribute(std::string("NAME"));
  const std::string* host = element->Attribute(std::string("HOST"));
  const char* share = element->Attribute("SHARE_CUSTOM");
  const std::string nameAndHost = userKey({orEmpty(name), orEmpty(host)});
  const std::string withShare = userKey({orEmpty(name), orEmpty(host), orEmpty(share)});
  // Without a share text any user of that name and host was seen; with one only that share.
  if (share == nullptr ? seenUsers_.contains(nameAndHost) : seenShares_.contains(withShare)) {
    return;
  }
  // Both keys are recorded for every user taken, whichever test admitted it.
  seenUsers_.insert(nameAndHost);
  seenShares_.insert(withShare);

  SmartPointer<Entry> entry(new Entry());
  Entry& e = *entry.get();
  // LM-X users carry no lock.
  e.setLock(Feature::kNoLock, "");
  // The entry's server is the feature's daemon: the whole HOST text, or the configured server in
  // the flat layout.
  e.setServerHost(feature->getDaemon());
  if (name != nullptr) e.setUser(*name);
  if (host != nullptr) e.setHost(*host);
  // Without USED_LICENSES the entry keeps the count Entry gives it.
  if (const char* licenses = element->Attribute("USED_LICENSES")) {
    e.setLicenses(ReportNumbers::count(licenses, "USED_LICENSES"));
  }
  if (const char* checkout = element->Attribute("CHECKOUT_TIME")) {
    DateTime start;
    parseTime(checkout, start);
    e.setStartTime(start);
  }
  feature->addEntry(entry);
  logger().debug(5, "      Added entry \"%s\" to feature \"%s\"",
                 LoggerUnit::params() << e.getUser() << feature->getName());
}

bool LMX::parseTime(const std::string& text, DateTime& out) {
  const DateTime now;
  // fields start as the current local time, so parts the text does not name keep current values;
  // hence the zeroing below.
  DateTimeT fields = now.getDateTimeLocal();
  std::string readable = text;
  const std::size_t blank = readable.find(' ');
  // Only the first blank becomes 'T': "2015-06-30 14:05" is read as "2015-06-30T14:05".
  if (blank != std::string::npos) readable[blank] = 'T';
  fields.fromString(readable);
  // A date alone names the day, not the time of day of the poll that read it.
  if (readable.find('T') == std::string::npos) {
    fields.time.hour = 0;
    fields.time.minute = 0;
  }
  fields.time.second = 0;
  out.set(fields);
  // Errors throw; nothing returns false.
  return true;
}

}  // namespace Zorvat
