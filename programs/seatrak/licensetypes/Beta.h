#pragma once

#include <string>

#include "common/CharSearcher.h"
#include "common/DateTime.h"
#include "seatrak/licensetypes/ParserFrame.h"

namespace Zorvat {

// The licence type "Beta": reads the report of the Beta licence daemons' status tool. It
// begins with a trace of the daemons tried, one "Trying <port>@<host>" line each; a users
// table follows "Usage Report for users:" and a package table follows "STATUS REPORT":
//
//   Trying 7070@lic01
//   Usage Report for users:
//      USER NAME@HOST           |  FEATURE   |      PID   |       START
//   jdoe@pc7(x)                 |  solve     |     4711   |  Mon Jan 12 10:20:30 2015
//   STATUS REPORT
//   PACKAGE:FEATURE | ISSUED / LICENSES ...
//   PKG | Mon Jan 01 2015 | Tue Dec 31 2030 | 10
//   PKG:solve | 5 | 10 | x | 4
//
// Every daemon becomes an item of the server list; users become features and entries,
// package rows packages, feature rows licence counts and dates of the features they name.
// A report without a feature that holds other lines besides the trace and the tables fails
// the poll (SeatrakException code 2): no licence is believed gone from a report not read in
// full. One product per report; the class has no settings of its own.
class Beta : public ParserFrame {
 public:
  Beta();
  // Unlike the default constructor it sets no name attribute: the copied ones stand.
  Beta(const Beta& other);
  ~Beta() override;

  void parseStatusOutput() override;

  // "Mon Jan 12 10:20:30 2015" as local time; false (out unchanged) for another form.
  static bool parseDateTime(const std::string& text, DateTime& out);
  // "Mon Jan 12 2015" as local midnight; false (out unchanged) for another form.
  static bool parseDate(const std::string& text, DateTime& out);

 protected:
  // The users table, read from the tokenizer's position up to "STATUS REPORT" (left for
  // the caller) or the end.
  void parseUsers(const std::string& host, const std::string& port);
  // The package table, read from the tokenizer's position up to a "Trying" line (used up)
  // or the end.
  void parsePackage(const std::string& host, const std::string& port);

 private:
  // The daemon loop over the whole report.
  void parseReport();
  // A month as a number ("01") or a name ("Jan", "JAN", "Jan.").
  static int monthOf(const std::string& word);

  // Lent to the tokenizer at every parse.
  CharSearcher lineSearcher_;
};

}  // namespace Zorvat
