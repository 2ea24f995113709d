#include "logconf/LoggerSetup.h"

#include "logconf/ConfReader.h"
#include "logconf/LogMessenger.h"
#include "logconf/LoggerCentre.h"
#include "logconf/LoggerUnit.h"

namespace Zorvat {

// Out of line: destroying the counted pointers needs the complete classes.
LoggerSetup::LoggerSetup() = default;
LoggerSetup::~LoggerSetup() = default;

}  // namespace Zorvat
