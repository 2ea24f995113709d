#pragma once

// The pieces the parser benchmarks share: where reports come from (the third-party captures
// beside the source tree, the test fixtures), a licence type whose status tool is replaced by
// a report in memory, the peak memory of one case measured in a child process, and a closing
// table that sets every parse beside the line scan of the same bytes (LineScan.h).
//
// A case is one report, read 1, 10 or 100 times over (the copies concatenated). It registers
// two benchmarks, "Parse/<manager>/<case>" and "Scan/<manager>/<case>"; times are CPU times,
// so that a machine shared with other work skews them less. The closing table gives for each
// case MB/s and lines/s of the parse, its time as a multiple of the scan, its peak memory as
// a multiple of the report's size, and its time per byte as a multiple of the x1 case's.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "LineScan.h"
#include "common/Exception.h"
#include "logconf/LoggerUnit.h"
#include "seatrak/licensetypes/Flex.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"

namespace ZorvatBench {

// ---- Where reports come from.

inline std::string sourceDir() {
  const char* source = std::getenv("ZORVAT_SOURCE_DIR");
  return source != nullptr ? source : ZORVAT_BENCH_SOURCE_DIR;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The folder of one manager's third-party captures: ../shared/reports/<folder>.
inline std::string captureDir(const std::string& folder) {
  return sourceDir() + "/../shared/reports/" + folder;
}

// The largest file of a capture folder whose name ends in suffix; "" when there is none or the
// folder is absent.
inline std::string largestCapture(const std::string& folder, const std::string& suffix) {
  const std::string dir = captureDir(folder);
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) return std::string();
  std::string best;
  std::size_t bestSize = 0;
  while (const dirent* entry = ::readdir(handle)) {
    const std::string name = entry->d_name;
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const std::size_t size = readFile(dir + "/" + name).size();
    if (size > bestSize) {
      best = dir + "/" + name;
      bestSize = size;
    }
  }
  ::closedir(handle);
  return best;
}

inline std::string fixturePath(const std::string& type, const std::string& name) {
  return sourceDir() + "/programs/seatrak/tests/data/reports/" + type + "/" + name;
}

inline std::string repeated(const std::string& text, int times) {
  std::string many;
  many.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) many += text;
  return many;
}

// ---- A licence type fed with reports.

// What the latest parse left: its features and their usage entries, so that a reader of the
// table sees that the copies of a report were read and not skipped.
struct ParseCount {
  std::int64_t features = 0;
  std::int64_t entries = 0;
};

class ReportPoll {
 public:
  virtual ~ReportPoll() = default;
  // One poll of report, as the run makes it; what the parser throws passes through.
  // REQUIRES: report outlives the next poll.
  virtual void pollReport(const std::string& report) = 0;
  virtual ParseCount count() = 0;
};

// T with its status tool replaced: every poll reads the report handed to pollReport, decoded
// as the type's own status run would decode it. Everything after the tool (carriage-return
// removal, parse) is the type's own code.
template <typename T>
class FedType : public T, public ReportPoll {
 public:
  FedType() = default;

  bool runStatusCommand(std::string& output) override {
    output = *report_;
    if constexpr (std::is_base_of_v<Zorvat::Flex, T>) Zorvat::Flex::decodeUnicodeOutput(output);
    return true;
  }
  void pollReport(const std::string& report) override {
    report_ = &report;
    T::poll(false);
  }
  ParseCount count() override {
    ParseCount counted;
    for (Zorvat::SmartPointer<Zorvat::Product> product = this->latestStatus_; !product.isNull();
         product = product.get()->getNext()) {
      product.get()->resetFeatures();
      for (auto feature = product.get()->nextFeature(); feature.isLive();
           feature = product.get()->nextFeature()) {
        ++counted.features;
        counted.entries += static_cast<std::int64_t>(feature->getEntries().size());
      }
    }
    return counted;
  }

  // The poll-cycle benchmarks drive the rest of the cycle themselves.
  using T::latestStatus_;
  using T::products_;
  using T::statusFailed_;

 private:
  const std::string* report_ = nullptr;
};

// ---- Peak memory.

// A field of /proc/self/status in bytes ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline std::int64_t processStatusBytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(key);
  while (std::getline(in, line)) {
    if (line.compare(0, length, key) == 0) {
      return std::strtoll(line.c_str() + length, nullptr, 10) * 1024;
    }
  }
  return -1;
}

