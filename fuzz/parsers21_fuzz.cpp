// Feeds arbitrary bytes as a status report to the GenericLicense, GNS, GreenHill and LM-X
// parsers. The first byte picks the parser (its value modulo 4, in that order); the rest is
// the report. A parse must end normally or with a SeatrakException (a report it rejects or
// cannot read); anything else escaping the poll, a crash or a hang is a fault.
//
// Seeds: each report of programs/seatrak/tests/data/reports/<type>/ behind its selector byte
// (0 genericlicense, 1 gns, 2 greenhill, 3 lmx), and the LM-X reports also cut short at a
// few points inside their XML.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/Exception.h"
#include "seatrak/licensetypes/GNS.h"
#include "seatrak/licensetypes/GenericLicense.h"
#include "seatrak/licensetypes/GreenHill.h"
#include "seatrak/licensetypes/LMX.h"

namespace Zorvat {
void debugMessage(const std::string&) {}
}  // namespace Zorvat

namespace {

// A parser whose status command answers with the bytes of the current input.
template <typename T>
class Fed : public T {
 public:
  bool runStatusCommand(std::string& output) override {
    output = input;
    return true;
  }
  std::string input;
};

template <typename T>
void parse(const std::string& report) {
  // A fresh object per input keeps what a type gathers over a run (its server list) from
  // growing over the whole fuzzing run; the second poll of the same report tests the state
  // carried from poll to poll (counts, server lists).
  Fed<T> type;
  type.input = report;
  for (int poll = 0; poll < 2; ++poll) {
    try {
      type.poll(false);
    } catch (const Zorvat::SeatrakException&) {
      // A rejected or unreadable report is a valid outcome.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string report(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      parse<Zorvat::GenericLicense>(report);
      break;
    case 1:
      parse<Zorvat::GNS>(report);
      break;
    case 2:
      parse<Zorvat::GreenHill>(report);
      break;
    default:
      parse<Zorvat::LMX>(report);
      break;
  }
  return 0;
}
