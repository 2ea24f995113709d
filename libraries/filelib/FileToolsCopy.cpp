// Removing, renaming, copying and moving single files.

#include <algorithm>

#include "corelib/ims/Logger.h"
#include "corelib/time/DateTime.h"
#include "filelib/BinaryFile.h"
#include "filelib/DirTools.h"
#include "filelib/FileTools.h"
#include "filelib/PathTools.h"

namespace ZorvatFilelib {

namespace {

// Removes, renames, copies and moves single files, and raises a typed exception with the path and
// the system error when a step fails. remove tries twice and, when forced, falls back to
// removeWithParentGrant. rename makes both paths complete and handles a move across devices by
// going through a temporary name beside the target. copy checks the source, asks the CopyParams
// for the final target, streams the data through runCopy, and reports the start, each block and
// the end to the params. move resolves its target the same way and hands the rest to finishMove.
// These two pauses are waited between a failed first attempt and the retry.
constexpr unsigned long long kRemovePauseMs = 25;
constexpr unsigned long long kRenamePauseMs = 50;

// Builds the exception but does not throw it; the caller passes __LINE__ so the logged source
// points at its throw site.
FileTools::Rename_Failed renameFailed(const std::string& from, const std::string& to, int error,
                                      unsigned int line) {
  return FileTools::Rename_Failed(
      "@file.rename.failed{Failed to rename from \"%\" to \"%\" (errno=%)};",
      ZorvatCorelib::Logger::formatSource(__FILE__, line),
      ZorvatCorelib::ParamStream() << from << to << error);
}

FileTools::Copy_Failed copyFailed(const std::string& source, const std::string& target,
                                  const std::string& reason, unsigned int line) {
  return FileTools::Copy_Failed("@file.copy.failed{Failed to copy \"%\" to \"%\" (%)};",
                                ZorvatCorelib::Logger::formatSource(__FILE__, line),
                                ZorvatCorelib::ParamStream() << source << target << reason);
}

// An entry that the copy and the move can take as their source: it exists and does not lead
// to a directory.
bool isCopySource(const std::string& path) {
  // An empty path is refused before any query reaches the file system.
  return !path.empty() && FileTools::exists(path) && !DirTools::isDir(path);
}

}  // namespace

// Makes at most two passes. A refusal without force, or a path that has vanished, ends it at once
// with its own exception. Only other failures are retried after a pause. When both passes fail,
// Remove_Failed is thrown.
void FileTools::remove(const std::string& path, int force) {
  for (int pass = 0; pass < 2; ++pass) {
    const int error = systemRemove(path);
    if (error == 0) return;
    const bool forced = forces(force);
    // The refusal is checked before existence, so an unforced refusal on an existing file never
    // reaches the forced fallback.
    if (isRefusal(error) && !forced) throw accessDenied(path, "remove");
    if (!exists(path)) throw noSuchFile(path, "setPermission");
    // A forced removal that fails normally gets one more chance through the parent's permissions;
    // a 0 result counts as success.
    if (forced && removeWithParentGrant(path) == 0) return;
    ZorvatCorelib::core_sleep(kRemovePauseMs);
  }
  throw Remove_Failed("@file.remove.failed{Failed to remove \"%\"};", ZorvatCorelib::ParamStream()
                                                                          << path);
}

// Takes both paths by value because makeComplete rewrites them and the cross-device branch
// reassigns from.
void FileTools::rename(std::string from, std::string to, int flags) {
  if (!isFile(from)) throw noSuchFile(from, "rename");
  if (to.empty()) throw emptyParameter("target_path", "rename");
  const std::string current = DirTools::getCurrentDir();
  // Both paths are completed against the same current directory, so relative names mean the same
  // to every later system call.
  PathTools::makeComplete(from, current);
  PathTools::makeComplete(to, current);
  // An existing target without kReplace is refused before the file system is touched.
  if (exists(to) && (flags & kReplace) == 0) throw targetExists(to, "rename");

  // The system replaces an existing target in one step, so readers find either the old file or
  // the new one, never none.
  int error = systemRename(from, to);
  if (error == 0) return;
  // Example: moving to "/data/a.txt" first puts the data at "/data/a.txt._tmpmove_", then removes
  // the old "/data/a.txt", then renames the temporary name onto it.
  if (isCrossDevice(error)) {
    // Across devices the data must first reach the target's directory; the old target stays
    // until it has.
    std::string temporary = to + "._tmpmove_";
    // When the temporary name is already taken, getNextEnumeration picks another one so that no
    // unrelated file is overwritten.
    if (exists(temporary)) temporary = getNextEnumeration(temporary, 0);
    error = systemRename(from, temporary);
    if (error != 0) throw renameFailed(from, to, error, __LINE__);
    if (exists(to)) remove(to, 0);
    // From here on, the retry and any error message name the temporary file and no longer the
    // original source.
    from = temporary;
    error = systemRename(from, to);
    if (error == 0) return;
  }
  // Any other failure, and a failed last step after a move across devices, gets one more try after
  // the pause.
  ZorvatCorelib::core_sleep(kRenamePauseMs);
  error = systemRename(from, to);
  if (error != 0) throw renameFailed(from, to, error, __LINE__);
}

// Copies exactly size bytes, block by block. It returns false with a reason when a read yields
// nothing before size is reached, and lets exceptions from BinaryFile pass through. A zero
// blockSize means 1024.
bool FileTools::runCopy(const std::string& operation, const std::string& source,
                        const std::string& target, unsigned long long size, CopyParams& params,
                        std::string& error) {
  const unsigned long long blockSize = params.blockSize == 0 ? 1024 : params.blockSize;
  BinaryFile input(source);
  BinaryFile output(target);
  input.openIn();
  output.openOut();
  std::string block;
  unsigned long long copied = 0;
  std::uint32_t blocks = 0;
  // Example: with size 2500 and blocks of 1024, the reads ask for 1024, 1024 and 452 bytes, and
  // three progress updates are reported.
  while (copied < size) {
    block.clear();
    input.read(block, static_cast<unsigned long>(std::min(blockSize, size - copied)));
    if (block.empty()) {
      error = "file read error";
      input.close();
      output.close();
      return false;
    }
    output.write(block);
    copied += block.size();
    // Progress is counted in blocks, the same unit that copy announced at the start.
    params.reportOperationUpdate(operation, ++blocks);
  }
  input.close();
  output.close();
  // The rename happens only after both files are closed. A target named "x.cpytmp" ends up as "x",
  // replacing any file already there.
  if (PathTools::getSuffix(target) == "cpytmp") {
    rename(target, PathTools::getSuffixRemoved(target), kReplace);
  }
  return true;
}

void FileTools::copy(const std::string& source, const std::string& target, CopyParams params) {
  if (!isCopySource(source)) throw noSuchFile(source, "copy");
  if (target.empty()) throw emptyParameter("target_path", "copy");
  const unsigned long long size = getSize(source);
  const std::string operation = "copyfile(" + PathTools::getBase(source) + ")";
  const unsigned long long blockSize = params.blockSize == 0 ? 1024 : params.blockSize;
  // The announced count is size / blockSize + 1. For example, 2048 bytes in blocks of 1024
  // announce 3 steps, while runCopy reports 2.
  params.reportOperationStart(operation, static_cast<std::uint32_t>(size / blockSize + 1));

  std::string error;
  const std::string resolved = params.getTarget(FileTarget, operation, target, error);
  // An empty target with no error means the params chose to skip this file; the operation is then
  // reported as completed without copying.
  if (resolved.empty()) {
    if (!error.empty()) {
      params.reportOperationEnd(operation, OperationFailed, error);
      throw targetExists(target, "copy");
    }
  } else {
    try {
      if (!runCopy(operation, source, resolved, size, params, error)) {
        params.reportOperationEnd(operation, OperationFailed, error);
        throw copyFailed(source, target, error, __LINE__);
      }
    } catch (const ZorvatCorelib::Exception& cause) {
      // The wrapped Copy_Failed carries the caught exception as its cause; error can still be
      // empty when runCopy threw before setting it.
      params.reportOperationEnd(operation, OperationFailed, "exception");
      Copy_Failed failed = copyFailed(source, target, error, __LINE__);
      failed.addContained(cause);
      throw failed;
    }
    // The source is removed, forced, only after the copy returned successfully.
    if ((params.flags & CopyParams::kRemoveSource) != 0) remove(source, 1);
  }
  params.reportOperationEnd(operation, OperationCompleted, std::string());
}

void FileTools::move(const std::string& source, const std::string& target, CopyParams params) {
  if (!isCopySource(source)) throw noSuchFile(source, "move");
  if (target.empty()) throw emptyParameter("target_path", "move");
  const std::string operation = "movefile(" + PathTools::getBase(source) + ")";
  // A move is announced as a single step, whatever the file's size.
  params.reportOperationStart(operation, 1);

  std::string error;
  const std::string resolved = params.getTarget(FileTarget, operation, target, error);
  finishMove<FileTools>(operation, source, target, resolved, error, params, "copy failed",
                        [&] { return copyFailed(source, target, "when moving", __LINE__); });
}

}  // namespace ZorvatFilelib
