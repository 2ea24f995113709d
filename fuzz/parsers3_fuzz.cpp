// Feeds arbitrary bytes to the report parsers of the RLM, SPLM, STI, SlickEdit and Vector
// licence types and to the RLM licence-file reader. The first byte picks the reader, the
// rest is its input. Every input must end in a parsed product or a SeatrakException (a
// report that is none of the manager's), never in a crash, a hang or another exception.
//
// Seeds: tests/data/reports/{rlm,splm,sti,slickedit,vector}/ and ../shared/reports/rlm/,
// each file prefixed with the byte of its reader (0 RLM report, 1 RLM licence text, 2 SPLM,
// 3 STI, 4 SlickEdit, 5 Vector).

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "common/StringTools.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetypes/RLM.h"
#include "seatrak/licensetypes/SPLM.h"
#include "seatrak/licensetypes/STI.h"
#include "seatrak/licensetypes/SlickEdit.h"
#include "seatrak/licensetypes/Vector.h"

namespace {

// Hands text to a parser the way a poll does.
template <typename Parser>
class Feed : public Parser {
 public:
  void parse(const std::string& text) {
    this->statusOutput_ = text;
    Zorvat::StringTools::removeChar(this->statusOutput_, '\r');
    this->tokenizer_.setText(this->statusOutput_);
    this->latestStatus_.setNull();
    ZorvatFuzz::allowingRefusal([this] { this->parseStatusOutput(); });
  }
};

class LicenseFeed : public Zorvat::RLM {
 public:
  // Reads text as the combined licence text, then parses a report that uses its tables.
  void read(const std::string& text) {
    Zorvat::Tokenizer tokens(text, &licenseSearcher_);
    parseLicenseText(tokens);
    setServer("RLM");
    const std::string report =
        "acme ISV server status on lic01 (port 5054)\n"
        "acme license pool status on lic01 (port 5054)\n"
        "editor v2.0\n count: 5\n360 v1.0\n Token-based license\n----\n"
        "acme license usage status on lic01 (port 5054)\n"
        "editor v2.0: ann@ws1 1/0 at 03/28 21:44 (handle: 1)\n"
        "editor v2.0: ann@ws2 1/0 at 03/28 21:45 (handle: 2)\n";
    statusOutput_ = report;
    tokenizer_.setText(statusOutput_);
    parseStatusOutput();
  }
};

template <typename Parser>
void parse(const std::string& text) {
  Feed<Parser>().parse(text);
}

void readLicenseText(const std::string& text) { LicenseFeed().read(text); }

// By the selector byte.
constexpr ZorvatFuzz::Reader kReaders[] = {parse<Zorvat::RLM>,       readLicenseText,
                                           parse<Zorvat::SPLM>,      parse<Zorvat::STI>,
                                           parse<Zorvat::SlickEdit>, parse<Zorvat::Vector>};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZorvatFuzz::toSelectedReader(data, size, kReaders);
  return 0;
}
