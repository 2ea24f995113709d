/*
 * Keeps the table of licence types as rows of plain function pointers and answers the factory's
 * lookups from it. builtInRows lists the built-in rows. rows() holds one process-wide mutable copy
 * made on first use, which find, keyOf and table read and which install and reset change. A row's
 * functions reach the concrete class through templates: make and copyOf construct or copy it. The
 * configure helpers cast the LicenseType back to the class their row names and read the entry's
 * own keys through LicenseTypeEntry, whose getters prefix the entry's key.
 */
#include "seatrak/LicenseTypeRegistry.h"

#include <vector>

#include "logconf/ConfReader.h"
#include "seatrak/licensetypes/Abaqus.h"
#include "seatrak/licensetypes/Altair.h"
#include "seatrak/licensetypes/Beta.h"
#include "seatrak/licensetypes/ClearCase.h"
#include "seatrak/licensetypes/DSLS.h"
#include "seatrak/licensetypes/EOD.h"
#include "seatrak/licensetypes/EasyCopy.h"
#include "seatrak/licensetypes/Flex.h"
#include "seatrak/licensetypes/GNS.h"
#include "seatrak/licensetypes/GenericLicense.h"
#include "seatrak/licensetypes/GreenHill.h"
#include "seatrak/licensetypes/LMX.h"
#include "seatrak/licensetypes/LUM.h"
#include "seatrak/licensetypes/LsDyna.h"
#include "seatrak/licensetypes/MathLM.h"
#include "seatrak/licensetypes/RLM.h"
#include "seatrak/licensetypes/SPLM.h"
#include "seatrak/licensetypes/STI.h"
#include "seatrak/licensetypes/SelectiveFlex.h"
#include "seatrak/licensetypes/Sentinel.h"
#include "seatrak/licensetypes/SimpleFlex.h"
#include "seatrak/licensetypes/SlickEdit.h"
#include "seatrak/licensetypes/Vector.h"
#ifdef _WIN32
#include "seatrak/licensetypes/TerminalServer.h"
#endif

