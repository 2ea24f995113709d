#include "logconf/CodePage.h"

namespace Zorvat {

// File names are bytes here: UTF-8 reaches the file system as the user wrote it.

bool CodePage::convertsFromUtf8(const std::string&) { return false; }

bool CodePage::fromUtf8(const std::string& word, std::string& converted, std::uint32_t&) {
  converted = word;
  return true;
}

std::string CodePage::systemName() { return ""; }

}  // namespace Zorvat
