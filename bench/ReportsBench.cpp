// The report parsers of every licence manager but FlexNet (FlexBench.cpp). Managers with
// third-party captures (RLM, LS-DYNA, Sentinel RMS) read their largest capture 1, 10 and 100
// times over; the others read a synthetic report made of a test fixture repeated 100 times,
// and that again 1, 10 and 100 times over. Each parse stands beside the line scan of the same
// bytes (see BenchSupport.h for the closing table).
#include <cstdint>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "common/DebugMessage.h"
#include "common/SeatrakSearcher.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetypes/Abaqus.h"
#include "seatrak/licensetypes/Altair.h"
#include "seatrak/licensetypes/Beta.h"
#include "seatrak/licensetypes/ClearCase.h"
#include "seatrak/licensetypes/DSLS.h"
#include "seatrak/licensetypes/EOD.h"
#include "seatrak/licensetypes/EasyCopy.h"
#include "seatrak/licensetypes/GNS.h"
#include "seatrak/licensetypes/GenericLicense.h"
#include "seatrak/licensetypes/GreenHill.h"
#include "seatrak/licensetypes/LMX.h"
#include "seatrak/licensetypes/LUM.h"
#include "seatrak/licensetypes/LsDyna.h"
#include "seatrak/licensetypes/MathLM.h"
#include "seatrak/licensetypes/RLM.h"
#include "seatrak/licensetypes/SPLM.h"
#include "seatrak/licensetypes/STI.h"
#include "seatrak/licensetypes/Sentinel.h"
#include "seatrak/licensetypes/SlickEdit.h"
#include "seatrak/licensetypes/Vector.h"

namespace Zorvat {
void debugMessage(const std::string&) {}
}  // namespace Zorvat

