// Copying and moving files, matching files of a directory and whole trees.

#include <cstdio>
#include <deque>
#include <vector>

#include "corelib/file/FileTools.h"
#include "corelib/file/FileToolsDetail.h"

namespace ZorvatCorelib {

// Stops once `expected` bytes have gone across, so the size the caller gives decides the end, not
// the end of the stream; with 0 it returns true without reading. Each round asks for at most one
// buffer, fewer on the last: 10000 bytes with a 4096-byte buffer are read as 4096, 4096, then
// 1808. A read that yields nothing before that count, or a short write, ends it with false;
// progress gets the running total after each written chunk.
bool FileToolsDetail::copyStreamData(std::FILE* in, std::FILE* out, unsigned long long expected,
                                     std::size_t bufferSize, const CopyProgress& progress) {
  std::vector<char> buffer(bufferSize);
  unsigned long long copied = 0;
  while (copied < expected) {
    const unsigned long long left = expected - copied;
    const std::size_t want = left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size();
    const std::size_t got = std::fread(buffer.data(), 1, want, in);
    if (got == 0 || std::fwrite(buffer.data(), 1, got, out) != got) return false;
    copied += got;
    if (progress) progress(copied, expected);
  }
  return true;
}

namespace {

using FileToolsDetail::ProgressOf;
using FileToolsDetail::RenameResult;
using FileToolsDetail::sep;
using FileToolsDetail::sys;
using FileToolsDetail::widen;

// The floor for a caller's buffer size: any smaller request, zero included, is raised to it, which
// keeps the positive size copyFileData requires.
constexpr unsigned int kMinBufferSize = 1024;
// The buffer size used for every file of a tree copy or move, whose callers give none.
constexpr unsigned int kTreeBufferSize = 4096;

// Content comparison for verification: bytes, whatever the width of the path.
template <class S>
bool sameContent(const S& a, const S& b) {
  return FileTools::compare(sys(a), sys(b)) == 0;
}

// One file is copied through copyFileData, which writes beside the target and renames over it. An
// empty path, a source isFile() rejects, or an existing target without overwrite fails before
// anything is written.
template <class S>
bool copyFileImpl(const S& source, const S& target, bool overwrite, unsigned int bufferSize,
                  bool verify, ProgressOf<S> progress) {
  if (source.empty() || target.empty() || !FileTools::isFile(source)) return false;
  if (!overwrite && FileTools::exists(target)) return false;
  FileToolsDetail::CopyProgress report;
  if (progress != nullptr) {
    // Turns copyFileData's two-number progress into the caller's form: the target path, code 0,
    // the bytes copied so far and the size.
    report = [&](unsigned long long copied, unsigned long long size) {
      progress(target, 0, copied, size);
    };
  }
  // Only the narrow form carries the modification time over.
  const bool carryTime = sizeof(typename S::value_type) == 1;
  // Wide paths are narrowed by sys() because the system calls take narrow text.
  const bool copied = FileToolsDetail::copyFileData(
      sys(source), sys(target), bufferSize < kMinBufferSize ? kMinBufferSize : bufferSize,
      carryTime, report);
  if (verify) return sameContent(source, target);
  return copied;
}

// The three ends of a single move; kDifferent means the copy was made but differs, and the source
// was kept.
enum class MoveOutcome { kMoved, kFailed, kDifferent };

// A rename, or across file systems a copy (overwriting as the caller allowed), a check when
// asked for and the removal of the source. A copy found different keeps its source.
template <class S>
MoveOutcome moveFileImpl(const S& source, const S& target, bool overwrite, unsigned int bufferSize,
                         bool verify, ProgressOf<S> progress) {
  if (source.empty() || target.empty() || !FileTools::isFile(source)) return MoveOutcome::kFailed;
  if (!overwrite && FileTools::exists(target)) return MoveOutcome::kFailed;
  // A rename is tried first; only a cross-device refusal falls through to copy and remove, and any
  // other refusal fails without copying.
  switch (FileToolsDetail::renameEntry(sys(source), sys(target))) {
    case RenameResult::kDone:
      return MoveOutcome::kMoved;
    case RenameResult::kFailed:
      return MoveOutcome::kFailed;
    case RenameResult::kCrossDevice:
      break;
  }
  // The copy runs unverified here so that a mismatch can be told apart as kDifferent below instead
  // of being folded into kFailed.
  if (!copyFileImpl(source, target, overwrite, bufferSize, false, progress)) {
    return MoveOutcome::kFailed;
  }
  if (verify && !sameContent(source, target)) return MoveOutcome::kDifferent;
  // Removal is forced; when it fails the copy stays at target, the source remains, and the move
  // counts as failed.
  return FileTools::remove(source, true) ? MoveOutcome::kMoved : MoveOutcome::kFailed;
}

// Copies or moves, by `moving`, each file of sourceDir whose name matches pattern into targetDir
// under the same name; subdirectories are not entered. Every file is tried even after one failed,
// and the result is true only when each got code 1, so no match at all gives true. Progress gets
// one call per file: bare name, code (0 failed, 1 done, 3 transferred but different), position
// from 1 and the number of matched names.
template <class S>
bool transferMatchingImpl(const S& sourceDir, const S& pattern, const S& targetDir, bool overwrite,
                          unsigned int bufferSize, bool verify, ProgressOf<S> progress,
                          bool moving) {
  if (sourceDir.empty() || targetDir.empty() || !FileTools::isDir(sourceDir) ||
      !FileTools::isDir(targetDir)) {
    return false;
  }
  const std::set<S> names = FileTools::getFiles(sourceDir, pattern);
  S from = sourceDir;
  S to = targetDir;
  // completeDir makes both paths end in a separator so that from + name is the path of the file.
  FileTools::completeDir(from);
  FileTools::completeDir(to);
  bool ok = true;
  unsigned long long index = 0;
  for (const S& name : names) {
    int code;
    if (moving) {
      // The per-file calls get no progress, so the caller sees one report per file rather than
      // byte counts.
      switch (moveFileImpl(from + name, to + name, overwrite, bufferSize, verify, nullptr)) {
        case MoveOutcome::kMoved:
          code = 1;
          break;
        case MoveOutcome::kDifferent:
          code = 3;
          break;
        default:
          code = 0;
      }
    } else if (!copyFileImpl(from + name, to + name, overwrite, bufferSize, false, nullptr)) {
      code = 0;
    } else {
      // The check runs here rather than inside copyFileImpl so that a mismatch gets code 3 instead
      // of the 0 of a failed copy.
      code = verify && !sameContent(from + name, to + name) ? 3 : 1;
    }
    ok = ok && code == 1;
    if (progress != nullptr) progress(name, code, ++index, names.size());
  }
  return ok;
}

// The directories and files below a root, as paths that begin with the separator ("/docs",
// "/docs/a.txt"), breadth first, each level in name order.
template <class S>
struct TreeListing {
  // Breadth-first order puts each parent before its children, so making them in order never meets
  // a missing parent.
  std::vector<S> dirs;
  // Grouped by directory, in the order the directories were visited.
  std::vector<S> files;
};

// Separators corrected, dots resolved, exactly one separator at the end.
template <class S>
S normalisedDir(S path) {
  FileTools::contractPath(FileTools::correctSeparation(path));
  FileTools::trimDir(path);
  path += sep<S>();
  return path;
}

// root + a listed path; root ends with the separator the listed path begins with.
template <class S>
S below(const S& root, const S& relative) {
  // Example: root "/dst/" and "/docs/a.txt" give "/dst/docs/a.txt"; the empty path stands for the
  // root itself.
  return relative.empty() ? root : root + relative.substr(1);
}

// A queue of paths relative to the root drives the walk, starting with the empty path for the
// root. Each directory taken from it lists its files and queues its subdirectories, and both come
// from std::set, so each level is in name order. Example: a root holding "r.txt" and "docs/a.txt"
// gives dirs {"/docs"} and files {"/r.txt", "/docs/a.txt"}. A directory that cannot be read adds
// nothing, since getFiles then returns an empty set.
template <class S>
TreeListing<S> listTree(const S& root) {
  TreeListing<S> listing;
  std::deque<S> queue{S()};
  while (!queue.empty()) {
    const S relative = std::move(queue.front());
    queue.pop_front();
    // The empty path is the root, which the callers make themselves.
    if (!relative.empty()) listing.dirs.push_back(relative);
    const S dir = below(root, relative);
    for (const S& name : FileTools::getFiles(dir, widen<S>("*"))) {
      listing.files.push_back(relative + sep<S>() + name);
    }
    for (const S& name : FileTools::getSubDirs(dir, widen<S>("*"))) {
      queue.push_back(relative + sep<S>() + name);
    }
  }
  return listing;
}

// The directory itself for makeDir(): a final separator would hide a file in the way.
template <class S>
S withoutFinalSep(S dir) {
  // Only a path longer than one character loses its last character, so a root that is just the
  // separator stays whole; "/dst/" becomes "/dst". The path must end in the separator, as
  // normalisedDir gives it.
  if (dir.size() > 1) dir.pop_back();
  return dir;
}

// After the checks, the source is listed and the target root made; then every directory is made
// and every file copied, each step continuing past failures. Progress gets one call per listed
// entry: its relative path, code 2 or 0 for a directory and 3 or 1 for a file (success or
// failure), position and total. The root gets no report, and the result is true only when every
// step succeeded.
template <class S>
bool copyDirImpl(const S& source, const S& target, bool overwrite, bool verify,
                 ProgressOf<S> progress) {
  if (source.empty() || target.empty() || !FileTools::isDir(source)) return false;
  if (!overwrite && FileTools::exists(target)) return false;
  const S from = normalisedDir(source);
  const S to = normalisedDir(target);
  // Replacing the target must not remove the source, and a target inside the source would
  // be copied into itself.
  const std::string sysFrom = withoutFinalSep(sys(from));
  const std::string sysTo = withoutFinalSep(sys(to));
  if (FileToolsDetail::isSameOrInside(sysTo, sysFrom) ||
      FileToolsDetail::isSameOrInside(sysFrom, sysTo)) {
    return false;
  }
  const TreeListing<S> listing = listTree(from);
  // A failed target root ends the copy before any entry is made, with no progress report.
  if (!FileTools::makeDir(withoutFinalSep(to), overwrite)) return false;
  const unsigned long long total = listing.dirs.size() + listing.files.size();
  bool ok = true;
  unsigned long long index = 0;
  for (const S& relative : listing.dirs) {
    const bool made = FileTools::makeDir(below(to, relative), overwrite);
    ok = ok && made;
    if (progress != nullptr) progress(relative, made ? 2 : 0, ++index, total);
  }
  for (const S& relative : listing.files) {
    // verify is passed on, so a copy that differs counts as failed and is reported with code 1.
    const bool copied = copyFileImpl(below(from, relative), below(to, relative), overwrite,
                                     kTreeBufferSize, verify, nullptr);
    ok = ok && copied;
    if (progress != nullptr) progress(relative, copied ? 3 : 1, ++index, total);
  }
  return ok;
}

// Codes: 1 a file, 2 the step succeeded, 4 verified equal, 8 the source removed.
template <class S>
bool moveDirImpl(const S& source, const S& target, bool overwrite, bool verify,
                 ProgressOf<S> progress) {
  // A rename moves the whole tree when it can. Only across file systems is it copied entry by
  // entry, each source file removed right after its copy, and the source tree removed at the end.
  if (source.empty() || target.empty() || !FileTools::isDir(source)) return false;
  if (!overwrite && FileTools::exists(target)) return false;
  switch (FileToolsDetail::renameEntry(sys(source), sys(target))) {
    case RenameResult::kDone:
      return true;
    case RenameResult::kFailed:
      return false;
    case RenameResult::kCrossDevice:
      break;
  }
  const S from = normalisedDir(source);
  const S to = normalisedDir(target);
  const TreeListing<S> listing = listTree(from);
  // One step for the target root plus one for each listed entry.
  const unsigned long long total = 1 + listing.dirs.size() + listing.files.size();
  auto report = [&](const S& entry, int code, unsigned long long index) {
    if (progress != nullptr) progress(entry, code, index, total);
  };
  unsigned long long index = 1;
  // A failed target root ends the move before any file is touched, so the source stays whole.
  if (!FileTools::makeDir(withoutFinalSep(to), overwrite)) {
    report(to, 0, index);
    return false;
  }
  report(to, 2, index);
  bool ok = true;
  for (const S& relative : listing.dirs) {
    const bool made = FileTools::makeDir(below(to, relative), overwrite);
    ok = ok && made;
    report(relative, made ? 2 : 0, ++index);
  }
  for (const S& relative : listing.files) {
    const S fromFile = below(from, relative);
    const S toFile = below(to, relative);
    int code;
    if (!copyFileImpl(fromFile, toFile, overwrite, kTreeBufferSize, false, nullptr)) {
      code = 1;
    } else if (verify && !sameContent(fromFile, toFile)) {
      code = 3;
    } else {
      const int verified = verify ? 4 : 0;
      // Examples: copied and removed without verify gives 11 (1|2|8), with verify 15; removal
      // failing after a verified copy gives 7.
      code = FileTools::remove(fromFile, false) ? 11 | verified : 3 | verified;
    }
    // Only files whose source was removed count, so a failed copy or a mismatch leaves that source
    // file in place and keeps the source tree.
    ok = ok && (code & 8) != 0;
    report(relative, code, ++index);
  }
  // Unless every directory was made and every source file removed, the source tree stays, holding
  // whatever was not moved.
  const bool removed = ok && FileTools::removeDir(from, true, true, nullptr);
  // The last report names the source root rather than a relative path.
  report(from, removed ? 15 : 2, ++index);
  return removed;
}

}  // namespace

bool FileTools::copy(const std::string& source, const std::string& target, bool overwrite,
                     unsigned int bufferSize, bool verify, ProgressFunction progress) {
  return copyFileImpl(source, target, overwrite, bufferSize, verify, progress);
}
bool FileTools::copy(const std::wstring& source, const std::wstring& target, bool overwrite,
                     unsigned int bufferSize, bool verify, ProgressFunctionW progress) {
  return copyFileImpl(source, target, overwrite, bufferSize, verify, progress);
}

// Only kMoved gives true, so a copy found different also gives false while both files remain.
bool FileTools::move(const std::string& source, const std::string& target, bool overwrite,
                     unsigned int bufferSize, bool verify, ProgressFunction progress) {
  return moveFileImpl(source, target, overwrite, bufferSize, verify, progress) ==
         MoveOutcome::kMoved;
}
bool FileTools::move(const std::wstring& source, const std::wstring& target, bool overwrite,
                     unsigned int bufferSize, bool verify, ProgressFunctionW progress) {
  return moveFileImpl(source, target, overwrite, bufferSize, verify, progress) ==
         MoveOutcome::kMoved;
}

bool FileTools::copy(const std::string& sourceDir, const std::string& pattern,
                     const std::string& targetDir, bool overwrite, unsigned int bufferSize,
                     bool verify, ProgressFunction progress) {
  return transferMatchingImpl(sourceDir, pattern, targetDir, overwrite, bufferSize, verify,
                              progress, false);
}
bool FileTools::copy(const std::wstring& sourceDir, const std::wstring& pattern,
                     const std::wstring& targetDir, bool overwrite, unsigned int bufferSize,
                     bool verify, ProgressFunctionW progress) {
  return transferMatchingImpl(sourceDir, pattern, targetDir, overwrite, bufferSize, verify,
                              progress, false);
}
bool FileTools::move(const std::string& sourceDir, const std::string& pattern,
                     const std::string& targetDir, bool overwrite, unsigned int bufferSize,
                     bool verify, ProgressFunction progress) {
  return transferMatchingImpl(sourceDir, pattern, targetDir, overwrite, bufferSize, verify,
                              progress, true);
}
bool FileTools::move(const std::wstring& sourceDir, const std::wstring& pattern,
                     const std::wstring& targetDir, bool overwrite, unsigned int bufferSize,
                     bool verify, ProgressFunctionW progress) {
  return transferMatchingImpl(sourceDir, pattern, targetDir, overwrite, bufferSize, verify,
                              progress, true);
}

bool FileTools::copyDir(std::string source, std::string target, bool overwrite, bool verify,
                        ProgressFunction progress) {
  return copyDirImpl(source, target, overwrite, verify, progress);
}
bool FileTools::copyDir(std::wstring source, std::wstring target, bool overwrite, bool verify,
                        ProgressFunctionW progress) {
  return copyDirImpl(source, target, overwrite, verify, progress);
}
bool FileTools::moveDir(std::string source, std::string target, bool overwrite, bool verify,
                        ProgressFunction progress) {
  return moveDirImpl(source, target, overwrite, verify, progress);
}
bool FileTools::moveDir(std::wstring source, std::wstring target, bool overwrite, bool verify,
                        ProgressFunctionW progress) {
  return moveDirImpl(source, target, overwrite, verify, progress);
}

}  // namespace ZorvatCorelib
