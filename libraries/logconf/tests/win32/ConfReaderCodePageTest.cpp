// The narrow calls of Windows take paths in the ANSI code page: a configuration saved in UTF-8
// has its words converted to it as it is read, one saved in the code page itself is taken as it
// stands. The tests expect Wine's ANSI code page, 1252, and skip on a system with another.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
  const char* ansi;  // null when the word is refused
  std::uint32_t refused;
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
    CodePage::Refusal refusal;
    EXPECT_EQ(c.ansi != nullptr, CodePage::fromUtf8(c.utf8, true, converted, refusal));
    EXPECT_EQ(c.ansi != nullptr ? c.ansi : "<untouched>", converted);
    if (c.ansi == nullptr) {
      EXPECT_EQ(c.refused, refusal.codePoint);
      EXPECT_EQ(CodePage::Refusal::kUnheld, refusal.reason);
    }
  }
}

struct DoubleByteCase {
  const char* name;
  unsigned codePage;
  const char* utf8;
  const char* converted;  // null when the word is refused
  std::uint32_t refused;
  CodePage::Refusal::Reason reason;
};

// Four code pages write some letters in two bytes whose second is 0x5C, the byte of '\': once
// in the code page, "C:\ソフト\Data" named the folder "C:\<83>\フト\Data" to every path function
// that reads bytes. Such a word is refused like a letter the code page cannot hold. Wine's
// code page is 1252, so the rule is tested with the code pages named.
const DoubleByteCase kDoubleBytes[] = {
    {"932: katakana so", 932, "C:\\\xe3\x82\xbd\xe3\x83\x95\xe3\x83\x88\\Data", nullptr, 0x30BD,
     CodePage::Refusal::kSeparator},
    {"932: hyo, behind letters that fit", 932, "\xe3\x83\x87\xe8\xa1\xa8", nullptr, 0x8868,
     CodePage::Refusal::kSeparator},
    {"932: yo", 932, "\xe4\xba\x88", nullptr, 0x4E88, CodePage::Refusal::kSeparator},
    {"932: a letter it cannot hold comes first", 932, "\xc3\xa4\xe3\x82\xbd", nullptr, 0xE4,
     CodePage::Refusal::kUnheld},
    {"932: letters without the byte", 932, "C:\\\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf",
     "C:\\\x83\x66\x81\x5b\x83\x5e", 0, CodePage::Refusal::kUnheld},
    {"936: jo", 936, "\xe4\xb9\x97", nullptr, 0x4E57, CodePage::Refusal::kSeparator},
    {"936: gong, whose second byte is another", 936, "\xe5\x8a\x9f", "\xb9\xa6", 0,
     CodePage::Refusal::kUnheld},
    // No letter of 949 has 0x5C for its second byte.
    {"949: hangul", 949, "\xed\x91\x9c\\\xed\x95\x9c", "\xc7\xa5\\\xc7\xd1", 0,
     CodePage::Refusal::kUnheld},
    {"950: gong", 950, "\xe5\x8a\x9f", nullptr, 0x529F, CodePage::Refusal::kSeparator},
    {"1252: a backslash beside letters", 1252, "M\xc3\xa4rz\\x", "M\xe4rz\\x", 0,
     CodePage::Refusal::kUnheld},
};

TEST(CodePage, LetterWhoseSecondByteReadsAsABackslashIsRefused) {
  for (const auto& c : kDoubleBytes) {
    SCOPED_TRACE(c.name);
    std::string converted = "<untouched>";
    CodePage::Refusal refusal;
    const bool done = CodePage::fromUtf8(c.codePage, c.utf8, true, converted, refusal);
    EXPECT_EQ(c.converted != nullptr, done);
    EXPECT_EQ(c.converted != nullptr ? c.converted : "<untouched>", converted);
    if (!done) {
      EXPECT_EQ(c.refused, refusal.codePoint);
      EXPECT_EQ(c.reason, refusal.reason);
    }
  }
}

