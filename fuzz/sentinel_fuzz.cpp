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

#include "FuzzSupport.h"
#include "seatrak/licensetypes/Sentinel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string report = ZorvatFuzz::textOf(data, size);
  Zorvat::Sentinel::parseDate(report.substr(0, report.find('\n')));
  ZorvatFuzz::FedReport<Zorvat::Sentinel> type(report);
  // A text refused as no report of the tool fails the poll.
  ZorvatFuzz::allowingRefusal([&] {
    if (!type.buildDataStructure()) return;
    for (int poll = 0; poll < 2; ++poll) {
      type.poll(false);
      type.update();
    }
  });
  return 0;
}
