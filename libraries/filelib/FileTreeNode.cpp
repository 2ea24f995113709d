/*
 * Keeps an in-memory tree of file and directory nodes. Each node holds its name, its type, a map
 * from child name to Pointer, a raw pointer back to its parent, and a treeSize_ count. Nodes are
 * made only through newNode and attached through addChild, addNewChild, or the path-based insert
 * methods. Every attach first drops any child of the same name, and every attach or removal
 * changes treeSize_ on the node and all its ancestors. get and find walk a slash-separated path
 * from this node's children, and find can create missing directories on the way. The exception
 * classes only set their reported name.
 */
#include "filelib/FileTreeNode.h"

#include <new>
#include <utility>

#include "filelib/PathTools.h"

namespace ZorvatFilelib {

// Unlike the other exceptions here, this one takes a message without parameters.
FileTreeNode::OutOfMemory::OutOfMemory(const std::string& message) : Exception(message) {
  name_ = "OutOfMemory";
}
FileTreeNode::OutOfMemory::~OutOfMemory() = default;

FileTreeNode::Get_NodeNotFound::Get_NodeNotFound(const std::string& message,
                                                 ZorvatCorelib::ParamStream values)
    : Exception(message, std::move(values)) {
  name_ = "Get_NodeNotFound";
}
FileTreeNode::Get_NodeNotFound::~Get_NodeNotFound() = default;

FileTreeNode::AddChild_CannotAddToFile::AddChild_CannotAddToFile(const std::string& message,
                                                                 ZorvatCorelib::ParamStream values)
    : Exception(message, std::move(values)) {
  name_ = "AddChild_CannotAddToFile";
}
FileTreeNode::AddChild_CannotAddToFile::~AddChild_CannotAddToFile() = default;

FileTreeNode::InsertChild_EmptyParameter::InsertChild_EmptyParameter(
    const std::string& message, ZorvatCorelib::ParamStream values)
    : Exception(message, std::move(values)) {
  name_ = "InsertChild_EmptyParameter";
}
FileTreeNode::InsertChild_EmptyParameter::~InsertChild_EmptyParameter() = default;

FileTreeNode::InsertChild_NodeNotFound::InsertChild_NodeNotFound(const std::string& message,
                                                                 ZorvatCorelib::ParamStream values)
    : Exception(message, std::move(values)) {
  name_ = "InsertChild_NodeNotFound";
}
FileTreeNode::InsertChild_NodeNotFound::~InsertChild_NodeNotFound() = default;

namespace {

FileTreeNode::AddChild_CannotAddToFile cannotAddToFile(const std::string& child,
                                                       const std::string& parent) {
  return FileTreeNode::AddChild_CannotAddToFile(
      "@filetreenode.add-child.cannot-add-to-file{Trying to add child node \"%\" to parent node "
      "\"%\" - which is a file};",
      ZorvatCorelib::ParamStream() << child << parent);
}

FileTreeNode::InsertChild_EmptyParameter emptyParameter(const char* parameter) {
  return FileTreeNode::InsertChild_EmptyParameter(
      "@filetreenode.insert-child.empty-parameter{Parameter \"%\" is empty};",
      ZorvatCorelib::ParamStream() << parameter);
}

}  // namespace

FileTreeNode::FileTreeNode() = default;
FileTreeNode::~FileTreeNode() = default;

FileTreeNode::Pointer FileTreeNode::newNode(NodeType type, const std::string& name) {
  // The nothrow allocation turns a failed allocation into this library's OutOfMemory rather than
  // std::bad_alloc.
  FileTreeNode* node = new (std::nothrow) FileTreeNode();
  if (node == nullptr) throw OutOfMemory("@out-of-memory{Out of memory};");
  node->type_ = type;
  node->name_ = name;
  return Pointer(node);
}

FileTreeNode::Pointer FileTreeNode::newFile(const std::string& name) {
  return newNode(FileNode, name);
}

FileTreeNode::Pointer FileTreeNode::newDir(const std::string& name) {
  return newNode(DirNode, name);
}

// Joins names with "/" from the root down by recursing through the parents: a root "r" with child
// "a" and grandchild "b" gives "r/a/b".
std::string FileTreeNode::getPath() const {
  if (parent_ == nullptr) return name_;
  return parent_->getPath() + "/" + name_;
}

std::set<std::string> FileTreeNode::getChildren() const {
  std::set<std::string> names;
  // The map's keys already come in order, so inserting at end() with a hint keeps each insertion
  // cheap.
  for (const auto& entry : children_) names.insert(names.end(), entry.first);
  return names;
}

bool FileTreeNode::haveChild(const std::string& name) const {
  return children_.find(name) != children_.end();
}

// Returns a null Pointer for a missing name, whereas get throws.
FileTreeNode::Pointer FileTreeNode::getChild(const std::string& name) const {
  const auto found = children_.find(name);
  return found == children_.end() ? Pointer() : found->second;
}

// Resolves one element per level. For "a/b/c", the node "a" is found here and "b/c" is passed on
// to it. A missing or null child throws, naming the element and this node.
FileTreeNode::Pointer FileTreeNode::get(const std::string& path) const {
  if (path.empty()) return Pointer();
  const std::string element = PathTools::getFirstElement(path);
  const auto found = children_.find(element);
  if (found == children_.end() || found->second.isNull()) {
    throw Get_NodeNotFound(
        "@filetreenode.get.node-not-found{Node \"%\" not found as child of \"%\"};",
        ZorvatCorelib::ParamStream() << element << name_);
  }
  const std::string rest = PathTools::getFirstChopped(path);
  if (rest.empty()) return found->second;
  return found->second->get(rest);
}

bool FileTreeNode::have(const std::string& path) const {
  if (path.empty()) return false;
  try {
    // Any library exception from the walk, a missing node among them, turns into false.
    return !get(path).isNull();
  } catch (const ZorvatCorelib::Exception&) {
    return false;
  }
}

std::string FileTreeNode::getAsString(std::uint32_t indent) {
  std::string out;
  getAsString(indent, out);
  return out;
}

// Appends one line per node, indented with one tab per level, with children in name order and no
// trailing newline: a root "r" with a child "x" gives "r\n\tx".
void FileTreeNode::getAsString(std::uint32_t indent, std::string& out) {
  out.append(indent, '\t');
  out += name_;
  for (auto& entry : children_) {
    out += '\n';
    entry.second->getAsString(indent + 1, out);
  }
}

void FileTreeNode::addChild(Pointer& child) {
  if (child.isNull()) return;
  FileTreeNode* node = &*child;
  // Hold the node while it changes places: its former parent may be its last other holder.
  Pointer keep = child;
  // Detaching from the former parent first lowers that parent's and its ancestors' counts before
  // the node is counted again here.
  if (node->parent_ != nullptr) node->parent_->removeChild(node->name_);
  node->parent_ = this;
  // A different child already stored under the same name is dropped and uncounted before the moved
  // node takes its place.
  removeChild(node->name_);
  children_[node->name_] = keep;
  // Adds the moved node's whole subtree count to this node and to every ancestor.
  incTreeSize(node->treeSize_);
}

void FileTreeNode::addNewChild(NodeType type, const std::string& name) {
  // Only a directory node can receive a new child.
  if (type_ == FileNode) throw cannotAddToFile(name, name_);
  Pointer child = newNode(type, name);
  child->parent_ = this;
  removeChild(name);
  children_[name] = child;
  // A new node adds one to this node and to every ancestor.
  incTreeSize(1);
}

void FileTreeNode::addChildDir(const std::string& name) { addNewChild(DirNode, name); }

void FileTreeNode::addChildFile(const std::string& name) { addNewChild(FileNode, name); }

// Walks the path one element at a time. A file met on the way throws, and a missing element throws
// unless create is set, in which case a directory is made. walked only names the position in
// messages, for example "r" then "r/a" for the path "a/b" under root "r".
FileTreeNode* FileTreeNode::find(const std::string& path, bool create) {
  FileTreeNode* current = this;
  std::string walked = name_;
  for (const std::string& element : PathTools::split(path)) {
    if (current->type_ == FileNode) throw cannotAddToFile(element, walked);
    auto found = current->children_.find(element);
    if (found == current->children_.end()) {
      if (!create) {
        throw InsertChild_NodeNotFound(
            "@filetreenode.insert-child.node-not-found{Trying to insert under \"%\" - which "
            "doesn't exist};",
            ZorvatCorelib::ParamStream() << path);
      }
      current->addChildDir(element);
      found = current->children_.find(element);
    }
    walked += "/";
    walked += element;
    // The returned raw pointer stays valid only while the child map holds the node.
    current = &*found->second;
  }
  return current;
}

// Both names must be non-empty; the node reached by path must be a directory, or addNewChild
// throws.
void FileTreeNode::insertChildDir(const std::string& path, const std::string& name, bool create) {
  if (path.empty()) throw emptyParameter("path");
  if (name.empty()) throw emptyParameter("name");
  find(path, create)->addChildDir(name);
}

void FileTreeNode::insertChildFile(const std::string& path, const std::string& name, bool create) {
  if (path.empty()) throw emptyParameter("path");
  if (name.empty()) throw emptyParameter("name");
  find(path, create)->addChildFile(name);
}

// A name that is not present is silently ignored; the count is lowered before the entry is erased.
void FileTreeNode::removeChild(const std::string& name) {
  const auto found = children_.find(name);
  if (found == children_.end()) return;
  Pointer child = found->second;
  if (!child.isNull()) decTreeSize(child->treeSize_);
  children_.erase(found);
  // child lets go here, deleting the node when the map was its last holder.
}

void FileTreeNode::incTreeSize(std::uint32_t n) {
  // Follows parent_ up to the root, changing every node on the way by the same amount.
  for (FileTreeNode* node = this; node != nullptr; node = node->parent_) node->treeSize_ += n;
}

void FileTreeNode::decTreeSize(std::uint32_t n) {
  // Each ancestor's count already includes the child's, so with counts kept by incTreeSize the
  // unsigned subtraction stays in range.
  for (FileTreeNode* node = this; node != nullptr; node = node->parent_) node->treeSize_ -= n;
}

}  // namespace ZorvatFilelib
