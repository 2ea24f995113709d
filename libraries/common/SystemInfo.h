#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zorvat {

// One entry of the settings store: its type (SystemInfo::kString or SystemInfo::kLong) and
// its text as stored (a long entry keeps its decimal text).
struct InfoValue {
  int32_t type = 0;
  std::string value;
};

// Path of the store file. It takes the value of ZORVAT_ENV whenever an operation finds that
// variable set, and keeps the last such value when the variable goes away.
extern std::string ConfigFile;
// The entries of the running operation, ordered bytewise by key; empty between operations.
extern std::map<std::string, InfoValue> ValueMap;

// Reads the store into ValueMap, the first of a repeated key winning. Returns SystemInfo::kDone,
// or SystemInfo::kUnreadable (ValueMap then empty) when the file cannot be read or holds a line
// with an unknown type name.
int32_t readInfoData();
// Writes ValueMap to ConfigFile + ".temp" and moves that onto the store. Returns true when the
// store was replaced (or ValueMap is empty and nothing was to be done); on failure the store is
// as it was and no ".temp" file is left behind.
bool saveInfoData();

// The machine's store of typed settings. On Linux it is one text file of "key:type=value"
// lines (for example "StartupDebugLevel:long=2"), by default "/var/opt/zorvat/etc/zorvat.conf"
// or the file that ZORVAT_ENV names. Every operation reads the whole file; a set writes it
// back as a whole under the named process lock ConfigFile + ".lock", so writers of different
// processes exclude each other and readers see either the old or the new file.
// On Windows the store is the registry: one value per setting (REG_SZ or REG_DWORD) of the
// product key below the root hive, the key ZORVAT_ENV names when it exists; texts have their
// "${name}" references to other settings filled, and ConfigFile names the product key.
// Thread rule: the store's state is process-wide and unlocked; call it from one thread at a
// time. The root, sub-key and raw-value operations serve the Windows registry form only.
class SystemInfo {
 public:
  // Entry types.
  static constexpr int32_t kString = 0;
  static constexpr int32_t kLong = 1;

  // Results of the get and set operations.
  static constexpr int32_t kDone = 0;
  static constexpr int32_t kUnreadable = 1;  // store missing, unreadable or holding a bad line
  static constexpr int32_t kNoKey = 2;       // get: the key is not in the store
  static constexpr int32_t kWrongType = 3;   // the key holds an entry of the other type
  static constexpr int32_t kLocked = 4;      // set: another writer holds the store's lock
  static constexpr int32_t kNotSaved = 5;    // set: the new store could not be written
  // set: the key holds ':', '=', CR or LF, or the value holds CR or LF; such an entry would
  // be written as a line that does not read back and would make the whole store unreadable.
  static constexpr int32_t kBadEntry = 6;

  // Five texts of the Windows form; nothing on Linux reads or writes them.
  struct AppInfoDef {
    std::string company;
    std::string product;
    std::string version;
    std::string installDir;
    std::string description;
  };

  // Prefix of the composed keys; always empty on Linux.
  static std::string Root;
  static AppInfoDef AppInfo;

  static int32_t getSystemInfo(const std::string& key, std::string& value);
  static int32_t getSystemInfo(const std::string& key, long& value);
  static int32_t getClientSystemInfo(const std::string& key, std::string& value);
  static int32_t getClientSystemInfo(const std::string& key, long& value);
  static int32_t getServerSystemInfo(const std::string& key, std::string& value);
  static int32_t getServerSystemInfo(const std::string& key, long& value);
  // The forms above for the composed key Root + key + name; flag is not used on Linux.
  static int32_t getSystemInfo(const std::string& key, const std::string& name, std::string& value,
                               bool flag);
  static int32_t getSystemInfo(const std::string& key, const std::string& name, long& value,
                               bool flag);

  static int32_t setSystemInfo(const std::string& key, const std::string& value);
  static int32_t setSystemInfo(const std::string& key, long value);
  static int32_t setClientSystemInfo(const std::string& key, const std::string& value);
  static int32_t setClientSystemInfo(const std::string& key, long value);
  static int32_t setServerSystemInfo(const std::string& key, const std::string& value);
  static int32_t setServerSystemInfo(const std::string& key, long value);
  static int32_t setSystemInfo(const std::string& key, const std::string& name,
                               const std::string& value, bool flag);
  static int32_t setSystemInfo(const std::string& key, const std::string& name, long value,
                               bool flag);

  // Copies the environment variable's text to value and answers true when it is set;
  // otherwise answers false and leaves value as it was.
  static bool getEnv(const std::string& name, std::string& value);

  // Root, or "HKEY_LOCAL_MACHINE" when Root is empty (always on Linux).
  static std::string getRoot();
  // Does nothing on Linux and answers false.
  static bool setRoot(const std::string& root);
  // Whether the machine is 64-bit.
  static bool x64();
  // Do nothing on Linux and answer true; the list stays untouched.
  static bool getSubKeys(const std::string& key, std::vector<std::string>& subKeys, bool flag);
  static bool setSystemInfo(const std::string& key, const std::string& name, long type,
                            const void* data, long size, bool flag);
  // Does nothing on Linux.
  static void createMap();
  // The registry location of the store; empty on Linux.
  static std::string getZorvatLocation(const std::string& key);

  // Where the store is looked for and what is there, for start-up to name a store it goes
  // without: the one ZORVAT_ENV names (as messages name it, with its root on Windows; "" when
  // the variable is unset) and whether it exists, and the one every operation reads in its
  // place (ConfigFile: the same on Linux, the default product key on Windows) and whether that
  // exists and can be read (on Linux: every line is of the form "key:type=value").
  struct Location {
    std::string named;
    bool namedExists = false;
    std::string used;
    bool usedExists = false;
    bool usedReadable = false;
  };
  static Location locate();
};

}  // namespace Zorvat