namespace {

using ZorvatBench::FedType;

// Copies of one fixture in the synthetic report of a manager without captures.
constexpr int kFixtureCopies = 100;

std::string largestOf(const std::string& folder) {
  return ZorvatBench::largestCapture(folder, ".txt");
}

// The largest text capture of a manager's folder.
void addCaptureCases(const std::string& manager, const std::string& folder,
                     const std::function<std::unique_ptr<ZorvatBench::ReportPoll>()>& newType) {
  const auto report = ZorvatBench::fileReport(largestOf(folder), "the " + folder + " captures");
  for (const int times : {1, 10, 100}) {
    ZorvatBench::addCase(manager, "largest capture", times, ZorvatBench::copiesOf(report), newType);
  }
}

template <typename T>
std::unique_ptr<ZorvatBench::ReportPoll> plain() {
  return std::make_unique<FedType<T>>();
}

// The lines [from, to) of a fixture that a synthetic report repeats; the lines before and
// after stand once. The default repeats the whole fixture.
struct Body {
  int from = 0;
  int to = -1;
};

// The byte offset where line number line starts (the size for lines past the end).
std::size_t lineOffset(const std::string& text, int line) {
  std::size_t at = 0;
  for (int i = 0; i < line && at < text.size(); ++i) {
    const std::size_t end = text.find('\n', at);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return at;
}

// A synthetic report: one fixture of tests/data/reports/<folder>/ with its body repeated
// kFixtureCopies times for x1, ten times as often for x10, and so on.
template <typename T>
void addFixtureCases(const std::string& manager, const std::string& folder, const std::string& name,
                     Body body = Body(),
                     std::function<std::unique_ptr<ZorvatBench::ReportPoll>()> newType = plain<T>) {
  const auto one = ZorvatBench::fileReport(ZorvatBench::fixturePath(folder, name), name);
  const auto synthetic = [one, body](int times) {
    const std::string text = one();
    if (text.empty()) return text;
    const std::size_t from = lineOffset(text, body.from);
    const std::size_t to = body.to < 0 ? text.size() : lineOffset(text, body.to);
    return text.substr(0, from) +
           ZorvatBench::repeated(text.substr(from, to - from), kFixtureCopies * times) +
           text.substr(to);
  };
  for (const int times : {1, 10, 100}) {
    ZorvatBench::addCase(manager, name + "*" + std::to_string(kFixtureCopies), times, synthetic,
                         newType);
  }
}

// LS-DYNA polls read the running programs; the licence groups they are counted against come
// from the build's licence report, here the captured one.
class PolledLsDyna : public FedType<Zorvat::LsDyna> {
 public:
  PolledLsDyna() {
    const std::string licenses =
        ZorvatBench::readFile(ZorvatBench::captureDir("lsdyna") +
                              "/treydock__lsdyna_exporter__feature_test-featureStdout.txt");
    Zorvat::SeatrakSearcher searcher(std::string("\n"));
    Zorvat::Tokenizer tokens(licenses, &searcher);
    parseLicenseInformation(tokens);
  }
};

class ServedDsls : public FedType<Zorvat::DSLS> {
 public:
  ServedDsls() {
    setLicenseServer("lic1 4085");
    mode_ = kModeUsage;
  }
};

class ServedLmx : public FedType<Zorvat::LMX> {
 public:
  ServedLmx() { setLicenseServer("lic9"); }
};

// ---- Reports that grow in one place: many users of one feature, many attributes on one XML
// element. One poll (parse, and update against the data structure the first poll made) must
// take time in proportion to the report: the fitted complexity of each series shows it, and
// the time per item (users or attributes) should stay flat across its range.

// A generic report with users distinct users of one feature of 20 licences.
std::string genericUsers(int users) {
  std::string text =
      "product: license-type=floating; host=lic1; port=7070;\n"
      "feature: name=Solver; version=3.1; licenses=20; vendor=acme;\n";
  for (int i = 0; i < users; ++i) {
    const std::string n = std::to_string(i);
    text += "usage: id=" + n + "; user=user" + n + "; host=ws" + n + "; licenses=1;\n";
  }
  return text;
}

// An LM-X document with one user whose element carries attributes more attributes than the
// parser reads.
std::string lmxAttributes(int attributes) {
  std::string text =
      "<?xml version=\"1.0\"?>\n<LM-X STAT_VERSION=\"3.2\">\n"
      "  <LICENSE_PATH TYPE=\"NETWORK\" HOST=\"6200@lic1\" SERVER_VERSION=\"4.9\">\n"
      "    <FEATURE NAME=\"solver\" VERSION=\"2.0\" TOTAL_LICENSES=\"10\">\n"
      "      <USER NAME=\"joe\" HOST=\"pc1\" USED_LICENSES=\"1\"";
  for (int i = 0; i < attributes; ++i) text += " A" + std::to_string(i) + "=\"x\"";
  return text + "/>\n    </FEATURE>\n  </LICENSE_PATH>\n</LM-X>\n";
}

// The type's data structure is made from report(1); each iteration then polls report(n) and
// updates the structure with it. A poll that fails (a report the type refuses) counts as one.
template <typename Fed>
void pollGrowingReport(benchmark::State& state, std::string (*report)(int)) {
  Zorvat::LoggerUnit::setDebugLevel(1);
  Fed type;
  const std::string first = report(1);
  type.pollReport(first);
  if (type.statusFailed_ || type.latestStatus_.isNull()) {
    state.SkipWithError("the first report was not read");
    return;
  }
  type.products_ = Zorvat::Product::clone(*type.latestStatus_.get());
  const auto items = static_cast<int>(state.range(0));
  const std::string text = report(items);
  for (auto _ : state) {
    try {
      type.pollReport(text);
    } catch (const Zorvat::Exception&) {
    }
    type.update();
  }
  state.SetComplexityN(items);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["per item"] =
      benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_GenericManyUsers(benchmark::State& state) {
  pollGrowingReport<FedType<Zorvat::GenericLicense>>(state, genericUsers);
}
void BM_LmxManyAttributes(benchmark::State& state) {
  pollGrowingReport<ServedLmx>(state, lmxAttributes);
}
BENCHMARK(BM_GenericManyUsers)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Arg(160000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LmxManyAttributes)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(200000)
    ->Arg(800000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  addCaptureCases("RLM", "rlm", plain<Zorvat::RLM>);
  addCaptureCases("LsDyna", "lsdyna", [] { return std::make_unique<PolledLsDyna>(); });
  addCaptureCases("Sentinel", "sentinel-rms", plain<Zorvat::Sentinel>);

  addFixtureCases<Zorvat::Abaqus>("Abaqus", "abaqus", "users-and-features.txt", {4, 7});
  addFixtureCases<Zorvat::Altair>("Altair", "altair", "two-features.txt");
  addFixtureCases<Zorvat::Beta>("Beta", "beta", "users-and-packages.txt");
  addFixtureCases<Zorvat::ClearCase>("ClearCase", "clearcase", "two-sections.txt");
  addFixtureCases<Zorvat::DSLS>("DSLS", "dsls", "usage.txt", Body(),
                                [] { return std::make_unique<ServedDsls>(); });
  addFixtureCases<Zorvat::EOD>("EOD", "eod", "sessions.txt");
  addFixtureCases<Zorvat::EasyCopy>("EasyCopy", "easycopy", "two-features.xml");
  addFixtureCases<Zorvat::GenericLicense>("Generic", "genericlicense", "example.txt");
  addFixtureCases<Zorvat::GNS>("GNS", "gns", "two-users.txt");
  addFixtureCases<Zorvat::GreenHill>("GreenHill", "greenhill", "features.txt");
  addFixtureCases<Zorvat::LMX>("LMX", "lmx", "servers.txt", Body(),
                               [] { return std::make_unique<ServedLmx>(); });
  addFixtureCases<Zorvat::LUM>("LUM", "lum", "status.txt");
  addFixtureCases<Zorvat::MathLM>("MathLM", "mathlm", "report.txt", {20, -1});
  addFixtureCases<Zorvat::SPLM>("SPLM", "splm", "seats.txt");
  addFixtureCases<Zorvat::STI>("STI", "sti", "status.txt");
  addFixtureCases<Zorvat::SlickEdit>("SlickEdit", "slickedit", "status.txt");
  addFixtureCases<Zorvat::Vector>("Vector", "vector", "status.txt");
  return ZorvatBench::runBenchmarks(argc, argv);
}
