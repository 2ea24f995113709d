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

#include "FuzzSupport.h"
#include "seatrak/licensetypes/GNS.h"
#include "seatrak/licensetypes/GenericLicense.h"
#include "seatrak/licensetypes/GreenHill.h"
#include "seatrak/licensetypes/LMX.h"

namespace {

template <typename T>
void parse(const std::string& report) {
  // A fresh object per input keeps what a type gathers over a run (its server list) from
  // growing over the whole fuzzing run; the second poll of the same report tests the state
  // carried from poll to poll (counts, server lists).
  ZorvatFuzz::FedReport<T> type(report);
  for (int poll = 0; poll < 2; ++poll) {
    ZorvatFuzz::allowingRefusal([&] { type.poll(false); });
  }
}

// By the selector byte.
constexpr ZorvatFuzz::Reader kReaders[] = {parse<Zorvat::GenericLicense>, parse<Zorvat::GNS>,
                                           parse<Zorvat::GreenHill>, parse<Zorvat::LMX>};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZorvatFuzz::toSelectedReader(data, size, kReaders);
  return 0;
}
