/*
 * Tests ParamStream, which collects values with operator<< and fills each % in a template with the
 * next value's readable text through format. The table cases fix the placeholder and backslash
 * rules. The later tests fix the read position: getNext, read and >> advance it, while format,
 * copying and assignment start again from the first value. makeElement builds elements from a bare
 * type number so write can be offered types that no constructor makes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "corelib/base/ParamStream.h"

namespace {

using ZorvatCorelib::ParamStream;
using ZorvatCorelib::PrimitiveStream;
using Element = PrimitiveStream::ElementDef;

// The cast accepts any number, including ones outside the enum's named values such as -1 or 14, so
// write's refusal of unknown types can be tested.
Element makeElement(std::int32_t type, const std::string& text) {
  Element element;
  element.type = static_cast<PrimitiveStream::ElementType>(type);
  element.text = text;
  return element;
}

struct FormatCase {
  const char* name;
  const char* text;
  ParamStream values;
  const char* expected;
};

// Every template is formatted twice from one copy, so each expected text must also come out of a
// rerun. When there are fewer values than placeholders, the remaining placeholders become empty.
// An empty stream returns the template unchanged, backslashes and all. A backslash before % stops
// that % from being a placeholder and stays in the output.
const FormatCase kFormats[] = {
    {"two values", "Failed to set position = % (%)", ParamStream() << 12 << "EINVAL",
     "Failed to set position = 12 (EINVAL)"},
    {"missing value yields nothing", "Failed to set position = % (%)", ParamStream() << 12,
     "Failed to set position = 12 ()"},
    {"no values keeps the template", "Failed to set position = % (%)", ParamStream(),
     "Failed to set position = % (%)"},
    {"extra values ignored", "% and %", ParamStream() << 1 << 2 << 3, "1 and 2"},
    {"double percent is two placeholders", "%%", ParamStream() << 1 << 2, "12"},
    {"backslash protects a percent", "\\% then %", ParamStream() << 7, "\\% then 7"},
    {"backslash protects a backslash", "\\\\%", ParamStream() << 5, "\\\\5"},
    {"trailing backslash kept", "end %\\", ParamStream() << 1, "end 1\\"},
    {"empty stream keeps backslashes", "a\\%b\\", ParamStream(), "a\\%b\\"},
    {"empty template", "", ParamStream() << 1, ""},
    {"readable texts", "% % % %", ParamStream() << true << 'A' << ULLONG_MAX << "a\nb",
     "true A 18446744073709551615 a\nb"},
    {"negative and double", "% %", ParamStream() << LLONG_MIN << 0.5, "-9223372036854775808 0.5"},
};

TEST(ParamStreamTest, FormatFillsPlaceholdersInOrder) {
  for (const auto& c : kFormats) {
    SCOPED_TRACE(c.name);
    ParamStream values = c.values;
    EXPECT_EQ(c.expected, values.format(std::string(c.text)));
    EXPECT_EQ(c.expected, values.format(std::string(c.text))) << "a second format starts over";
  }
}

TEST(ParamStreamTest, WideFormatUsesWideReadableTexts) {
  ParamStream values;
  values << std::wstring(L"wide") << 3 << "narrow";
  EXPECT_EQ(L"Value wide, 3 and narrow ()", values.format(std::wstring(L"Value %, % and % (%)")));
  EXPECT_EQ(L"keep % \\", ParamStream().format(std::wstring(L"keep % \\")));
}

TEST(ParamStreamTest, WriteRefusesUnknownTypesAndEmptyNonStrings) {
  struct Case {
    std::int32_t type;
    const char* text;
    bool accepted;
  };
  // With empty text, type 3 (int32) and type 0 (bool) are refused, while types 9 and 10 (string,
  // wstring) are accepted. Types 14, 15 and -1 are refused whatever their text. Reading back
  // succeeds exactly when the write did, so a refused element leaves the stream empty.
  const Case cases[] = {
      {3, "", false}, {0, "", false}, {14, "x", false}, {15, "x", false}, {-1, "x", false},
      {9, "", true},  {10, "", true}, {1, "x", true},   {13, "65", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " '" + c.text + "'");
    ParamStream stream;
    Element element = makeElement(c.type, c.text);
    EXPECT_EQ(c.accepted, stream.write(element));
    Element back;
    EXPECT_EQ(c.accepted, stream.read(back));
  }
}

TEST(ParamStreamTest, EmptyStringValueRendersAsNothing) {
  ParamStream stream;
  Element empty = makeElement(9, "");
  ASSERT_TRUE(stream.write(empty));
  EXPECT_EQ("[]", stream.format(std::string("[%]")));
}

TEST(ParamStreamTest, CopyAndAssignmentReadFromTheFirstValue) {
  ParamStream original;
  original << 1 << 2;
  EXPECT_EQ("1", original.getNext());
  EXPECT_EQ("2", original.getNext());
  // Once every value has been read, getNext returns an empty text rather than failing.
  EXPECT_EQ("", original.getNext());

  // The copy starts at the first value even though the original has been read to its end.
  ParamStream copy(original);
  EXPECT_EQ("1", copy.getNext());
  ParamStream assigned;
  assigned << 9;
  assigned = original;
  EXPECT_EQ("1", assigned.getNext());
  EXPECT_EQ("2", assigned.getNext());
  ParamStream& alias = assigned;
  // Assigning a stream to itself through a reference must keep its values and reset its read
  // position.
  assigned = alias;
  EXPECT_EQ(L"1", assigned.getNextW()) << "self-assignment keeps the values";
}

TEST(ParamStreamTest, ValueWrittenAfterTheEndStaysUnreadUntilFormat) {
  ParamStream stream;
  stream << 1;
  EXPECT_EQ("1", stream.getNext());
  stream << 2;
  Element element;
  // Because read stays at the end, a value added after the last read is not returned by read. Only
  // format sees it, since format restarts from the first value.
  EXPECT_FALSE(stream.read(element));
  EXPECT_EQ("1 2", stream.format(std::string("% %")));
}

TEST(ParamStreamTest, ConcatenateAppendsWithoutMovingTheReadPosition) {
  ParamStream tail;
  tail << "b"
       << "c";

  ParamStream empty;
  empty.concatenate(tail);
  Element element;
  EXPECT_FALSE(empty.read(element)) << "no read position until format, copy or assignment";
  EXPECT_EQ("b c", empty.format(std::string("% %")));

  ParamStream head;
  head << "a";
  head.concatenate(tail);
  EXPECT_EQ("a", head.getNext());
  EXPECT_EQ("a b c", head.format(std::string("% % %")));

  // Concatenating a stream with itself appends its three values once, which gives six.
  head.concatenate(head);
  EXPECT_EQ("a b c a b c", head.format(std::string("% % % % % %")));
}

TEST(ParamStreamTest, ExtractionChainsAcrossTypes) {
  ParamStream stream;
  stream << 1 << 2u << "x" << std::wstring(L"y");
  int i = 0;
  unsigned int u = 0;
  std::string s;
  std::wstring w;
  stream >> i >> u >> s >> w;
  EXPECT_EQ(1, i);
  EXPECT_EQ(2u, u);
  EXPECT_EQ("x", s);
  EXPECT_EQ(L"y", w);
}

TEST(ParamStreamTest, PassingByValueKeepsAllValues) {
  // The by-value parameter is a copy, so it formats from the first value even though the caller
  // had already read one.
  auto render = [](ParamStream values) { return values.format(std::string("%-%-%")); };
  ParamStream stream;
  stream << "one" << 2 << 3.5;
  stream.getNext();
  EXPECT_EQ("one-2-3.5", render(stream));
}

}  // namespace
