#include "logger/LoggerSetup.h"

#include "common/ConfReader.h"
#include "logger/LogMessenger.h"
#include "logger/LoggerCentre.h"
#include "logger/LoggerUnit.h"

namespace Zorvat {

// Out of line: destroying the counted pointers needs the complete classes.
LoggerSetup::LoggerSetup() = default;
LoggerSetup::~LoggerSetup() = default;

}  // namespace Zorvat