// How far the resident size of a process rose above where it stood while once() ran; -1 when
// it could not be measured. once() runs twice in a child process of its own: the first run
// brings in the code and the tables it touches, the heap is then trimmed and the kernel's peak
// mark reset, and the second run is the one measured. once() should make and drop everything
// a poll makes (the licence type included), so that the second run starts as the first did.
inline std::int64_t peakGrowth(const std::function<void()>& once) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return -1;
  }
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::int64_t growth = -1;
    try {
      once();
      ::malloc_trim(0);
      const int marks = ::open("/proc/self/clear_refs", O_WRONLY);
      // "5" resets the peak resident size to the present one.
      const bool reset = marks >= 0 && ::write(marks, "5", 1) == 1;
      if (marks >= 0) ::close(marks);
      const std::int64_t before = processStatusBytes("VmRSS:");
      once();
      const std::int64_t peak = processStatusBytes("VmHWM:");
      if (reset && before >= 0 && peak >= before) growth = peak - before;
    } catch (...) {
    }
    const bool sent = ::write(pipeEnds[1], &growth, sizeof growth) == sizeof growth;
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::int64_t growth = -1;
  if (::read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return growth;
}

// ---- Cases and the closing table.

struct Case {
  std::string manager;
  std::string label;  // what was read, e.g. "synopsys UTF-16 x10"
  int times = 1;
  std::function<std::string()> make;
  std::function<std::unique_ptr<ReportPoll>()> newType;
  // Filled as the benchmarks run.
  std::string text;
  bool made = false;
  ParseCount counted;
  std::string failure;
  double parseSeconds = 0;
  double scanSeconds = 0;

  const std::string& bytes() {
    if (!made) {
      text = make();
      made = true;
    }
    return text;
  }
  std::string name(const char* kind) const {
    return std::string(kind) + "/" + manager + "/" + label;
  }
};

inline std::vector<std::unique_ptr<Case>>& cases() {
  static std::vector<std::unique_ptr<Case>> all;
  return all;
}

