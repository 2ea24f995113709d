// The counts of reports and licence files: read whole, and refused when no record can hold
// them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/Exception.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/model/Feature.h"

namespace {

using namespace std::string_literals;

struct CountCase {
  const char* name;
  std::string text;
  int value;
};

TEST(ReportNumbers, ReadsCountsAsReportsPrintThem) {
  const CountCase cases[] = {
      {"digits", "42", 42},
      {"blanks and a tail", " \t17 licenses", 17},
      {"plus sign", "+7", 7},
      {"minus zero", "-0", 0},
      {"no digits", "n/a", 0},
      {"empty", "", 0},
      {"a sign alone", "-", 0},
      {"the largest count", "2147483647", 2147483647},
      {"a NUL byte ends the digits",
       "12\0"
       "34"s,
       12},
      {"leading zeros", "0000000000000000000000005", 5},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value, Zorvat::ReportNumbers::count(c.text, "Count"));
  }
}

// A licence count beyond the range was held at 2147483647 and written as "uncounted", a count
// in use as "2.14748e+09", and a negative count in use dropped its checkout without a word.
TEST(ReportNumbers, CountThatDoesNotFitOrIsNegativeIsRefused) {
  struct Refused {
    std::string text;
    const char* problem;
  };
  const Refused cases[] = {
      {"2147483648", "is beyond 2147483647"},
      {"99999999999", "is beyond 2147483647"},
      {std::string(100000, '9'), "is beyond 2147483647"},
      {"-1", "is negative"},
      {" -2147483649", "is negative"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    try {
      Zorvat::ReportNumbers::count(c.text, "Licence count");
      ADD_FAILURE() << "no exception";
    } catch (const Zorvat::SeatrakException& caught) {
      EXPECT_EQ(Zorvat::ST_BAD_OUTPUT, caught.getCode());
      EXPECT_NE(std::string::npos, caught.getDescription().find("Licence count \""));
      EXPECT_NE(std::string::npos, caught.getDescription().find(c.problem));
      // A number of any length is shown by its start.
      EXPECT_LT(caught.getDescription().size(), 100u);
    }
  }
  try {
    Zorvat::ReportNumbers::count("-5", "Count", Zorvat::ST_CORRUPT_LICENSE_FILE);
    ADD_FAILURE() << "no exception";
  } catch (const Zorvat::SeatrakException& caught) {
    EXPECT_EQ(Zorvat::ST_CORRUPT_LICENSE_FILE, caught.getCode());
  }
}

// Pools of one feature and report lines of one checkout whose counts each fit added up beyond
// the range: held at 2147483647, two pools of 1,500,000,000 were written as "uncounted".
TEST(ReportNumbers, SumThatDoesNotFitIsRefusedAsACountIs) {
  EXPECT_EQ(2147483647, Zorvat::ReportNumbers::sum(std::int64_t{2147483647}, "Licences in use"));
  try {
    Zorvat::ReportNumbers::sum(std::int64_t{3000000000}, "Licences in use of solver by ann");
    ADD_FAILURE() << "no exception";
  } catch (const Zorvat::SeatrakException& caught) {
    EXPECT_EQ(Zorvat::ST_BAD_OUTPUT, caught.getCode());
    EXPECT_EQ("Licences in use of solver by ann add up to 3000000000, beyond 2147483647",
              caught.getDescription());
  }

  struct Added {
    int stored;
    int added;
    int result;
  };
  const Added fitting[] = {
      {20, 5, 25}, {Zorvat::Feature::kUncounted, 5, 2147483647}, {2147483000, 647, 2147483647}};
  for (const Added& a : fitting) {
    SCOPED_TRACE(std::to_string(a.stored) + " + " + std::to_string(a.added));
    Zorvat::Feature feature(nullptr);
    feature.setLicenses(a.stored);
    Zorvat::ReportNumbers::addLicenses(feature, a.added, "Licence count");
    EXPECT_EQ(a.result, feature.getLicenses());
  }
  Zorvat::Feature solver(nullptr);
  solver.setName("Solver");
  solver.setLicenses(1500000000);
  try {
    Zorvat::ReportNumbers::addLicenses(solver, 1500000000, "Licence count",
                                       Zorvat::ST_CORRUPT_LICENSE_FILE);
    ADD_FAILURE() << "no exception";
  } catch (const Zorvat::SeatrakException& caught) {
    EXPECT_EQ(Zorvat::ST_CORRUPT_LICENSE_FILE, caught.getCode());
    EXPECT_EQ(
        "Licence count of Solver: 1500000000 and 1500000000 add up to 3000000000, beyond "
        "2147483647",
        caught.getDescription());
  }
  EXPECT_EQ(1500000000, solver.getLicenses());
}

}  // namespace
