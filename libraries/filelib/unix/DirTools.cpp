// POSIX half of the directory tools.

#include "filelib/DirTools.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "corelib/base/StringTools.h"
#include "corelib/base/ToString.h"
#include "corelib/ims/Logger.h"

namespace ZorvatFilelib {

namespace {

// Closes the stream on every way out of the listing.
class DirStream {
 public:
  // Takes the stream as opendir returns it, null included; the destructor closes only a real one.
  explicit DirStream(DIR* stream) : stream_(stream) {}
  ~DirStream() {
    if (stream_ != nullptr) ::closedir(stream_);
  }
  // Copies are deleted so the stream is closed once.
  DirStream(const DirStream&) = delete;
  DirStream& operator=(const DirStream&) = delete;
  DIR* get() const { return stream_; }

 private:
  DIR* stream_;
};

// Keeps the permission and special bits (07777) and adds bits to them; when stat fails nothing
// changes, and a failed chmod is not reported.
void addModeBits(const std::string& path, mode_t bits) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) ::chmod(path.c_str(), (st.st_mode & 07777) | bits);
}

}  // namespace

bool DirTools::isDir(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a directory counts as a directory.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

unsigned long long DirTools::getFreeByteSize(const std::string& path) {
  if (path.empty()) throw emptyParameter("path", "getFreeByteSize");
  struct statvfs st;
  if (::statvfs(path.c_str(), &st) != 0) throw accessDenied(path, "getFreeByteSize");
  // Free blocks are counted in fragments where the system has them.
  const unsigned long long block = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
  // For example, a fragment size of 4096 and 1000 free blocks give 4096000 bytes; f_bfree also
  // counts blocks kept for the superuser.
  return block * static_cast<unsigned long long>(st.f_bfree);
}

// Calls visit with each name except "." and "..", in the order readdir gives them; visit returning
// false ends the listing early, without error.
void DirTools::readNames(const std::string& path,
                         const std::function<bool(const std::string&)>& visit) {
  DirStream stream(::opendir(path.c_str()));
  if (stream.get() == nullptr) {
    throw ReadDir_Failed("@file.read-dir.failed{Failed to read directory \"%\" (%)};",
                         ZorvatCorelib::Logger::formatSource(__FILE__, __LINE__),
                         ZorvatCorelib::ParamStream()
                             << path << ("errno#" + ZorvatCorelib::StringTools::toString(errno)));
  }
  for (;;) {
    // readdir returns null both at the end and on failure, so errno is cleared first and only a
    // nonzero value afterwards means failure.
    errno = 0;
    const struct dirent* entry = ::readdir(stream.get());
    if (entry == nullptr) {
      if (errno == 0) return;
      throw ReadDir_Failed("@file.read-dir.failed{Failed to read directory \"%\" (%)};",
                           ZorvatCorelib::Logger::formatSource(__FILE__, __LINE__),
                           ZorvatCorelib::ParamStream()
                               << path << ZorvatCorelib::ToString::fromErrno(errno));
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (!visit(entry->d_name)) return;
  }
}

// Device and inode together tell directories apart even when reached by different paths; stat
// follows links, so a link yields its target's identity.
bool DirTools::getIdentity(const std::string& path, DirIdentity& identity) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  identity.device = static_cast<std::uint64_t>(st.st_dev);
  identity.inode = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

// Returns 0 on success or the errno value, which callers classify.
int DirTools::systemRemoveDir(const std::string& path) {
  // remove() takes a link to a directory away as a link and a directory as a directory.
  return std::remove(path.c_str()) == 0 ? 0 : errno;
}

int DirTools::systemMakeDir(const std::string& path) {
  // The 0755 mode is further reduced by the process umask.
  return ::mkdir(path.c_str(), 0755) == 0 ? 0 : errno;
}

int DirTools::systemRename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Adds owner write to the current mode, keeping every other bit.
void DirTools::addOwnerWrite(const std::string& path) { addModeBits(path, S_IWUSR); }

// Adds owner read to the current mode, keeping every other bit.
void DirTools::addOwnerRead(const std::string& path) { addModeBits(path, S_IRUSR); }

}  // namespace ZorvatFilelib
