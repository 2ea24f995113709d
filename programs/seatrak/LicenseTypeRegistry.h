#pragma once

#include <string>
#include <vector>

namespace Zorvat {

class ConfReader;
class LicenseType;

// One configuration entry under "seatrak.license-types" as the class-specific set-up of a
// licence type sees it, with the host facts the FlexNet family needs. Owns nothing; the
// reader outlives the entry.
struct LicenseTypeEntry {
  ConfReader* configuration = nullptr;
  // "seatrak.license-types.<name>"
  std::string key;
  std::string hostName;
  std::string domainName;
  bool useFqdnNames = false;

  // The trimmed String value of key + "." + child; false (value untouched) when unreadable.
  bool getString(const std::string& child, std::string& value) const;
  // The same for a value that holds a secret: it is never logged.
  bool getSecret(const std::string& child, std::string& value) const;
  // The Bool value of key + "." + child; false (value untouched) when unreadable.
  bool getBool(const std::string& child, bool& value) const;
};

// What the licence-type factory knows of one licence-manager type: the name an entry's
// ".type" key gives, the key that -X and -F select by, and the class behind them. Every type
// name of the configuration language has a row; a row without `create` is a type whose class
// this build does not have, and an entry of that type is refused as an unknown type.
//
// To register a class, fill in its row in LicenseTypeRegistry.cpp:
//   {"Sentinel", "sentinel", &make<Sentinel>, &copyOf<Sentinel>, nullptr, nullptr},
// and give it a configure function when its entries have keys of their own, as
// configureLicenseServer<GNS> reads "<entry>.license-server" for GNS.
struct LicenseTypeClass {
  const char* name;
  const char* key;
  // A new object with the class's defaults.
  LicenseType* (*create)();
  // A copy of a configured object for one licence file, feature or variant; null for a class
  // that is never copied.
  LicenseType* (*copy)(const LicenseType& other);
  // Reads the keys that only this class has; null when there are none.
  void (*configure)(LicenseType& object, const LicenseTypeEntry& entry);
  // Turns a copy into the variant that reports the offline status; null for every class but
  // the one that has such a variant.
  void (*setOffline)(LicenseType& object);
};

// The type table. Rows are read by the factory of the one start-up thread; `install` is for
// tests, which stand classes of their own in for a type.
class LicenseTypeRegistry {
 public:
  LicenseTypeRegistry() = delete;

  // The row of a type name (exact, with case); null for a name the language does not know.
  static const LicenseTypeClass* find(const std::string& typeName);
  // The type key of a type name; "" for an unknown name.
  static std::string keyOf(const std::string& typeName);
  // A copy of every row, in table order: what a listing of the known types reads.
  static std::vector<LicenseTypeClass> table();
  // Puts row in place of the row of its name, or appends it.
  static void install(const LicenseTypeClass& row);
  // The built-in rows again.
  static void reset();
};

}  // namespace Zorvat
