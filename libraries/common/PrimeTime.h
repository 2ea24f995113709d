#pragma once

#include <list>
#include <string>

#include "common/DateTime.h"

namespace Zorvat {

// Whether a moment falls in prime time, by rules read from a schedule file. check answers 0
// when no rule matches, 1 when the last matching rule includes, 2 when it excludes.
//
// The file, one rule a line (blank lines and lines starting with '#' are skipped):
//   year:month:day:weekday:hour [include|exclude|1|0] [# comment]
//   *:*:*:1-5:8-17            office hours, Monday to Friday
//   *:12:24:*:* exclude       but not on 24 December
// A field is "*", a comma list of numbers ("1,3,5") or a range ("8-17"); weekday 0 is Sunday.
// Lines are not validated: a malformed one makes a rule that matches nothing, or other
// values than meant.
//
// The schedule only grows; it remembers its last answer, so asking twice for the same
// second costs one rule pass. One thread at a time.
class PrimeTime {
 public:
  struct Rule {
    std::string year;
    std::string month;
    std::string day;
    std::string weekday;
    std::string hour;
    bool include = true;
  };

  PrimeTime();

  // Appends the rules of the file to those held; false when it cannot be opened.
  bool load(const std::string& path);
  int check(const DateTime& time);

 private:
  // Appends the rule of one schedule line; blank and comment lines add nothing.
  void addLine(std::string line);

  std::list<Rule> rules_;
  DateTime lastTime_;
  int lastResult_ = 0;
};

}  // namespace Zorvat
