#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "corelib/base/Exception.h"
#include "corelib/file/SmartPointer.h"

namespace ZorvatFilelib {

// A node of an in-memory tree of named files and directories. Every node knows its name, its
// type, its parent and the number of nodes in its subtree (itself included), and keeps its
// children by name in byte order ("B" before "a", "a" before "a.txt").
//
// Nodes are made by newFile/newDir and always held through the counted pointer: a parent owns
// its children through the pointers in its map, others may share a node. The parent link is a
// plain back reference, valid while the parent lives. A node must never be attached under
// itself or one of its descendants. One tree is used by one thread at a time.
//
// Paths given to a node are relative to it and use '/'. get() and have() walk them element by
// element (a leading '/' is itself an element, looked up as a child named "/"); find() walks
// the elements of PathTools::split.
class FileTreeNode {
 public:
  using Pointer = ZorvatCorelib::SmartPointer<FileTreeNode>;
  using Children = std::map<std::string, Pointer>;

  enum NodeType : std::int32_t { None = 0, FileNode = 1, DirNode = 2 };

  class OutOfMemory : public ZorvatCorelib::Exception {
   public:
    explicit OutOfMemory(const std::string& message);
    ~OutOfMemory() override;
  };
  // Values: the missing element, the name of the node searched.
  class Get_NodeNotFound : public ZorvatCorelib::Exception {
   public:
    Get_NodeNotFound(const std::string& message, ZorvatCorelib::ParamStream values);
    ~Get_NodeNotFound() override;
  };
  // Values: the new child's name (or the element to look up), the file node's name (or the
  // path walked so far).
  class AddChild_CannotAddToFile : public ZorvatCorelib::Exception {
   public:
    AddChild_CannotAddToFile(const std::string& message, ZorvatCorelib::ParamStream values);
    ~AddChild_CannotAddToFile() override;
  };
  // Value: "path" or "name".
  class InsertChild_EmptyParameter : public ZorvatCorelib::Exception {
   public:
    InsertChild_EmptyParameter(const std::string& message, ZorvatCorelib::ParamStream values);
    ~InsertChild_EmptyParameter() override;
  };
  // Value: the whole path given to find().
  class InsertChild_NodeNotFound : public ZorvatCorelib::Exception {
   public:
    InsertChild_NodeNotFound(const std::string& message, ZorvatCorelib::ParamStream values);
    ~InsertChild_NodeNotFound() override;
  };

  // A node of type None with an empty name; it takes children like a directory.
  FileTreeNode();
  virtual ~FileTreeNode();
  FileTreeNode(const FileTreeNode&) = delete;
  FileTreeNode& operator=(const FileTreeNode&) = delete;

  static Pointer newFile(const std::string& name);
  static Pointer newDir(const std::string& name);

  NodeType getType() const { return type_; }
  const std::string& getName() const { return name_; }
  FileTreeNode* getParent() const { return parent_; }
  std::uint32_t getTreeSize() const { return treeSize_; }
  const Children& getChildMap() const { return children_; }

  // The names from the root down to this node joined by '/'.
  std::string getPath() const;
  std::set<std::string> getChildren() const;
  bool haveChild(const std::string& name) const;
  // A shared copy of the child's pointer; null when there is none.
  Pointer getChild(const std::string& name) const;
  // The node at the path; null for an empty path. Throws Get_NodeNotFound for a missing
  // element.
  Pointer get(const std::string& path) const;
  // Whether get() finds a node; false instead of any core-library exception.
  bool have(const std::string& path) const;
  // indent tabs and the name, then each child on its own line with one more tab; no final
  // line feed.
  std::string getAsString(std::uint32_t indent);

  // Attaches the node with its subtree, taking it from a former parent; a child of the same
  // name is replaced. A null pointer is ignored.
  void addChild(Pointer& child);
  // Throws AddChild_CannotAddToFile on a file node. A child of the same name is replaced.
  void addChildDir(const std::string& name);
  void addChildFile(const std::string& name);
  // The node at the path; with create, missing elements are made as directories. A file before
  // the last element throws AddChild_CannotAddToFile; a missing element without create throws
  // InsertChild_NodeNotFound. The node stays owned by the tree.
  FileTreeNode* find(const std::string& path, bool create);
  // find(path, create), then addChildDir/addChildFile(name) there. Empty path or name throws
  // InsertChild_EmptyParameter (the path is tested first).
  void insertChildDir(const std::string& path, const std::string& name, bool create);
  void insertChildFile(const std::string& path, const std::string& name, bool create);
  // Detaches the child of that name, if any.
  void removeChild(const std::string& name);
  // Add or subtract n along the parent chain, this node included.
  void incTreeSize(std::uint32_t n);
  void decTreeSize(std::uint32_t n);

 private:
  static Pointer newNode(NodeType type, const std::string& name);
  void addNewChild(NodeType type, const std::string& name);
  void getAsString(std::uint32_t indent, std::string& out);

  NodeType type_ = None;
  std::string name_;
  FileTreeNode* parent_ = nullptr;
  std::uint32_t treeSize_ = 1;
  Children children_;
};

}  // namespace ZorvatFilelib
