/*
 * Turns the lines of a generic usage report into features and entries of one product.
 * parseStatusOutput first collects every line holding a record kind into recordLines_, and rejects
 * the output when there is none. parseProduct then walks those lines in order. Product records set
 * the server values in the ParseContext. A feature record is either held as pending for the usage
 * records right after it or made at once. Each usage record makes a feature from the pending
 * attributes. Last, applyPoolTotals gives each feature the summed licences of its name and
 * version.
 */
#include "seatrak/licensetypes/GenericLicense.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "common/DateTime.h"
#include "common/DateTimeT.h"
#include "common/Exception.h"
#include "common/StringTools.h"
#include "common/TimeSpan.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/model/Entry.h"

namespace Zorvat {

namespace {

constexpr std::string_view kProductKind = "product:";
constexpr std::string_view kFeatureKind = "feature:";
constexpr std::string_view kUsageKind = "usage:";

// The keys of each record kind in the order they are tried: the first whose "<key>=" occurs
// in a field takes it, so "hostid=7" is an "id" of a usage record.
constexpr const char* kProductKeys[] = {"license-type", "license-file", "type",        "host",
                                        "port",         "version",      "server-start"};
constexpr const char* kFeatureKeys[] = {"id",       "name", "version", "issued", "expires",
                                        "licenses", "type", "vendor",  "daemon"};
constexpr const char* kUsageKeys[] = {"id",  "user",  "host",    "licenses",
                                      "exe", "start", "display", "version"};

// Plain substring test, so a kind word anywhere in a line makes it a record line, not only at its
// start.
bool holds(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The value of key, or null when the record lacks it.
const std::string* find(const GenericLicense::Attributes& values, const char* key) {
  // Lookup without inserting, so a missing key stays missing rather than becoming an empty value.
  const auto found = values.find(key);
  return found == values.end() ? nullptr : &found->second;
}

// The value of key, or the empty text when the record lacks it.
std::string textOf(const GenericLicense::Attributes& values, const char* key) {
  const std::string* value = find(values, key);
  return value == nullptr ? std::string() : *value;
}

// A date text read over the current local date and time: the fields it gives replace those
// of now; a text that is no date leaves now as it is.
DateTime readOverNow(const std::string& text) {
  // The fields of now are the defaults; fromString overwrites only those the text gives.
  const DateTime now;
  DateTimeT fields = now.getDateTimeLocal();
  try {
    fields.fromString(text);
  } catch (const TimeException&) {
    return now;
  }
  DateTime result(now);
  result.set(fields);
  return result;
}

// An expiry text ("2030-12-31T00:00:00") as the end of that day: a feature expires when the
// day the report names has passed. A text that is no date counts from 1970-01-01 00:00.
DateTime readExpiry(const std::string& text) {
  // Parsed from zero; after a failed set the day is put back to 1970-01-01 explicitly, so the
  // fallback never depends on what the failed set left behind.
  DateTime day(std::int64_t{0});
  try {
    day.set(text);
  } catch (const TimeException&) {
    day.set(1970, 1, 1, 0, 0, 0, false);
  }
  // One day is added: "2030-12-31T00:00:00" becomes 2031-01-01 00:00, the first moment the feature
  // counts as expired.
  return day + TimeSpan(1, 0, 0, 0);
}

}  // namespace

bool GenericLicense::ParseContext::newFeature(ProductNameGenerator* parentNames) {
  currentFeature = SmartComparisonPointer<Feature>(new RecordFeature(parentNames));
  if (!currentFeature.isLive()) return false;
  currentFeature->setKind(Feature::kKindFeature);
  return true;
}

GenericLicense::GenericLicense() : ParserFrame("GenericLicense", __FILE__) { setUpSearchers(); }

// setUpSearchers runs again so that this object's tokenizer uses this object's own lineSearcher_.
GenericLicense::GenericLicense(const GenericLicense& other) : ParserFrame(other) {
  setUpSearchers();
}

GenericLicense::~GenericLicense() = default;

// ownSearcher_ is set before its quote character and separators are copied into searcher_; the
// other order would hand over the old settings.
void GenericLicense::setUpSearchers() {
  ownSearcher_.setSeparators("\n");
  searcher_.setQuoteCharacter(ownSearcher_.getQuoteCharacter());
  searcher_.setSeparators(ownSearcher_.getSeparators());
  lineSearcher_.setSeparator('\n');
  // With the line searcher the tokenizer gives one word per line of the output.
  tokenizer_.setSearcher(&lineSearcher_);
}

void GenericLicense::parseStatusOutput() {
  logParsing();
  // Empty again on every way out of the parse.
  struct Clear {
    std::vector<std::string>& lines;
    // Runs on every exit, including the exception that rejectReport throws, so recordLines_ never
    // carries lines into the next parse.
    ~Clear() { lines.clear(); }
  } clear{recordLines_};
  // Looked at before anything changes, so that a rejected output keeps the server list of
  // the last report read.
  if (!collectRecordLines()) {
    rejectReport("GenericLicense", firstLine(),
                 quoteMarkers({"*product:*", "*feature:*", "*usage:*"}), __LINE__);
  }
  ensureProduct();
  if (!latestStatus_.isNull()) parseReport();
}

bool GenericLicense::collectRecordLines() {
  recordLines_.clear();
  // Each parse reads the output from its start.
  tokenizer_.setPosition(0);
  Token token;
  std::size_t lines = 0;
  while (tokenizer_.next(token)) {
    parseUnlessStopping(lines);
    // Separator tokens between lines are not records.
    if (!token.isWord) continue;
    if (holds(token.text, kProductKind) || holds(token.text, kFeatureKind) ||
        holds(token.text, kUsageKind)) {
      recordLines_.push_back(std::move(token.text));
    }
  }
  return !recordLines_.empty();
}

void GenericLicense::parseReport() {
  ParseContext context;
  context.product = latestStatus_;
  runGuarded([this, &context] { parseProduct(context); });
}

void GenericLicense::parseProduct(ParseContext& context) {
  logProductStart(*context.product.get());
  serverListText_.clear();
  Attributes pending;
  // Usage records before any feature record share this one.
  std::size_t pendingRecord = recordLines_.size();
  std::size_t records = 0;
  for (std::size_t i = 0; i < recordLines_.size(); ++i) {
    parseUnlessStopping(records);
    const std::string& line = recordLines_[i];
    // A product line is only a product record, even when it also holds "usage:" or "feature:".
    if (holds(line, kProductKind)) {
      context.recordText = line;
      parseServerRecord(context);
      continue;
    }
    // Usage is tested before feature. A line holding both kinds makes its usage feature from the
    // previous pending record and is then read as a feature record as well.
    if (holds(line, kUsageKind)) parseUsageRecord(context, line, pending, pendingRecord);
    if (!holds(line, kFeatureKind)) continue;
    // A feature record describes the usage records that follow it; alone it is a feature
    // nobody uses.
    const bool usageFollows = i + 1 < recordLines_.size() && holds(recordLines_[i + 1], kUsageKind);
    if (usageFollows) {
      pending = parseFeatureRecord(line);
      pendingRecord = i;
    } else {
      makeFeature(context, parseFeatureRecord(line), i);
    }
  }
  applyPoolTotals(context);
  context.currentFeature.setNull();
}

void GenericLicense::countPool(ParseContext& context, std::size_t record) {
  const Feature& made = *context.currentFeature;
  // The pools are matched the way the data structure matches features: by name and version.
  SmartComparisonPointer<Feature> total = context.pools.findFeature(context.currentFeature);
  if (!total.isLive()) {
    // A plain copy, ordered as the data structure's copies are.
    total = Feature::clone(made);
    total->clearEntries();
    context.pools.addFeature(total);
    context.counted.emplace(record, total->getId());
    return;
  }
  // Every later usage record of the same feature record finds the pair already present, so it adds
  // nothing. For example, A with licenses=20 followed by two usages, then an unfollowed A with
  // licenses=5, gives 20 and then 25.
  if (!context.counted.emplace(record, total->getId()).second) return;
  const int count = made.getLicenses();
  if (count == Feature::kNotReported) return;
  if (total->getLicenses() == Feature::kNotReported) {
    total->setLicenses(count);
  } else {
    ReportNumbers::addLicenses(*total, count, "Licence count");
  }
}

void GenericLicense::applyPoolTotals(ParseContext& context) {
  Product& product = *context.product.get();
  // resetFeatures rewinds the product's feature cursor, which nextFeature then advances until it
  // returns a dead pointer.
  product.resetFeatures();
  for (SmartComparisonPointer<Feature> feature = product.nextFeature(); feature.isLive();
       feature = product.nextFeature()) {
    const SmartComparisonPointer<Feature> total = context.pools.findFeature(feature);
    if (total.isLive()) feature->setLicenses(total->getLicenses());
  }
}

void GenericLicense::parseServerRecord(ParseContext& context) {
  // Keys missing from this record become empty texts, so a later product record fully replaces the
  // server values of the earlier one.
  const Attributes values = readFields(context.recordText, kProductKeys);
  context.licenseType = textOf(values, "license-type");
  context.host = textOf(values, "host");
  context.port = textOf(values, "port");
}

GenericLicense::Attributes GenericLicense::parseFeatureRecord(const std::string& line) {
  Attributes attributes = readFields(line, kFeatureKeys);
  const auto expires = attributes.find("expires");
  if (expires != attributes.end()) {
    std::string& text = expires->second;
    // Month/day/year becomes year-month-day.
    if (text.size() == 10 && text[2] == '/' && text[5] == '/') {
      // "12/31/2030" becomes "2030-12-31"; any other shape is kept as it is.
      text = text.substr(6, 4) + '-' + text.substr(0, 2) + '-' + text.substr(3, 2);
    }
    // "T00:00:00" is appended to every expiry text, whatever its shape.
    text += "T00:00:00";
  }
  return attributes;
}

void GenericLicense::makeFeature(ParseContext& context, const Attributes& attributes,
                                 std::size_t record) {
  // When no feature can be made, the record is passed over without changing the product or the
  // pools.
  if (!context.newFeature(&productNames_)) return;
  Feature& feature = *context.currentFeature;
  feature.getNameGenerator().setAttribute(
      "hosttype",
      context.host.empty() ? context.licenseType : context.host + ";" + context.licenseType);
  if (const std::string* name = find(attributes, "name")) feature.setName(*name);
  if (const std::string* version = find(attributes, "version")) {
    std::string text = *version;
    feature.setVersion(text);
  }
  if (const std::string* licenses = find(attributes, "licenses")) {
    feature.setLicenses(ReportNumbers::count(*licenses, "Licence count"));
  }
  if (const std::string* issued = find(attributes, "issued")) {
    feature.setIssued(readOverNow(*issued));
  }
  if (const std::string* expires = find(attributes, "expires")) {
    feature.setExpiry(readExpiry(*expires));
  }
  if (const std::string* vendor = find(attributes, "vendor")) feature.setVendor(*vendor);
  if (const std::string* daemon = find(attributes, "daemon")) feature.setDaemon(*daemon);
  // Stored only now that its order keys hold their values.
  context.currentFeature = addOrJoin(*context.product.get(), context.currentFeature);
  countPool(context, record);
  // Taken from the feature made last, for example "7070@lichost1", or just "7070" without a host.
  serverListText_ = context.host.empty() ? context.port : context.port + "@" + context.host;
}

void GenericLicense::parseUsageRecord(ParseContext& context, const std::string& line,
                                      const Attributes& attributes, std::size_t record) {
  const Attributes values = readFields(line, kUsageKeys);
  // The feature is made even when the usage record reports no licences; only its entry is left
  // out.
  makeFeature(context, attributes, record);
  const int licenses = ReportNumbers::count(textOf(values, "licenses"), "Licences in use");
  if (licenses == 0 || !context.currentFeature.isLive()) return;

  SmartPointer<Entry> entry(new Entry());
  Entry& e = *entry.get();
  // Without a name the entry shares the empty name of its feature.
  e.setFeatureName(textOf(attributes, "name"));
  e.setLicenses(licenses);
  e.setQueued(0);
  e.setUser(textOf(values, "user"));
  e.setDisplay(textOf(values, "display"));
  e.setServerHost(context.host);
  e.setServerPort(toInt(context.port));
  e.setHandle(textOf(values, "id"));
  e.setHost(textOf(values, "host"));
  e.setVersion(textOf(values, "version"));
  const std::string* start = find(values, "start");
  // Without a start field the entry gets a default-constructed DateTime instead of a time read
  // over now.
  e.setStartTime(start == nullptr ? DateTime() : readOverNow(*start));
  context.currentFeature->addEntry(entry);
}

GenericLicense::Attributes GenericLicense::readFields(const std::string& line,
                                                      std::span<const char* const> keys) {
  Attributes values;
  for (const std::string& field : splitFields(line)) {
    for (const char* key : keys) {
      // A match anywhere in the field counts, and the value starts after the field's first '='. So
      // "display=host:0" gives "host:0".
      if (field.find(std::string(key) + '=') == std::string::npos) continue;
      // A later field that takes the same key overwrites the earlier value.
      values[key] = unescapeValue(field.substr(field.find('=') + 1));
      break;
    }
  }
  return values;
}

std::vector<std::string> GenericLicense::splitFields(const std::string& line) {
  std::vector<std::string> fields;
  const std::string text = StringTools::getSpaceTrimmed(line);
  std::size_t start = 0;
  // Using <= keeps the text after the last ';' as a field. For example, "usage: id=101;
  // user=user1" gives the fields "id=101" and "user=user1".
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string field = StringTools::getSpaceTrimmed(text.substr(start, end - start));
    start = end + 1;
    if (field.empty()) continue;
    const std::size_t colon = field.find(':');
    const std::string_view head = std::string_view(field).substr(0, colon);
    // Only the text before the first ':' is compared, so a kind word is removed only when it heads
    // the field.
    if (head == "product" || head == "package" || head == "feature" || head == "usage") {
      field = colon == std::string::npos ? std::string()
                                         : StringTools::getSpaceTrimmed(field.substr(colon + 1));
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

std::string GenericLicense::unescapeValue(std::string value) {
  // A value is unquoted only when it starts and ends with the same quote character. For example,
  // 'abc' gives abc.
  if (!value.empty() && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    // A lone quote is a pair whose halves coincide.
    value = value.size() < 2 ? std::string() : value.substr(1, value.size() - 2);
  }
  // When \" occurs, all backslashes are removed and the quotes stay: a\"b gives a"b. Otherwise all
  // double quotes are removed.
  if (value.find("\\\"") != std::string::npos) {
    StringTools::removeChar(value, '\\');
  } else {
    StringTools::removeChar(value, '"');
  }
  return value;
}

}  // namespace Zorvat
