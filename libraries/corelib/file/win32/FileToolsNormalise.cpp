// Windows half of path normalisation (the current directory and links): not written yet.
// Each operation throws NotAvailable rather than pretend.

#include "corelib/base/win32/NotAvailable.h"
#include "corelib/file/FileTools.h"

namespace ZorvatCorelib {

std::string& FileTools::expand(std::string&) { throw NotAvailable("FileTools::expand"); }
std::wstring& FileTools::expand(std::wstring&) { throw NotAvailable("FileTools::expand"); }

std::string FileTools::getCurrentDir() { throw NotAvailable("FileTools::getCurrentDir"); }
std::wstring FileTools::getCurrentDirW() { throw NotAvailable("FileTools::getCurrentDir"); }

bool FileTools::setCurrentDir(const std::string&) {
  throw NotAvailable("FileTools::setCurrentDir");
}
bool FileTools::setCurrentDir(const std::wstring&) {
  throw NotAvailable("FileTools::setCurrentDir");
}

}  // namespace ZorvatCorelib
