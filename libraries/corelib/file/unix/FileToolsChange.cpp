// POSIX half of removing, making and changing entries.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "corelib/file/FileToolsDetail.h"
#include "corelib/time/DateTime.h"

namespace ZorvatCorelib::FileToolsDetail {

namespace {

constexpr unsigned long long kRetryPauseMs = 25;

// The directory holding the entry: "." for a bare name, "/" for an entry of the root.
std::string parentOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t last = path.rfind('/');
  if (last == std::string::npos) return ".";
  return last == 0 ? std::string("/") : path.substr(0, last);
}

// Whether an entry may be removed is decided by the rights on its directory. This gives the
// owner write and search rights there for its lifetime and then puts the old mode back; group
// and others never gain anything.
class ParentWriteGrant {
 public:
  explicit ParentWriteGrant(const std::string& path) : parent_(parentOf(path)) {
    struct stat st;
    if (::stat(parent_.c_str(), &st) != 0) return;
    const mode_t old = st.st_mode & 07777;
    const mode_t wanted = old | S_IWUSR | S_IXUSR;
    if (wanted != old && ::chmod(parent_.c_str(), wanted) == 0) {
      saved_ = old;
      changed_ = true;
    }
  }
  ~ParentWriteGrant() {
    if (changed_) ::chmod(parent_.c_str(), saved_);
  }
  ParentWriteGrant(const ParentWriteGrant&) = delete;
  ParentWriteGrant& operator=(const ParentWriteGrant&) = delete;

  bool changed() const { return changed_; }

 private:
  std::string parent_;
  mode_t saved_ = 0;
  bool changed_ = false;
};

// Up to two tries of `removal` (0 on success, errno set otherwise). With force a refusal
// (EACCES) is tried again at once with the parent opened to its owner. With onlyRefusals any
// other error ends the tries, since it will not change on a second one.
template <class Removal>
bool removeWithRetry(const std::string& path, bool force, bool onlyRefusals, bool pauseAfterLast,
                     Removal removal) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (removal() == 0) return true;
    if (errno != EACCES) {
      if (onlyRefusals) return false;
    } else if (force) {
      ParentWriteGrant grant(path);
      if (grant.changed() && removal() == 0) return true;
    }
    if (attempt == 0 || pauseAfterLast) pauseBeforeRetry();
  }
  return false;
}

}  // namespace

bool removeEntry(const std::string& path, bool force) {
  if (!force) return std::remove(path.c_str()) == 0;
  return removeWithRetry(path, true, true, false, [&] { return std::remove(path.c_str()); });
}

bool removeEmptyDir(const std::string& path, bool force) {
  return removeWithRetry(path, force, false, true, [&] { return ::rmdir(path.c_str()); });
}

bool makeOneDir(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

bool changeMode(const std::string& path, unsigned int mode) {
  return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

void pauseBeforeRetry() { core_sleep(kRetryPauseMs); }

RenameResult renameEntry(const std::string& source, const std::string& target) {
  if (std::rename(source.c_str(), target.c_str()) == 0) return RenameResult::kDone;
  return errno == EXDEV ? RenameResult::kCrossDevice : RenameResult::kFailed;
}

}  // namespace ZorvatCorelib::FileToolsDetail
