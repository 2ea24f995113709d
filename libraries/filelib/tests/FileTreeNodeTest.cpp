/*
 * Checks FileTreeNode, an in-memory tree of named file and directory nodes handled through
 * FileTreeNode::Pointer. Adding a child sets its parent, keeps children sorted by name in byte
 * order and updates getTreeSize along the chain of ancestors. Adding a node that already has a
 * parent moves it, and a name added twice keeps only the new node. get walks a slash-separated
 * path and throws naming the missing element, while find and the insert methods can create missing
 * directories on the way. File nodes refuse children; a node built with the default constructor
 * accepts them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "FileLibTestSupport.h"
#include "filelib/FileTreeNode.h"

namespace {

using FileLibTest::thrown;
using ZorvatFilelib::FileTreeNode;

// src holding the files b and a and the directory d, which holds the file x.
FileTreeNode::Pointer sampleTree() {
  // b is added before a so that printing shows sorted rather than insertion order; the tree holds
  // 5 nodes: src, b, a, d and x.
  FileTreeNode::Pointer root = FileTreeNode::newDir("src");
  root->addChildFile("b");
  root->addChildFile("a");
  root->addChildDir("d");
  root->getChild("d")->addChildFile("x");
  return root;
}

TEST(FileTreeNode, NewNodeStandsAloneWithSizeOne) {
  FileTreeNode::Pointer file = FileTreeNode::newFile("f");
  EXPECT_EQ(FileTreeNode::FileNode, file->getType());
  // A tree size counts the node itself, so a lone node has size 1.
  EXPECT_EQ(1U, file->getTreeSize());
  EXPECT_EQ(nullptr, file->getParent());
  EXPECT_TRUE(file->getChildren().empty());
  EXPECT_EQ("f", file->getPath());
  EXPECT_EQ("f", file->getAsString(0));
  EXPECT_EQ(FileTreeNode::DirNode, FileTreeNode::newDir("d")->getType());
}

TEST(FileTreeNode, SizesFollowEveryAdditionAndRemovalUpTheChain) {
  FileTreeNode::Pointer root = FileTreeNode::newDir("root");
  root->addChildFile("f");
  root->addChildDir("d");
  root->getChild("d")->addChildFile("g");
  // root, f, d and g make 4, and d counts itself and g.
  EXPECT_EQ(4U, root->getTreeSize());
  EXPECT_EQ(2U, root->getChild("d")->getTreeSize());
  root->removeChild("d");
  // Removing d takes g along with it, leaving root and f.
  EXPECT_EQ(2U, root->getTreeSize());
  // Removing a missing name or adding a null pointer changes nothing.
  root->removeChild("nothing");
  FileTreeNode::Pointer none;
  root->addChild(none);
  EXPECT_EQ(2U, root->getTreeSize());
}

TEST(FileTreeNode, AttachingMovesANodeFromItsFormerParent) {
  FileTreeNode::Pointer first = sampleTree();
  FileTreeNode::Pointer second = FileTreeNode::newDir("other");
  FileTreeNode::Pointer d = first->getChild("d");
  second->addChild(d);
  // first drops from 5 to 3 after losing d and x, and second grows from 1 to 3.
  EXPECT_EQ(3U, first->getTreeSize());
  EXPECT_FALSE(first->haveChild("d"));
  EXPECT_EQ(3U, second->getTreeSize());
  // getParent gives a raw pointer, so it is compared with the Pointer's target obtained through
  // operator->.
  EXPECT_EQ(second.operator->(), d->getParent());
  EXPECT_EQ("other/d/x", second->get("d/x")->getPath());
}

TEST(FileTreeNode, ANameTakenTwiceKeepsOnlyTheNewChild) {
  FileTreeNode::Pointer root = sampleTree();
  root->addChildFile("d");  // replaces the directory d and its file
  // 5 nodes, minus the directory d and its x, plus the new file d, make 4.
  EXPECT_EQ(4U, root->getTreeSize());
  EXPECT_EQ(FileTreeNode::FileNode, root->getChild("d")->getType());
  FileTreeNode::Pointer replacement = FileTreeNode::newDir("a");
  replacement->addChildFile("y");
  root->addChild(replacement);
  // The directory a with its child y replaces the file a: 4 - 1 + 2 = 5.
  EXPECT_EQ(5U, root->getTreeSize());
}

TEST(FileTreeNode, FilesTakeNoChildrenButUntypedNodesDo) {
  FileTreeNode::Pointer file = FileTreeNode::newFile("f");
  const auto failure = thrown([&] { file->addChildDir("sub"); });
  EXPECT_EQ("AddChild_CannotAddToFile", failure.name);
  EXPECT_EQ("Trying to add child node \"sub\" to parent node \"f\" - which is a file",
            failure.text);
  FileTreeNode::Pointer untyped(new FileTreeNode());
  untyped->addChildFile("x");
  EXPECT_EQ(2U, untyped->getTreeSize());
}

TEST(FileTreeNode, PrintsChildrenInByteOrderWithOneTabPerLevel) {
  FileTreeNode::Pointer root = sampleTree();
  EXPECT_EQ("src\n\ta\n\tb\n\td\n\t\tx", root->getAsString(0));
  EXPECT_EQ("src/d/x", root->get("d/x")->getPath());
  // In byte order the uppercase B sorts before a, and a sorts before a.txt because a shorter
  // prefix sorts first.
  FileTreeNode::Pointer order = FileTreeNode::newDir("");
  order->addChildFile("a.txt");
  order->addChildFile("a");
  order->addChildFile("B");
  EXPECT_EQ((std::set<std::string>{"B", "a", "a.txt"}), order->getChildren());
  EXPECT_EQ("\n\tB\n\ta\n\ta.txt", order->getAsString(0));
  // With an empty root name, paths begin with a slash.
  EXPECT_EQ("/a", order->getChild("a")->getPath());
}

struct GetCase {
  const char* path;
  const char* found;       // name of the node found, nullptr when get throws
  const char* missing;     // the element reported missing
  const char* searchedIn;  // the node it was searched in
};

// In d/ the trailing empty element is ignored. A leading or doubled slash instead asks for a child
// named /, which is reported missing.
const GetCase kGets[] = {
    {"d/x", "x", nullptr, nullptr}, {"d/", "d", nullptr, nullptr}, {"d/y", nullptr, "y", "d"},
    {"/d", nullptr, "/", "src"},    {"d//x", nullptr, "/", "d"},
};

TEST(FileTreeNode, GetWalksElementByElementAndNamesTheMissingOne) {
  FileTreeNode::Pointer root = sampleTree();
  for (const GetCase& c : kGets) {
    SCOPED_TRACE(c.path);
    if (c.found != nullptr) {
      EXPECT_EQ(c.found, root->get(c.path)->getName());
      EXPECT_TRUE(root->have(c.path));
      continue;
    }
    const auto failure = thrown([&] { root->get(c.path); });
    EXPECT_EQ("Get_NodeNotFound", failure.name);
    EXPECT_EQ(
        std::string("Node \"") + c.missing + "\" not found as child of \"" + c.searchedIn + "\"",
        failure.text);
    EXPECT_FALSE(root->have(c.path));
  }
  // get of the empty path returns null without throwing. getChild of a missing name also returns
  // null, where get throws.
  EXPECT_TRUE(root->get("").isNull());
  EXPECT_FALSE(root->have(""));
  EXPECT_TRUE(root->getChild("y").isNull());
  EXPECT_EQ("Get_NodeNotFound", thrown([&] { root->get("y"); }).name);
}

TEST(FileTreeNode, FindCreatesMissingDirectoriesOnlyWhenAsked) {
  FileTreeNode::Pointer root = sampleTree();
  // find of the empty path returns the node itself.
  EXPECT_EQ(root.operator->(), root->find("", false));
  FileTreeNode* f = root->find("d/e/f", true);
  EXPECT_EQ("src/d/e/f", f->getPath());
  // Creating e and f adds two nodes, 5 + 2 = 7, and repeating the call creates nothing.
  EXPECT_EQ(7U, root->getTreeSize());
  root->find("d/e/f", true);
  EXPECT_EQ(7U, root->getTreeSize());
  EXPECT_EQ("x", root->find("d/x", false)->getName());

  for (const bool create : {false, true}) {
    // A file on the way throws whether or not create is set, and this message names the parent by
    // its full path.
    const auto file = thrown([&] { root->find("d/x/y", create); });
    EXPECT_EQ("AddChild_CannotAddToFile", file.name);
    EXPECT_EQ("Trying to add child node \"y\" to parent node \"src/d/x\" - which is a file",
              file.text);
  }
  // Without create, a missing element throws InsertChild_NodeNotFound.
  const auto missing = thrown([&] { root->find("q", false); });
  EXPECT_EQ("InsertChild_NodeNotFound", missing.name);
  EXPECT_EQ("Trying to insert under \"q\" - which doesn't exist", missing.text);

  // With create, the leading slash becomes a child directory named /.
  root->find("/q", true);
  EXPECT_TRUE(root->getChild("/")->haveChild("q"));
}

TEST(FileTreeNode, InsertTestsPathBeforeNameAndRefusesFileParents) {
  FileTreeNode::Pointer root = sampleTree();
  // path is checked before name, so an empty path is reported even when the name is empty too.
  const auto noPath = thrown([&] { root->insertChildDir("", "", true); });
  EXPECT_EQ("InsertChild_EmptyParameter", noPath.name);
  EXPECT_EQ("Parameter \"path\" is empty", noPath.text);
  EXPECT_EQ("Parameter \"name\" is empty",
            thrown([&] { root->insertChildDir("d", "", true); }).text);
  // Unlike find, this message names the file parent by its name alone.
  const auto underFile = thrown([&] { root->insertChildFile("d/x", "y", false); });
  EXPECT_EQ("AddChild_CannotAddToFile", underFile.name);
  EXPECT_EQ("Trying to add child node \"y\" to parent node \"x\" - which is a file",
            underFile.text);
  // true creates n and m on the way to the new file.
  root->insertChildFile("n/m", "leaf", true);
  EXPECT_EQ("src/n/m/leaf", root->get("n/m/leaf")->getPath());
}

TEST(FileTreeNode, ReleasingTheRootReleasesTheWholeTree) {
  // Run under the address sanitizer: a node left behind or freed twice shows up there.
  FileTreeNode::Pointer root = sampleTree();
  // keep shares ownership of d, so d and x stay usable after root is cleared.
  FileTreeNode::Pointer keep = root->getChild("d");
  root.clear();
  EXPECT_EQ("x", keep->get("x")->getName());
}

}  // namespace
