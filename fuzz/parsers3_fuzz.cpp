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

#include "common/DebugMessage.h"
#include "common/Exception.h"
#include "common/StringTools.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetypes/RLM.h"
#include "seatrak/licensetypes/SPLM.h"
#include "seatrak/licensetypes/STI.h"
#include "seatrak/licensetypes/SlickEdit.h"
#include "seatrak/licensetypes/Vector.h"

namespace Zorvat {
void debugMessage(const std::string&) {}
}  // namespace Zorvat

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
    try {
      this->parseStatusOutput();
    } catch (const Zorvat::SeatrakException&) {
      // A report the parser rejects is a valid outcome.
    }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
    case 0:
      Feed<Zorvat::RLM>().parse(text);
      break;
    case 1:
      LicenseFeed().read(text);
      break;
    case 2:
      Feed<Zorvat::SPLM>().parse(text);
      break;
    case 3:
      Feed<Zorvat::STI>().parse(text);
      break;
    case 4:
      Feed<Zorvat::SlickEdit>().parse(text);
      break;
    default:
      Feed<Zorvat::Vector>().parse(text);
      break;
  }
  return 0;
}
