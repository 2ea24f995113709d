// Feeds arbitrary bytes to the LUM, MathLM and LS-DYNA report readers. The first byte picks
// the reader, the rest is the report. Every reader must finish on every input: with a product,
// or with the SeatrakException of a report it rejects.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "common/DebugMessage.h"
#include "common/Exception.h"
#include "common/SeatrakSearcher.h"
#include "common/Tokenizer.h"
#include "logger/LoggerUnit.h"
#include "seatrak/licensetypes/LUM.h"
#include "seatrak/licensetypes/LsDyna.h"
#include "seatrak/licensetypes/MathLM.h"

namespace Zorvat {
void debugMessage(const std::string&) {}
}  // namespace Zorvat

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
    try {
      this->poll(false);
    } catch (const Zorvat::SeatrakException&) {
    }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      FuzzLUM type;
      type.pollText(text);
      break;
    }
    case 1: {
      // The listing as data structure, then the same text as status report against it.
      FuzzLUM type;
      type.readLicenseList(text);
      type.pollText(text);
      break;
    }
    case 2: {
      // A build and a second poll: the versions seen complete the data structure.
      Fed<Zorvat::MathLM> type;
      type.outputs.push_back(text);
      type.buildDataStructure();
      type.pollText(text);
      type.update();
      break;
    }
    case 3: {
      FuzzLsDyna type;
      type.readBuildReports(text);
      break;
    }
    default: {
      // The groups of the licence information, then the usage lines of the same text.
      FuzzLsDyna type;
      type.readBuildReports(text);
      type.pollText(text);
      type.update();
      break;
    }
  }
  return 0;
}
