// Feeds arbitrary bytes as the status report of one licence type of the first parser group:
// the first byte picks ClearCase, Abaqus, Altair, EOD or Beta, the rest is the report. Each
// input builds a fresh type (a preliminary poll and the copy into its data structure), polls
// the same report again and updates the data structure from it. Every parser must end on
// every input, and only with a SeatrakException: anything else escaping is a fault.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "seatrak/licensetypes/Abaqus.h"
#include "seatrak/licensetypes/Altair.h"
#include "seatrak/licensetypes/Beta.h"
#include "seatrak/licensetypes/ClearCase.h"
#include "seatrak/licensetypes/EOD.h"

namespace {

template <typename T>
void run(const std::string& report) {
  ZorvatFuzz::FedReport<T> type(report);
  ZorvatFuzz::buildPollAndUpdate(type);
}

// By the selector byte.
constexpr ZorvatFuzz::Reader kReaders[] = {run<Zorvat::ClearCase>, run<Zorvat::Abaqus>,
                                           run<Zorvat::Altair>, run<Zorvat::EOD>,
                                           run<Zorvat::Beta>};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZorvatFuzz::toSelectedReader(data, size, kReaders);
  return 0;
}
