#include "seatrak/licensetypes/ParserFrame.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "common/StringTools.h"

namespace Zorvat {

namespace {

// The XML reader descends one call per element level, so a document nested far deeper than
// any report could exhaust the stack; reports nest a few levels.
constexpr std::size_t kMaxXmlNesting = 256;
// The XML reader checks each attribute of an element against every one before it, so an
// element with very many attributes takes time growing with their square; report elements
// carry a dozen or two.
constexpr std::size_t kMaxXmlAttributes = 64;
// Zero bytes behind the text handed to the XML reader: it can step a few bytes past the end of
// an unterminated comment, character or value (a character is at most 4 bytes long) and must
// find the end there again.
constexpr std::size_t kXmlEndPadding = 8;

bool isXmlSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isNameStart(unsigned char c) {
  return c >= 127 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isNameByte(unsigned char c) {
  return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}
bool startsWithLower(std::string_view text, std::size_t at, std::string_view lower) {
  if (text.size() - at < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Whether the byte at k may belong to a multi-byte character that starts before it: the XML
// reader steps over whole UTF-8 sequences by their first byte, so a '<' or a quote there may
// be no markup to it.
bool mayBeInsideCharacter(std::string_view text, std::size_t k) {
  const auto at = [&](std::size_t back) { return static_cast<unsigned char>(text[k - back]); };
  return (k >= 1 && at(1) >= 0xC0) || (k >= 2 && at(2) >= 0xE0) || (k >= 3 && at(3) >= 0xF0);
}

// An upper bound of the element nesting the XML reader reaches on text, and of the attributes
// it reads on one element. The scan follows the reader's grammar: comments, character data,
// declarations and other markup are passed as it passes them, start tags (quoted values
// included) up to their '>', and each end tag ends one level; every '=' of a start tag outside
// its quoted values may begin an attribute's value. Where it cannot be sure how the reader
// sees a byte, it assumes the worst: an unclear '<' opens a level, and an unclear tag or
// declaration lets every later '<' open one and every later '=' be an attribute of one element.
class NestingScan {
 public:
  explicit NestingScan(std::string_view text) : text_(text) {}

  std::size_t deepest() {
    std::size_t i = 0;
    while ((i = text_.find('<', i)) != std::string_view::npos) {
      if (mayBeInsideCharacter(text_, i)) {
        open();
        ++i;
        continue;
      }
      std::size_t next = std::string_view::npos;
      bool unclear = false;
      if (text_.compare(i, 4, "<!--") == 0) {
        next = passTo(i + 4, "-->");
      } else if (text_.compare(i, 9, "<![CDATA[") == 0) {
        next = passTo(i + 9, "]]>");
      } else if (startsWithLower(text_, i, "<?xml")) {
        next = passDeclaration(i + 5, unclear);
      } else if (i + 1 < text_.size() && text_[i + 1] == '/') {
        if (depth_ > 0) --depth_;
        next = i + 2;
      } else if (i + 1 < text_.size() && isNameStart(text_[i + 1])) {
        next = passStartTag(i + 1, unclear);
      } else {
        next = passTo(i + 1, ">");
      }
      if (unclear) {
        mostAttributes_ = std::max(mostAttributes_, later(i, '='));
        return std::max(deepest_, depth_ + later(i, '<'));
      }
      // The reader stops where the text ends inside a construct.
      if (next == std::string_view::npos) return deepest_;
      i = next;
    }
    return deepest_;
  }
  // REQUIRES: deepest() was called.
  std::size_t mostAttributes() const { return mostAttributes_; }

 private:
  void open() { deepest_ = std::max(deepest_, ++depth_); }
  std::size_t later(std::size_t from, char c) const {
    return static_cast<std::size_t>(std::count(text_.begin() + from, text_.end(), c));
  }
  void countAttributes(std::size_t equals) { mostAttributes_ = std::max(mostAttributes_, equals); }
  std::size_t passTo(std::size_t from, std::string_view end) const {
    const std::size_t at = text_.find(end, from);
    return at == std::string_view::npos ? at : at + end.size();
  }
  // From the name of a start tag to after its '>'; a tag not ending in "/>" opens a level.
  std::size_t passStartTag(std::size_t from, bool& unclear) {
    char quote = 0;
    std::size_t equals = 0;
    for (std::size_t j = from; j < text_.size(); ++j) {
      const char c = text_[j];
      if (quote != 0) {
        if (c != quote) continue;
        if (mayBeInsideCharacter(text_, j)) {
          countAttributes(equals);
          unclear = true;
          return j;
        }
        quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '=') {
        ++equals;
      } else if (c == '>') {
        countAttributes(equals);
        if (text_[j - 1] != '/') open();
        return j + 1;
      }
    }
    countAttributes(equals);
    return std::string_view::npos;
  }
  // An XML declaration from behind "<?xml" to after its end, as the reader reads it: the
  // values of "version", "encoding" and "standalone" may be quoted, anything else runs to
  // the next blank or '>'. Bytes from 0x80 up make it unclear.
  std::size_t passDeclaration(std::size_t p, bool& unclear) {
    const std::size_t size = text_.size();
    const auto skipSpace = [&] {
      while (p < size && isXmlSpace(text_[p])) ++p;
    };
    while (p < size) {
      if (static_cast<unsigned char>(text_[p]) >= 0x80) break;
      if (text_[p] == '>') return p + 1;
      skipSpace();
      if (p >= size) return std::string_view::npos;
      if (startsWithLower(text_, p, "version") || startsWithLower(text_, p, "encoding") ||
          startsWithLower(text_, p, "standalone")) {
        while (p < size && isNameByte(text_[p])) ++p;
        skipSpace();
        if (p >= size || text_[p] != '=') return std::string_view::npos;
        ++p;
        skipSpace();
        if (p >= size) return std::string_view::npos;
        const char quote = text_[p];
        if (quote == '"' || quote == '\'') {
          const std::size_t end = text_.find(quote, p + 1);
          if (end == std::string_view::npos) return end;
          for (std::size_t k = p; k < end; ++k) {
            if (static_cast<unsigned char>(text_[k]) >= 0x80) unclear = true;
          }
          if (unclear) return end;
          p = end + 1;
        } else {
          while (p < size && !isXmlSpace(text_[p]) && text_[p] != '/' && text_[p] != '>') {
            if (text_[p] == '"' || text_[p] == '\'') return std::string_view::npos;
            ++p;
          }
        }
      } else {
        while (p < size && text_[p] != '>' && !isXmlSpace(text_[p])) ++p;
      }
    }
    unclear = p < size;
    return p < size ? p : std::string_view::npos;
  }

  std::string_view text_;
  std::size_t depth_ = 0;
  std::size_t deepest_ = 0;
  std::size_t mostAttributes_ = 0;
};

}  // namespace

ParserFrame::ParserFrame(const std::string& typeName, const char* sourceFile)
    : sourceFile_(sourceFile) {
  typeName_ = typeName;
  logger().debug(3, "LicenseType = %s", LoggerUnit::params() << typeName_);
  productNames_.setAttribute("type", typeName_);
}

ParserFrame::ParserFrame(const ParserFrame& other)
    : LicenseType(other), sourceFile_(other.sourceFile_) {
  logger().debug(3, "LicenseType = %s", LoggerUnit::params() << typeName_);
}

ParserFrame::~ParserFrame() = default;

bool ParserFrame::buildDataStructure() {
  logger().debug(1, "Building %s data structure...", LoggerUnit::params() << typeName_);
  logger().debug(3, "Performing preliminary polling to build datastructure...");
  beginBuildFromReport();
  prepareStatusArguments();
  return pollAndAdopt() && completeBuild();
}

bool ParserFrame::pollAndAdopt() {
  if (!preliminaryPoll() || !acceptBuildReport(latestStatus_)) return false;
  copyToDataStructure();
  clearPreliminaryEntries();
  logger().debug(1, "%s datastructure built.%s", LoggerUnit::params() << typeName_ << kLineEnd);
  return true;
}

std::string ParserFrame::xmlReaderText(std::string_view xml) const {
  // The XML reader takes the text up to its first zero byte, but steps over a multi-byte
  // character whole, also over a zero byte inside it, and reads on behind it. So it gets the
  // text up to that first zero byte with zero bytes behind it, where every such step ends and
  // the reading stops, and the scan looks at just that text.
  const std::string_view read = xml.substr(0, xml.find('\0'));
  NestingScan scan(read);
  if (scan.deepest() > kMaxXmlNesting) {
    throw SeatrakException(SeatrakException::ST_BAD_OUTPUT, "XML output nested too deeply.",
                           sourceFile_, __LINE__);
  }
  if (scan.mostAttributes() > kMaxXmlAttributes) {
    throw SeatrakException(
        SeatrakException::ST_BAD_OUTPUT,
        "XML element with more than " + std::to_string(kMaxXmlAttributes) + " attributes.",
        sourceFile_, __LINE__);
  }
  std::string text;
  text.reserve(read.size() + kXmlEndPadding);
  text.append(read).append(kXmlEndPadding, '\0');
  return text;
}

void ParserFrame::insertLicenseServer(const std::string& server) {
  StringTools::searchAndReplace(statusArguments_, "$license-server", server);
}

bool ParserFrame::preliminaryPoll() {
  try {
    poll(false);
    return true;
  } catch (SeatrakException& caught) {
    caught.addLocation(sourceFile_, __LINE__);
    logger().warning(25, LoggerUnit::params() << typeName_ << caught.getDetailedCode());
    logger().debug(1, caught.getDetailedMessage());
  } catch (...) {
    logger().warning(25, LoggerUnit::params() << typeName_ << "Unknown");
  }
  return false;
}

void ParserFrame::copyToDataStructure() {
  if (products_.equals(latestStatus_)) return;
  if (latestStatus_.isNull()) {
    products_.setNull();
    return;
  }
  products_ = Product::clone(*latestStatus_.get());
}

void ParserFrame::ensureProduct() {
  if (!latestStatus_.isNull()) return;
  latestStatus_ = SmartPointer<Product>(new Product());
  latestStatus_.get()->setName(getServerList(false));
}

void ParserFrame::logParsing() {
  logger().debug(2, "Parsing %s status output...", LoggerUnit::params() << typeName_);
}

void ParserFrame::logProductStart(const Product& product) {
  logger().debug(1, "Parsing product %s...", LoggerUnit::params() << product.getName());
}

void ParserFrame::rejectReport(const std::string& label, const std::string& got,
                               const std::string& expected, int line) const {
  logger().debug(1, label + ": Got output \"%s\", expected %s.",
                 LoggerUnit::params() << got << expected);
  throw SeatrakException(SeatrakException::ST_WRONG_LM, "", sourceFile_, line);
}

void ParserFrame::rethrowGuarded() const {
  try {
    throw;
  } catch (SeatrakException& caught) {
    caught.addLocation(sourceFile_, __LINE__);
    throw;
  } catch (...) {
    throw SeatrakException(SeatrakException::ST_UNKNOWN, "Parsing", sourceFile_, __LINE__);
  }
}

std::string ParserFrame::quoteMarkers(const std::vector<std::string>& markers) {
  std::string text;
  for (const std::string& marker : markers) {
    if (!text.empty()) text += " or ";
    text += "\"" + marker + "\"";
  }
  return text;
}

int ParserFrame::toInt(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void ParserFrame::appendServerListItem(const std::string& item) {
  if (serverListText_.size() != indexedLength_ || serverListText_.empty()) {
    serverItems_.clear();
    if (!serverListText_.empty()) {
      std::vector<std::string> items;
      StringTools::split(serverListText_, ",", items, 2147483647);
      serverItems_.insert(items.begin(), items.end());
    }
  }
  if (serverItems_.insert(item).second) {
    if (!serverListText_.empty()) serverListText_ += ',';
    serverListText_ += item;
  }
  indexedLength_ = serverListText_.size();
}

std::string ParserFrame::firstLine() const {
  const std::size_t end = statusOutput_.find('\n');
  return StringTools::getSpaceTrimmed(statusOutput_.substr(0, end));
}

SmartComparisonPointer<Feature> ParserFrame::addOrJoin(
    Product& product, const SmartComparisonPointer<Feature>& feature) {
  if (product.addFeature(feature)) return feature;
  SmartComparisonPointer<Feature> stored = product.findFeature(feature);
  if (!stored.isLive() || stored.equals(feature)) return stored.isLive() ? stored : feature;
  for (const SmartPointer<Entry>& entry : feature->getEntries()) stored->addEntry(entry);
  feature->clearEntries();
  return stored;
}

void ParserFrame::takeOut(Product& product, const SmartComparisonPointer<Feature>& stored) {
  const SmartComparisonPointer<Feature> hit = product.findFeature(stored);
  if (hit.isLive() && hit.equals(stored)) {
    product.removeFound();
    return;
  }
  // Another feature that compares equal answered the lookup: find this one by address.
  product.resetFeatures();
  for (SmartComparisonPointer<Feature> feature = product.nextFeature(); feature.isLive();
       feature = product.nextFeature()) {
    if (feature.equals(stored)) {
      product.removeCurrent();
      return;
    }
  }
}

}  // namespace Zorvat
