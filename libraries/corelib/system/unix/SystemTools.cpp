/*
 * Gathers the Unix system details: obtainDetails runs the obtain steps in a fixed order and then
 * sets DetailsObtained. Facts come from SystemHost::current(), the LANG, DISPLAY and HOME
 * variables, and /proc/self/statm. Some steps read details written by earlier ones: obtainDomain
 * reads MachineName, obtainHostName reads Domain, and obtainKeyboardLanguage reads OsLanguage, so
 * reordering them changes the results. The other calls answer each request afresh: standard
 * directories, groups and their members, the node's IPv4 addresses, detaching into a background
 * process, and memory use from resident and shared page counts.
 */
#include "corelib/system/SystemTools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "corelib/base/EnvTools.h"
#include "corelib/base/StringTools.h"
#include "corelib/file/FileTools.h"

namespace ZorvatCorelib {

namespace {

// The next whitespace-separated decimal number of text from pos, as a signed 32-bit value
// (values beyond its range are clamped); 0 when there is none.
std::int32_t nextNumber(const std::string& text, std::size_t& pos) {
  while (pos < text.size() && std::strchr(" \t\r\n", text[pos]) != nullptr) ++pos;
  // Only one sign is taken, and a sign with no digits after it gives 0.
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  long long value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // Once the value passes INT_MAX, the remaining digits are still consumed but no longer added,
    // so it never exceeds INT_MAX*10+9. For example, "9999999999" stops growing at its tenth digit
    // and is then clamped.
    if (value <= INT_MAX) value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  if (value > INT_MAX) value = INT_MAX;
  // A clamped negative value gives -2147483647, not INT_MIN.
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

// obtainOsLanguage must come before obtainKeyboardLanguage, which derives its value from
// OsLanguage.
void SystemTools::obtainDetails() {
  obtainSystemInfo();
  obtainOsBits();
  obtainPlatform();
  obtainOsLanguage();
  obtainKeyboardLanguage();
  obtainKeyboardType();
  obtainUser();
  obtainDisplay();
  obtainEndian();
  // The flag is set only after every step has written its detail.
  DetailsObtained = true;
}

void SystemTools::obtainSystemInfo() {
  // A record that cannot be read leaves every field empty; the steps below then give empty
  // texts or "[unknown]" rather than reading what the call did not write.
  SystemHost::Identity id;
  // The result is ignored, since a failed identification leaves id empty.
  SystemHost::current().identify(&id);
  detail(Architecture) = id.machine;
  detail(MachineName) = pureNodename(id.nodeName);
  obtainOs(id);
  obtainOsVersion(id);
  // This must follow the MachineName step, which it reads.
  obtainDomain();
  // This must follow obtainDomain, which it reads through Domain.
  obtainHostName(id);
  processHostName();
  // Clears the session detail; the argument is not used.
  obtainSession(0);
}

void SystemTools::obtainOs(const SystemHost::Identity& id) {
  std::string os = id.systemName;
  StringTools::lower(os);
  // For example, "Linux" becomes "linux"; an empty system name gives "[unknown]".
  detail(Os) = os.empty() ? "[unknown]" : os;
}

void SystemTools::obtainOsVersion(const SystemHost::Identity& id) {
  std::string release = id.release;
  const std::string numbers = StringTools::split(release, '-');
  std::string version;
  for (std::string& part : StringTools::splitVector(numbers, '.', 0, true)) {
    // A part of one digit gets a leading zero, so parts 5, 15 and 0 give "051500".
    if (part.size() == 1) part.insert(part.begin(), '0');
    version += part;
  }
  detail(OsVersion) = version;
}

void SystemTools::obtainDomain() {
  const std::string machine = detail(MachineName);
  SystemHost::HostEntry entry;
  // Without a node name there is nothing to ask the resolver about.
  if (machine.empty() || !SystemHost::current().lookupHost(machine, &entry)) {
    detail(Domain) = "[unknown]";
    return;
  }
  // For example, canonical "node.lan.local" gives "lan.local". A name without a dot gives
  // "[nodomain]", and a trailing dot such as "node." leaves an empty text, which gives
  // "[unknown]".
  const std::size_t dot = entry.canonicalName.find('.');
  std::string domain =
      dot == std::string::npos ? "[nodomain]" : entry.canonicalName.substr(dot + 1);
  detail(Domain) = domain.empty() ? "[unknown]" : domain;
}

void SystemTools::obtainHostName(const SystemHost::Identity& id) {
  std::string name = id.nodeName;
  const std::string domain = detail(Domain);
  // The domain is appended only to a non-empty node name that has no dot yet and only when the
  // domain is known.
  if (!name.empty() && name.find('.') == std::string::npos && !domain.empty() &&
      domain != "[unknown]") {
    name += "." + domain;
  }
  detail(HostName) = name;
}

void SystemTools::obtainOsLanguage() {
  std::string language;
  // An unset LANG, or the plain "C" locale, counts as "en_US.UTF-8".
  if (!EnvTools::get("LANG", language) || language == "C") language = "en_US.UTF-8";
  detail(OsLanguage) = language;
}

void SystemTools::obtainKeyboardLanguage() {
  const std::string language = detail(OsLanguage);
  // "en_US.UTF-8" gives "US:en". A text too short to hold a language and a country part
  // gives no keyboard language.
  if (language.size() < 3) {
    detail(KeyboardLanguage).clear();
    return;
  }
  // Texts of three or four characters give shortened parts; for example, "de_" gives ":de".
  detail(KeyboardLanguage) = language.substr(3, 2) + ":" + language.substr(0, 2);
}

// A fixed value; the keyboard type is not looked up.
void SystemTools::obtainKeyboardType() { detail(KeyboardType) = "[undef]"; }

void SystemTools::obtainUser() {
  SystemHost& host = SystemHost::current();
  std::string name;
  // A real user id without a password entry has no name to show.
  if (!host.userName(host.realUserId(), &name)) name.clear();
  detail(User) = name;
}

void SystemTools::obtainSession(int /*unused*/) { detail(Session).clear(); }

void SystemTools::obtainDisplay() {
  std::string display;
  if (!EnvTools::get("DISPLAY", display)) display = "0.0";
  detail(Display) = display;
}

// Always "64", whatever the system is.
void SystemTools::obtainOsBits() { detail(OsBits) = "64"; }

// Does nothing, whatever the address.
void SystemTools::openURL(const std::string& /*url*/) {}

std::string SystemTools::obtainDir(DirCode code) {
  std::string home;
  // An unset HOME leaves home empty, so the home cases return "" and the temporary ones fall to
  // "/tmp".
  EnvTools::get("HOME", home);
  switch (code) {
    case CurPersonal:
    case AllDocuments:
    case AllStartMenu:
    case AllStartMenuPrograms:
    case AllStartMenuStartup:
    case AllDesktop:
    case AllAppData:
      return home;
    case CurDesktop:
    case CurAppData:
    case CurStartMenu:
    case CurStartMenuPrograms:
    case CurStartMenuStartup:
    case CurTemp:
      // "$HOME/tmp" is used only when both it and HOME are directories.
      if (FileTools::isDir(home) && FileTools::isDir(home + "/tmp")) return home + "/tmp";
      return "/tmp";
    case SysFonts:
    case SysWindows:
    case SysSystem:
      return "/";
    case SysPrograms:
      return "/sbin";
    case SysProgramsCommon:
      return "/bin";
    case SysTemp:
      return "/tmp";
    case DirNone:
      break;
  }
  // Reached for DirNone and for any code not listed.
  return std::string();
}

std::set<std::string> SystemTools::obtainGroups() {
  std::set<std::string> names;
  for (const SystemHost::GroupEntry& group : SystemHost::current().listGroups()) {
    // The set merges duplicate names, and a group without a name adds "".
    names.insert(group.name);
  }
  return names;
}

std::set<std::string> SystemTools::obtainGroupUsers(const std::string& group) {
  // The whole group database is read on every call; only the first group with this name is used.
  for (const SystemHost::GroupEntry& entry : SystemHost::current().listGroups()) {
    if (entry.name == group)
      return std::set<std::string>(entry.members.begin(), entry.members.end());
  }
  return std::set<std::string>();
}

// Identifies and resolves the node anew rather than reading the stored details; either failure
// gives an empty list.
std::vector<std::string> SystemTools::obtainIP() {
  SystemHost& host = SystemHost::current();
  SystemHost::Identity id;
  if (!host.identify(&id)) return std::vector<std::string>();
  SystemHost::HostEntry entry;
  if (!host.lookupHost(id.nodeName, &entry)) return std::vector<std::string>();
  return entry.addresses;
}

std::string SystemTools::obtainDiskSerial(const std::string& /*drive*/) { return "[unknown]"; }

// Returns true in the process that should go on, and false in the parent or when fork fails.
// "--nodetach" as the first argument keeps the current process and only sets the umask.
bool SystemTools::detachFromParent(int argc, char** argv) {
  if (argc > 1 && argv != nullptr && argv[1] != nullptr &&
      std::strcmp(argv[1], "--nodetach") == 0) {
    ::umask(022);
    return true;
  }
  const pid_t child = ::fork();
  if (child != 0) return false;  // the parent, and a failed fork
  ::setsid();
  // Closes every descriptor from the table size down to 0, including standard input, output and
  // error.
  for (int fd = ::getdtablesize(); fd >= 0; --fd) ::close(fd);
  // Every descriptor is free now, so the null device becomes the standard input, and its two
  // copies the standard output and error.
  if (::open("/dev/null", O_RDWR) == 0) {
    for (int target = 1; target <= 2; ++target) {
      // A failed copy ends the loop, leaving the remaining standard descriptors closed.
      if (::dup2(0, target) < 0) break;
    }
  }
  ::umask(022);
  return true;
}

// statm gives, in pages, the total size, then the resident count, then the shared count. An
// unreadable file leaves both outputs at 0.
void SystemTools::readMemoryPages(std::int32_t& resident, std::int32_t& shared) {
  resident = 0;
  shared = 0;
  std::string text;
  if (!SystemHost::current().readSmallFile("/proc/self/statm", &text)) return;
  std::size_t pos = 0;
  nextNumber(text, pos);  // total pages
  resident = nextNumber(text, pos);
  shared = nextNumber(text, pos);
}

std::uint64_t SystemTools::getCurrentRSS() {
  std::int32_t resident = 0;
  std::int32_t shared = 0;
  readMemoryPages(resident, shared);
  if (resident <= 0) return 0;
  // For example, 2500 pages of 4096 bytes give 10240000 bytes.
  return static_cast<std::uint64_t>(resident) * SystemHost::current().pageSize();
}

std::uint64_t SystemTools::getPrivateUsage() {
  std::int32_t resident = 0;
  std::int32_t shared = 0;
  readMemoryPages(resident, shared);
  // The subtraction is done in long long so it cannot overflow; 2500 resident minus 700 shared
  // gives 1800 pages, or 7372800 bytes at 4096 per page.
  const long long pages = static_cast<long long>(resident) - shared;
  if (pages <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * SystemHost::current().pageSize();
}

}  // namespace ZorvatCorelib
