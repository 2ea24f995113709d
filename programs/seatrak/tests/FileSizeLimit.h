#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace SeatrakTest {

// Lowers the size up to which this process may write files, for the lifetime of the object:
// a write past it fails with EFBIG as one on a full disk fails (SIGXFSZ is ignored meanwhile).
// Only the soft limit moves, so the old one comes back afterwards. Nothing else of the test
// may write files past the limit while it is in force.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(std::uint64_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit lowered = old_;
    if (old_.rlim_max == RLIM_INFINITY || bytes < old_.rlim_max) lowered.rlim_cur = bytes;
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  struct rlimit old_ {};
  sighandler_t oldHandler_ = SIG_DFL;
};

}  // namespace SeatrakTest
