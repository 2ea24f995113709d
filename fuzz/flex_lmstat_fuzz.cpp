// Feeds arbitrary bytes as an lmutil lmstat report to a FlexNet licence type whose data
// structure came from a licence text with asset IDs, token pools and a package, so that the
// report parser meets every table it reads. The first byte chooses the settings (token-based
// or not, Flex or SelectiveFlex), the rest is the report as the tool printed it (UTF-16 with a
// byte-order mark included). Each input polls a fresh type and updates its data structure.
// Every input must end, and only with a SeatrakException: anything else escaping is a fault.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetypes/Flex.h"
#include "seatrak/licensetypes/SelectiveFlex.h"

namespace {

const char* const kLicenceText =
    "SERVER lic01 0123abcd 27000\n"
    "VENDOR vend\n"
    "PACKAGE suite vend 1.0 KP COMPONENTS=\"c1:1.0:2 c2:1.0\"\n"
    "FEATURE f1 vend 2.0 permanent 2 K1 asset_info=A\n"
    "FEATURE f1 vend 2.0 permanent 1 K2 asset_info=B\n"
    "FEATURE f2 vend 1.0 permanent 3 K3 HOSTID=ID=7 asset_info=AB12\n"
    "FEATURE pool vend 1.0 permanent 100 K4 NOTICE=\"Tokens licenses\"\n"
    "FEATURE tok vend 3.0 permanent 1 K5 VENDOR_STRING=\"pool 2\"\n"
    "INCREMENT f3 vend 1.0 permanent uncounted K6\n";

// A licence type built from the licence text whose status command answers with the input.
template <typename T>
class Fed : public ZorvatFuzz::FedReport<T> {
 public:
  Fed(const std::string& report, bool tokenBased) : ZorvatFuzz::FedReport<T>(report) {
    if (tokenBased) this->setTokenBased();
  }
  bool buildDataStructure() override {
    std::string content;
    Zorvat::Flex::appendLicenseText(kLicenceText, content);
    this->prepareLicenseContent(content);
    Zorvat::Tokenizer words(content, &this->licenseSearcher_);
    this->parseLicenses(words);
    return true;
  }
  bool runStatusCommand(std::string& output) override {
    ZorvatFuzz::FedReport<T>::runStatusCommand(output);
    Zorvat::Flex::decodeUnicodeOutput(output);
    return true;
  }
};

template <typename T>
void run(const std::string& report, bool tokenBased) {
  Fed<T> type(report, tokenBased);
  // A report refused as no lmstat report fails the poll.
  ZorvatFuzz::buildPollAndUpdate(type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string report = ZorvatFuzz::textOf(data + 1, size - 1);
  const bool tokenBased = (data[0] & 1) != 0;
  if ((data[0] & 2) != 0) {
    run<Zorvat::SelectiveFlex>(report, tokenBased);
  } else {
    run<Zorvat::Flex>(report, tokenBased);
  }
  return 0;
}
