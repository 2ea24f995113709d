// FlexNet lmstat reports: the largest real capture (1.4 MB of UTF-16 with CR LF, 7,794 idle
// features) and a busy report (713 lines, 129 checkouts), each read 1, 10 and 100 times over
// by the Flex type, the busy one also by the SimpleFlex type (which reads no UTF-16); and the
// full poll cycle of the largest capture (parse, match against the data structure, the
// data-log block written to a file). Each parse stands beside the line scan of the same bytes
// (see BenchSupport.h for the closing table).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "common/DebugMessage.h"
#include "common/SmartPointer.h"
#include "logconf/LoggerUnit.h"
#include "seatrak/licensetypes/Flex.h"
#include "seatrak/licensetypes/SimpleFlex.h"
#include "seatrak/model/Product.h"

namespace Zorvat {
void debugMessage(const std::string&) {}
}  // namespace Zorvat

namespace {

using ZorvatBench::FedType;

std::string largestFlexCapture() { return ZorvatBench::largestCapture("flexlm", ".txt"); }

std::string busyCapture() {
  return ZorvatBench::captureDir("flexlm") + "/mjtrangoni__flexlm_exporter__lmstat_app1.txt";
}

const std::string& synopsysReport() {
  static const std::string text =
      ZorvatBench::fileReport(largestFlexCapture(), "the largest lmstat capture")();
  return text;
}

std::string makeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorvat-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// A Flex type whose data structure is what its first poll of the report found (the usage
// entries dropped), as if its licence files listed every feature of the report: each later
// poll matches every one of them.
class PolledFlex : public FedType<Zorvat::Flex> {
 public:
  bool adopt(const std::string& report) {
    pollReport(report);
    if (statusFailed_ || latestStatus_.isNull()) return false;
    products_ = Zorvat::Product::clone(*latestStatus_.get());
    for (Zorvat::SmartPointer<Zorvat::Product> product = products_; !product.isNull();
         product = product.get()->getNext()) {
      product.get()->resetFeatures();
      for (auto feature = product.get()->nextFeature(); feature.isLive();
           feature = product.get()->nextFeature()) {
        feature->clearEntries();
      }
    }
    return true;
  }
  void rewriteAll() { resetOutputCount(); }
};

// One poll cycle of the largest capture: parse, update, the data-log block written. With
// everyWrite, each poll writes a record of every feature, as the first poll of a run does;
// without, the report is unchanged and the block says so in one line.
void pollCycle(benchmark::State& state, bool everyWrite) {
  const std::string& report = synopsysReport();
  if (report.empty()) {
    state.SkipWithError("report not found");
    return;
  }
  Zorvat::LoggerUnit::setDebugLevel(1);
  const std::string dir = makeTempDir();
  Zorvat::LicenseType::setWorkingDir(dir);
  {
    PolledFlex type;
    if (!type.adopt(report) || !type.createOutputWriter("Seatrak")) {
      state.SkipWithError("the data structure could not be built");
    } else {
      type.update();
      type.generateOutput();
      for (auto _ : state) {
        if (everyWrite) type.rewriteAll();
        type.pollReport(report);
        type.update();
        type.generateOutput();
      }
      state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(report.size()));
    }
  }
  Zorvat::LicenseType::setWorkingDir("");
  std::filesystem::remove_all(dir);
}

void BM_PollCycleEveryFeatureWritten(benchmark::State& state) { pollCycle(state, true); }
void BM_PollCycleNothingChanged(benchmark::State& state) { pollCycle(state, false); }
BENCHMARK(BM_PollCycleEveryFeatureWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollCycleNothingChanged)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const auto largest = ZorvatBench::fileReport(largestFlexCapture(), "the largest lmstat capture");
  const auto busy = ZorvatBench::fileReport(busyCapture(), "the busy lmstat capture");
  ZorvatBench::addScaledCases<Zorvat::Flex>("Flex", "synopsys UTF-16", largest);
  ZorvatBench::addScaledCases<Zorvat::Flex>("Flex", "app1 busy", busy);
  ZorvatBench::addScaledCases<Zorvat::SimpleFlex>("SimpleFlex", "app1 busy", busy);
  return ZorvatBench::runBenchmarks(argc, argv, [](const ZorvatBench::TableReporter& reporter) {
    for (const char* name : {"BM_PollCycleEveryFeatureWritten", "BM_PollCycleNothingChanged"}) {
      const double seconds = reporter.seconds(name);
      if (seconds > 0) std::printf("%s: %.1f ms of CPU per poll\n", name, seconds * 1e3);
    }
  });
}
