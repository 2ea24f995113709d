#include "common/FileOps.h"

namespace Zorvat {

std::int64_t LastError = 0;

std::int64_t FileOps::getLastError() { return LastError; }

}  // namespace Zorvat
