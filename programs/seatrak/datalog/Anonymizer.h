#pragma once

#include <string>

namespace Zorvat {

// The process-wide anonymisation rules of the usage data log: for the user field and the
// host field of entry records, whether a name is written as reported, as "_cleared_", or as
// the signed decimal text of its string hash. The rules apply to the data log and to the
// user names of the generator's debug texts only; matching entries between polls always sees
// the names as reported.
//
// Thread rule: the start-up sets the rules from the configuration before the first poll;
// afterwards they are only read, from the poller's one thread.
class Anonymizer {
 public:
  // Field numbers.
  static constexpr int kUserName = 1;
  static constexpr int kHostName = 2;
  // Method numbers; a field without a rule keeps its names.
  static constexpr int kNoRule = 0;
  static constexpr int kClear = 2;
  static constexpr int kHash = 3;

  static constexpr const char* kClearedText = "_cleared_";

  enum class RuleResult {
    kSet,            // the field's rule is now the method
    kKept,           // method "none": the field's earlier rule (if any) stays
    kInvalidField,   // not "username" or "hostname" (compared exactly)
    kInvalidMethod,  // not "none", "clear" or "hash"; the table is unchanged
  };

  Anonymizer() = delete;

  static RuleResult setRule(const std::string& field, const std::string& method);
  // The method number of the field's rule; kNoRule for none and for unknown fields.
  static int getRule(int field);
  // The value under the field's rule.
  static std::string apply(const std::string& value, int field);
  // Forgets every rule (a new configuration, or a test).
  static void clearRules();
};

}  // namespace Zorvat