// A name is never a path: its letters keep their bytes.
TEST(CodePage, NameMayHoldALetterWhoseSecondByteReadsAsABackslash) {
  std::string converted;
  CodePage::Refusal refusal;
  EXPECT_TRUE(CodePage::fromUtf8(932, "\xe8\xa1\xa8", false, converted, refusal));
  EXPECT_EQ("\x95\x5c", converted);
  EXPECT_FALSE(CodePage::fromUtf8(932, "\xc3\xa4", false, converted, refusal));
  EXPECT_EQ(0xE4u, refusal.codePoint);
}

struct BackCase {
  const char* name;
  unsigned codePage;
  const char* text;  // in the code page
  const char* utf8;
};

// The logs hold UTF-8: what the reader made of a word, or what a file in the code page held,
// goes back to UTF-8 before a log shows it. Wine's code page is 1252, so the code pages of the
// runs that found the mixed records are named.
const BackCase kBack[] = {
    {"1252: ascii", 1252, "CAD_Mueller", "CAD_Mueller"},
    {"1252: u umlaut", 1252, "CAD_M\xfcller", "CAD_M\xc3\xbcller"},
    {"1252: euro sign", 1252, "\x80", "\xe2\x82\xac"},
    {"1250: r caron and a acute", 1250, "Dvo\xf8\xe1k", "Dvo\xc5\x99\xc3\xa1k"},
    {"1250: s caron", 1250, "\x8a", "\xc5\xa0"},
    {"932: katakana", 932, "\x83\x66\x81\x5b\x83\x5e", "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf"},
    {"932: second byte of '\\'", 932, "\x95\x5c", "\xe8\xa1\xa8"},
};

TEST(CodePage, TextOfTheCodePageComesBackInUtf8) {
  for (const auto& c : kBack) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.utf8, CodePage::toUtf8(c.codePage, c.text));
    // And every word the reader converts comes back as it was written.
    std::string converted;
    CodePage::Refusal refusal;
    ASSERT_TRUE(CodePage::fromUtf8(c.codePage, c.utf8, false, converted, refusal));
    EXPECT_EQ(c.text, converted);
  }
}

// A lead byte of a double-byte code page without its second byte, as a file cut short or saved
// in another code page may hold, still gives UTF-8, never a byte that is none.
TEST(CodePage, LeadByteWithoutItsSecondStillGivesUtf8) {
  const std::string utf8 = CodePage::toUtf8(932, "ab\x83");
  ASSERT_EQ(0u, utf8.find("ab"));
  EXPECT_LT(0, ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                     static_cast<int>(utf8.size()), nullptr, 0))
      << utf8;
}

