#include <ostream>
#include <string>

#include "common/Exception.h"
#include "seatrak/Seatrak.h"

namespace Zorvat {

int runSeatrak(int argc, char** argv, Seatrak::StopQuery stopQuery, std::ostream& output,
               std::ostream& errors) {
  try {
    Seatrak application(argc, argv);
    if (application.helpRequested()) {
      output << Seatrak::getUsageText() << std::flush;
      return 0;
    }
    application.setStopQuery(stopQuery);
    const std::string error = application.getStartupError();
    if (!error.empty()) {
      errors << error << std::endl;
      return -1;
    }
    application.run();
    return 0;
  } catch (Exception& caught) {
    // By reference: the message of a poller exception names its own module and code.
    caught.addLocation("Seatrak_Console", 90);
    errors << caught.getDetailedMessage() << std::endl;
  } catch (...) {
    errors << "Unknown error while trying to run seatrak. " << std::endl;
  }
  return -1;
}

}  // namespace Zorvat