namespace Zorvat {

namespace {

// Instantiated once per class in the table; its address is the row's create pointer.
template <typename T>
LicenseType* make() {
  return new T();
}

// other must really be a T, the row's own class: the static_cast is unchecked, and the new object
// comes from T's copy constructor.
template <typename T>
LicenseType* copyOf(const LicenseType& other) {
  return new T(static_cast<const T&>(other));
}

// Flex and SelectiveFlex: the host facts and the arguments of the version query.
void configureFlex(LicenseType& object, const LicenseTypeEntry& entry) {
  // The rows that use this function must make objects that are Flex objects, since the cast is not
  // checked.
  auto& flex = static_cast<Flex&>(object);
  if (!entry.hostName.empty()) flex.setHostName(entry.hostName);
  // The FQDN choice is taken only together with a domain name; without one the object keeps its
  // own setting.
  if (!entry.domainName.empty()) {
    flex.setDomainName(entry.domainName);
    flex.setUseFqdnNames(entry.useFqdnNames);
  }
  // Set even when the key is missing: getString then leaves the string empty, so such an entry
  // sets empty version arguments.
  std::string versionArguments;
  entry.getString("status-command.arguments-version", versionArguments);
  flex.setVersionArguments(versionArguments);
}

// SimpleFlex: the host facts, the version query and the licence server polled in place of the
// licence files.
void configureSimpleFlex(LicenseType& object, const LicenseTypeEntry& entry) {
  auto& simpleFlex = static_cast<SimpleFlex&>(object);
  if (!entry.hostName.empty()) simpleFlex.setHostName(entry.hostName);
  if (!entry.domainName.empty()) {
    simpleFlex.setDomainName(entry.domainName);
    simpleFlex.setUseFqdnNames(entry.useFqdnNames);
  }
  std::string versionArguments;
  entry.getString("status-command.arguments-version", versionArguments);
  simpleFlex.setVersionArguments(versionArguments);
  std::string server;
  // The server is set only when the key is found; otherwise the object keeps what it was made
  // with.
  if (entry.getString("license-server", server)) simpleFlex.setLicenseServer(server);
}

// The types whose only key of their own is the licence server their tool is run against.
template <typename T>
void configureLicenseServer(LicenseType& object, const LicenseTypeEntry& entry) {
  // T must be the row's class, as the cast is not checked; a missing key leaves the object as
  // made.
  std::string server;
  if (entry.getString("license-server", server)) static_cast<T&>(object).setLicenseServer(server);
}

void configureLum(LicenseType& object, const LicenseTypeEntry& entry) {
  configureLicenseServer<LUM>(object, entry);
  std::string arguments;
  // LUM's key is spelled with an underscore, like the two LS-DYNA keys, unlike the hyphenated keys
  // of the other types.
  if (entry.getString("status-command.license_arguments", arguments)) {
    static_cast<LUM&>(object).setLicenseArguments(arguments);
  }
}

// The setOffline function of the LUM row, the only row that has one.
void setLumOffline(LicenseType& object) { static_cast<LUM&>(object).setOffline(); }

void configureLsDyna(LicenseType& object, const LicenseTypeEntry& entry) {
  configureLicenseServer<LsDyna>(object, entry);
  auto& lsDyna = static_cast<LsDyna&>(object);
  std::string arguments;
  if (entry.getString("status-command.server_arguments", arguments)) {
    lsDyna.setServerArguments(arguments);
  }
  // Emptied so the second read starts from an empty string as the first did, not from the server
  // arguments just read.
  arguments.clear();
  if (entry.getString("status-command.product_arguments", arguments)) {
    lsDyna.setProductArguments(arguments);
  }
}

void configureDsls(LicenseType& object, const LicenseTypeEntry& entry) {
  configureLicenseServer<DSLS>(object, entry);
  std::string password;
  // Read with getSecret so the password stays out of the log; a missing key sets no password.
  if (entry.getSecret("password", password)) static_cast<DSLS&>(object).setPassword(password);
}

// Every type name of the configuration language with its key. A class that is not part of
// this build has no functions yet; TerminalServer exists only in the Windows build.
std::vector<LicenseTypeClass> builtInRows() {
  // Rows keep this order in table(), and find returns the first row of a name. Outside Windows the
  // TerminalServer row has only its names, so find knows the type while the factory cannot make
  // it.
  return {
      {"Flex", "flex", &make<Flex>, &copyOf<Flex>, &configureFlex, nullptr},
      {"Abaqus", "elan", &make<Abaqus>, &copyOf<Abaqus>, nullptr, nullptr},
      {"LUM", "lum", &make<LUM>, &copyOf<LUM>, &configureLum, &setLumOffline},
      {"SimpleFlex", "simpleflex", &make<SimpleFlex>, &copyOf<SimpleFlex>, &configureSimpleFlex,
       nullptr},
      {"ClearCase", "clearcase", &make<ClearCase>, &copyOf<ClearCase>, nullptr, nullptr},
      {"SelectiveFlex", "selectiveflex", &make<SelectiveFlex>, &copyOf<SelectiveFlex>,
       &configureFlex, nullptr},
      {"Sentinel", "sentinel", &make<Sentinel>, &copyOf<Sentinel>, nullptr, nullptr},
      {"RLM", "rlm", &make<RLM>, &copyOf<RLM>, nullptr, nullptr},
      {"EOD", "eod", &make<EOD>, &copyOf<EOD>, nullptr, nullptr},
      {"MathLM", "mathlm", &make<MathLM>, &copyOf<MathLM>, &configureLicenseServer<MathLM>,
       nullptr},
      {"LM-X", "lmx", &make<LMX>, &copyOf<LMX>, &configureLicenseServer<LMX>, nullptr},
      {"GreenHill", "greenhill", &make<GreenHill>, &copyOf<GreenHill>, nullptr, nullptr},
      {"STI", "sti", &make<STI>, &copyOf<STI>, nullptr, nullptr},
      {"SlickEdit", "slickedit", &make<SlickEdit>, &copyOf<SlickEdit>,
       &configureLicenseServer<SlickEdit>, nullptr},
      {"LS-DYNA", "lsdyna", &make<LsDyna>, &copyOf<LsDyna>, &configureLsDyna, nullptr},
      {"Vector", "vector", &make<Vector>, &copyOf<Vector>, nullptr, nullptr},
      {"GenericLicense", "genericlicense", &make<GenericLicense>, &copyOf<GenericLicense>, nullptr,
       nullptr},
      {"DSLS", "dsls", &make<DSLS>, &copyOf<DSLS>, &configureDsls, nullptr},
      {"EasyCopy", "easycopy", &make<EasyCopy>, &copyOf<EasyCopy>, nullptr, nullptr},
      {"Beta", "beta", &make<Beta>, &copyOf<Beta>, nullptr, nullptr},
      {"SPLM", "splm", &make<SPLM>, &copyOf<SPLM>, nullptr, nullptr},
      {"GNS", "gns", &make<GNS>, &copyOf<GNS>, &configureLicenseServer<GNS>, nullptr},
      {"Altair", "altair", &make<Altair>, &copyOf<Altair>, &configureLicenseServer<Altair>,
       nullptr},
#ifdef _WIN32
      {"TerminalServer", "terminalserver", &make<TerminalServer>, &copyOf<TerminalServer>, nullptr,
       nullptr},
#else
      {"TerminalServer", "terminalserver", nullptr, nullptr, nullptr, nullptr},
#endif
  };
}

std::vector<LicenseTypeClass>& rows() {
  // A function-local static, built from builtInRows on the first call (C++11 makes that
  // initialization thread-safe) and shared by every caller for the rest of the process.
  static std::vector<LicenseTypeClass> table = builtInRows();
  return table;
}

}  // namespace

bool LicenseTypeEntry::getString(const std::string& child, std::string& value) const {
  // Without a reader nothing can be found. The full key joins the entry key and the child with a
  // dot: key "seatrak.license-types.lab" and child "license-server" read
  // "seatrak.license-types.lab.license-server".
  if (configuration == nullptr) return false;
  return configuration->getString(key + "." + child, value, true) == ConfReader::kFound;
}

bool LicenseTypeEntry::getSecret(const std::string& child, std::string& value) const {
  // The same key rule as getString, through the reader's secret lookup.
  if (configuration == nullptr) return false;
  return configuration->getSecret(key + "." + child, value, true) == ConfReader::kFound;
}

bool LicenseTypeEntry::getBool(const std::string& child, bool& value) const {
  if (configuration == nullptr) return false;
  // Only a found value counts; any other result of the reader answers false.
  return configuration->getBool(key + "." + child, value) == ConfReader::kFound;
}

// The returned pointer points into the vector of rows(), so install, which may append, and reset
// can leave it invalid.
const LicenseTypeClass* LicenseTypeRegistry::find(const std::string& typeName) {
#ifdef _WIN32
  // Older configurations name the terminal-session type in lower case.
  if (typeName == "termserver" || typeName == "terminalserver") return find("TerminalServer");
#endif
  // An exact, case-sensitive comparison: "flex" finds nothing, only "Flex" does.
  for (const LicenseTypeClass& row : rows()) {
    if (typeName == row.name) return &row;
  }
  return nullptr;
}

std::string LicenseTypeRegistry::keyOf(const std::string& typeName) {
  const LicenseTypeClass* row = find(typeName);
  // An unknown name gives ""; for a known one the row's key is copied.
  return row == nullptr ? std::string() : std::string(row->key);
}

// Returns a copy of the rows, so a caller's changes to it leave the registry as it is.
std::vector<LicenseTypeClass> LicenseTypeRegistry::table() { return rows(); }

void LicenseTypeRegistry::install(const LicenseTypeClass& row) {
  for (LicenseTypeClass& existing : rows()) {
    // The name decides: a row with the name of an existing type replaces it in place, keeping its
    // position in the table; a new name goes to the end.
    if (std::string(existing.name) == row.name) {
      existing = row;
      return;
    }
  }
  rows().push_back(row);
}

// Drops every installed row and restores the built-in ones; pointers taken from find before this
// are no longer valid.
void LicenseTypeRegistry::reset() { rows() = builtInRows(); }

}  // namespace Zorvat
