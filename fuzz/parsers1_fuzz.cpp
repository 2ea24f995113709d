// Feeds arbitrary bytes as the status report of one licence type of the first parser group:
// the first byte picks ClearCase, Abaqus, Altair, EOD or Beta, the rest is the report. Each
// input builds a fresh type (a preliminary poll and the copy into its data structure), polls
// the same report again and updates the data structure from it. Every parser must end on
// every input, and only with a SeatrakException: anything else escaping is a fault.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/DebugMessage.h"
#include "common/Exception.h"
#include "seatrak/licensetypes/Abaqus.h"
#include "seatrak/licensetypes/Altair.h"
#include "seatrak/licensetypes/Beta.h"
#include "seatrak/licensetypes/ClearCase.h"
#include "seatrak/licensetypes/EOD.h"

namespace Zorvat {
void debugMessage(const std::string&) {}
}  // namespace Zorvat

namespace {

// A licence type whose status command answers with the fuzzer's report.
template <typename T>
class Fed : public T {
 public:
  explicit Fed(const std::string& report) : report_(report) {}
  bool runStatusCommand(std::string& output) override {
    output = report_;
    return true;
  }

 private:
  const std::string& report_;
};

template <typename T>
void run(const std::string& report) {
  Fed<T> type(report);
  try {
    if (!type.buildDataStructure()) return;
    type.poll(false);
    type.update();
  } catch (const Zorvat::SeatrakException&) {
    // A refused or unreadable report fails the poll: a valid outcome.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string report(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 5) {
    case 0:
      run<Zorvat::ClearCase>(report);
      break;
    case 1:
      run<Zorvat::Abaqus>(report);
      break;
    case 2:
      run<Zorvat::Altair>(report);
      break;
    case 3:
      run<Zorvat::EOD>(report);
      break;
    default:
      run<Zorvat::Beta>(report);
      break;
  }
  return 0;
}
