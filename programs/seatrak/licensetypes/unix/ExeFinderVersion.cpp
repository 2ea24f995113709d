// Executables here carry no version resource, and no file-system redirection exists: every
// executable is named by its file name and the mappings.

#include "seatrak/licensetypes/ExeFinder.h"

namespace Zorvat {

void* ExeFinder::openPlatform() { return nullptr; }
void ExeFinder::closePlatform(void*) {}
bool ExeFinder::disableRedirection(void*&) { return false; }
void ExeFinder::revertRedirection(void*) {}
bool ExeFinder::readVersionInfo(FileRecord&, const std::string&) { return false; }

}  // namespace Zorvat
