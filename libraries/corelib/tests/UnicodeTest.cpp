/*
 * Tests the Unicode class: single code points encoded to UTF-8 and to UTF-16 in both byte orders,
 * single sequences decoded with the cursor moved past them, whole texts converted both ways, and
 * the details carried by Unicode_Invalid. It also covers bounds-checked indexing, insertion and
 * comparison, length counting that stops at the end of the input, and byte-order-mark lookup. Most
 * tests are tables walked in a loop, with SCOPED_TRACE naming the failing row. Three helpers feed
 * them: bytes builds raw inputs, invalidDetail turns a throw into comparable text, and
 * codePointsOf reads a text back through at().
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "corelib/base/Unicode.h"

namespace {

using ZorvatCorelib::Unicode;

// Builds the string from its range rather than from a char pointer, so bytes above 0x7F and
// embedded zeros survive intact.
std::string bytes(std::initializer_list<unsigned char> list) {
  return std::string(list.begin(), list.end());
}

// The readable text of the exception thrown by fn, or "no exception".
template <typename Fn>
std::string invalidDetail(Fn fn) {
  // Only Unicode_Invalid is caught, so any other exception fails the test. A call that returns
  // normally yields "no exception", which matches no expected detail.
  try {
    fn();
  } catch (Unicode::Unicode_Invalid& e) {
    // Every caller checks the exception's name as well as its message.
    EXPECT_EQ("Unicode_Invalid", e.getName());
    return e.getFullMessage(false);
  }
  return "no exception";
}

std::vector<uint32_t> codePointsOf(const Unicode& text) {
  std::vector<uint32_t> result;
  try {
    // The length is never asked for, so this also proves that at() throws exactly at the first
    // index past the last code point. An at() that never threw would loop here forever.
    for (uint64_t i = 0;; ++i) result.push_back(text.at(i));
  } catch (const Unicode::IndexOutOfBounds&) {
  }
  return result;
}

struct EncodeCase {
  // An empty encoding in a row means the converter is expected to produce nothing for that code
  // point.
  uint32_t codePoint;
  std::string utf8;
  std::string utf16le;
  std::string utf16be;
};

TEST(UnicodeEncode, WritesUtf8AndBothUtf16Orders) {
  const EncodeCase kCases[] = {
      {0x24, bytes({0x24}), bytes({0x24, 0x00}), bytes({0x00, 0x24})},
      {0xE9, bytes({0xC3, 0xA9}), bytes({0xE9, 0x00}), bytes({0x00, 0xE9})},
      {0x20AC, bytes({0xE2, 0x82, 0xAC}), bytes({0xAC, 0x20}), bytes({0x20, 0xAC})},
      {0x1F600, bytes({0xF0, 0x9F, 0x98, 0x80}), bytes({0x3D, 0xD8, 0x00, 0xDE}),
       bytes({0xD8, 0x3D, 0xDE, 0x00})},
      {0x10FFFF, bytes({0xF4, 0x8F, 0xBF, 0xBF}), bytes({0xFF, 0xDB, 0xFF, 0xDF}),
       bytes({0xDB, 0xFF, 0xDF, 0xFF})},
      // Surrogates have no UTF-8 form; UTF-16 writes them as one unit.
      {0xD800, "", bytes({0x00, 0xD8}), bytes({0xD8, 0x00})},
      {0xDFFF, "", bytes({0xFF, 0xDF}), bytes({0xDF, 0xFF})},
      // Beyond UTF-16: a pair would wrap to another character.
      {0x110000, bytes({0xF4, 0x90, 0x80, 0x80}), "", ""},
      {0x200000, "", "", ""},
  };
  for (const auto& c : kCases) {
    // Traced in hex so the row reads as the code point in the table.
    SCOPED_TRACE(testing::Message() << std::hex << c.codePoint);
    EXPECT_EQ(c.utf8, Unicode::toUTF8(c.codePoint));
    EXPECT_EQ(c.utf16le, Unicode::toUTF16LE(c.codePoint));
    EXPECT_EQ(c.utf16be, Unicode::toUTF16BE(c.codePoint));
  }
}

TEST(UnicodeDecode, ReadsOneUtf8SequenceAndMovesTheCursorPastIt) {
  struct Case {
    std::string input;
    uint32_t codePoint;
    long consumed;
  };
  const Case kCases[] = {
      {bytes({0x41, 0x42}), 0x41, 1},
      {bytes({0xC3, 0xA9, 0x41}), 0xE9, 2},
      {bytes({0xE2, 0x82, 0xAC}), 0x20AC, 3},
      {bytes({0xF0, 0x9F, 0x98, 0x80, 0x41}), 0x1F600, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const char* cursor = c.input.data();
    EXPECT_EQ(c.codePoint, Unicode::fromUTF8(&cursor, c.input.size()));
    // The cursor advance is a pointer difference: for C3 A9 41 it moves 2, leaving the 41 unread.
    EXPECT_EQ(c.consumed, cursor - c.input.data());
    // The string overload also decodes only the first sequence, so trailing bytes do not change
    // the result.
    EXPECT_EQ(c.codePoint, Unicode::fromUTF8(c.input));
  }
}

TEST(UnicodeDecode, RejectsInvalidUtf8WithItsDetail) {
  struct Case {
    std::string input;
    const char* detail;
  };
  const Case kCases[] = {
      {"", "Invalid unicode (void utf8)"},
      {bytes({0xC3}), "Invalid unicode (invalid utf8)"},                    // cut short
      {bytes({0xED, 0xA0, 0x80}), "Invalid unicode (invalid utf8)"},        // surrogate
      {bytes({0xC0, 0x80}), "Invalid unicode (invalid utf8)"},              // overlong
      {bytes({0x80}), "Invalid unicode (invalid utf8)"},                    // stray continuation
      {bytes({0xF4, 0x90, 0x80, 0x80}), "Invalid unicode (invalid utf8)"},  // above U+10FFFF
      {bytes({0xC3, 0x00}), "Invalid unicode (invalid utf8)"},  // a 00 ends the sequence
      {bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), "Invalid unicode (> 4 bytes)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    EXPECT_EQ(c.detail, invalidDetail([&] { Unicode::fromUTF8(c.input); }));
  }
  // A null buffer, or a cursor holding a null pointer, gives the void detail even though the
  // length is 4.
  EXPECT_EQ("Invalid unicode (void utf8)", invalidDetail([] { Unicode::fromUTF8(nullptr, 4); }));
  const char* nullBytes = nullptr;
  EXPECT_EQ("Invalid unicode (void utf8)",
            invalidDetail([&] { Unicode::fromUTF8(&nullBytes, 4); }));
}

// A 00 byte was returned as U+0000 without being consumed, so decoding a text holding one
// never ended.
TEST(UnicodeDecode, ZeroByteIsConsumedAsU0000) {
  const std::string input = bytes({0x41, 0x00, 0xC3, 0xA9, 0x00});
  // The cursor starts on the 00 at index 1, and decoding must leave it at index 2.
  const char* cursor = input.data() + 1;
  EXPECT_EQ(0u, Unicode::fromUTF8(&cursor, input.size() - 1));
  EXPECT_EQ(input.data() + 2, cursor);

  Unicode text;
  // Both zeros, including the final one, come back as U+0000, and getUTF8 writes each as a single
  // 00 byte, so the text round-trips.
  text.setUTF8(input);
  EXPECT_EQ((std::vector<uint32_t>{0x41, 0, 0xE9, 0}), codePointsOf(text));
  EXPECT_EQ(input, text.getUTF8());
}

TEST(UnicodeDecode, ReadsUtf16AndRejectsBrokenUnits) {
  struct Case {
    std::string input;
    bool bigEndian;
    const char* detail;  // nullptr: decodes to codePoint
    uint32_t codePoint;
  };
  const Case kCases[] = {
      {bytes({0x3D, 0xD8, 0x00, 0xDE}), false, nullptr, 0x1F600},
      {bytes({0xD8, 0x3D, 0xDE, 0x00}), true, nullptr, 0x1F600},
      {bytes({0xAC, 0x20, 0x41}), false, "Invalid unicode (uneven utf16le)", 0},
      {bytes({0x20, 0xAC, 0x41}), true, "Invalid unicode (uneven utf16be)", 0},
      {"", false, "Invalid unicode (void utf16le)", 0},
      {"", true, "Invalid unicode (void utf16be)", 0},
      {bytes({0x00, 0xDC}), false, "Invalid unicode (illegal value uft16le)", 0},
      {bytes({0xDC, 0x00}), true, "Invalid unicode (illegal value uft16be)", 0},
      {bytes({0x3D, 0xD8}), false, "Invalid unicode (too short uft16le)", 0},
      {bytes({0xD8, 0x3D}), true, "Invalid unicode (too short uft16be)", 0},
      // A high surrogate followed by anything but a low one used to decode to a wrong
      // character.
      {bytes({0x3D, 0xD8, 0x41, 0x00}), false, "Invalid unicode (illegal value uft16le)", 0},
      {bytes({0xD8, 0x3D, 0xD8, 0x3D}), true, "Invalid unicode (illegal value uft16be)", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.input) + (c.bigEndian ? " BE" : " LE"));
    auto decode = [&] {
      return c.bigEndian ? Unicode::fromUTF16BE(c.input) : Unicode::fromUTF16LE(c.input);
    };
    // Rows without a detail must decode; the others must throw exactly that text.
    if (c.detail == nullptr) {
      EXPECT_EQ(c.codePoint, decode());
    } else {
      EXPECT_EQ(c.detail, invalidDetail(decode));
    }
  }
}

TEST(UnicodeText, ConvertsWholeTextsBetweenEncodings) {
  Unicode text;
  text.setUTF8(bytes({0x41, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}));
  EXPECT_EQ((std::vector<uint32_t>{0x41, 0xE9, 0x1F600}), codePointsOf(text));
  // U+1F600 becomes the surrogate pair D83D DE00, written high unit first in big-endian order.
  EXPECT_EQ(bytes({0x00, 0x41, 0x00, 0xE9, 0xD8, 0x3D, 0xDE, 0x00}), text.getUTF16BE());
  EXPECT_EQ(bytes({0x41, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE}), text.getUTF16LE());

  Unicode fromLE;
  fromLE.setUTF16LE(text.getUTF16LE());
  // A compare result of 0 means the UTF-16 round trip kept every code point.
  EXPECT_EQ(0, fromLE.compare(text));
  Unicode fromBE;
  fromBE.setUTF16BE(text.getUTF16BE());
  EXPECT_EQ(0, fromBE.compare(text));
}

TEST(UnicodeText, FailedConversionKeepsWhatWasDecodedBefore) {
  Unicode text(std::vector<uint32_t>{0x5A});
  // The previous content Z is gone after the throw: the text holds the A and B decoded before the
  // cut-off C3.
  EXPECT_EQ("Invalid unicode (invalid utf8)", invalidDetail([&] {
              text.setUTF8(bytes({0x41, 0x42, 0xC3}));
            }));
  EXPECT_EQ((std::vector<uint32_t>{0x41, 0x42}), codePointsOf(text));
  // An odd byte count fails before any unit is read, so the text is left empty rather than keeping
  // A B.
  EXPECT_EQ("Invalid unicode (uneven utf16le)", invalidDetail([&] {
              text.setUTF16LE(bytes({0x41, 0x00, 0x42}));
            }));
  EXPECT_TRUE(codePointsOf(text).empty());
}

TEST(UnicodeText, IndexPastTheEndThrows) {
  Unicode text(std::vector<uint32_t>{0x41});
  // operator[] gives a writable element, and the write shows through at().
  text[0] = 0x42;
  EXPECT_EQ(0x42u, text.at(0));
  // operator[] is bounds-checked like at().
  EXPECT_THROW(text[1], Unicode::IndexOutOfBounds);
  const Unicode& constText = text;
  EXPECT_THROW(constText.at(1), Unicode::IndexOutOfBounds);
  // There is no failure if nothing is thrown here; the block only checks the name when the
  // exception arrives.
  try {
    text.at(7);
  } catch (Unicode::IndexOutOfBounds& e) {
    EXPECT_EQ("IndexOutOfBounds", e.getName());
  }
}

TEST(UnicodeText, InsertsAndComparesByCodePoint) {
  Unicode text(std::vector<uint32_t>{1, 2, 3});
  // Trace: {1,2,3} becomes {1,2,3,9}, since position 5 is past the end and appends. Then
  // insert(0,0) gives {0,1,2,3,9}, the push calls wrap it in 7 8 … 4, and inserting {5} at 2 gives
  // the row below.
  text.insert(5, 9);
  text.insert(0, 0);
  text.push_front(Unicode(std::vector<uint32_t>{7, 8}));
  text.push_back(Unicode(std::vector<uint32_t>{4}));
  text.insert(2, Unicode(std::vector<uint32_t>{5}));
  EXPECT_EQ((std::vector<uint32_t>{7, 8, 5, 0, 1, 2, 3, 9, 4}), codePointsOf(text));

  const Unicode a(std::vector<uint32_t>{0x41});
  const Unicode ab(std::vector<uint32_t>{0x41, 0x42});
  const Unicode high(std::vector<uint32_t>{0x1F600});
  EXPECT_EQ(-1, a.compare(ab));
  EXPECT_EQ(1, ab.compare(a));
  EXPECT_EQ(0, ab.compare(Unicode(ab)));
  // Comparison is by code point value: 0x41 is below 0x1F600, so ab orders first despite being
  // longer.
  EXPECT_EQ(-1, ab.compare(high));
  EXPECT_TRUE(codePointsOf(ab.getSub(0, 2)).empty());
}

TEST(UnicodeLength, CountsCodePointsWithoutReadingPastTheEnd) {
  struct Case {
    const char* name;
    std::string input;
    uint64_t offset;
    uint64_t utf8;
    uint64_t utf16le;
  };
  // The mixed input is 41 | C3 A9 | E2 82 AC: six bytes holding three code points.
  const std::string mixed = bytes({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC});
  const Case kCases[] = {
      {"whole", mixed, 0, 3, 3},
      {"from the second byte", mixed, 1, 2, 0},  // odd rest: no UTF-16 count
      {"from the end", mixed, 6, 0, 0},
      {"past the end", mixed, 60, 0, 0},
      {"cut sequence", bytes({0x41, 0xF0, 0x9F}), 0, 2, 0},
      {"surrogate pair", bytes({0x3D, 0xD8, 0x00, 0xDE, 0x41, 0x00}), 0, 4, 2},
      {"surrogate in the last unit", bytes({0x41, 0x00, 0x3D, 0xD8}), 0, 4, 2},
      {"one byte before the end", bytes({0x41, 0x00, 0x42}), 2, 1, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.utf8, Unicode::getUTF8Length(c.input, c.offset));
    EXPECT_EQ(c.utf16le, Unicode::getUTF16LELength(c.input, c.offset));
  }
  const std::string be = bytes({0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x41});
  // The pair counts as one and 00 41 as another.
  EXPECT_EQ(2u, Unicode::getUTF16BELength(be, 0));
}

TEST(UnicodeLength, SequenceLengthsFromLeadByteAndUnit) {
  EXPECT_EQ(1u, Unicode::getNumUTF8Bytes(0x41));
  // A stray continuation byte counts as one. The rows follow the number of leading one bits of the
  // byte, with at least 1, so FF gives 8.
  EXPECT_EQ(1u, Unicode::getNumUTF8Bytes(0x80));
  EXPECT_EQ(2u, Unicode::getNumUTF8Bytes(0xC3));
  EXPECT_EQ(3u, Unicode::getNumUTF8Bytes(0xE2));
  EXPECT_EQ(4u, Unicode::getNumUTF8Bytes(0xF0));
  EXPECT_EQ(8u, Unicode::getNumUTF8Bytes(0xFF));

  // Units as read from memory.
  auto unitAt = [](const std::string& two) {
    uint16_t unit;
    // Copies the two bytes in memory order, so the expected results hold on either host byte
    // order.
    std::memcpy(&unit, two.data(), 2);
    return unit;
  };
  // The same memory bytes 3D D8 begin a surrogate pair as little-endian and an ordinary unit as
  // big-endian.
  EXPECT_EQ(4u, Unicode::getNumUTF16LEBytes(unitAt(bytes({0x3D, 0xD8}))));
  EXPECT_EQ(2u, Unicode::getNumUTF16LEBytes(unitAt(bytes({0xD8, 0x3D}))));
  EXPECT_EQ(4u, Unicode::getNumUTF16BEBytes(unitAt(bytes({0xD8, 0x3D}))));
  EXPECT_EQ(2u, Unicode::getNumUTF16BEBytes(unitAt(bytes({0x3D, 0xD8}))));
  EXPECT_EQ(0x3412, Unicode::swapBytes(0x1234));
  EXPECT_EQ(0x1234, Unicode::getBytePairFromLE(unitAt(bytes({0x34, 0x12}))));
  EXPECT_EQ(0x1234, Unicode::getBytePairFromBE(unitAt(bytes({0x12, 0x34}))));
  EXPECT_EQ(bytes({0x34, 0x12}), Unicode::toBytes(unitAt(bytes({0x34, 0x12}))));
}

TEST(UnicodeBom, DetectsEncodingsFromTheFirstBytes) {
  using Marks = std::map<std::string, Unicode::UnicodeEncoding>;
  const std::string utf8 = bytes({0xEF, 0xBB, 0xBF});
  const std::string le = bytes({0xFF, 0xFE});
  const std::string be = bytes({0xFE, 0xFF});
  struct Case {
    std::string head;
    Marks expected;
  };
  const Case kCases[] = {
      {"", Marks{{utf8, Unicode::UTF8}, {be, Unicode::UTF16BE}, {le, Unicode::UTF16LE}}},
      {bytes({0xFF}), Marks{{le, Unicode::UTF16LE}}},
      {bytes({0xEF, 0xBB}), Marks{{utf8, Unicode::UTF8}}},
      {le, Marks{{le, Unicode::UTF16LE}}},
      {bytes({0xEF, 0xBB, 0xBF, 0x41}), Marks{}},  // longer than the mark
      {bytes({0x41}), Marks{}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.head));
    // Each mark the head is a prefix of is returned. The empty head matches all three, FF matches
    // only the UTF-16LE mark, and a head longer than any mark matches none.
    EXPECT_EQ(c.expected, Unicode::getPotentialEncodings(c.head));
  }
}

TEST(UnicodeBom, GivesTheMarkOfEachEncoding) {
  EXPECT_EQ("", Unicode::getBom(Unicode::Undetermined));
  EXPECT_EQ("", Unicode::getBom(Unicode::Plain));
  EXPECT_EQ(bytes({0xEF, 0xBB, 0xBF}), Unicode::getBom(Unicode::UTF8));
  EXPECT_EQ(bytes({0xFF, 0xFE}), Unicode::getBom(Unicode::UTF16LE));
  EXPECT_EQ(bytes({0xFE, 0xFF}), Unicode::getBom(Unicode::UTF16BE));
  // Visited in unsigned byte order.
  std::vector<Unicode::UnicodeEncoding> order;
  // BomValues is keyed by the mark string, and the map compares bytes as unsigned. EF < FE < FF
  // therefore gives UTF8, UTF16BE, UTF16LE.
  for (const auto& entry : Unicode::BomValues) order.push_back(entry.second);
  EXPECT_EQ(
      (std::vector<Unicode::UnicodeEncoding>{Unicode::UTF8, Unicode::UTF16BE, Unicode::UTF16LE}),
      order);
}

}  // namespace
