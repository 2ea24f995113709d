/*
 * Tests how PrimitiveStream encodes elements and how the StreamBase operators built on it behave.
 * Each ElementDef holds a type number and a text: numbers as decimal, chars as their unsigned byte
 * value, narrow strings with newlines and backslashes escaped, wide strings as their raw memory
 * bytes, and instants as milliseconds. get and getAsString decode that text back. push, pull, <<
 * and >> move elements through a stream's read and write, calling its escape and unescape hooks on
 * some paths. MarkingStream makes those hook calls visible by appending markers to the texts.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "corelib/base/PrimitiveStream.h"
#include "corelib/base/SharedString.h"
#include "corelib/base/StreamBase.h"
#include "corelib/time/DateTime.h"

namespace {

using ZorvatCorelib::PrimitiveStream;
using ZorvatCorelib::SharedString;
using ZorvatCorelib::StreamBase;
using Element = PrimitiveStream::ElementDef;

// The cast accepts any number, so getAsString and get can be tried on type numbers that no
// constructor produces.
Element makeElement(std::int32_t type, const std::string& text) {
  Element element;
  element.type = static_cast<PrimitiveStream::ElementType>(type);
  element.text = text;
  return element;
}

// A minimal stream over a vector whose hooks mark the texts passing them, so the tests see
// which paths run the hooks.
class MarkingStream : public StreamBase {
 public:
  // Returns the stored elements in write order; next_ only moves forward, so each element is read
  // once.
  bool read(Element& element) override {
    if (next_ >= elements_.size()) return false;
    element = elements_[next_++];
    return true;
  }
  bool write(Element& element) override {
    elements_.push_back(element);
    return true;
  }
  const std::vector<Element>& elements() const { return elements_; }

 protected:
  // The hooks append "<in" (escape, on the way in) and ">out" (unescape, on the way out), so a
  // test can see which texts passed through each hook.
  void escape(std::string& text) override { text += "<in"; }
  void escape(std::wstring& text) override { text += L"<in"; }
  void unescape(std::string& text) override { text += ">out"; }
  void unescape(std::wstring& text) override { text += L">out"; }

 private:
  std::vector<Element> elements_;
  std::size_t next_ = 0;
};

TEST(PrimitiveStreamTest, ElementTextsFollowTheTypeTable) {
  struct Case {
    const char* name;
    Element element;
    std::int32_t type;
    std::string text;
    std::string readable;
  };
  // Each row gives the constructor's type number, the stored text and the readable text. A char's
  // text is its byte taken as unsigned, so 0xE9 stores 233 rather than -23. Readable text turns an
  // escaped newline back into a real one and a doubled backslash back into one.
  const Case cases[] = {
      {"true", Element(true), 0, "1", "true"},
      {"false", Element(false), 0, "0", "false"},
      {"int", Element(-5), 3, "-5", "-5"},
      {"uint", Element(4294967295u), 4, "4294967295", "4294967295"},
      {"int64 min", Element(LLONG_MIN), 5, "-9223372036854775808", "-9223372036854775808"},
      {"uint64 max", Element(ULLONG_MAX), 6, "18446744073709551615", "18446744073709551615"},
      {"double", Element(0.5), 7, "0.5", "0.5"},
      {"char A", Element('A'), 12, "65", "A"},
      {"char byte 0xE9 taken unsigned", Element('\xE9'), 12, "233", "\xE9"},
      {"wchar", Element(L'A'), 13, "65", "A"},
      {"newline escaped", Element(std::string("a\nb")), 9, "a\\nb", "a\nb"},
      {"backslash doubled", Element(std::string("a\\b")), 9, "a\\\\b", "a\\b"},
      {"empty string", Element(std::string()), 9, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.type, c.element.type);
    EXPECT_EQ(c.text, c.element.text);
    EXPECT_EQ(c.readable, c.element.getAsString());
  }
}

TEST(PrimitiveStreamTest, ReadableTextOfElementsNoConstructorMakes) {
  struct Case {
    std::int32_t type;
    const char* text;
    const char* readable;
  };
  // Types 1 and 2 read back their raw text, and types 11, 14, 99 and -1 read as empty. A bool
  // reads false only for empty text or "0", so "yes" reads true.
  const Case cases[] = {
      {0, "yes", "true"}, {0, "", "false"}, {0, "0", "false"}, {1, "raw", "raw"},
      {2, "raw", "raw"},  {11, "raw", ""},  {14, "raw", ""},   {99, "raw", ""},
      {-1, "raw", ""},    {12, "321", "A"},  // low byte of 321 is 65
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.text);
    EXPECT_EQ(c.readable, makeElement(c.type, c.text).getAsString());
  }
}

TEST(PrimitiveStreamTest, WideTextIsStoredAsItsMemoryBytes) {
  const Element element(std::wstring(L"xyz"));
  EXPECT_EQ(PrimitiveStream::ET_WSTRING, element.type);
  // Three wide characters take 3 * sizeof(wchar_t) bytes, so the stored size follows the
  // platform's wchar_t width.
  EXPECT_EQ(3 * sizeof(wchar_t), element.text.size());

  const Element escaped(std::wstring(L"a\nb\\"));
  std::wstring back;
  ASSERT_TRUE(escaped.get(back));
  EXPECT_EQ(L"a\nb\\", back);
  EXPECT_EQ(L"a\nb\\", escaped.getAsWString());
  EXPECT_EQ("a\nb\\", escaped.getAsString());
}

TEST(PrimitiveStreamTest, TruncatedWideBytesAreNotReadPastTheEnd) {
  // One whole wide character and a stray byte: the stray byte is dropped.
  const std::wstring one(L"Q");
  std::string bytes(reinterpret_cast<const char*>(one.data()), sizeof(wchar_t));
  // The added byte is smaller than one wchar_t, so decoding keeps only the whole character before
  // it.
  bytes += 'x';
  std::wstring value;
  ASSERT_TRUE(makeElement(PrimitiveStream::ET_WSTRING, bytes).get(value));
  EXPECT_EQ(L"Q", value);
  // With fewer bytes than one wchar_t there is no whole character, so the result is empty.
  const std::string partOfOne(sizeof(wchar_t) - 1, 'a');
  EXPECT_EQ(L"", makeElement(PrimitiveStream::ET_WSTRING, partOfOne).getAsWString());
}

TEST(PrimitiveStreamTest, GetRefusesOtherTypesAndLeavesTargetAlone) {
  const Element number(42);
  std::string text = "kept";
  long long wide = 7;
  bool flag = true;
  // get matches the exact stored type. An int32 element refuses long long and bool targets as well
  // as strings, and each refused target keeps its old value.
  EXPECT_FALSE(number.get(text));
  EXPECT_FALSE(number.get(wide));
  EXPECT_FALSE(number.get(flag));
  EXPECT_EQ("kept", text);
  EXPECT_EQ(7, wide);
  EXPECT_TRUE(flag);

  int value = 0;
  EXPECT_TRUE(number.get(value));
  EXPECT_EQ(42, value);
}

TEST(PrimitiveStreamTest, GetConvertsEveryValueType) {
  bool b = false;
  EXPECT_TRUE(Element(true).get(b));
  EXPECT_TRUE(b);
  char c = 0;
  EXPECT_TRUE(Element('\xE9').get(c));
  EXPECT_EQ('\xE9', c);
  wchar_t w = 0;
  EXPECT_TRUE(Element(L'\x263A').get(w));
  EXPECT_EQ(L'\x263A', w);
  unsigned int u = 0;
  EXPECT_TRUE(Element(4000000000u).get(u));
  EXPECT_EQ(4000000000u, u);
  long long ll = 0;
  EXPECT_TRUE(Element(LLONG_MIN).get(ll));
  EXPECT_EQ(LLONG_MIN, ll);
  unsigned long long ull = 0;
  EXPECT_TRUE(Element(ULLONG_MAX).get(ull));
  EXPECT_EQ(ULLONG_MAX, ull);
  double d = 0;
  EXPECT_TRUE(Element(-2.25).get(d));
  EXPECT_EQ(-2.25, d);
  std::string s;
  EXPECT_TRUE(Element(std::string("a\nb")).get(s));
  EXPECT_EQ("a\nb", s);
}

TEST(PrimitiveStreamTest, SharedStringsKeepTheirKind) {
  const SharedString narrow(std::string("shared\nnarrow"));
  const SharedString wide(std::wstring(L"shared wide"));
  const SharedString nothing;

  const Element fromNarrow(narrow);
  EXPECT_EQ(PrimitiveStream::ET_STRING, fromNarrow.type);
  EXPECT_EQ("shared\\nnarrow", fromNarrow.text);
  const Element fromWide(wide);
  EXPECT_EQ(PrimitiveStream::ET_WSTRING, fromWide.type);
  const Element fromNothing(nothing);
  EXPECT_EQ(PrimitiveStream::ET_STRING, fromNothing.type);
  EXPECT_EQ("", fromNothing.text);

  SharedString target;
  ASSERT_TRUE(fromNarrow.get(target));
  EXPECT_EQ("shared\nnarrow", target.get());
  ASSERT_TRUE(fromWide.get(target));
  EXPECT_TRUE(target.isWide());
  EXPECT_EQ(L"shared wide", target.getW());
  // The refused get leaves the wide value the target already held.
  EXPECT_FALSE(Element(3).get(target));
  EXPECT_EQ(L"shared wide", target.getW());
}

TEST(PrimitiveStreamTest, NameLookupsIgnoreCaseAndKnowElevenNames) {
  struct Case {
    std::int32_t type;
    const char* name;
  };
  // Eleven type numbers have names. Looking up a type by name ignores case, and an unknown or
  // empty name maps to ET_NONE.
  const Case named[] = {{0, "bool"},     {3, "int32"},  {4, "uint32"}, {5, "int64"},
                        {6, "uint64"},   {7, "double"}, {8, "time"},   {9, "string"},
                        {10, "wstring"}, {12, "char"},  {13, "wchar"}};
  for (const auto& c : named) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.name, PrimitiveStream::mapElementType(c.type));
    EXPECT_EQ(std::wstring(c.name, c.name + std::string(c.name).size()),
              PrimitiveStream::mapElementTypeW(c.type));
    EXPECT_EQ(c.type, PrimitiveStream::mapElementType(std::string(c.name)));
  }
  for (const std::int32_t unnamed : {1, 2, 11, 14, 15, -1}) {
    SCOPED_TRACE(unnamed);
    EXPECT_EQ("", PrimitiveStream::mapElementType(unnamed));
    EXPECT_EQ(L"", PrimitiveStream::mapElementTypeW(unnamed));
  }
  EXPECT_EQ(PrimitiveStream::ET_INT32, PrimitiveStream::mapElementType(std::string("INT32")));
  EXPECT_EQ(PrimitiveStream::ET_WCHAR, PrimitiveStream::mapElementType(std::wstring(L"WChar")));
  EXPECT_EQ(PrimitiveStream::ET_NONE, PrimitiveStream::mapElementType(std::string("int")));
  EXPECT_EQ(PrimitiveStream::ET_NONE, PrimitiveStream::mapElementType(std::wstring(L"")));
}

TEST(PrimitiveStreamTest, PullOfWrongTypeConsumesTheElement) {
  MarkingStream stream;
  stream << 3 << "after";
  std::string text = "kept";
  // The failed pull still moves past the int element, so the next pull reaches "after".
  EXPECT_FALSE(stream.pull(text));
  EXPECT_EQ("kept", text);
  EXPECT_TRUE(stream.pull(text));
  // Only the first five characters are compared because the unescape hook appended its marker.
  EXPECT_EQ("after", text.substr(0, 5));
  EXPECT_FALSE(stream.pull(text)) << "nothing left";
}

TEST(PrimitiveStreamTest, StringInsertionRunsTheHookButCharPointersDoNot) {
  MarkingStream stream;
  // Only std::string and std::wstring arguments, whether passed to << or push, get the "<in"
  // marker; char pointers are stored as given.
  stream << std::string("s") << "p" << std::wstring(L"w") << L"q";
  stream.push(std::string("S"));
  stream.push("P");
  const auto& elements = stream.elements();
  ASSERT_EQ(6u, elements.size());
  EXPECT_EQ("s<in", elements[0].getAsString());
  EXPECT_EQ("p", elements[1].getAsString());
  EXPECT_EQ(L"w<in", elements[2].getAsWString());
  EXPECT_EQ(L"q", elements[3].getAsWString());
  EXPECT_EQ("S<in", elements[4].getAsString());
  EXPECT_EQ("P", elements[5].getAsString());
}

TEST(PrimitiveStreamTest, PullUnescapesNewlinesBeforeTheHook) {
  MarkingStream stream;
  stream << "a\nb" << L"c\nd" << "shared";
  std::string narrow;
  std::wstring wide;
  SharedString shared;
  EXPECT_TRUE(stream.pull(narrow));
  EXPECT_TRUE(stream.pull(wide));
  EXPECT_TRUE(stream.pull(shared));
  // The marker comes after a real newline, so the stored escape was undone before the unescape
  // hook ran. "shared" went in as a char pointer and so carries no "<in".
  EXPECT_EQ("a\nb>out", narrow);
  EXPECT_EQ(L"c\nd>out", wide);
  EXPECT_EQ("shared>out", shared.get());
}

TEST(PrimitiveStreamTest, ExtractionReadsEveryValueType) {
  MarkingStream stream;
  stream << true << 'x' << L'y' << -1 << 2u << -3LL << 4ULL << 0.25
         << SharedString(std::string("s"));
  bool b = false;
  char c = 0;
  wchar_t w = 0;
  int i = 0;
  unsigned int u = 0;
  long long ll = 0;
  unsigned long long ull = 0;
  double d = 0;
  SharedString s;
  stream >> b >> c >> w >> i >> u >> ll >> ull >> d >> s;
  EXPECT_TRUE(b);
  EXPECT_EQ('x', c);
  EXPECT_EQ(L'y', w);
  EXPECT_EQ(-1, i);
  EXPECT_EQ(2u, u);
  EXPECT_EQ(-3, ll);
  EXPECT_EQ(4u, ull);
  EXPECT_EQ(0.25, d);
  // Of these targets only the SharedString passes through unescape, so only it carries ">out".
  EXPECT_EQ("s>out", s.get());
}

TEST(PrimitiveStreamTest, NullCharPointerIsAnEmptyText) {
  MarkingStream stream;
  // A null pointer is stored as empty text instead of being read. The wide null pointer still
  // produces an ET_WSTRING element.
  stream << static_cast<const char*>(nullptr) << static_cast<const wchar_t*>(nullptr);
  EXPECT_TRUE(stream.push(static_cast<const char*>(nullptr)));
  ASSERT_EQ(3u, stream.elements().size());
  EXPECT_EQ("", stream.elements()[0].text);
  EXPECT_EQ(PrimitiveStream::ET_WSTRING, stream.elements()[1].type);
  EXPECT_EQ("", stream.elements()[1].text);
}

}  // namespace

TEST(PrimitiveStreamTest, InstantTravelsAsMillisecondsSince1899) {
  // This value is the one whose GMT text, checked below, is the first instant of 1970.
  const ZorvatCorelib::DateTime unixEpoch(2209075200000ULL);

  MarkingStream stream;
  Element element(unixEpoch);
  EXPECT_EQ(PrimitiveStream::ET_TIME, element.type);
  EXPECT_EQ("2209075200000", element.text);
  EXPECT_EQ("1970-01-01T00:00:00.000Z", element.getAsString()) << "read as GMT in any zone";

  stream.write(element);
  stream << 5;
  ZorvatCorelib::DateTime back;
  EXPECT_TRUE(stream.pull(back));
  EXPECT_EQ(2209075200000ULL, static_cast<std::uint64_t>(back));
  // Pulling a DateTime from an int32 element fails, and back keeps the instant it already held.
  EXPECT_FALSE(stream.pull(back)) << "an int32 element is no instant";
  EXPECT_EQ(2209075200000ULL, static_cast<std::uint64_t>(back));
}
