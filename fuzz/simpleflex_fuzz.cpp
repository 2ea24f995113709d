// Feeds arbitrary bytes as an lmutil lmstat report to a SimpleFlex licence type: the build's
// preliminary poll, a second poll of the same text with the token-based setting flipped, and
// the update of the data structure. Every input must end, and only with a SeatrakException
// (a text that is no lmstat report): anything else escaping is a fault.
//
// Seeds: tests/data/reports/simpleflex/ and ../shared/reports/flexlm/, files as they are.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/DebugMessage.h"
#include "common/Exception.h"
#include "seatrak/licensetypes/SimpleFlex.h"

namespace Zorvat {
void debugMessage(const std::string&) {}
}  // namespace Zorvat

namespace {

// A SimpleFlex whose status command answers with the input.
class Fed : public Zorvat::SimpleFlex {
 public:
  explicit Fed(const std::string& report) : report_(report) { setLicenseServer("27000@lic"); }
  bool runStatusCommand(std::string& output) override {
    output = report_;
    return true;
  }
  void flipTokenBased() { tokenBased_ = !tokenBased_; }

 private:
  const std::string& report_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string report(reinterpret_cast<const char*>(data), size);
  Fed type(report);
  try {
    if (type.buildDataStructure()) {
      type.flipTokenBased();
      type.poll(false);
      type.update();
    }
  } catch (const Zorvat::SeatrakException&) {
    // A text refused as no lmstat report fails the poll: a valid outcome.
  }
  return 0;
}
