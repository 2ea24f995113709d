/*
 * Builds a tree of nodes linked by first-child and next-sibling pointers, where each link owns its
 * target. Appends walk to the chain ends, releaseChildren hands a chain out of the tree, and the
 * destructor's clear tears the rest down through destroyChain without recursion.
 */
#include "logconf/DOMNode.h"

#include <vector>

namespace Zorvat {

DOMNode::DOMNode(const std::string& name, const std::string& type, const std::string& value)
    : name_(name), type_(type) {
  setValue(value);
}

DOMNode::~DOMNode() { clear(); }

void DOMNode::setValue(const std::string& value) {
  value_.clear();
  value_.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    value_ += value[i];
  }
}

void DOMNode::addChild(DOMNode* node) {
  if (node == nullptr) return;
  if (firstChild_ == nullptr) {
    firstChild_ = node;
    lastChild_ = node;
  } else {
    // lastChild_ may lag behind siblings chained onto a child, so the walk starts there and goes
    // on to the real end.
    DOMNode* last = lastChild_ != nullptr ? lastChild_ : firstChild_;
    while (last->nextSibling_ != nullptr) last = last->nextSibling_;
    last->nextSibling_ = node;
    // Then lastChild_ moves past any siblings already behind node: appending a chain of three
    // leaves it on the third.
    lastChild_ = node;
  }
  while (lastChild_->nextSibling_ != nullptr) lastChild_ = lastChild_->nextSibling_;
}

void DOMNode::addSibling(DOMNode* node) {
  if (node == nullptr) return;
  DOMNode* last = this;
  while (last->nextSibling_ != nullptr) last = last->nextSibling_;
  last->nextSibling_ = node;
}

DOMNode* DOMNode::releaseChildren() {
  DOMNode* children = firstChild_;
  firstChild_ = nullptr;
  lastChild_ = nullptr;
  return children;
}

void DOMNode::clear() {
  DOMNode* child = releaseChildren();
  // This node's own siblings are detached and destroyed apart from its children; the node itself
  // survives.
  DOMNode* sibling = nextSibling_;
  nextSibling_ = nullptr;
  destroyChain(child);
  destroyChain(sibling);
}

void DOMNode::destroyChain(DOMNode* node) {
  // Every node is unlinked before it is deleted, so no destructor recurses.
  std::vector<DOMNode*> pending;
  if (node != nullptr) pending.push_back(node);
  while (!pending.empty()) {
    DOMNode* n = pending.back();
    pending.pop_back();
    if (n->firstChild_ != nullptr) pending.push_back(n->firstChild_);
    if (n->nextSibling_ != nullptr) pending.push_back(n->nextSibling_);
    // Cleared links leave the deleted node's clear nothing to free, so no node is deleted twice.
    n->firstChild_ = nullptr;
    n->lastChild_ = nullptr;
    n->nextSibling_ = nullptr;
    delete n;
  }
}

}  // namespace Zorvat
