// Directory trees in memory, and copying and moving whole directories.

#include "corelib/ims/Logger.h"
#include "filelib/DirTools.h"
#include "filelib/FileTools.h"
#include "filelib/PathTools.h"

namespace ZorvatFilelib {

namespace {

// The largest 32-bit unsigned value. As a depth it is never counted down to 1 in practice, so
// scanDir reads the whole tree.
constexpr unsigned int kWholeDepth = 4294967295U;

std::string location(unsigned int line) {
  return ZorvatCorelib::Logger::formatSource(__FILE__, line);
}

// Returned so that callers can throw it directly or first add a cause. The line passed in becomes
// the reported location.
DirTools::Copy_Failed copyFailed(const std::string& source, const std::string& target,
                                 const std::string& reason, unsigned int line) {
  return DirTools::Copy_Failed("@file.copy.failed{Failed to copy \"%\" to \"%\" (%)};",
                               location(line),
                               ZorvatCorelib::ParamStream() << source << target << reason);
}

}  // namespace

FileTreeNode::Pointer DirTools::getFileTree(const std::string& path, unsigned int depth) {
  std::set<DirIdentity> ancestors;
  return buildTree(path, depth, ancestors);
}

FileTreeNode::Pointer DirTools::buildTree(const std::string& path, unsigned int depth,
                                          std::set<DirIdentity>& ancestors) {
  if (!isDir(path)) throw noSuchDir(path, "readDir");
  FileTreeNode::Pointer root = FileTreeNode::newDir(PathTools::getBase(path));
  // Trace depth 2: the root lists its entries and each sub-directory is built with depth 1, so it
  // has no children. Depth 0 wraps to 4294967295 for the children and acts as no limit.
  if (depth == 1) return root;
  DirIdentity identity;
  const bool known = getIdentity(path, identity);
  // A link leading back to a directory on the way down is listed but not entered again.
  if (known && !ancestors.insert(identity).second) return root;
  std::set<std::string> dirs;
  std::set<std::string> others;
  // Entries that are not directories become file children. Directories, including links to them,
  // are built recursively.
  readDir(path, "*", dirs, others);
  for (const std::string& name : others) root->addChildFile(name);
  for (const std::string& name : dirs) {
    FileTreeNode::Pointer child = buildTree(path + "/" + name, depth - 1, ancestors);
    root->addChild(child);
  }
  // Erased after the children are built, so a directory reached again by another path is read
  // again.
  if (known) ancestors.erase(identity);
  return root;
}

FileTreeNode::Pointer DirTools::scanDir(const std::string& path, CopyParams& params) {
  const std::string operation = "scandir(" + PathTools::getBase(path) + ")";
  // A one-step operation: start with total 1, update to 1, end as completed. On an exception the
  // end report says failed before Scan_Failed wraps the cause.
  params.reportOperationStart(operation, 1);
  FileTreeNode::Pointer tree;
  try {
    tree = getFileTree(path, kWholeDepth);
  } catch (const ZorvatCorelib::Exception& cause) {
    params.reportOperationEnd(operation, OperationFailed, "exception");
    Scan_Failed failure("@file.scan.failed{Failed to scan directory \"%\"};", location(__LINE__),
                        ZorvatCorelib::ParamStream() << path);
    failure.addContained(cause);
    throw failure;
  }
  params.reportOperationUpdate(operation, 1);
  params.reportOperationEnd(operation, OperationCompleted, std::string());
  return tree;
}

void DirTools::copyTree(const std::string& source, FileTreeNode::Pointer tree,
                        const std::string& target, CopyParams& params) {
  const std::string operation = "copytree(" + tree->getName() + ")";
  // The total is the tree size. runCopyTree adds one step per directory made and per file copied.
  params.reportOperationStart(operation, tree->getTreeSize());
  unsigned int counter = 0;
  // The source's parent is passed so that each source path is rebuilt from node names as parent +
  // "/" + name.
  runCopyTree(operation, PathTools::getParent(source), tree, target, params, counter);
  // A ".cpytmp" target comes from the overwrite mode of CopyParams. The finished copy is renamed
  // onto the plain name, and kReplace removes the old directory there.
  if (PathTools::getSuffix(target) == "cpytmp") {
    rename(target, PathTools::getSuffixRemoved(target), kReplace);
  }
  params.reportOperationUpdate(operation, 1);
  params.reportOperationEnd(operation, OperationCompleted, std::string());
}

void DirTools::runCopyTree(const std::string& operation, const std::string& sourceParent,
                           FileTreeNode::Pointer node, const std::string& targetDir,
                           CopyParams& params, unsigned int& counter) {
  // With kMerge an existing directory is reused. Otherwise createDir with kExclusive throws
  // TargetExists for any existing entry.
  if ((params.flags & CopyParams::kMerge) == 0 || !isDir(targetDir)) {
    createDir(targetDir, kExclusive);
  }
  params.reportOperationUpdate(operation, ++counter);
  const std::string sourceDir =
      sourceParent.empty() ? node->getName() : sourceParent + "/" + node->getName();
  for (const auto& [name, child] : node->getChildMap()) {
    if (child->getType() == FileTreeNode::FileNode) {
      // Each file goes through FileTools::copy with the same params, so the skip, overwrite,
      // enumerate and ask flags apply file by file.
      FileTools::copy(sourceDir + "/" + name, targetDir + "/" + name, params);
      params.reportOperationUpdate(operation, ++counter);
    } else {
      runCopyTree(operation, sourceDir, child, targetDir + "/" + name, params, counter);
    }
  }
}

bool DirTools::isInside(const std::string& target, const std::string& source) {
  const std::string current = getCurrentDir();
  const int flags = PathTools::kClean | PathTools::kContract;
  const std::string from = PathTools::getValid(PathTools::getComplete(source, current), flags);
  const std::string to = PathTools::getValid(PathTools::getComplete(target, current), flags);
  if (to == from) return true;
  // The trailing slash keeps look-alike siblings out. For a source /a/b, the target /a/bc does not
  // match the prefix /a/b/, but /a/b/c does.
  const std::string prefix = from.back() == '/' ? from : from + "/";
  return to.compare(0, prefix.size(), prefix) == 0;
}

void DirTools::copy(const std::string& source, const std::string& target, CopyParams params) {
  if (!isDir(source)) throw noSuchDir(source, "copy");
  if (target.empty()) throw emptyParameter("target_path", "copy");
  const std::string operation = "copydir(" + PathTools::getBase(source) + ")";
  // Total 2. scanDir and copyTree report their own operations under other names in between.
  params.reportOperationStart(operation, 2);
  std::string error;
  const std::string resolved = params.getTargetDir(operation, target, error);
  // Empty with an error means the target was refused. Empty without an error means skip: nothing
  // is copied, the source stays, and the end is reported as completed.
  if (resolved.empty() && !error.empty()) {
    params.reportOperationEnd(operation, OperationFailed, error);
    throw targetExists(target, "copy");
  }
  bool copied = false;
  if (!resolved.empty()) {
    const bool removeSource = (params.flags & CopyParams::kRemoveSource) != 0;
    // Checked before scanning, so nothing is written when the target lies inside the source.
    if (removeSource && isInside(resolved, source)) {
      // Removing the source afterwards would take the copy with it.
      params.reportOperationEnd(operation, OperationFailed, "target inside source");
      throw copyFailed(source, resolved, "target inside source", __LINE__);
    }
    FileTreeNode::Pointer tree;
    try {
      tree = scanDir(source, params);
    } catch (const ZorvatCorelib::Exception& cause) {
      params.reportOperationEnd(operation, OperationFailed, "exception");
      Copy_Failed failure = copyFailed(source, resolved, "scan failed", __LINE__);
      failure.addContained(cause);
      throw failure;
    }
    try {
      copyTree(source, tree, resolved, params);
    } catch (const ZorvatCorelib::Exception& cause) {
      params.reportOperationEnd(operation, OperationFailed, "exception");
      Copy_Failed failure = copyFailed(source, resolved, "copy failed", __LINE__);
      failure.addContained(cause);
      throw failure;
    }
    copied = true;
  }
  // The source is removed only after a finished copy, with kForce and its contents cleared.
  if ((params.flags & CopyParams::kRemoveSource) != 0 && copied) {
    remove(source, kForce | kClearContents);
  }
  params.reportOperationEnd(operation, OperationCompleted, std::string());
}

void DirTools::move(const std::string& source, const std::string& target, CopyParams params) {
  if (!isDir(source)) throw noSuchDir(source, "move");
  if (target.empty()) throw emptyParameter("target_path", "move");
  const std::string operation = "movedir(" + PathTools::getBase(source) + ")";
  params.reportOperationStart(operation, 1);
  std::string error;
  const std::string resolved = params.getTargetDir(operation, target, error);
  // The resolved name and error pass unchanged to finishMove, together with a factory for the
  // Copy_Failed it may throw.
  FileTools::finishMove<DirTools>(
      operation, source, target, resolved, error, params, "move failed",
      [&] { return copyFailed(source, target, "when moving", __LINE__); });
}

}  // namespace ZorvatFilelib
