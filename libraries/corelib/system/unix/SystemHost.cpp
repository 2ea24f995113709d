/*
 * Unix answers to the machine queries behind the system details: node identity from uname, host
 * look-up through the resolver, user and group names from the system databases, small file reads,
 * and the page size, peak resident size and processor time of the process. The database calls use
 * the re-entrant libc forms with a buffer owned by each call, so no two calls share result memory.
 * A single OperatingSystemHost, made by SystemHost::platform, serves every caller, and it keeps no
 * data of its own between calls.
 */
#include "corelib/system/SystemHost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/times.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace ZorvatCorelib {

namespace {

// The re-entrant database calls report a buffer that is too small with ERANGE; it is doubled
// up to this size, beyond which the entry counts as unreadable.
constexpr std::size_t kLargestBuffer = std::size_t{1} << 20;
// The buffer starts at this size, or at four times it for host and group reads, and doubles while
// below kLargestBuffer. From 1024 that is ten doublings and from 4096 eight, so the last try uses
// exactly 1 MiB; an ERANGE at that size falls through to the failure return.
constexpr std::size_t kFirstBuffer = 1024;
// Files read through readSmallFile are a few lines; anything longer is cut here.
constexpr std::size_t kLargestSmallFile = std::size_t{1} << 16;

// listGroups walks the process-wide group enumeration (setgrent, getgrent_r, endgrent), so
// concurrent listings share one cursor.
class OperatingSystemHost final : public SystemHost {
 public:
  // The reset comes first, so a failed uname leaves every field empty rather than holding values
  // from an earlier use of *id.
  bool identify(Identity* id) override {
    *id = Identity();
    struct utsname record {};
    if (::uname(&record) != 0) return false;
    id->systemName = record.sysname;
    id->nodeName = record.nodename;
    id->release = record.release;
    id->machine = record.machine;
    return true;
  }

