#pragma once

#include <string_view>

#include "common/Exception.h"

// The licence and usage counts of status reports and licence files. The records of the data
// log hold each count as it is: 2147483647 stands for "uncounted", and a count in use beyond
// six digits would be written in floating-point form. A count that does not fit, or a
// negative one, must therefore never reach a record.
namespace Zorvat::ReportNumbers {

// A count as the reports print it: leading blanks skipped, an optional sign, the digits up
// to the first other byte; 0 without digits ("-", "n/a"). Linear in the text, which it reads
// whole (a NUL byte ends the digits like any other byte). Throws SeatrakException with code
// (ST_BAD_OUTPUT for a report, whose poll then fails) and a description that names what and
// the text when the count is negative or beyond 2147483647.
int count(std::string_view text, std::string_view what, SeatrakExceptionCode code = ST_BAD_OUTPUT);

}  // namespace Zorvat::ReportNumbers
