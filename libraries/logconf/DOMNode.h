#pragma once

#include <string>

namespace Zorvat {

// One object of the configuration tree: name, type (empty for a pure container) and value,
// with its children as a chain in file order.
//
// A node owns its first child and its next sibling, so destroying a node destroys its whole
// subtree and the rest of its sibling chain (iteratively: deep or long chains cannot
// exhaust the stack). Nodes handed to addChild and addSibling become owned by the chain.
class DOMNode {
 public:
  DOMNode() = default;
  explicit DOMNode(const std::string& name) : name_(name) {}
  // The value goes through setValue.
  DOMNode(const std::string& name, const std::string& type, const std::string& value);
  virtual ~DOMNode();
  DOMNode(const DOMNode&) = delete;
  DOMNode& operator=(const DOMNode&) = delete;

  const std::string& getName() const { return name_; }
  const std::string& getType() const { return type_; }
  const std::string& getValue() const { return value_; }
  void setType(const std::string& type) { type_ = type; }
  // Stores the value with backslash escapes resolved: a backslash and the byte behind it
  // become that byte ("C:\\temp" -> "C:\temp", "say \"hi\"" -> "say "hi""); a final
  // backslash stays.
  void setValue(const std::string& value);

  // Appends node, with any siblings chained behind it, at the end of the children.
  void addChild(DOMNode* node);
  // Appends node at the end of this node's sibling chain.
  void addSibling(DOMNode* node);
  DOMNode* getFirstChild() const { return firstChild_; }
  DOMNode* getNextSibling() const { return nextSibling_; }
  // Hands the children chain to the caller, who then owns it; the node has none afterwards.
  DOMNode* releaseChildren();
  // Destroys the children and the sibling chain.
  void clear();

 private:
  static void destroyChain(DOMNode* node);

  std::string name_;
  std::string type_;
  std::string value_;
  DOMNode* firstChild_ = nullptr;
  DOMNode* nextSibling_ = nullptr;
  // Where the last append ended, so that appending n children costs O(n); may lag behind
  // the real end when siblings were added to a child directly.
  DOMNode* lastChild_ = nullptr;
};

}  // namespace Zorvat
