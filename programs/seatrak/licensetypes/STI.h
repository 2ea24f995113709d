#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "common/CharSearcher.h"
#include "common/ProcessInstance.h"
#include "common/SmartPointer.h"
#include "seatrak/licensetypes/ReportHelpers.h"

namespace Zorvat {

// The licence type "STI": its status tool is given the registered licence files (the
// placeholder "$license" of the status arguments) and reports the licence file in use, one
// line per licence server, one line per feature with its counts and below each feature one
// line per licence in use:
//
//   Using License File: /opt/sti/license.dat
//   Server: sti01 (hostid: 0a1b2c3d, port: 7070)
//   solver qty: 5 inuse: 2 checkout: 10 checkin: 8 timeout: 0 deny: 0 maxout: 3
//     key: 101 user: alice host: ws1 qty: 1 age: 1D2h3m4s expires: 3h
//
// The licence-file line must stand among the first lines of the report, else the poll
// fails; so does a report without a feature whose lines behind the licence-file line are not
// all read: a server without licences is believed only from a report read in full. Feature
// lines of one name (letter case ignored) add up into one feature.
//
// Everything runs in the poller's one thread.
class STI : public ReportHelpers {
 public:
  STI();
  // The settings of other; the line searcher is the copy's own.
  STI(const STI& other);
  ~STI() override;

  // Puts the registered licence files, in double quotes and separated by ';', in place of
  // every "$license" of the arguments; otherwise as the base makes it.
  SmartPointer<ProcessInstance> createProcessInstance(const std::string& command,
                                                      const std::string& arguments) override;
  void parseStatusOutput() override;

  // Seconds of an age such as "1D2h3m4s": units Y (365 days), M (30 days), W, D, h, m and
  // s; a number without unit counts nothing.
  static std::int64_t parseDuration(const std::string& text);

 protected:
  // What one parse carries from line to line.
  struct StiState : ParseState {
    std::string server;
    std::int64_t port = 0;
    std::string featureName;
    std::string licenseFile;
    std::int64_t licenses = 0;
    std::int64_t inUse = 0;
    // The first line behind the licence-file line that is of no known kind.
    std::string unreadLine;
  };

  // Throws SeatrakException code 2 unless one of the first ten tokens is the licence-file
  // line.
  void checkStatusOutput();
  void parseLines(StiState& state);
  // One trimmed line; false ends the parse.
  bool parse(StiState& state);
  bool parseFeatureLine(StiState& state);
  bool parseEntryLine(StiState& state);

  CharSearcher lineSearcher_;
  const std::string linePattern_;
  // The servers met in the current parse.
  std::set<std::string> serversSeen_;
};

}  // namespace Zorvat
