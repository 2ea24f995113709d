#include <ostream>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "seatrak/Seatrak.h"

namespace Zorvat {

namespace {

void printNotes(Seatrak& application, std::ostream& errors) {
  for (const std::string& note : application.takeNotes()) errors << note << '\n';
  errors << std::flush;
}

// One line per usage data log that the run could not write or finish, e.g.
//   Data log /var/opt/zorvat/Data/Seatrak.1717232400.RLM.4711.1.make of RLM (entry lic1) was
//   not written: No space left on device
// (on one line). True when there was any.
bool printLostDataLogs(std::ostream& errors) {
  const std::vector<LicenseType::LostDataLog>& lost = LicenseType::getLostDataLogs();
  for (const LicenseType::LostDataLog& log : lost) {
    errors << "Data log " << log.file << " of " << log.type << " (entry " << log.entry << ") "
           << log.what << ": " << log.reason << '\n';
  }
  errors << std::flush;
  return !lost.empty();
}

}  // namespace

int runSeatrak(int argc, char** argv, Seatrak::StopQuery stopQuery, std::ostream& output,
               std::ostream& errors) {
  LicenseType::clearLostDataLogs();
  int code = 0;
  try {
    {
      Seatrak application(argc, argv);
      if (application.helpRequested()) {
        output << Seatrak::getUsageText() << std::flush;
        return 0;
      }
      application.setStopQuery(stopQuery);
      const std::string error = application.getStartupError();
      if (!error.empty()) {
        // What start-up went without comes first: when every entry was skipped, the reasons
        // are the reason why no licence type is left.
        printNotes(application, errors);
        errors << error << std::endl;
        return kExitNotStarted;
      }
      printNotes(application, errors);
      application.run();
      printNotes(application, errors);
      // A run whose every licence type was dropped when it was built has polled nothing.
      const std::string late = application.getStartupError();
      if (!late.empty()) {
        errors << late << std::endl;
        code = kExitNotStarted;
      }
    }
    // The application is gone: every data log is closed, or known to be lost.
  } catch (Exception& caught) {
    // By reference: the message of a poller exception names its own module and code.
    caught.addLocation("Seatrak_Console", 90);
    errors << caught.getDetailedMessage() << std::endl;
    code = kExitNotStarted;
  } catch (...) {
    errors << "Unknown error while trying to run seatrak. " << std::endl;
    code = kExitNotStarted;
  }
  if (printLostDataLogs(errors) && code == 0) code = kExitDataLost;
  return code;
}

}  // namespace Zorvat
