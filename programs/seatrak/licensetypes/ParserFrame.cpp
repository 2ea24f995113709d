#include "seatrak/licensetypes/ParserFrame.h"

#include <algorithm>
#include <climits>
#include <cstdint>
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

// How many bytes the XML reader takes as one character when it reads UTF-8: it steps from a
// lead byte over the whole length that byte announces, whatever the bytes behind it are.
std::size_t utf8Step(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}
int digitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The named references the XML reader knows and the byte each stands for.
struct NamedReference {
  std::string_view text;
  char byte;
};
constexpr NamedReference kNamedReferences[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};

// An upper bound of the element nesting the XML reader reaches on text, and the most
// attributes it reads on one element. The scan reads the text as the reader does, so that it
// sees each quote, '<' and '>' as the reader sees it:
// - the reader reads a text in single bytes until a declaration at the top of it names
//   UTF-8 (or no encoding at all); then, and from the start behind a UTF-8 byte-order mark,
//   values and character data are read in UTF-8 characters, which it steps over whole by
//   their first byte, a quote or '<' among the bytes it takes included. A report declared
//   ISO-8859-1 is read in single bytes throughout, whatever its names hold;
// - in values and character data a character reference runs from its "&#" to the first ';'
//   behind it, wherever that is;
// - comments, character-data sections and other markup end at the first end they name;
//   attributes are a name, '=' and a value, quoted or up to a blank, '/' or '>'.
// The scan stops where the reader stops: at the end of the text inside a construct, at
// markup the reader gives up on, and at text outside the root element. Each start tag not
// closed by "/>" opens a level and each end tag closes one; an element's attributes are
// counted one by one, so a value, whatever bytes it holds, counts once. Linear in the text:
// every byte is passed once, and the ';' behind a reference is found by one forward search.
class NestingScan {
 public:
  explicit NestingScan(std::string_view text) : text_(text) {}

  std::size_t deepest() {
    utf8_ = text_.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0;
    encodingKnown_ = utf8_;
    std::size_t i = 0;
    for (;;) {
      // Between the nodes at the top the reader takes nothing but blanks.
      i = depth_ == 0 ? passSpace(i) : passCharacters(i, '<', nullptr);
      if (i >= text_.size() || text_[i] != '<') return deepest_;
      i = passMarkup(i);
      if (i == kStop) return deepest_;
    }
  }
  // REQUIRES: deepest() was called.
  std::size_t mostAttributes() const { return mostAttributes_; }

 private:
  static constexpr std::size_t kStop = std::string_view::npos;
  static constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

  void open() { deepest_ = std::max(deepest_, ++depth_); }

  std::size_t passTo(std::size_t from, std::string_view end) const {
    const std::size_t at = text_.find(end, from);
    return at == kStop ? at : at + end.size();
  }
  std::size_t passName(std::size_t p) const {
    while (p < text_.size() && isNameByte(text_[p])) ++p;
    return p;
  }
  // Blanks, and in UTF-8 also the three-byte marks the reader skips as if they were blanks.
  std::size_t passSpace(std::size_t p) const {
    while (p < text_.size()) {
      if (isXmlSpace(text_[p])) {
        ++p;
      } else if (utf8_ && isSkippedMark(p)) {
        p += 3;
      } else {
        break;
      }
    }
    return p;
  }
  bool isSkippedMark(std::size_t p) const {
    return text_.compare(p, 3, kUtf8Bom) == 0 || text_.compare(p, 3, "\xEF\xBF\xBE") == 0 ||
           text_.compare(p, 3, "\xEF\xBF\xBF") == 0;
  }

  // From the '<' at i to behind the construct it opens; kStop where the reader stops.
  std::size_t passMarkup(std::size_t i) {
    if (startsWithLower(text_, i, "<?xml")) return passDeclaration(i + 5);
    if (text_.compare(i, 4, "<!--") == 0) return passTo(i + 4, "-->");
    if (text_.compare(i, 9, "<![CDATA[") == 0) return passTo(i + 9, "]]>");
    if (text_.compare(i, 2, "</") == 0) {
      // The end of the element the reader is in; at the top, markup it passes over.
      if (depth_ > 0) --depth_;
      return passTo(i + 2, ">");
    }
    if (i + 1 < text_.size() && isNameStart(text_[i + 1])) return passStartTag(i + 1);
    return passTo(i + 1, ">");
  }

  // Characters of a value or of character data from p up to the first end byte the reader
  // meets at the start of a character: the position of that byte, or kStop. decoded, when
  // given, gets the value as the reader keeps it.
  std::size_t passCharacters(std::size_t p, char end, std::string* decoded) {
    while (p < text_.size()) {
      const char c = text_[p];
      if (c == end) return p;
      if (c == '&') {
        p = passReference(p, decoded);
        if (p == kStop) return kStop;
        continue;
      }
      const std::size_t step = utf8_ ? utf8Step(static_cast<unsigned char>(c)) : 1;
      if (decoded != nullptr) decoded->append(text_.substr(p, step));
      p += step;
    }
    return kStop;
  }

