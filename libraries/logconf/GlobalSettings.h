#pragma once

#include <map>
#include <string>

namespace Zorvat {

class ConfReader;

// The machine-wide settings file: one "KEY value" per line, '#' starts a comment.
//   COMPRESSION  global=gzip,status=none  # data logs
// gives COMPRESSION = "global=gzip,status=none". Keys are case-sensitive; a later line wins;
// a line holding only a key gives it an empty value. The file is $ZORVAT_DEVEL_CFG when set,
// else /etc/opt/zorvat/zorvat.cfg. Made on the stack for one query; nothing is cached.
class GlobalSettings {
 public:
  // The reader is the one that asks; it is kept for the caller and not used here.
  explicit GlobalSettings(ConfReader* reader) : reader_(reader) {}

  static std::string getPath();
  // Reads the file into the table. False when it cannot be opened or read; a read error
  // leaves the table empty.
  bool load();
  // False when not loaded or the key is absent.
  bool get(const std::string& key, std::string& value) const;
  ConfReader* getReader() const { return reader_; }

 private:
  bool loaded_ = false;
  std::map<std::string, std::string> entries_;
  ConfReader* reader_;
};

}  // namespace Zorvat
