#pragma once

#include <string>

namespace Zorvat {

// Trace hook of the common library. Each program (and each test binary) defines it; the
// library only declares and calls it.
void debugMessage(const std::string& text);

}  // namespace Zorvat
