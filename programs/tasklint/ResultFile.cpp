#include "tasklint/ResultFile.h"

#include <utility>

#include "common/FileOps.h"
#include "corelib/file/FileTools.h"

namespace Zorvat {

ResultFile::ResultFile(std::string path) : path_(std::move(path)) {}

ResultFile::~ResultFile() { unlock(); }

bool ResultFile::replace(const std::string& text) {
  if (!lock(kLockWait)) return false;
  bool replaced = false;
  if (!ZorvatCorelib::FileTools::isLink(path_)) {
    const std::string work = workPath();
    // Anything at the work file's name was left by a writer that died. It goes, and the work
    // file is made new: a link planted there is neither followed nor kept.
    FileOps::remove(work);
    if (writeNew(work, text)) {
      replaced = moveIntoPlace(work, path_);
      if (!replaced) FileOps::remove(work);
    }
  }
  unlock();
  return replaced;
}

void ResultFile::removeLeftovers() {
  const std::string work = workPath();
  const auto stands = [](const std::string& name) {
    return FileOps::exists(name) || ZorvatCorelib::FileTools::isLink(name);
  };
  if (!stands(work) && !stands(lockPath())) return;
  if (!lock(kLockWait)) return;
  FileOps::remove(work);
  unlock();
}

}  // namespace Zorvat
