/*
 * Builds product names from patterns filled with attributes. setPattern turns a pattern text into
 * alternatives of literal and reference parts once. generate then looks for the key from this
 * generator up through the parents, and tries the alternatives in order with fill. fill resolves
 * each reference through lookUp: first the generator that holds the pattern, then the generators
 * passed on the way up. order_ caches the address of the "cmp" value inside attributes_, and every
 * copy and every set of that attribute keeps the cache pointing there.
 */
#include "seatrak/model/ProductNameGenerator.h"

#include "common/StringTools.h"

namespace Zorvat {

namespace {

// The attribute that orders features before their vendor and name.
constexpr std::string_view kOrderAttribute = "cmp";

}  // namespace

// order_ must point into this object's own map, so it is looked up again rather than copied. This
// works here because attributes_ is declared before order_ and is already built.
ProductNameGenerator::ProductNameGenerator(const ProductNameGenerator& other)
    : name_(other.name_),
      attributes_(other.attributes_),
      patterns_(other.patterns_),
      parent_(other.parent_),
      order_(findAttribute(kOrderAttribute)) {}

ProductNameGenerator& ProductNameGenerator::operator=(const ProductNameGenerator& other) {
  if (&other == this) return *this;
  name_ = other.name_;
  attributes_ = other.attributes_;
  patterns_ = other.patterns_;
  parent_ = other.parent_;
  // Called after the map assignment, so the cached address points at the new value or is null.
  order_ = findAttribute(kOrderAttribute);
  return *this;
}

ProductNameGenerator::~ProductNameGenerator() = default;

void ProductNameGenerator::setAttribute(const std::string& name, const std::string& value) {
  // A std::map element keeps its address until it is erased, and replacing the value keeps the
  // same element, so order_ stays valid.
  const auto stored = attributes_.insert_or_assign(name, value).first;
  if (name == kOrderAttribute) order_ = &stored->second;
}

std::string ProductNameGenerator::getAttribute(const std::string& name) const {
  const std::string* value = findAttribute(name);
  return value != nullptr ? *value : std::string();
}

const std::string* ProductNameGenerator::findAttribute(std::string_view name) const {
  const auto it = attributes_.find(name);
  return it != attributes_.end() ? &it->second : nullptr;
}

void ProductNameGenerator::setPattern(const std::string& key, const std::string& text) {
  std::vector<Alternative> alternatives = parsePattern(text);
  // A text with no alternative keeps whatever pattern was registered under key before.
  if (alternatives.empty()) return;
  patterns_.insert_or_assign(key, std::move(alternatives));
}

std::vector<ProductNameGenerator::Alternative> ProductNameGenerator::parsePattern(
    const std::string& text) {
  std::vector<Alternative> alternatives;
  std::size_t begin = 0;
  // The test uses <= so the piece after the last ':' is read too. For "a:b": "a" is read, then
  // begin is 2, end is 3 and "b" is read, then begin is 4 and the loop ends.
  while (begin <= text.size()) {
    std::size_t end = text.find(':', begin);
    if (end == std::string::npos) end = text.size();
    // An empty piece, as between "::", is no alternative.
    if (end > begin) {
      Alternative parts;
      std::string collected;
      bool inReference = false;
      for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c != '%') {
          collected += c;
        } else if (inReference) {
          // Even "%%" is a reference: to the attribute with the empty name.
          parts.push_back({true, std::move(collected)});
          collected.clear();
          inReference = false;
        } else {
          // The text gathered before an opening '%' becomes a literal part, unless it is empty.
          if (!collected.empty()) parts.push_back({false, std::move(collected)});
          collected.clear();
          inReference = true;
        }
      }
      // An unterminated reference is text after all, its '%' included.
      if (!collected.empty()) parts.push_back({false, inReference ? '%' + collected : collected});
      alternatives.push_back(std::move(parts));
    }
    // One past the ':', or past the end, which stops the loop.
    begin = end + 1;
  }
  return alternatives;
}

const std::string* ProductNameGenerator::lookUp(
    std::string_view name, const std::vector<const ProductNameGenerator*>& visited) const {
  // The generator's own value comes before that of any generator it was reached through.
  if (const std::string* value = findAttribute(name)) return value;
  for (const ProductNameGenerator* generator : visited) {
    if (generator == this) continue;
    if (const std::string* value = generator->findAttribute(name)) return value;
  }
  return nullptr;
}

bool ProductNameGenerator::fill(const Alternative& alternative,
                                const std::vector<const ProductNameGenerator*>& visited,
                                std::string& out) const {
  out.clear();
  for (const Part& part : alternative) {
    if (!part.isReference) {
      out += part.text;
      continue;
    }
    const std::string* value = lookUp(part.text, visited);
    // A missing or empty value fails the whole alternative, and the caller then tries the next
    // one.
    if (value == nullptr || value->empty()) return false;
    out += *value;
  }
  // Guarantees generate never hands out an empty name.
  return !out.empty();
}

std::string ProductNameGenerator::generate(const std::string& key) const {
  const ProductNameGenerator* generator = this;
  // The generators a request passed on its way up, nearest first.
  std::vector<const ProductNameGenerator*> visited;
  std::string name;
  while (true) {
    // Only the generator that holds the key's pattern fills it.
    const auto it = generator->patterns_.find(key);
    if (it != generator->patterns_.end()) {
      for (const Alternative& alternative : it->second) {
        if (generator->fill(alternative, visited, name)) {
          StringTools::searchAndReplace(name, ':', '_');
          return name;
        }
      }
      // A pattern that applies nowhere here starts afresh in the parent, without the
      // attributes of the generators below.
      visited.clear();
    } else {
      // Inserting at the front makes the lookup order nearest first. From feature F through type T
      // to the global G: visited is [T, F], and G reads its own attribute, then T's, then F's.
      visited.insert(visited.begin(), generator);
    }
    // Nothing applied up to the top of the chain.
    if (generator->parent_ == nullptr) return kUnknownProduct;
    generator = generator->parent_;
  }
}

}  // namespace Zorvat
