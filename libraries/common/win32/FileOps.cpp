// Windows members of FileOps: not written yet. Each throws a FileException rather than pretend.

#include "common/FileOps.h"

#include "common/Exception.h"
#include "common/win32/NotAvailable.h"

namespace Zorvat {

namespace {

[[noreturn]] void fail(const char* operation) {
  throw FileException(FL_ERROR, notAvailable(operation));
}

}  // namespace

bool FileOps::remove(const std::string&) { fail("FileOps::remove"); }
bool FileOps::makeDir(const std::string&) { fail("FileOps::makeDir"); }
bool FileOps::removeDir(const std::string&) { fail("FileOps::removeDir"); }
bool FileOps::isDir(std::string) { fail("FileOps::isDir"); }
std::list<DirEntryT> FileOps::readDir(const std::string&, const std::string&) {
  fail("FileOps::readDir");
}
bool FileOps::isExecutable(const std::string&) { fail("FileOps::isExecutable"); }
std::string FileOps::getCWD() { fail("FileOps::getCWD"); }
bool FileOps::setCWD(const std::string&) { fail("FileOps::setCWD"); }
bool FileOps::getFreeSpace(const std::string&, std::uint64_t&) { fail("FileOps::getFreeSpace"); }
bool FileOps::setFileAttributes(const std::string&, std::uint16_t) {
  fail("FileOps::setFileAttributes");
}
bool FileOps::getShortcutTarget(const std::string&, std::string&) {
  fail("FileOps::getShortcutTarget");
}
std::string FileOps::whichPath(const std::string&) { fail("FileOps::whichPath"); }
bool FileOps::isAbsolutePath(const std::string&) { fail("FileOps::isAbsolutePath"); }
bool FileOps::getFileInfo(const std::string&, FileInfoT&) { fail("FileOps::getFileInfo"); }

}  // namespace Zorvat
