#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Zorvat {

// Makes up product names from patterns filled with attributes. Reports name features but
// rarely products, so the configuration gives patterns such as "%cluster%:%server%" under a
// key (a licence type's name), and the licence types and parsers set the attributes they
// know ("server", "vendor", "license-file" ...).
//
// Generators form a chain through their parent: each feature owns one whose parent is its
// licence type's generator, whose parent is the one global generator. A pattern is looked up
// from the generator asked towards the global one; its attribute references are filled from
// the generator that holds the pattern first, then from the generators the request passed
// on its way, nearest first.
//
// A pattern text is a ':'-separated list of alternatives, tried in order; an alternative is
// literal text and %name% attribute references, and fails when a reference is empty:
//   "%cluster%:%server%"   -> the cluster attribute, else the server attribute
//   "lm-%server%"          -> "lm-" followed by the server attribute
// The generated name never holds ':' (it becomes '_'), and is "UnknownProduct" when nothing
// applies.
//
// The parent is not owned and must outlive every generate() call of this generator; the
// parent chain must not loop. Copies (also copy assignment) share the parent pointer.
class ProductNameGenerator {
 public:
  // The name every failed generation gives.
  static constexpr const char* kUnknownProduct = "UnknownProduct";

  ProductNameGenerator() = default;
  ProductNameGenerator(const ProductNameGenerator& other);
  ProductNameGenerator& operator=(const ProductNameGenerator& other);
  virtual ~ProductNameGenerator();

  // The owner's name (a feature's or a licence type's); generation does not use it.
  const std::string& getName() const { return name_; }
  void setName(const std::string& name) { name_ = name; }

  ProductNameGenerator* getParent() const { return parent_; }
  void setParent(ProductNameGenerator* parent) { parent_ = parent; }

  // Sets or replaces an attribute of this generator (names are case-sensitive).
  void setAttribute(const std::string& name, const std::string& value);
  // The attribute's value in this generator only; "" when it is not set here.
  std::string getAttribute(const std::string& name) const;
  // The attribute's value in this generator only, or null when it is not set here; for hot
  // paths (the feature order reads "cmp" at every comparison) that must not copy.
  const std::string* findAttribute(std::string_view name) const;
  // findAttribute("cmp"), without the search: the feature order reads it first at every
  // comparison of two features.
  const std::string* findOrderAttribute() const { return order_; }

  // Registers the alternatives of text under key, replacing those registered before. A text
  // that holds no alternative (such as "" or ":::") leaves the generator unchanged.
  void setPattern(const std::string& key, const std::string& text);

  // The product name for key; never empty.
  std::string generate(const std::string& key) const;

 private:
  struct Part {
    bool isReference;  // false: literal text
    std::string text;  // the literal, or the attribute name
  };
  using Alternative = std::vector<Part>;

  static std::vector<Alternative> parsePattern(const std::string& text);
  // Fills one alternative with attributes seen from this generator; false when a
  // reference is empty.
  bool fill(const Alternative& alternative, const std::vector<const ProductNameGenerator*>& visited,
            std::string& out) const;
  // The attribute as this generator sees it: its own value, else that of the first of
  // visited (other than this one) that has it.
  const std::string* lookUp(std::string_view name,
                            const std::vector<const ProductNameGenerator*>& visited) const;

  std::string name_;
  std::map<std::string, std::string, std::less<>> attributes_;
  std::map<std::string, std::vector<Alternative>, std::less<>> patterns_;
  ProductNameGenerator* parent_ = nullptr;
  // The value of the "cmp" attribute in attributes_, or null.
  const std::string* order_ = nullptr;
};

}  // namespace Zorvat
