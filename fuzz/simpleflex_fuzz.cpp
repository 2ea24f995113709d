// Feeds arbitrary bytes as an lmutil lmstat report to a SimpleFlex licence type: the build's
// preliminary poll, a second poll of the same text with the token-based setting flipped, and
// the update of the data structure. Every input must end, and only with a SeatrakException
// (a text that is no lmstat report): anything else escaping is a fault.
//
// Seeds: tests/data/reports/simpleflex/ and ../shared/reports/flexlm/, files as they are.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "seatrak/licensetypes/SimpleFlex.h"

namespace {

// A SimpleFlex whose status command answers with the input.
class Fed : public ZorvatFuzz::FedReport<Zorvat::SimpleFlex> {
 public:
  explicit Fed(const std::string& report) : FedReport(report) { setLicenseServer("27000@lic"); }
  void flipTokenBased() { tokenBased_ = !tokenBased_; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string report = ZorvatFuzz::textOf(data, size);
  Fed type(report);
  // A text refused as no lmstat report fails the poll.
  ZorvatFuzz::allowingRefusal([&] {
    if (!type.buildDataStructure()) return;
    type.flipTokenBased();
    type.poll(false);
    type.update();
  });
  return 0;
}
