#include "logconf/CodePage.h"

namespace Zorvat {

// File names are bytes here: UTF-8 reaches the file system as the user wrote it.

CodePage::Text CodePage::classify(const std::string&) { return Text::kAsIs; }

bool CodePage::fromUtf8(const std::string& word, bool, std::string& converted, Refusal&) {
  converted = word;
  return true;
}

std::string CodePage::toUtf8(const std::string& text) { return text; }

std::string CodePage::systemName() { return ""; }

}  // namespace Zorvat
