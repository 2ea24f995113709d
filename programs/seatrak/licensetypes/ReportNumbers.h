#pragma once

#include <cstdint>
#include <string_view>

#include "common/Exception.h"
#include "seatrak/model/Feature.h"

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

// Counts that a report (or licence file) gives apart and that add up: the report lines of one
// checkout, the pools of one feature. A sum beyond 2147483647 can no more be written than a
// count beyond it, so it is refused as count refuses one.
//
// total as a count. Throws SeatrakException with code and a description that names what and
// total when it is beyond 2147483647. REQUIRES: total is a sum of counts (not negative).
int sum(std::int64_t total, std::string_view what, SeatrakExceptionCode code = ST_BAD_OUTPUT);
// Adds more to the licences of feature as Feature::addLicenses does (uncounted on either side
// stays uncounted). Throws as sum does when they add up beyond 2147483647; what names the
// count ("Licence count"), the description names the feature too.
void addLicenses(Feature& feature, int more, std::string_view what,
                 SeatrakExceptionCode code = ST_BAD_OUTPUT);

}  // namespace Zorvat::ReportNumbers
