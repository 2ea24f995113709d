// Single-file queries, enumerated names, links, time setters and the exception classes of the
// file tools.

#include "filelib/FileTools.h"

#include <utility>

#include "corelib/base/StringTools.h"
#include "corelib/file/FileTools.h"
#include "corelib/ims/Logger.h"
#include "filelib/DirTools.h"
#include "filelib/PathTools.h"

namespace ZorvatFilelib {

// Each exception constructor hands the message, the location where one is taken and the values to
// the core Exception and sets name_ to the class's own name, which is all that sets these classes
// apart.
FileTools::NoSuchFile::NoSuchFile(const std::string& message, ZorvatCorelib::ParamStream values)
    : Exception(message, std::move(values)) {
  name_ = "NoSuchFile";
}
FileTools::NoSuchFile::~NoSuchFile() = default;

FileTools::TooManyEnumeratedFiles::TooManyEnumeratedFiles(const std::string& message,
                                                          const std::string& location,
                                                          ZorvatCorelib::ParamStream values)
    : Exception(message, location, std::move(values)) {
  name_ = "TooManyEnumeratedFiles";
}
FileTools::TooManyEnumeratedFiles::~TooManyEnumeratedFiles() = default;

FileTools::Remove_Failed::Remove_Failed(const std::string& message,
                                        ZorvatCorelib::ParamStream values)
    : Exception(message, std::move(values)) {
  name_ = "Remove_Failed";
}
FileTools::Remove_Failed::~Remove_Failed() = default;

FileTools::Rename_Failed::Rename_Failed(const std::string& message, const std::string& location,
                                        ZorvatCorelib::ParamStream values)
    : Exception(message, location, std::move(values)) {
  name_ = "Rename_Failed";
}
FileTools::Rename_Failed::~Rename_Failed() = default;

FileTools::Copy_Failed::Copy_Failed(const std::string& message, const std::string& location,
                                    ZorvatCorelib::ParamStream values)
    : Exception(message, location, std::move(values)) {
  name_ = "Copy_Failed";
}
FileTools::Copy_Failed::~Copy_Failed() = default;

FileTools::FileNotFound::FileNotFound(const std::string& message, ZorvatCorelib::ParamStream values)
    : Exception(message, std::move(values)) {
  name_ = "FileNotFound";
}
FileTools::FileNotFound::~FileNotFound() = default;

FileTools::Ungzip_NotGzipFile::Ungzip_NotGzipFile(const std::string& message,
                                                  const std::string& location,
                                                  ZorvatCorelib::ParamStream values)
    : Exception(message, location, std::move(values)) {
  name_ = "Ungzip_NotGzipFile";
}
FileTools::Ungzip_NotGzipFile::~Ungzip_NotGzipFile() = default;

FileTools::~FileTools() = default;

// Builds the exception without throwing it; callers throw the result. The values fill the two %
// places in order: path, then operation.
FileTools::NoSuchFile FileTools::noSuchFile(const std::string& path, const std::string& operation) {
  return NoSuchFile("@file.no-such-file{Trying to access \"%\", but no such file (%)};",
                    ZorvatCorelib::ParamStream() << path << operation);
}

unsigned int FileTools::selectedBits(int who) {
  // Read, write and execute of one class sit three bits above those of the next.
  if (who == 7) return 0777;
  // Seven is taken first, as only it reaches others; for the rest, 3 and 6 both give 0770, 5 gives
  // 0700 and 0 gives none.
  unsigned int bits = 0;
  if ((who & 1) != 0 || (who & 4) != 0) bits |= 0700;
  if ((who & 2) != 0) bits |= 0070;
  return bits;
}

// ------------------------------------------------------------------------------- queries

bool FileTools::exists(const std::string& path) { return ZorvatCorelib::FileTools::exists(path); }

unsigned long long FileTools::getSize(const std::string& path) {
  // An empty path and a directory give 0 without asking the core; anything else gives whatever the
  // core's size call reports.
  if (path.empty() || DirTools::isDir(path)) return 0;
  return ZorvatCorelib::FileTools::size(path);
}

std::string FileTools::getNextEnumeration(const std::string& path, unsigned char width) {
  // A free path is returned unchanged, so the numbered names start only once the plain one is
  // taken.
  if (!exists(path)) return path;
  std::string stem = PathTools::getParent(path);
  // A parent already ending in '/', such as a root, gets no second slash; an empty parent leaves
  // the name without a directory.
  if (!stem.empty() && stem.back() != '/') stem += '/';
  stem += PathTools::getBaseWithoutSuffix(path);
  stem += '-';
  const std::string suffix = PathTools::getSuffix(path);
  // A name without suffix gets no dot: "notes" with width 2 tries "notes-01".
  const std::string tail = suffix.empty() ? std::string() : "." + suffix;
  // For "data/log.txt" and width 3 the candidates are "data/log-001.txt", "data/log-002.txt" and
  // so on, the first absent one winning.
  for (unsigned int n = 1; n < 100000; ++n) {
    std::string number = ZorvatCorelib::StringTools::toString(n);
    ZorvatCorelib::StringTools::padLeft(number, width, '0');
    std::string candidate = stem + number + tail;
    if (!exists(candidate)) return candidate;
  }
  throw TooManyEnumeratedFiles(
      "file.too-many.enumerated.files{Trying to get next enumeration of \"%\", but there are too "
      "many already};",
      ZorvatCorelib::Logger::formatSource(__FILE__, __LINE__),
      ZorvatCorelib::ParamStream() << path);
}

// --------------------------------------------------------------------------------- links

std::string FileTools::createLink(std::string link, const std::string& target, bool) {
  // Whatever the core's link call refuses becomes AccessDenied naming the link and the operation;
  // the bool parameter is never read.
  if (!ZorvatCorelib::FileTools::createLink(link, target)) {
    throw accessDenied(link, "createLink/symlink");
  }
  return link;
}

std::string FileTools::getLinkTarget(const std::string& path) {
  // Existence is the entry's own, so a dangling link still gets past this check to have its
  // content read.
  if (path.empty() || !exists(path)) throw noSuchFile(path, "getLinkTarget");
  std::string target = getRawLinkTarget(path);
  if (target.empty()) {
    // A link that names no place that can be read (a reparse point of another kind): the
    // entry itself is as far as it leads. Taking its parent would let a walk through it go up.
    target = path;
  } else if (PathTools::getRoot(target).empty()) {
    // A relative content names a place seen from the link's own directory.
    const std::string parent = PathTools::getParent(path);
    // For example, link "/a/b/l" holding "x/y" gives "/a/b/x/y"; a link without a parent keeps its
    // content as stored.
    if (!parent.empty()) target = parent + "/" + target;
  }
  // Normalised in place, including the link path itself when its content was empty.
  PathTools::makeValid(target, PathTools::kClean | PathTools::kContract | PathTools::kExpand |
                                   PathTools::kLongForm | 32);
  return target;
}

// --------------------------------------------------------------------------------- times

void FileTools::setLastAccessTime(const std::string& path, unsigned long long time) {
  // Existence is checked first so a missing path reports NoSuchFile; any refusal of the core
  // setter after that becomes AccessDenied with the operation name.
  if (!exists(path)) throw noSuchFile(path, "setLastAccessTime");
  if (!ZorvatCorelib::FileTools::setLastAccessed(path, time)) {
    throw accessDenied(path, "setLastAccessTime");
  }
}

void FileTools::setLastModifiedTime(const std::string& path, unsigned long long time) {
  // Same order as setLastAccessTime: NoSuchFile before AccessDenied.
  if (!exists(path)) throw noSuchFile(path, "setLastModifiedTime");
  if (!ZorvatCorelib::FileTools::setLastModified(path, time)) {
    throw accessDenied(path, "setLastModifiedTime");
  }
}

}  // namespace ZorvatFilelib
