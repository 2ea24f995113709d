/*
 * Backs HostEnv with the running system: one SystemHostEnv, made on the first call of
 * HostEnv::system, answers each query through uname, the resolver, getenv and the user and group
 * databases, and copies what they return into caller-owned structures. The re-entrant look-ups
 * retry with a doubling buffer bounded by kMaxLookupBuffer. The bool methods report a miss or
 * failure as false and leave the caller's output unset.
 */
#include "common/HostEnv.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace Zorvat {

namespace {

// The re-entrant look-ups report a too small buffer with ERANGE; this is the largest buffer
// we grow to before treating the entry as unreadable.
constexpr size_t kMaxLookupBuffer = size_t{1} << 20;

class SystemHostEnv final : public HostEnv {
 public:
  bool identify(Identity* id) override {
    struct utsname names;
    if (::uname(&names) != 0) return false;
    id->nodeName = names.nodename;
    id->systemName = names.sysname;
    id->release = names.release;
    id->machine = names.machine;
    return true;
  }

  // True with no addresses when the answer is not IPv4 (an AF_INET6 entry has 16-byte addresses);
  // false when the lookup errs or finds no entry.
  bool resolveHost(const std::string& name, HostAnswer* answer) override {
    std::vector<char> buffer(4096);
    struct hostent entry;
    struct hostent* result = nullptr;
    int error = 0;
    for (;;) {
      int rc =
          ::gethostbyname_r(name.c_str(), &entry, buffer.data(), buffer.size(), &result, &error);
      // 4096 grows to 8192, 16384 and on; at 1048576, after eight doublings, another ERANGE is not
      // retried and the nonzero rc below returns false.
      if (rc == ERANGE && buffer.size() < kMaxLookupBuffer) {
        buffer.resize(buffer.size() * 2);
        continue;
      }
      if (rc != 0 || result == nullptr) return false;
      break;
    }
    answer->officialName = result->h_name != nullptr ? result->h_name : "";
    answer->addresses.clear();
    if (result->h_addrtype != AF_INET || result->h_length != sizeof(struct in_addr)) return true;
    for (char** address = result->h_addr_list; *address != nullptr; ++address) {
      char text[INET_ADDRSTRLEN];
      // An address inet_ntop cannot format is skipped, not reported.
      if (::inet_ntop(AF_INET, *address, text, sizeof text) != nullptr)
        answer->addresses.emplace_back(text);
    }
    return true;
  }

  bool getEnv(const std::string& name, std::string* value) override {
    const char* text = ::getenv(name.c_str());
    if (text == nullptr) return false;
    *value = text;
    return true;
  }

  // An unknown uid is no error for getpwuid_r: rc is 0 and result null, which gives false. The
  // buffer runs from 1024 to 1048576 in ten doublings.
  bool findUserName(uint32_t uid, std::string* name) override {
    std::vector<char> buffer(1024);
    struct passwd entry;
    struct passwd* result = nullptr;
    for (;;) {
      int rc = ::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &result);
      if (rc == ERANGE && buffer.size() < kMaxLookupBuffer) {
        buffer.resize(buffer.size() * 2);
        continue;
      }
      if (rc != 0 || result == nullptr || result->pw_name == nullptr) return false;
      *name = result->pw_name;
      return true;
    }
  }

  bool findGroupName(uint32_t gid, std::string* name) override {
    std::vector<char> buffer(1024);
    struct group entry;
    struct group* result = nullptr;
    for (;;) {
      int rc = ::getgrgid_r(static_cast<gid_t>(gid), &entry, buffer.data(), buffer.size(), &result);
      if (rc == ERANGE && buffer.size() < kMaxLookupBuffer) {
        buffer.resize(buffer.size() * 2);
        continue;
      }
      if (rc != 0 || result == nullptr || result->gr_name == nullptr) return false;
      *name = result->gr_name;
      return true;
    }
  }

  // Entries keep database order; one without a name is kept with an empty name.
  std::vector<UserRecord> listUsers() override {
    std::vector<UserRecord> users;
    ::setpwent();
    while (struct passwd* entry = ::getpwent()) {
      UserRecord record;
      if (entry->pw_name != nullptr) record.name = entry->pw_name;
      record.uid = entry->pw_uid;
      record.gid = entry->pw_gid;
      users.push_back(std::move(record));
    }
    ::endpwent();
    return users;
  }

  std::vector<GroupRecord> listGroups() override {
    std::vector<GroupRecord> groups;
    ::setgrent();
    while (struct group* entry = ::getgrent()) {
      GroupRecord record;
      if (entry->gr_name != nullptr) record.name = entry->gr_name;
      record.gid = entry->gr_gid;
      // A group without a member list gets an empty members vector.
      if (entry->gr_mem != nullptr)
        for (char** member = entry->gr_mem; *member != nullptr; ++member)
          record.members.emplace_back(*member);
      groups.push_back(std::move(record));
    }
    ::endgrent();
    return groups;
  }

  uint32_t realUserId() override { return static_cast<uint32_t>(::getuid()); }
};

}  // namespace

// Built on first use; C++ makes that construction safe when threads race to it.
HostEnv& HostEnv::system() {
  static SystemHostEnv host;
  return host;
}

}  // namespace Zorvat
