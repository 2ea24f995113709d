#include "seatrak/datalog/Anonymizer.h"

#include <array>
#include <cstdint>

#include "common/StringTools.h"

namespace Zorvat {

namespace {

// Indexed by field number; index 0 is unused.
std::array<int, 3> rules{};

int fieldNumber(const std::string& field) {
  if (field == "username") return Anonymizer::kUserName;
  if (field == "hostname") return Anonymizer::kHostName;
  return 0;
}

}  // namespace

Anonymizer::RuleResult Anonymizer::setRule(const std::string& field, const std::string& method) {
  const int number = fieldNumber(field);
  if (number == 0) return RuleResult::kInvalidField;
  if (method == "none") return RuleResult::kKept;
  if (method == "clear") {
    rules[number] = kClear;
  } else if (method == "hash") {
    rules[number] = kHash;
  } else {
    return RuleResult::kInvalidMethod;
  }
  return RuleResult::kSet;
}

int Anonymizer::getRule(int field) {
  return field > 0 && field < static_cast<int>(rules.size()) ? rules[field] : kNoRule;
}

std::string Anonymizer::apply(const std::string& value, int field) {
  switch (getRule(field)) {
    case kClear:
      return kClearedText;
    case kHash:
#ifdef _WIN32
      // The Windows logs carry the hash of a 32-bit sum, unsigned: the 64-bit sum's low half.
      return std::to_string(static_cast<std::uint32_t>(StringTools::hashLarge(value)));
#else
      // The hash is an unsigned 64-bit value; the log shows the signed number of the same
      // bits, so a name whose hash has the top bit set reads negative.
      return std::to_string(static_cast<std::int64_t>(StringTools::hashLarge(value)));
#endif
    default:
      return value;
  }
}

void Anonymizer::clearRules() { rules.fill(kNoRule); }

}  // namespace Zorvat
