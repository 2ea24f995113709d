// Feeds arbitrary bytes to the LUM, MathLM and LS-DYNA report readers. The first byte picks
// the reader, the rest is the report. Every reader must finish on every input: with a product,
// or with the SeatrakException of a report it rejects.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "FuzzSupport.h"
#include "common/SeatrakSearcher.h"
#include "common/Tokenizer.h"
#include "logconf/LoggerUnit.h"
#include "seatrak/licensetypes/LUM.h"
#include "seatrak/licensetypes/LsDyna.h"
#include "seatrak/licensetypes/MathLM.h"

namespace {

// A licence type whose status command prints the texts queued here.
template <typename T>
class Fed : public T {
 public:
  bool runStatusCommand(std::string& output) override {
    if (outputs.empty()) return false;
    output = outputs.front();
    outputs.pop_front();
    return true;
  }
  // One poll of text; a rejected report is a valid outcome.
  void pollText(const std::string& text) {
    outputs.push_back(text);
    ZorvatFuzz::allowingRefusal([this] { this->poll(false); });
  }

  std::deque<std::string> outputs;
};

class FuzzLUM : public Fed<Zorvat::LUM> {
 public:
  using Zorvat::LUM::readLicenseList;
};

class FuzzLsDyna : public Fed<Zorvat::LsDyna> {
 public:
  void readBuildReports(const std::string& text) {
    Zorvat::SeatrakSearcher searcher(std::string("\n"));
    Zorvat::Tokenizer server(text, &searcher);
    parseServerInformation(server);
    Zorvat::Tokenizer licenses(text, &searcher);
    parseLicenseInformation(licenses);
  }
};

void lumStatus(const std::string& text) { FuzzLUM().pollText(text); }

// The listing as data structure, then the same text as status report against it.
void lumListingThenStatus(const std::string& text) {
  FuzzLUM type;
  // A listing with a count that does not fit is refused, as the build refuses it.
  ZorvatFuzz::allowingRefusal([&type, &text] { type.readLicenseList(text); });
  type.pollText(text);
}

// A build and a second poll: the versions seen complete the data structure.
void mathLm(const std::string& text) {
  Fed<Zorvat::MathLM> type;
  type.outputs.push_back(text);
  type.buildDataStructure();
  type.pollText(text);
  type.update();
}

void lsDynaBuild(const std::string& text) { FuzzLsDyna().readBuildReports(text); }

// The groups of the licence information, then the usage lines of the same text.
void lsDynaBuildThenUsage(const std::string& text) {
  FuzzLsDyna type;
  type.readBuildReports(text);
  type.pollText(text);
  type.update();
}

// By the selector byte.
constexpr ZorvatFuzz::Reader kReaders[] = {lumStatus, lumListingThenStatus, mathLm, lsDynaBuild,
                                           lsDynaBuildThenUsage};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZorvatFuzz::toSelectedReader(data, size, kReaders);
  return 0;
}
