// The FlexNet licence servers that the licence manager's own set-up recorded in the registry:
// one subkey per server, its "license" value naming the licence files or port@host texts.

#include <string>
#include <vector>

#include "common/SystemInfo.h"
#include "logconf/LoggerUnit.h"
#include "seatrak/LicenseTypeRegistry.h"
#include "seatrak/Seatrak.h"

namespace Zorvat {

namespace {

constexpr int kMsgServersUnreadable = 37;
constexpr int kMsgServerWithoutLicense = 38;
constexpr int kMsgNoDataLog = 29;

constexpr char kLicenseValue[] = "license";

// The class whose copy constructor makes the discovered objects. A SimpleFlex is no Flex: it
// is copied as what it is, so that its own settings (a licence server among them) go with it.
const LicenseTypeClass* copyClassOf(const LicenseType& configured) {
  return LicenseTypeRegistry::find(configured.getType() == "SimpleFlex" ? "SimpleFlex" : "Flex");
}

}  // namespace

std::string Seatrak::flexServersKey = "SOFTWARE\\FLEXlm License Manager";

void Seatrak::discoverFlexServers(LicenseTypeList& types, SmartPointer<LicenseType> configured,
                                  const std::string& fileBase, const std::string& entryKey) {
  const bool view32 = SystemInfo::x64();
  const std::string& entryName = configured.get()->getEntryName();
  const std::string serversKey = SystemInfo::getRoot() + "\\" + flexServersKey;
  std::vector<std::string> servers;
  if (!SystemInfo::getSubKeys(flexServersKey, servers, view32)) {
    logger().error(kMsgServersUnreadable);
    noteSkippedEntry(entryName, "the registry key " + serversKey +
                                    ", which lists the FlexNet licence servers, cannot be read.");
    return;
  }
  const LicenseTypeClass* kind = copyClassOf(*configured.get());
  if (kind == nullptr || kind->copy == nullptr) return;
  for (const std::string& server : servers) {
    // The value is read before anything is made for the server, so that a server without
    // one leaves no empty data log behind.
    std::string files;
    // The entry goes on for the other servers: the note names the server it is skipped for.
    const std::string skipped = "Entry " + entryName + " is skipped for the licence server " +
                                server + " listed in the registry key " + serversKey + ": ";
    if (SystemInfo::getSystemInfo(flexServersKey + "\\" + server, kLicenseValue, files, view32) !=
        SystemInfo::kDone) {
      logger().warning(kMsgServerWithoutLicense, LoggerUnit::params() << server);
      addNote(skipped + "it names no licence file.");
      continue;
    }
    SmartPointer<LicenseType> copy(kind->copy(*configured.get()));
    LicenseType& type = *copy.get();
    // An object without its data log would poll for nothing: it is left out, as every other
    // copy of an entry is.
    if (!type.createOutputWriter(fileBase)) {
      logger().error(kMsgNoDataLog);
      continue;
    }
    qualifyStatusLogs(type, server);
    // Without its licence files the object could not be built, and the run would say the
    // whole entry is not polled.
    if (!type.setLicenseFiles(files)) {
      addNote(skipped + "none of its licence files \"" + files + "\" exists.");
      continue;
    }
    addLicenseType(types, copy, entryKey, type.getStatusArguments());
  }
}

}  // namespace Zorvat
