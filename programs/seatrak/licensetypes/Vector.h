#pragma once

#include <string>

#include "common/CharSearcher.h"
#include "seatrak/licensetypes/ReportHelpers.h"

namespace Zorvat {

// The licence type "Vector": its status tool reports the licences this machine holds, after
// a first line that begins "# dll=":
//
//   # dll=C:\Program Files\Vector\vlicense.dll
//   # any comment
//   serial=4711;license=CANoe;license=CANalyzer
//
// Every licence named counts as one licence held by the user running the poller on this
// host, as a feature whose version is the serial named before it on the line. The data
// structure grows by the features that later polls name, and every poll's result lists the
// known features, those now missing without usage. The data log is kept only once a data
// line has been seen. A line "# Error..." fails the poll.
//
// Everything runs in the poller's one thread.
class Vector : public ReportHelpers {
 public:
  Vector();
  // The settings of other; host and user are filled by the copy's own build.
  Vector(const Vector& other);
  ~Vector() override;

  void parseStatusOutput() override;

 protected:
  // Takes this machine's host name and the user's login name.
  void prepareBuild() override;
  // One data line: ';'-separated "serial=..." and "license=..." pieces.
  void parseLine(std::string line);
  // Copies, without usage, of the known features that the current product lacks.
  void addKnownFeaturesToStatus();

  CharSearcher lineSearcher_;
  std::string host_;
  std::string user_;
};

}  // namespace Zorvat
