// Generating, writing and signing usage data logs: one poll in which every one of 100,000
// checkouts changed, so that each makes one entry record. The figure to read is
// items_per_second of BM_DataLogPoll (records per second). Beside it stand two floors over
// the same bytes: the line scan of LineScan.h, and a bare buffered write of them to a file.
// BM_DataLogClose measures the close of a log, with its flushes to the disk, beside
// BM_BareCloseAndRename, the same close without them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LineScan.h"
#include "common/DebugMessage.h"
#include "logconf/LoggerUnit.h"
#include "seatrak/datalog/OutputWriter.h"
#include "seatrak/licensetype/LicenseType.h"
#include "seatrak/model/Product.h"

namespace Zorvat {
void debugMessage(const std::string&) {}
}  // namespace Zorvat

namespace {

constexpr int kFeatures = 1000;
constexpr int kEntriesPerFeature = 100;
constexpr int kRecords = kFeatures * kEntriesPerFeature;

// A FlexNet-like type with 1,000 features of 100 checkouts each; every fill changes the
// licence count of every checkout, so that each poll writes all of them again.
class BenchType : public Zorvat::LicenseType {
 public:
  BenchType() {
    typeName_ = "Flex";
    products_ = Zorvat::SmartPointer<Zorvat::Product>(new Zorvat::Product());
    products_.get()->setName("CAD");
    setProductName("Flex", "CAD");
    for (int i = 0; i < kFeatures; ++i) {
      auto feature = Zorvat::createFeature(&productNames_);
      feature->setName("feature" + std::to_string(i));
      std::string version = "11." + std::to_string(i % 7);
      feature->setVersion(version);
      feature->setDaemon("vend1");
      feature->setLicenses(500);
      products_.get()->addFeature(feature);
      features_.push_back(feature);
    }
  }

  bool buildDataStructure() override { return true; }
  void parseStatusOutput() override {}

  void fill(int round) {
    for (int i = 0; i < kFeatures; ++i) {
      for (int j = 0; j < kEntriesPerFeature; ++j) {
        Zorvat::SmartPointer<Zorvat::Entry> entry(new Zorvat::Entry());
        Zorvat::Entry& e = *entry.get();
        e.setUser("user" + std::to_string(j));
        e.setDisplay("ws" + std::to_string(j % 50));
        e.setHost("ws" + std::to_string(j % 50));
        e.setServerHost("lic1");
        e.setServerPort(27000);
        e.setHandle(std::to_string(i * kEntriesPerFeature + j));
        e.setStartTime(Zorvat::DateTime(std::int64_t{1700000100} + j));
        e.setVersion("11.2");
        e.setLicenses(1 + round % 2);
        e.setLock(99, "");
        features_[static_cast<std::size_t>(i)]->addEntry(entry);
      }
    }
  }

  const std::string& generate() {
    getChanges();
    return outputText_;
  }
  void clearText() { outputText_.clear(); }

 private:
  std::vector<Zorvat::SmartComparisonPointer<Zorvat::Feature>> features_;
};

std::string makeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zorvat-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// One poll's block, kept for the floors.
std::string& sampleBlock() {
  static std::string block;
  return block;
}

void BM_DataLogPoll(benchmark::State& state) {
  // A production run logs failures only; level 5 would format a trace line per checkout.
  Zorvat::LoggerUnit::setDebugLevel(1);
  const std::string dir = makeTempDir();
  Zorvat::LicenseType::setWorkingDir(dir);
  Zorvat::LicenseType::setServerName("lic1");
  const std::string path = dir + "/Seatrak.1700000000.Flex.1.1.make";
  BenchType type;
  int round = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    type.fill(round++);
    Zorvat::OutputWriter writer(path);
    state.ResumeTiming();

    const std::string& text = type.generate();
    writer.write(text);
    writer.finalize(false);

    state.PauseTiming();
    bytes += static_cast<std::int64_t>(text.size());
    if (sampleBlock().empty()) sampleBlock() = text;
    type.clearText();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(bytes);
  state.counters["bytes_per_record"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations() * kRecords);
  Zorvat::LicenseType::setServerName("");
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DataLogPoll)->Unit(benchmark::kMillisecond);

void BM_BareLineScan(benchmark::State& state) {
  const std::string& block = sampleBlock();
  std::int64_t lines = 0;
  for (auto _ : state) {
    const ZorvatBench::LineScan scan = ZorvatBench::scanLines(block);
    benchmark::DoNotOptimize(scan);
    lines += scan.lines;
  }
  state.SetItemsProcessed(lines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_BareLineScan)->Unit(benchmark::kMillisecond);

void BM_BareWrite(benchmark::State& state) {
  const std::string& block = sampleBlock();
  const std::string dir = makeTempDir();
  const std::string path = dir + "/bare.data";
  std::int64_t lines = 0;
  const auto blockLines = std::count(block.begin(), block.end(), '\n');
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) std::abort();
    std::fwrite(block.data(), 1, block.size(), file);
    std::fflush(file);
    std::fclose(file);
    std::remove(path.c_str());
    lines += blockLines;
  }
  state.SetItemsProcessed(lines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BareWrite)->Unit(benchmark::kMillisecond);

// A log of size bytes in lines of 100.
std::string logOfSize(std::int64_t size) {
  std::string line(99, 'r');
  line += '\n';
  std::string text;
  text.reserve(static_cast<std::size_t>(size));
  while (static_cast<std::int64_t>(text.size() + line.size()) <= size) text += line;
  return text;
}

// Closing a log whose text was all written just before (the worst case: nothing of it has
// reached the disk yet): the check line, the flush of the file to the disk, the rename to
// ".data" and the flush of the folder. BM_BareCloseAndRename does the same without the two
// flushes; the difference is the price of a ".data" name that survives a power loss, paid
// once per log and period. The logs lie in the temporary folder, which must be on a disk for
// the figure to mean anything (TMPDIR chooses another).
void BM_DataLogClose(benchmark::State& state) {
  const std::string dir = makeTempDir();
  const std::string text = logOfSize(state.range(0));
  int count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string stem = dir + "/Seatrak.1700000000.Flex.1." + std::to_string(++count);
    {
      Zorvat::OutputWriter writer(stem + ".make");
      writer.write(text);
      state.ResumeTiming();
      writer.finalize(true);
      state.PauseTiming();
    }
    std::filesystem::remove(stem + ".data");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DataLogClose)->Arg(64 << 10)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void BM_BareCloseAndRename(benchmark::State& state) {
  const std::string dir = makeTempDir();
  const std::string text = logOfSize(state.range(0));
  const std::string check = "C2(S2):" + std::string(64, 'A') + "\n";
  for (auto _ : state) {
    state.PauseTiming();
    const std::string make = dir + "/bare.make";
    std::FILE* file = std::fopen(make.c_str(), "ab");
    if (file == nullptr) std::abort();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
    state.ResumeTiming();
    std::fwrite(check.data(), 1, check.size(), file);
    std::fclose(file);
    std::rename(make.c_str(), (dir + "/bare.data").c_str());
    state.PauseTiming();
    std::remove((dir + "/bare.data").c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BareCloseAndRename)->Arg(64 << 10)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