TEST(CodePage, EachWordIsAsciiUtf8OrInTheCodePage) {
  SKIP_UNLESS_CODE_PAGE_1252();
  const struct {
    const char* name;
    const char* word;
    CodePage::Text text;
  } cases[] = {
      {"ascii", "C:\\Data", CodePage::Text::kAsIs},
      {"utf-8", "M\xc3\xa4rz", CodePage::Text::kUtf8},
      {"code page 1252", "M\xe4rz", CodePage::Text::kOther},
      {"utf-8 cut short", "M\xc3", CodePage::Text::kOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, CodePage::classify(c.word));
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

// A product name or a server name went into the data log in the code page ("CAD_M\xFCller")
// beside the report's user names in UTF-8. What the logs show is UTF-8 whatever the file was
// saved in, with what its references insert; the text handed to the system stays in the code
// page.
TEST_F(ConfReaderCodePage, TextForTheLogsIsUtf8WhateverTheFileWasSavedIn) {
  SKIP_UNLESS_CODE_PAGE_1252();
  const std::string utf8 =
      "s () = \"\" {\n"
      "  site (String) = \"M\xc3\xbcller\" { }\n"
      "  product-name (String) = \" CAD_${s.site}_K\xc3\xb6ln \" { }\n"
      "}\n";
  std::string ansi = utf8;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\xc3\xbc", "\xfc"},
                                 std::pair<std::string, std::string>{"\xc3\xb6", "\xf6"}}) {
    ansi.replace(ansi.find(from), from.size(), to);
  }
  std::string mixed = utf8;
  mixed.replace(mixed.find("\xc3\xbc"), 2, "\xfc");
  const struct {
    const char* name;
    std::string text;
  } cases[] = {{"utf-8", utf8},
               {"utf-8 with byte-order mark", "\xEF\xBB\xBF" + utf8},
               {"code page 1252", ansi},
               {"the referenced value in 1252", mixed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(build(c.text)) << reader().getBuildError().toString();
    std::string text;
    ASSERT_EQ(ConfReader::kFound, reader().getUtf8String("s.product-name", text, true));
    EXPECT_EQ("CAD_M\xc3\xbcller_K\xc3\xb6ln", text);
    EXPECT_EQ(" CAD_M\xfcller_K\xf6ln ", string("s.product-name"));
    reader().takeValueWarnings();
  }
  std::string untouched = "<untouched>";
  EXPECT_EQ(ConfReader::kNotFound, reader().getUtf8String("s.missing", untouched));
  EXPECT_EQ("<untouched>", untouched);
}

// One byte of the code page anywhere, a comment's included, used to turn the conversion off
// for the whole file: every UTF-8 path reached the system mangled again, without a word.
// Comments do not count; a word in the code page among words in UTF-8 is read as written and
// the file named, since one of its words may be read wrong.
TEST_F(ConfReaderCodePage, EachWordIsReadInTheEncodingItIsWrittenIn) {
  SKIP_UNLESS_CODE_PAGE_1252();
  const std::string utf8Value = "  a (String) = \"M\xc3\xa4rz\" { }\n";
  const std::string ansiValue = "  b (String) = \"M\xe4rz\" { }\n";
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> warnings;
  } cases[] = {
      {"code-page bytes in comments",
       "# Gr\xfc\xdf"
       "e\ns () = \"\" { // M\xe4rz\n" +
           utf8Value + "  /* \xe4 */ b (String) = \"M\xc3\xa4rz\" { }\n}\n",
       {}},
      {"utf-8 first",
       "s () = \"\" {\n" + utf8Value + ansiValue + "}\n",
       {"Configuration file \"" + dir().file("seatrak.conf") +
        "\" mixes UTF-8 (line 2) with text in the code page 1252 (line 3); each word is read in "
        "the one it is written in."}},
      {"code page first, by name",
       "s () = \"\" {\n  b (String) = \"M\xe4rz\" { }\n  a (String) = \"M\xc3\xa4rz\" { }\n}\n",
       {"Configuration file \"" + dir().file("seatrak.conf") +
        "\" mixes UTF-8 (line 3) with text in the code page 1252 (line 2); each word is read in "
        "the one it is written in."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log().records.clear();
    ASSERT_TRUE(build(c.text)) << reader().getBuildError().toString();
    EXPECT_EQ("M\xe4rz", string("s.a"));
    EXPECT_EQ("M\xe4rz", string("s.b"));
    EXPECT_EQ(c.warnings, reader().takeValueWarnings());
    int logged = 0;
    for (const std::string& message : log().messages()) {
      if (message.rfind("19:", 0) == 0) ++logged;
    }
    EXPECT_EQ(c.warnings.size(), static_cast<std::size_t>(logged));
  }
}

// A byte-order mark says UTF-8 whatever else the file holds: code-page bytes in a comment do
// not matter, and a word in the code page is an error at its line, not a guess.
TEST_F(ConfReaderCodePage, ByteOrderMarkSaysTheFileIsUtf8) {
  SKIP_UNLESS_CODE_PAGE_1252();
  const std::string bom = "\xEF\xBB\xBF";
  ASSERT_TRUE(build(bom + "# Gr\xfc\xdf" + "e\na (String) = \"M\xc3\xa4rz\" { }\n"))
      << reader().getBuildError().toString();
  EXPECT_EQ("M\xe4rz", string("a"));
  EXPECT_TRUE(reader().takeValueWarnings().empty());

  EXPECT_FALSE(build(bom + "a (String) = \"M\xc3\xa4rz\" { }\nb (String) = \"M\xe4rz\" { }\n"));
  EXPECT_EQ(2, reader().getBuildError().line);
  EXPECT_EQ(
      "The value \"M\xe4rz\" is not UTF-8, although the file starts with the byte-order "
      "mark of UTF-8.",
      reader().getBuildError().message);
  EXPECT_TRUE(reader().exists("a"));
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
