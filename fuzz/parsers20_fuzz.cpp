// Feeds arbitrary bytes as a report of an interactive licence tool: the first byte picks the
// DSLS usage report (with dates written year, day or month first), the DSLS licence table,
// or the EasyCopy XML document; the rest is the report. Each input polls a fresh type with
// the report as its status output and updates the data structure from it; the DSLS table
// and the EasyCopy document also build the type from it first. Every parser must end on
// every input, and only with a SeatrakException: anything else escaping is a fault.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/DebugMessage.h"
#include "common/Exception.h"
#include "seatrak/licensetypes/DSLS.h"
#include "seatrak/licensetypes/EasyCopy.h"

namespace Zorvat {
void debugMessage(const std::string&) {}
}  // namespace Zorvat

namespace {

// A DSLS type whose session answers with the fuzzer's report, in a chosen mode and date
// order.
class FedDsls : public Zorvat::DSLS {
 public:
  FedDsls(const std::string& report, int mode, char order) : report_(report) {
    setLicenseServer("lic1 4085");
    mode_ = mode;
    yearFirst_ = order == 'y';
    dayFirst_ = order == 'd';
    monthFirst_ = order == 'm';
  }
  bool runStatusCommand(std::string& output) override {
    output = report_;
    return true;
  }

 private:
  const std::string& report_;
};

class FedEasyCopy : public Zorvat::EasyCopy {
 public:
  explicit FedEasyCopy(const std::string& report) : report_(report) {}
  bool runStatusCommand(std::string& output) override {
    output = report_;
    return true;
  }

 private:
  const std::string& report_;
};

// A refused or unreadable report fails the poll: a valid outcome.
template <typename Body>
void expectingRefusals(Body&& body) {
  try {
    body();
  } catch (const Zorvat::SeatrakException&) {
  }
}

void usage(const std::string& report, char order) {
  FedDsls type(report, Zorvat::DSLS::kModeUsage, order);
  expectingRefusals([&] {
    type.poll(false);
    type.update();
  });
}

void table(const std::string& report) {
  FedDsls type(report, Zorvat::DSLS::kModeNone, 'm');
  expectingRefusals([&] {
    if (!type.buildDataStructure()) return;
    // Now in usage mode: the same text as a usage report.
    type.poll(false);
    type.update();
  });
}

void easyCopy(const std::string& report) {
  FedEasyCopy type(report);
  expectingRefusals([&] {
    if (!type.buildDataStructure()) return;
    type.poll(false);
    type.update();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string report(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 5) {
    case 0:
      usage(report, 'y');
      break;
    case 1:
      usage(report, 'd');
      break;
    case 2:
      usage(report, 'm');
      break;
    case 3:
      table(report);
      break;
    default:
      easyCopy(report);
      break;
  }
  return 0;
}
