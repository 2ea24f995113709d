/*
 * Checks the hex encoder and decoder. Encoding writes two upper-case digits per byte, high nibble
 * first, and decoding rebuilds the bytes. Any text the encoder could not have written is refused
 * with Hex_NotProperHex.
 */
#include <gtest/gtest.h>

#include <string>

#include "corelib/crypto/HexTools.h"

namespace {

using ZorvatCorelib::HexTools;

TEST(HexTools, WritesUpperCaseHighNibbleFirst) {
  // The explicit length 3 keeps the leading zero byte, which the C-string constructor would take
  // as the end of the text.
  EXPECT_EQ("000AFF", HexTools::toHex(std::string("\x00\x0A\xFF", 3)));
  EXPECT_EQ("", HexTools::toHex(""));
  EXPECT_EQ("7F", HexTools::byteToHex(0x7F));
  EXPECT_EQ(0xA5, HexTools::hexToByte("A5"));
}

TEST(HexTools, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // Covers all 256 byte values, so the round trip includes zero and every value above 0x7F.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(all, HexTools::fromHex(HexTools::toHex(all)));
  EXPECT_EQ("", HexTools::fromHex(""));
}

// The decoder accepts exactly what the encoder writes: lower case is refused as well.
TEST(HexTools, RefusesTextThatIsNotProperHex) {
  // These are odd lengths, non-hex characters in either digit position, and a space inside the
  // text.
  for (const char* text : {"0a", "0", "0:", "G0", "0G", "000", "00 1"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(HexTools::fromHex(text), HexTools::Hex_NotProperHex);
  }
  // A NUL byte in place of the second digit also fails, so the decoder checks bytes and does not
  // stop at the terminator.
  EXPECT_THROW(HexTools::fromHex(std::string("0\0", 2)), HexTools::Hex_NotProperHex);
  EXPECT_THROW(HexTools::hexToByte(""), HexTools::Hex_NotProperHex);
  try {
    HexTools::fromHex("0a");
  } catch (const HexTools::Hex_NotProperHex& e) {
    EXPECT_EQ("Hex_NotProperHex", e.getName());
  }
}

}  // namespace
