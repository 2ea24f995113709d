// A library for LD_PRELOAD that kills the process it is loaded into with SIGKILL at the first
// rename whose source name ends in the text of KILL_AT_RENAME_OF, before that rename is done:
// the moment a writer has its new file whole and has not yet given it its name. Every other
// rename is done as asked.

#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

extern "C" {

int rename(const char* from, const char* to) {
  const char* suffix = getenv("KILL_AT_RENAME_OF");
  if (suffix != nullptr) {
    const size_t length = strlen(from);
    const size_t suffixLength = strlen(suffix);
    if (length >= suffixLength && strcmp(from + length - suffixLength, suffix) == 0) {
      raise(SIGKILL);
    }
  }
  using Rename = int (*)(const char*, const char*);
  return reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"))(from, to);
}

}  // extern "C"
