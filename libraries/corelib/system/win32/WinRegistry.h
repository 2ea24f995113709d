#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "corelib/base/Exception.h"
#include "corelib/base/ParamStream.h"

namespace ZorvatCorelib {

// Registry access of the Windows build. Keys are named by a hive name ("HKEY_LOCAL_MACHINE",
// exactly as written: no short forms, no other letter case) and a key path below it, so that
// callers never hold a registry handle: every operation opens its key, reads or writes one
// value and closes the key again before it returns or throws. Texts are narrow strings of the
// ANSI code page. With view64 set the 64-bit registry view is used.
//
// Failures are thrown as the nested classes below; only keyExists answers false instead.
// Paths below the product's own key ("SOFTWARE\Zorvat\Resources", with "Wow6432Node\" after
// "SOFTWARE\" on a 64-bit system) move below the key that the environment variable ZORVAT_ENV
// names, when that key exists (resolveKeyPath).
//
// Thread rule: the table of hive names is filled once, by the first call; make one call
// before two threads use the class at once. Everything else keeps no state.
class WinRegistry {
 public:
  // Registry value types of the typed operations.
  static constexpr std::uint32_t kText = 1;          // REG_SZ
  static constexpr std::uint32_t kExpandedText = 2;  // REG_EXPAND_SZ
  static constexpr std::uint32_t kNumber = 4;        // REG_DWORD
  static constexpr std::uint32_t kTextList = 7;      // REG_MULTI_SZ

  // A hive name outside the table, on a read. Value: the hive name.
  class Get_BadArguments : public Exception {
   public:
    Get_BadArguments(const std::string& location, ParamStream values);
    ~Get_BadArguments() override;
  };
  // The key may not be opened. Values: hive name, resolved key path.
  class Get_AccessDenied : public Exception {
   public:
    Get_AccessDenied(const std::string& location, ParamStream values);
    ~Get_AccessDenied() override;
  };
  // No such key (values: hive name, resolved key path), or a value that cannot be read from
  // an open key (values: display key, value name).
  class Get_NotFound : public Exception {
   public:
    Get_NotFound(const std::string& location, ParamStream values);
    ~Get_NotFound() override;
  };
  // Any other failure to open the key. Values: hive name, resolved key path.
  class Get_UnknownError : public Exception {
   public:
    Get_UnknownError(const std::string& location, ParamStream values);
    ~Get_UnknownError() override;
  };
  // The value has another type. Values: display key, value name, expected and actual type.
  class Get_WrongType : public Exception {
   public:
    Get_WrongType(const std::string& location, ParamStream values);
    ~Get_WrongType() override;
  };
  class Get_OutOfMemory : public Exception {
   public:
    Get_OutOfMemory();
    ~Get_OutOfMemory() override;
  };
  // A hive name outside the table, on a write or a key test. Value: the hive name.
  class Set_BadArguments : public Exception {
   public:
    Set_BadArguments(const std::string& location, ParamStream values);
    ~Set_BadArguments() override;
  };
  // Values: hive name and resolved key path when the key cannot be made or opened; display
  // key and value name when the value cannot be written.
  class Set_AccessDenied : public Exception {
   public:
    Set_AccessDenied(const std::string& location, ParamStream values);
    ~Set_AccessDenied() override;
  };
  // Any other failure; values as for Set_AccessDenied.
  class Set_UnknownError : public Exception {
   public:
    Set_UnknownError(const std::string& location, ParamStream values);
    ~Set_UnknownError() override;
  };
  class Set_OutOfMemory : public Exception {
   public:
    Set_OutOfMemory();
    ~Set_OutOfMemory() override;
  };

  WinRegistry() = delete;

  // A REG_SZ value without its trailing NUL bytes.
  static std::string getString(const std::string& hive, const std::string& key,
                               const std::string& valueName, bool view64);
  // A REG_DWORD value.
  static std::uint64_t getDWord(const std::string& hive, const std::string& key,
                                const std::string& valueName, bool view64);
  // A REG_MULTI_SZ value as its elements (see splitList).
  static std::list<std::string> getList(const std::string& hive, const std::string& key,
                                        const std::string& valueName, bool view64);
  // The bytes of a value of the expected type; texts (REG_SZ, REG_EXPAND_SZ) lose their
  // trailing NUL bytes. The empty value name names the key's default value.
  static std::string getRaw(const std::string& hive, const std::string& key,
                            const std::string& valueName, std::uint32_t expectedType, bool view64);

  // Writes the text's bytes, without a terminating NUL, as REG_SZ. Missing keys on the way
  // are made.
  static void setString(const std::string& hive, const std::string& key,
                        const std::string& valueName, const std::string& text, bool view64);
  // Writes the elements as REG_MULTI_SZ (see joinList).
  static void setList(const std::string& hive, const std::string& key, const std::string& valueName,
                      const std::list<std::string>& list, bool view64);
  static void setRaw(const std::string& hive, const std::string& key, const std::string& valueName,
                     std::uint32_t type, const void* data, std::uint32_t size, bool view64);

  // Whether the key, as given (not resolved), can be opened to list its sub-keys.
  static bool keyExists(const std::string& hive, const std::string& key, bool view64);
  // The value of ZORVAT_ENV when that key exists below the hive (in the 64-bit view on a 64-bit
  // system); else "SOFTWARE\" + ("Wow6432Node\" on a 64-bit system) + "Zorvat\Resources".
  static std::string getProductKey(const std::string& hive);
  // A path below the default product key of the local machine ("SOFTWARE\Zorvat\Resources\X",
  // '/' read as '\') moved below the key that ZORVAT_ENV names, when that key exists; any
  // other path unchanged (with '/' as '\' when it starts like a product key).
  static std::string resolveKeyPath(const std::string& key);

  // The elements of REG_MULTI_SZ bytes: each NUL ends one (an empty one too), two NULs in a
  // row end the list, and a last element without its NUL counts when it is not empty. So
  // "a\0b\0\0" gives (a, b), and a lone "\0" one empty element.
  static std::list<std::string> splitList(const std::string& bytes);
  // The REG_MULTI_SZ bytes of a list: each element and a NUL, then one more NUL ("\0" alone for
  // an empty list).
  static std::string joinList(const std::list<std::string>& list);
};

}  // namespace ZorvatCorelib
