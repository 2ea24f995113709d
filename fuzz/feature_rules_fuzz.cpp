// Feeds arbitrary bytes to the licence types' include/exclude rules as the content of the
// rules file, and asks the rules about features named from the input's own first line and
// from a fixed few. Every file must load (its lines read into rules or skipped) and every
// question must be answered; the names asked about come back lower-cased.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "common/StringTools.h"
#include "seatrak/licensetype/FeatureSelection.h"
#include "seatrak/licensetype/LicenseType.h"

namespace {

struct Question {
  std::string product;
  std::string feature;
  std::string version;
  std::string component;
};

bool sameOrLowered(const std::string& before, const std::string& after) {
  std::string lowered = before;
  Zorvat::StringTools::makeLower(lowered);
  return after == before || after == lowered;
}

// The rules lower-case the names they compare (all of them, or none without rules); the
// version keeps its case.
void ask(Question question) {
  const Question asked = question;
  Zorvat::LicenseType::isIncluded(question.product, question.feature, question.version,
                                  question.component);
  if (question.version != asked.version || !sameOrLowered(asked.product, question.product) ||
      !sameOrLowered(asked.feature, question.feature) ||
      !sameOrLowered(asked.component, question.component)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ZorvatFuzz::MemoryFile file("rules");
  const std::string text = ZorvatFuzz::textOf(data, size);
  Zorvat::LicenseType::setIncludeExcludeFile(file.write(data, size));

  // The pieces of the first line between ':', ';' and blanks name a feature that the rules
  // may well speak about.
  std::vector<std::string> pieces;
  std::string piece;
  for (const char c : text.substr(0, text.find('\n'))) {
    if (c == ':' || c == ';' || c == ' ') {
      pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  pieces.push_back(piece);
  pieces.resize(4);
  ask({pieces[0], pieces[1], pieces[2], pieces[3]});
  ask({pieces[0], pieces[1], pieces[2], ""});
  ask({"CAD", "Solver", "2.5A", ""});
  ask({"a,b", "suite", "1.0", "Viewer"});
  ask({"", "", "", ""});

  // Each line on its own, as the loader reads it.
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    Zorvat::FeatureRule rule;
    if (Zorvat::parseFeatureRule(text.substr(start, end - start), rule)) {
      rule.appliesTo(pieces[0], pieces[1], pieces[2], pieces[3]);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return 0;
}
