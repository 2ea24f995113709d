// The narrow calls of Windows take paths in the ANSI code page: a configuration saved in UTF-8
// has its words converted to it as it is read, one saved in the code page itself is taken as it
// stands. The tests expect Wine's ANSI code page, 1252, and skip on a system with another.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "logconf/CodePage.h"
#include "logconf/ConfReader.h"
#include "logconf/tests/ConfTestSupport.h"

namespace {

using Zorvat::CodePage;
using Zorvat::ConfReader;

#define SKIP_UNLESS_CODE_PAGE_1252() \
  if (::GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << ::GetACP()

struct WordCase {
  const char* name;
  const char* utf8;
  const char* ansi;  // null when the code page cannot hold a letter of it
  std::uint32_t unheld;
};

const WordCase kWords[] = {
    {"ascii", "Data", "Data", 0},
    {"a umlaut", "Nutzungsdaten_M\xc3\xa4rz", "Nutzungsdaten_M\xe4rz", 0},
    {"u umlaut and sharp s",
     "Lizenz\xc3\xbc"
     "berwachung_Stra\xc3\x9f"
     "e",
     "Lizenz\xfc"
     "berwachung_Stra\xdf"
     "e",
     0},
    {"euro sign, outside Latin-1", "\xe2\x82\xac", "\x80", 0},
    {"Greek", "C:\\\xce\xa9mega", nullptr, 0x3A9},
    {"CJK behind a letter that fits", "\xc3\xa4\xe6\x97\xa5", nullptr, 0x65E5},
    {"beyond the basic plane", "x\xf0\x9f\x98\x80", nullptr, 0x1F600},
    // 1252 has no a with macron: a best fit would silently make it "a".
    {"letter with a look-alike only", "\xc4\x81", nullptr, 0x101},
};

TEST(CodePage, Utf8WordsTakeTheCodePageOrNameTheFirstLetterItCannotHold) {
  SKIP_UNLESS_CODE_PAGE_1252();
  EXPECT_EQ("1252", CodePage::systemName());
  for (const auto& c : kWords) {
    SCOPED_TRACE(c.name);
    std::string converted = "<untouched>";
    std::uint32_t unheld = 0;
    EXPECT_EQ(c.ansi != nullptr, CodePage::fromUtf8(c.utf8, converted, unheld));
    EXPECT_EQ(c.ansi != nullptr ? c.ansi : "<untouched>", converted);
    EXPECT_EQ(c.unheld, unheld);
  }
}

TEST(CodePage, OnlyValidUtf8BeyondAsciiIsConverted) {
  SKIP_UNLESS_CODE_PAGE_1252();
  const struct {
    const char* name;
    const char* text;
    bool converts;
  } cases[] = {
      {"ascii", "a (String) = x { }", false},
      {"utf-8", "a (String) = M\xc3\xa4rz { }", true},
      {"code page 1252", "a (String) = M\xe4rz { }", false},
      {"utf-8 with one byte of 1252", "a (String) = M\xc3\xa4rz { } # \xe4", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.converts, CodePage::convertsFromUtf8(c.text));
  }
}

class ConfReaderCodePage : public testing::Test, public ZorvatTest::ConfReaderFixture {
 protected:
  std::string string(const std::string& path) {
    std::string value = "<unset>";
    const int code = reader().getString(path, value);
    return code == ConfReader::kFound ? value : "<code " + std::to_string(code) + ">";
  }
};

// The working folder "...Nutzungsdaten_März" used to be made as "...Nutzungsdaten_MÃ¤rz".
TEST_F(ConfReaderCodePage, FilesInUtf8AndInTheCodePageGiveTheSameText) {
  SKIP_UNLESS_CODE_PAGE_1252();
  const std::string utf8 =
      "# \xce\xa3 in a comment is no word\n"
      "seatrak () = \"\" {\n"
      "  working-dir (String) = \"C:\\\\Nutzungsdaten_M\xc3\xa4rz\" { }\n"
      "  r\xc3\xa9sum\xc3\xa9 (String) = \"/* \xc3\xa4 */\" { }\n"
      "}\n";
  std::string ansi = utf8;
  ansi.replace(0, ansi.find('\n'), "# saved in 1252");
  for (const std::string from : {"\xc3\xa4", "\xc3\xa9"}) {
    for (std::size_t at = ansi.find(from); at != std::string::npos; at = ansi.find(from, at)) {
      ansi.replace(at, 2, from == "\xc3\xa4" ? "\xe4" : "\xe9");
    }
  }
  for (const std::string& text : {utf8, ansi}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(build(text)) << reader().getBuildError().toString();
    EXPECT_EQ("C:\\Nutzungsdaten_M\xe4rz", string("seatrak.working-dir"));
    EXPECT_EQ("/* \xe4 */", string("seatrak.r\xe9sum\xe9"));
  }
}

// The reading stops at the line, naming the word as the file has it (escapes and all) and the
// letter.
TEST_F(ConfReaderCodePage, LetterTheCodePageCannotHoldStopsTheReadingAtItsLine) {
  SKIP_UNLESS_CODE_PAGE_1252();
  const std::string head = "ok () = \"\" { }\nseatrak () = \"\" {\n";
  const struct {
    const char* name;
    std::string line;
    const char* message;
  } cases[] = {
      {"value", "  working-dir (DirName) = \"C:\\\\\xce\xa9mega\" { }\n",
       "The value \"C:\\\\\xce\xa9mega\" holds U+03A9, which the system's code page 1252 cannot "
       "hold."},
      {"name", "  \xe6\x97\xa5 (String) = x { }\n",
       "The name \"\xe6\x97\xa5\" holds U+65E5, which the system's code page 1252 cannot hold."},
      {"type", "  a (\xce\xa3tring) = x { }\n",
       "The type \"\xce\xa3tring\" holds U+03A3, which the system's code page 1252 cannot hold."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(build(head + c.line + "}\n"));
    const ConfReader::BuildError& error = reader().getBuildError();
    EXPECT_EQ(3, error.line);
    EXPECT_EQ(c.message, error.message);
    EXPECT_TRUE(reader().exists("ok"));
  }
}

}  // namespace
