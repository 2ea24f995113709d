#include "corelib/system/SystemTools.h"

#include <cstdint>
#include <cstring>

namespace ZorvatCorelib {

std::map<SystemTools::DetailCode, std::string> SystemTools::Details;
ThreadLock SystemTools::DetailsLock;
bool SystemTools::DetailsObtained = false;

namespace {

// Holds the details lock for one scope, so that a failing gathering step leaves it free.
class DetailsHolder {
 public:
  DetailsHolder() { SystemTools::DetailsLock.lock(true); }
  ~DetailsHolder() { SystemTools::DetailsLock.unlock(); }
  DetailsHolder(const DetailsHolder&) = delete;
  DetailsHolder& operator=(const DetailsHolder&) = delete;
};

}  // namespace

std::string SystemTools::obtain(DetailCode code) {
  for (;;) {
    DetailsHolder hold;
    const auto found = Details.find(code);
    if (found != Details.end()) return found->second;
    if (DetailsObtained) return std::string();
    obtainDetails();
  }
}

void SystemTools::obtainDetails() {
  obtainEndian();
  DetailsObtained = true;
}

void SystemTools::obtainEndian() {
  const std::uint16_t probe = 1;
  unsigned char first = 0;
  std::memcpy(&first, &probe, 1);
  Details[Endian] = first == 1 ? "little" : "big";
}

}  // namespace ZorvatCorelib