  bool lookupHost(const std::string& name, HostEntry* entry) override {
    std::vector<char> buffer(kFirstBuffer * 4);
    struct hostent record {};
    struct hostent* found = nullptr;
    for (;;) {
      int resolverError = 0;
      // A name that does not resolve can come back with rc 0 and found left null, so both are
      // tested below.
      const int rc = ::gethostbyname_r(name.c_str(), &record, buffer.data(), buffer.size(), &found,
                                       &resolverError);
      if (rc == ERANGE && buffer.size() < kLargestBuffer) {
        buffer.resize(buffer.size() * 2);
        continue;
      }
      if (rc != 0 || found == nullptr) return false;
      break;
    }
    HostEntry result;
    if (found->h_name != nullptr) result.canonicalName = found->h_name;
    // Only IPv4 entries with 4-byte addresses are turned into text. Any other entry still counts
    // as found and gives just the canonical name with no addresses.
    if (found->h_addrtype == AF_INET && found->h_length == sizeof(struct in_addr)) {
      for (char** address = found->h_addr_list; *address != nullptr; ++address) {
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, *address, text, sizeof text) != nullptr) {
          result.addresses.emplace_back(text);
        }
      }
    }
    *entry = std::move(result);
    return true;
  }

  std::uint32_t realUserId() override { return static_cast<std::uint32_t>(::getuid()); }

  bool userName(std::uint32_t uid, std::string* name) override {
    std::vector<char> buffer(kFirstBuffer);
    struct passwd record {};
    struct passwd* found = nullptr;
    for (;;) {
      const int rc =
          ::getpwuid_r(static_cast<uid_t>(uid), &record, buffer.data(), buffer.size(), &found);
      if (rc == ERANGE && buffer.size() < kLargestBuffer) {
        buffer.resize(buffer.size() * 2);
        continue;
      }
      // rc 0 with found null means no entry for this uid; *name is written only on success.
      if (rc != 0 || found == nullptr || found->pw_name == nullptr) return false;
      *name = found->pw_name;
      return true;
    }
  }

  bool groupName(std::uint32_t gid, std::string* name) override {
    std::vector<char> buffer(kFirstBuffer);
    struct group record {};
    struct group* found = nullptr;
    for (;;) {
      const int rc =
          ::getgrgid_r(static_cast<gid_t>(gid), &record, buffer.data(), buffer.size(), &found);
      if (rc == ERANGE && buffer.size() < kLargestBuffer) {
        buffer.resize(buffer.size() * 2);
        continue;
      }
      if (rc != 0 || found == nullptr || found->gr_name == nullptr) return false;
      *name = found->gr_name;
      return true;
    }
  }

  std::vector<GroupEntry> listGroups() override {
    std::vector<GroupEntry> groups;
    std::vector<char> buffer(kFirstBuffer * 4);
    ::setgrent();
    // Each pass reads the entry under the cursor that setgrent reset to the start.
    for (;;) {
      struct group record {};
      struct group* found = nullptr;
      const int rc = ::getgrent_r(&record, buffer.data(), buffer.size(), &found);
      // A too small buffer leaves the enumeration on the same entry, so it is read again.
      if (rc == ERANGE && buffer.size() < kLargestBuffer) {
        buffer.resize(buffer.size() * 2);
        continue;
      }
      // The end of the database and any other error both stop the walk, and the groups read so far
      // are returned.
      if (rc != 0 || found == nullptr) break;
      GroupEntry entry;
      if (found->gr_name != nullptr) entry.name = found->gr_name;
      // gr_mem is also checked for null, so an entry without a member list gives no members.
      for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
        entry.members.emplace_back(*member);
      }
      groups.push_back(std::move(entry));
    }
    ::endgrent();
    return groups;
  }

  bool readSmallFile(const std::string& path, std::string* text) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string content;
    char chunk[4096];
    bool ok = true;
    // The size cap is tested before each read, so the text can pass it by up to one chunk. For
    // example, 65535 bytes read plus 4096 more gives 69631.
    while (content.size() < kLargestSmallFile) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      // An interrupted read is tried again and does not end the file.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      content.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // A read error discards the partial content, and *text is left as it was.
    if (!ok) return false;
    *text = std::move(content);
    return true;
  }

  std::uint64_t pageSize() override {
    const long size = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure, which becomes 0 here.
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
  }

  std::uint64_t peakResidentKiB() override {
    struct rusage usage {};
    // A failed call or a negative count gives 0; otherwise ru_maxrss is passed on as the system
    // reports it.
    if (::getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_maxrss < 0) return 0;
    return static_cast<std::uint64_t>(usage.ru_maxrss);
  }

  bool cpuMilliseconds(CpuSource source, double* milliseconds) override {
    switch (source) {
      case kProcessClock: {
        // Ask for the clock of the own process first; the fixed process clock stands in
        // when the question cannot be answered.
        clockid_t id = CLOCK_PROCESS_CPUTIME_ID;
        // clock_getcpuclockid with pid 0 asks for the calling process's clock; if that fails, the
        // fixed process clock id is used again.
        if (::clock_getcpuclockid(0, &id) != 0) {
          id = CLOCK_PROCESS_CPUTIME_ID;
        } else if (id == static_cast<clockid_t>(-1)) {
          return false;
        }
        struct timespec spent {};
        // For example, 2 s and 500000000 ns give 2000 + 500 = 2500 ms.
        if (::clock_gettime(id, &spent) != 0) return false;
        *milliseconds = static_cast<double>(spent.tv_sec) * 1000.0 +
                        static_cast<double>(spent.tv_nsec) / 1000000.0;
        return true;
      }
      // Only user time is counted here; system time is left out.
      case kUsage: {
        struct rusage usage {};
        if (::getrusage(RUSAGE_SELF, &usage) != 0) return false;
        *milliseconds = static_cast<double>(usage.ru_utime.tv_sec) * 1000.0 +
                        static_cast<double>(usage.ru_utime.tv_usec) / 1000.0;
        return true;
      }
      case kTimes: {
        struct tms spent {};
        const long ticks = ::sysconf(_SC_CLK_TCK);
        // With 100 ticks per second, 250 ticks of user time give 2500 ms. A tick rate of zero or
        // less is refused, so the division never uses it.
        if (::times(&spent) == static_cast<clock_t>(-1) || ticks <= 0) return false;
        *milliseconds = static_cast<double>(spent.tms_utime) * 1000.0 / static_cast<double>(ticks);
        return true;
      }
      case kProcessorClock: {
        const clock_t used = ::clock();
        if (used == static_cast<clock_t>(-1)) return false;
        *milliseconds = static_cast<double>(used) * 1000.0 / static_cast<double>(CLOCKS_PER_SEC);
        return true;
      }
    }
    // This is reached only for a source value outside the four cases.
    return false;
  }
};

}  // namespace

// A function-local static, built on the first call with thread-safe initialisation, and shared by
// all later calls.
SystemHost& SystemHost::platform() {
  static OperatingSystemHost host;
  return host;
}

}  // namespace ZorvatCorelib
