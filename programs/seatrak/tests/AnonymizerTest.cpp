/*
 * Checks the static Anonymizer rules that rewrite user and host names, and the LicenseType calls
 * that reach them. setRule(field, method) sets a process-wide rule and reports kSet, kKept,
 * kInvalidField or kInvalidMethod. apply then rewrites a name by the rule of its field. "clear"
 * writes "_cleared_" and "hash" writes a decimal string hash, while "none" leaves the earlier rule
 * in place.
 */
#include <gtest/gtest.h>

#include <string>

#include "seatrak/datalog/Anonymizer.h"
#include "seatrak/licensetype/LicenseType.h"

namespace {

using Zorvat::Anonymizer;
using Result = Zorvat::Anonymizer::RuleResult;

class AnonymizerTest : public testing::Test {
 protected:
  // The rules are static, so they are cleared after each test to keep one test's rules from
  // reaching the next.
  void TearDown() override { Anonymizer::clearRules(); }
};

TEST_F(AnonymizerTest, NamesWithoutARuleAreWrittenAsReported) {
  EXPECT_EQ("jdoe", Anonymizer::apply("jdoe", Anonymizer::kUserName));
  EXPECT_EQ("ws12", Anonymizer::apply("ws12", Anonymizer::kHostName));
}

// Linux logs show the 64-bit sum as a signed number; Windows logs the low 32 bits, unsigned.
TEST_F(AnonymizerTest, HashIsTheDecimalOfTheStringHashAsEachSystemWritesIt) {
  struct Case {
    const char* name;
    const char* posix;
    const char* windows;
  };
  // Each row gives the input, then what Linux and Windows each write for it.
  const Case cases[] = {
      {"abc", "136518", "136518"},          // (97 * 37 + 98) * 37 + 99
      {"\xC3\xA9", "-2344", "4294964952"},  // bytes count as signed values: -61 * 37 - 87
      {"", "0", "0"},
      // Long names wrap the sum; on Linux the top bit then reads as a minus sign.
      {"aaaaaaaaaaaa", "-709345613529456556", "983064660"},
  };
  // Only host names are hashed here, so the user-name check below expects every input unchanged.
  ASSERT_EQ(Result::kSet, Anonymizer::setRule("hostname", "hash"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    const char* const written = c.windows;
#else
    const char* const written = c.posix;
#endif
    EXPECT_EQ(written, Anonymizer::apply(c.name, Anonymizer::kHostName));
    EXPECT_EQ(c.name, Anonymizer::apply(c.name, Anonymizer::kUserName));
  }
}

TEST_F(AnonymizerTest, RulesReplaceEachOtherButNoneKeepsTheEarlierRule) {
  struct Step {
    const char* field;
    const char* method;
    Result result;
    const char* userWritten;  // jdoe under the rules after this step
  };
  // Each step sets a rule and then renders jdoe. A refused step leaves the earlier rule, and
  // "Username" and "Hash" show that fields and methods match only in lower case. The hash of jdoe
  // is ((106 * 37 + 100) * 37 + 111) * 37 + 101 = 5510326.
  const Step steps[] = {
      {"username", "clear", Result::kSet, "_cleared_"},
      {"username", "none", Result::kKept, "_cleared_"},
      {"Username", "hash", Result::kInvalidField, "_cleared_"},
      {"display", "none", Result::kInvalidField, "_cleared_"},
      {"username", "mask", Result::kInvalidMethod, "_cleared_"},
      {"username", "Hash", Result::kInvalidMethod, "_cleared_"},
      {"username", "hash", Result::kSet, "5510326"},
      {"hostname", "clear", Result::kSet, "5510326"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.field << " " << s.method);
    EXPECT_EQ(s.result, Anonymizer::setRule(s.field, s.method));
    EXPECT_EQ(s.userWritten, Anonymizer::apply("jdoe", Anonymizer::kUserName));
  }
  EXPECT_EQ("_cleared_", Anonymizer::apply("ws12", Anonymizer::kHostName));
}

TEST_F(AnonymizerTest, ConfigurationRulesReachTheLicenceTypes) {
  // The refused "bogus" method sets no host-name rule, so ws12 comes back as reported.
  Zorvat::LicenseType::setAnonymization("username", "hash");
  Zorvat::LicenseType::setAnonymization("hostname", "bogus");
  EXPECT_EQ("5510326", Zorvat::LicenseType::anonymizeUser("jdoe"));
  EXPECT_EQ("ws12", Zorvat::LicenseType::anonymize("ws12", Anonymizer::kHostName));
}

}  // namespace
