#include "tasklint/SystemName.h"

namespace Zorvat {

// The bytes of a Linux name are its text; a UTF-8 system already holds UTF-8 names.
std::string SystemName::toUtf8(const std::string& name) { return name; }

}  // namespace Zorvat
