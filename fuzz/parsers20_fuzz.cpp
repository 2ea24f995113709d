// Feeds arbitrary bytes as a report of an interactive licence tool: the first byte picks the
// DSLS usage report (with dates written year, day or month first), the DSLS licence table,
// or the EasyCopy XML document; the rest is the report. Each input polls a fresh type with
// the report as its status output and updates the data structure from it; the DSLS table
// and the EasyCopy document also build the type from it first. Every parser must end on
// every input, and only with a SeatrakException: anything else escaping is a fault.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "seatrak/licensetypes/DSLS.h"
#include "seatrak/licensetypes/EasyCopy.h"

namespace {

// A DSLS type whose session answers with the fuzzer's report, in a chosen mode and date
// order.
class FedDsls : public ZorvatFuzz::FedReport<Zorvat::DSLS> {
 public:
  FedDsls(const std::string& report, int mode, char order) : FedReport(report) {
    setLicenseServer("lic1 4085");
    mode_ = mode;
    yearFirst_ = order == 'y';
    dayFirst_ = order == 'd';
    monthFirst_ = order == 'm';
  }
};

void usage(const std::string& report, char order) {
  FedDsls type(report, Zorvat::DSLS::kModeUsage, order);
  ZorvatFuzz::allowingRefusal([&] {
    type.poll(false);
    type.update();
  });
}

// The build reads the licence table and leaves the type in usage mode: the same text is then
// polled as a usage report.
void table(const std::string& report) {
  FedDsls type(report, Zorvat::DSLS::kModeNone, 'm');
  ZorvatFuzz::buildPollAndUpdate(type);
}

void easyCopy(const std::string& report) {
  ZorvatFuzz::FedReport<Zorvat::EasyCopy> type(report);
  ZorvatFuzz::buildPollAndUpdate(type);
}

// By the selector byte.
constexpr ZorvatFuzz::Reader kReaders[] = {[](const std::string& report) { usage(report, 'y'); },
                                           [](const std::string& report) { usage(report, 'd'); },
                                           [](const std::string& report) { usage(report, 'm'); },
                                           table, easyCopy};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZorvatFuzz::toSelectedReader(data, size, kReaders);
  return 0;
}