  // A reference from its '&' at p. "&#" and "&#x" run to the first ';' behind them, and the
  // digits are read backwards from there to the nearest '#' or 'x' (a ';' that far away
  // jumps over quotes and markup); one not of digits, or without a ';', stops the reader.
  // A named reference stands for its byte, and any other '&' is dropped.
  std::size_t passReference(std::size_t p, std::string* decoded) {
    if (p + 2 < text_.size() && text_[p + 1] == '#') {
      const bool hex = text_[p + 2] == 'x';
      const std::size_t from = hex ? p + 3 : p + 2;
      if (from >= text_.size()) return kStop;
      const std::size_t semicolon = nextSemicolon(from);
      if (semicolon == kStop) return kStop;
      // The byte the reader keeps is the value's low byte: the sums wrap as its do.
      std::uint32_t value = 0;
      std::uint32_t weight = 1;
      for (std::size_t k = semicolon - 1; text_[k] != (hex ? 'x' : '#'); --k) {
        const int digit = digitValue(text_[k], hex);
        if (digit < 0) return kStop;
        value += weight * static_cast<std::uint32_t>(digit);
        weight *= hex ? 16 : 10;
      }
      if (decoded != nullptr) decoded->push_back(static_cast<char>(value));
      return semicolon + 1;
    }
    for (const NamedReference& named : kNamedReferences) {
      if (text_.compare(p, named.text.size(), named.text) == 0) {
        if (decoded != nullptr) decoded->push_back(named.byte);
        return p + named.text.size();
      }
    }
    return p + 1;
  }
  // The first ';' at or behind from. The scan asks for rising positions only, so the search
  // goes on from the last one found.
  std::size_t nextSemicolon(std::size_t from) {
    if (semicolon_ != kStop && semicolon_ < from) semicolon_ = text_.find(';', from);
    return semicolon_;
  }

  // An attribute value from its first byte at p (a quote or not) to behind it; kStop where
  // the reader stops. decoded as in passCharacters.
  std::size_t passValue(std::size_t p, std::string* decoded) {
    const char quote = text_[p];
    if (quote == '"' || quote == '\'') {
      p = passCharacters(p + 1, quote, decoded);
      return p == kStop ? kStop : p + 1;
    }
    while (p < text_.size() && !isXmlSpace(text_[p]) && text_[p] != '/' && text_[p] != '>') {
      if (text_[p] == '"' || text_[p] == '\'') return kStop;
      if (decoded != nullptr) decoded->push_back(text_[p]);
      ++p;
    }
    return p;
  }
  // A name, blanks, '=' and blanks from p to the value behind them; kStop when the reader
  // finds no '=' or no value there.
  std::size_t passToValue(std::size_t p) const {
    p = passSpace(passName(p));
    if (p >= text_.size() || text_[p] != '=') return kStop;
    p = passSpace(p + 1);
    return p < text_.size() ? p : kStop;
  }

  // From the element name at p to behind its start tag.
  std::size_t passStartTag(std::size_t p) {
    p = passName(p);
    std::size_t attributes = 0;
    for (;;) {
      p = passSpace(p);
      if (p >= text_.size()) return kStop;
      if (text_[p] == '/') return text_.compare(p, 2, "/>") == 0 ? p + 2 : kStop;
      if (text_[p] == '>') {
        open();
        return p + 1;
      }
      if (!isNameStart(text_[p])) return kStop;
      p = passToValue(p);
      if (p == kStop) return kStop;
      mostAttributes_ = std::max(mostAttributes_, ++attributes);
      p = passValue(p, nullptr);
      if (p == kStop) return kStop;
    }
  }

  // An XML declaration from behind "<?xml" to behind its '>', as the reader reads it: an
  // attribute whose name begins with "version", "encoding" or "standalone" is read with its
  // value, anything else up to the next blank or '>'. The first declaration at the top of a
  // text without a byte-order mark sets how the rest is read.
  std::size_t passDeclaration(std::size_t p) {
    const bool setsEncoding = !encodingKnown_ && depth_ == 0;
    std::string encoding;
    while (p < text_.size()) {
      if (text_[p] == '>') {
        if (setsEncoding) readEncoding(encoding);
        return p + 1;
      }
      p = passSpace(p);
      if (p >= text_.size()) return kStop;
      const bool isEncoding = startsWithLower(text_, p, "encoding");
      if (isEncoding || startsWithLower(text_, p, "version") ||
          startsWithLower(text_, p, "standalone")) {
        std::string value;
        p = passToValue(p);
        if (p == kStop) return kStop;
        p = passValue(p, &value);
        if (p == kStop) return kStop;
        if (isEncoding) encoding = std::move(value);
      } else {
        while (p < text_.size() && text_[p] != '>' && !isXmlSpace(text_[p])) ++p;
      }
    }
    return kStop;
  }
  // The reader takes the encoding's name up to a zero byte in it; no name, or one beginning
  // with "UTF-8" or "UTF8" in any letter case, is UTF-8, and any other name single bytes.
  void readEncoding(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    utf8_ = name.empty() || startsWithLower(name, 0, "utf-8") || startsWithLower(name, 0, "utf8");
    encodingKnown_ = true;
  }

  std::string_view text_;
  // Whether values and character data are read in UTF-8 characters, and whether that is
  // settled for the rest of the text.
  bool utf8_ = false;
  bool encodingKnown_ = false;
  // Below any position asked for, so that the first question searches.
  std::size_t semicolon_ = 0;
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
