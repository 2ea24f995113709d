// Feeds arbitrary bytes as a report of the Sentinel status tool to a Sentinel licence type:
// the build's preliminary poll, two more polls of the same text (the parser keeps the server
// and the held-back shares of tokens between parses) with the updates of the data structure,
// and the date reader on the input's first line. Every input must end, and only with a
// SeatrakException (a text without the tool's contact line): anything else escaping is a
// fault.
//
// Seeds: tests/data/reports/sentinel/ and ../shared/reports/sentinel-rms/, files as they are.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/DebugMessage.h"
#include "common/Exception.h"
#include "seatrak/licensetypes/Sentinel.h"

namespace Zorvat {
void debugMessage(const std::string&) {}
}  // namespace Zorvat

namespace {

// A Sentinel whose status tool answers with the input.
class Fed : public Zorvat::Sentinel {
 public:
  explicit Fed(const std::string& report) : report_(report) {}
  bool runStatusCommand(std::string& output) override {
    output = report_;
    return true;
  }

 private:
  const std::string& report_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string report(reinterpret_cast<const char*>(data), size);
  Zorvat::Sentinel::parseDate(report.substr(0, report.find('\n')));
  Fed type(report);
  try {
    if (type.buildDataStructure()) {
      for (int poll = 0; poll < 2; ++poll) {
        type.poll(false);
        type.update();
      }
    }
  } catch (const Zorvat::SeatrakException&) {
    // A text refused as no report of the tool fails the poll: a valid outcome.
  }
  return 0;
}