inline void setLineCounters(benchmark::State& state, const std::string& bytes) {
  const auto lines = static_cast<double>(scanLines(bytes).lines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["lines/s"] = benchmark::Counter(lines * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

inline void runParse(benchmark::State& state, Case* c) {
  const std::string& bytes = c->bytes();
  if (bytes.empty()) {
    state.SkipWithError("report not found");
    return;
  }
  Zorvat::LoggerUnit::setDebugLevel(1);
  std::unique_ptr<ReportPoll> type = c->newType();
  try {
    type->pollReport(bytes);
  } catch (const Zorvat::Exception& caught) {
    c->failure = "the parse failed: " + caught.getDetailedMessage();
  } catch (const std::exception& caught) {
    c->failure = std::string("the parse failed: ") + caught.what();
  }
  if (!c->failure.empty()) {
    state.SkipWithError(c->failure.c_str());
    return;
  }
  c->counted = type->count();
  for (auto _ : state) type->pollReport(bytes);
  setLineCounters(state, bytes);
  state.counters["features"] = static_cast<double>(c->counted.features);
  state.counters["entries"] = static_cast<double>(c->counted.entries);
}

inline void runScan(benchmark::State& state, Case* c) {
  const std::string& bytes = c->bytes();
  if (bytes.empty()) {
    state.SkipWithError("report not found");
    return;
  }
  for (auto _ : state) {
    LineScan scan = scanLines(bytes);
    benchmark::DoNotOptimize(scan);
  }
  setLineCounters(state, bytes);
}

// Registers the parse and the scan of the report report(times) (made when first needed), read
// by a new type of newType(). An empty report skips both with a message.
inline void addCase(const std::string& manager, const std::string& label, int times,
                    std::function<std::string(int)> report,
                    std::function<std::unique_ptr<ReportPoll>()> newType) {
  auto c = std::make_unique<Case>();
  c->manager = manager;
  c->label = label + " x" + std::to_string(times);
  c->times = times;
  c->make = [report = std::move(report), times] { return report(times); };
  c->newType = std::move(newType);
  Case* raw = c.get();
  cases().push_back(std::move(c));
  benchmark::RegisterBenchmark(raw->name("Parse").c_str(), [raw](benchmark::State& state) {
    runParse(state, raw);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(raw->name("Scan").c_str(), [raw](benchmark::State& state) {
    runScan(state, raw);
  })->Unit(benchmark::kMillisecond);
}

// A report made of copies of one text: the text times times over.
inline std::function<std::string(int)> copiesOf(std::function<std::string()> text) {
  return [text = std::move(text)](int times) {
    const std::string one = text();
    return one.empty() ? one : repeated(one, times);
  };
}

// The cases x1, x10 and x100 of one report read by a plain T.
template <typename T>
void addScaledCases(const std::string& manager, const std::string& label,
                    const std::function<std::string()>& report) {
  for (const int times : {1, 10, 100}) {
    addCase(manager, label, times, copiesOf(report), [] { return std::make_unique<FedType<T>>(); });
  }
}

// The file at path, or "" with a message on standard error when it cannot be read.
inline std::function<std::string()> fileReport(std::string path, std::string what) {
  return [path = std::move(path), what = std::move(what)] {
    std::string text = path.empty() ? std::string() : readFile(path);
    if (text.empty()) std::fprintf(stderr, "skipped: %s not found\n", what.c_str());
    return text;
  };
}

// Prints as the console does and keeps each run's CPU time per iteration.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal.
  TableReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (!run.aggregate_name.empty() && run.aggregate_name != "median") continue;
      const double seconds =
          run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      seconds_[run.run_name.function_name] = seconds;
    }
  }
  // The CPU seconds of one iteration of a benchmark; 0 when it did not run.
  double seconds(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

inline std::string sizeText(double bytes) {
  char text[32];
  if (bytes >= 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024 * 1024));
  } else {
    std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024);
  }
  return text;
}

// The closing table of the cases that ran; peak memory is measured here, one child process
// per case (ZORVAT_BENCH_NO_MEMORY set skips it).
inline void printCaseTable(const TableReporter& reporter) {
  const bool memory = std::getenv("ZORVAT_BENCH_NO_MEMORY") == nullptr;
  std::printf("\n%-10s %-34s %10s %9s %10s %9s %7s %7s %8s %9s\n", "manager", "case", "size",
              "MB/s", "klines/s", "scan MB/s", "x scan", "x size", "features", "entries");
  std::map<std::string, double> perByteAtOne;
  for (const auto& c : cases()) {
    const double parse = reporter.seconds(c->name("Parse"));
    const double scan = reporter.seconds(c->name("Scan"));
    if (parse <= 0 || scan <= 0 || !c->made) continue;
    const std::string& bytes = c->text;
    const double size = static_cast<double>(bytes.size());
    const auto lines = static_cast<double>(scanLines(bytes).lines);
    std::string peakText = "-";
    if (memory) {
      const std::int64_t growth = peakGrowth([&c, &bytes] {
        std::unique_ptr<ReportPoll> type = c->newType();
        type->pollReport(bytes);
      });
      if (growth >= 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(growth) / size);
        peakText = text;
      }
    }
    std::printf("%-10s %-34s %10s %9.1f %10.1f %9.1f %7.1f %7s %8lld %9lld", c->manager.c_str(),
                c->label.c_str(), sizeText(size).c_str(), size / parse / 1e6, lines / parse / 1e3,
                size / scan / 1e6, parse / scan, peakText.c_str(),
                static_cast<long long>(c->counted.features),
                static_cast<long long>(c->counted.entries));
    // Linearity: the time per byte beside that of the same report read once.
    const std::string base = c->manager + "/" + c->label.substr(0, c->label.rfind(" x"));
    if (c->times == 1) perByteAtOne[base] = parse / size;
    const auto one = perByteAtOne.find(base);
    if (c->times != 1 && one != perByteAtOne.end() && one->second > 0) {
      std::printf("  time/byte %.2f of x1", parse / size / one->second);
    }
    std::printf("\n");
  }
  std::printf(
      "MB/s and klines/s: parse; x scan: parse time over the line scan of the same bytes; x size:\n"
      "peak resident growth of a poll (the report text it holds included) over the report size.\n");
}

// The main of every parser benchmark program: runs what the command line selects, then the
// closing table. Each benchmark runs three times and the median counts, unless the command
// line says otherwise: a machine shared with other work gives a noisy single run.
// after, when given, prints more lines beneath the table.
inline int runBenchmarks(int argc, char** argv,
                         const std::function<void(const TableReporter&)>& after = nullptr) {
  std::vector<char*> arguments(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=3";
  char aggregates[] = "--benchmark_display_aggregates_only=true";
  arguments.insert(arguments.begin() + 1, {repetitions, aggregates});
  argc = static_cast<int>(arguments.size());
  argv = arguments.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printCaseTable(reporter);
  if (after) after(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace ZorvatBench
