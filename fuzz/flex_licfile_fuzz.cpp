// Feeds arbitrary bytes as FlexNet licence files to the licence-file reader of a Flex type.
// The first byte chooses the settings (token-based, fully qualified server names, FEATURE
// lines of the vendor "vend" read as increments, one file or the input cut into two files at
// its first form feed); the rest is the licence text. The reader may refuse a text only with
// a SeatrakException (a licence line before any vendor); it must end on every input.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetypes/Flex.h"

namespace {

class Reader : public Zorvat::Flex {
 public:
  void read(const std::string& raw, bool twoFiles) {
    std::string content;
    const std::size_t cut = twoFiles ? raw.find('\f') : std::string::npos;
    appendLicenseText(raw.substr(0, cut), content);
    if (cut != std::string::npos) appendLicenseText(raw.substr(cut + 1), content);
    prepareLicenseContent(content);
    Zorvat::Tokenizer words(content, &licenseSearcher_);
    parseLicenses(words);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string raw = ZorvatFuzz::textOf(data + 1, size - 1);
  Reader reader;
  if ((data[0] & 1) != 0) reader.setTokenBased();
  reader.setDomainName("example.com");
  reader.setUseFqdnNames((data[0] & 2) != 0);
  if ((data[0] & 4) != 0) reader.setFeaturesAsIncrements("vend");
  // A FEATURE line before any VENDOR line refuses the build.
  ZorvatFuzz::allowingRefusal([&] { reader.read(raw, (data[0] & 8) != 0); });
  return 0;
}
