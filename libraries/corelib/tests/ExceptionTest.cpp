/*
 * Tests how Exception renders templates of the form @id{text}; in which each % takes the next
 * value from a ParamStream. The output can carry a type-name prefix, with contained exceptions on
 * the lines below. Subclasses set name_ after the base constructor, and that name is what the
 * prefix and getContained use. The tests also cover narrow and wide messages, source locations
 * from Logger::formatSource, appended text and copies.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "corelib/base/Exception.h"
#include "corelib/ims/Logger.h"

namespace {

using ZorvatCorelib::Exception;
using ZorvatCorelib::Logger;
using ZorvatCorelib::ParamStream;

// Error classes as the libraries write them: a fixed template, the name set after construction.
class SetBytePos_Failure : public Exception {
 public:
  // The template is fixed, so only the values and the location change from one instance to the
  // next.
  SetBytePos_Failure(const std::string& location, ParamStream values)
      : Exception("@file.set-byte-pos.failure{Failed to set position = % (%)};", location,
                  std::move(values)) {
    name_ = "SetBytePos_Failure";
  }
};

class Test_NotFound : public Exception {
 public:
  // Holds no message of its own, only the location and the cause.
  Test_NotFound(const std::string& location, const Exception& cause) : Exception(location, cause) {
    name_ = "Test_NotFound";
  }
};

// A template reduced to its text and filled; the type prefix is not asked for.
struct TemplateCase {
  const char* name;
  const char* message;
  ParamStream values;
  const char* expected;
};

// Only "};" closes an entry, so a lone } or ; inside it is text, and a missing close keeps the
// rest of the text. A backslash before } yields the brace, while other backslashes stay. Values
// fill % from left to right: "%%" takes two, a % left without a value becomes empty once any value
// is given, and with no values the signs stay. An @ inside braces is dropped.
const TemplateCase kTemplates[] = {
    {"one entry", "@file.set-byte-pos.failure{Failed to set position = % (%)};",
     ParamStream() << 12 << "EINVAL", "Failed to set position = 12 (EINVAL)"},
    {"one value of two", "@file.set-byte-pos.failure{Failed to set position = % (%)};",
     ParamStream() << 12, "Failed to set position = 12 ()"},
    {"no values keep the percent signs",
     "@file.set-byte-pos.failure{Failed to set position = % (%)};", ParamStream(),
     "Failed to set position = % (%)"},
    {"at sign inside braces is dropped",
     "@appframe.already-running{Program \"%@%\" is already running};",
     ParamStream() << "seatrak" << 1234, "Program \"seatrak1234\" is already running"},
    {"missing closing brace keeps the semicolon", "@some.id{Some text (%);", ParamStream() << 1,
     "Some text (1);"},
    {"escaped closing brace stays", "@id{a \\} b};", ParamStream(), "a } b"},
    {"backslash before other character stays", "@id{50\\% of %};", ParamStream() << 7,
     "50\\% of 7"},
    {"no braces: text from the start", "Plain % text", ParamStream() << 3, "Plain 3 text"},
    {"entries run together", "@a{one};@b{two};", ParamStream(), "onetwo"},
    {"brace followed by text belongs to it", "@a{x}y};", ParamStream(), "x}y"},
    {"semicolon inside braces is text", "@a{x;y};", ParamStream(), "x;y"},
    {"double percent", "@a{%%};",
     ParamStream() << "a"
                   << "b",
     "ab"},
    {"trailing escape dropped", "@a{x\\", ParamStream(), "x"},
};

// The true flag puts the type name and ": " before the filled text.
TEST(ExceptionTest, FullMessageFillsTheTemplateText) {
  for (const auto& c : kTemplates) {
    SCOPED_TRACE(c.name);
    Exception e(std::string(c.message), c.values);
    EXPECT_EQ(c.expected, e.getFullMessage(false));
    EXPECT_EQ(std::string("Exception: ") + c.expected, e.getFullMessage(true));
  }
}

// Wide templates skip the backslash rule, so both the backslash and the brace stay.
TEST(ExceptionTest, WideTemplatesKnowNoEscapes) {
  struct Case {
    const wchar_t* message;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"@id{Wide %};", L"Exception: Wide 3"},
      {L"@id{a \\} b};", L"Exception: a \\} b"},
      {L"@id{x}y};", L"Exception: x}y"},
  };
  for (const auto& c : cases) {
    Exception e(std::wstring(c.message), ParamStream() << 3);
    EXPECT_EQ(c.expected, e.getFullMessageW(true));
  }
}

// An empty exception gives "Exception:" with no trailing space when the prefix is asked for, and
// nothing otherwise.
TEST(ExceptionTest, TypePrefixDependsOnTheFlag) {
  SetBytePos_Failure failure(Logger::formatSource("x/File.cpp", 10), ParamStream()
                                                                         << 12 << "EINVAL");
  EXPECT_EQ("SetBytePos_Failure: Failed to set position = 12 (EINVAL)",
            failure.getFullMessage(true));
  EXPECT_EQ("Failed to set position = 12 (EINVAL)", failure.getFullMessage(false));
  EXPECT_EQ(L"SetBytePos_Failure: Failed to set position = 12 (EINVAL)",
            failure.getFullMessageW(true));

  Exception empty;
  EXPECT_EQ("Exception:", empty.getFullMessage(true));
  EXPECT_EQ("", empty.getFullMessage(false));
  EXPECT_EQ(L"Exception:", empty.getFullMessageW(true));
}

// A message held only in the other width is converted, and then the prefix appears even with
// false. getMessage converts a wide template, but getMessageW of a narrow-only message is empty.
TEST(ExceptionTest, WideOnlyMessageAlwaysShowsItsType) {
  Exception wide(std::wstring(L"@id{Invalid unicode (%)};"), ParamStream() << 7);
  EXPECT_EQ("Exception: Invalid unicode (7)", wide.getFullMessage(false));
  EXPECT_EQ("@id{Invalid unicode (%)};", wide.getMessage());

  Exception narrow(std::string("@id{Narrow (%)};"), ParamStream() << 8);
  EXPECT_EQ(L"Exception: Narrow (8)", narrow.getFullMessageW(false));
  EXPECT_EQ(L"", narrow.getMessageW());
}

// Each contained exception follows on its own line with its type prefix, whatever the flag is. A
// wrapper without text leaves its first line empty, or holding just its name and colon.
TEST(ExceptionTest, ContainedExceptionsFollowOnTheirOwnLines) {
  SetBytePos_Failure cause(Logger::formatSource("a/Inner.cpp", 5), ParamStream() << 3 << "EIO");
  Test_NotFound wrapper(Logger::formatSource("b/Outer.cpp", 9), cause);
  EXPECT_EQ("Test_NotFound:\nSetBytePos_Failure: Failed to set position = 3 (EIO)",
            wrapper.getFullMessage(true));
  EXPECT_EQ("\nSetBytePos_Failure: Failed to set position = 3 (EIO)",
            wrapper.getFullMessage(false));

  // Two levels deep, with a message of its own at the top; locations never appear.
  Exception top("@top{Top %};", Logger::formatSource("c/Top.cpp", 1), ParamStream() << "t");
  top.addContained(wrapper);
  top.addContained(Exception("@second{Second};"));
  EXPECT_EQ(
      "Top t\nTest_NotFound:\nSetBytePos_Failure: Failed to set position = 3 (EIO)\n"
      "Exception: Second",
      top.getFullMessage(false));
  EXPECT_EQ(
      L"Exception: Top t\nTest_NotFound:\nSetBytePos_Failure: Failed to set position = 3 (EIO)\n"
      L"Exception: Second",
      top.getFullMessageW(true));
}

// formatSource cuts the path to the file name and starts with a space, and getMessageWithLocation
// appends that to the raw template. A wrapper reports only its own location, while its cause keeps
// its own.
TEST(ExceptionTest, LocationsKeepTheirOrderAndTheRawTemplate) {
  const std::string where = Logger::formatSource("src/Stream.cpp", 77);
  SetBytePos_Failure failure(where, ParamStream() << 1 << "E");
  EXPECT_EQ(" @logsrc{file=\"Stream.cpp\" line=77};", failure.getLocations());
  EXPECT_EQ(
      "@file.set-byte-pos.failure{Failed to set position = % (%)}; @logsrc{file=\"Stream.cpp\""
      " line=77};",
      failure.getMessageWithLocation());

  Test_NotFound wrapper(Logger::formatSource("src/Outer.cpp", 3), failure);
  EXPECT_EQ(" @logsrc{file=\"Outer.cpp\" line=3};", wrapper.getLocations());
  EXPECT_EQ(" @logsrc{file=\"Outer.cpp\" line=3};", wrapper.getMessageWithLocation());
  ASSERT_NE(nullptr, wrapper.getContained("SetBytePos_Failure"));
  EXPECT_EQ(where, wrapper.getContained("SetBytePos_Failure")->getLocations());

  Exception wide(std::wstring(L"@w{Wide};"), where);
  EXPECT_EQ(L"@w{Wide}; @logsrc{file=\"Stream.cpp\" line=77};", wide.getMessageWWithLocation());
  EXPECT_EQ("@w{Wide}; @logsrc{file=\"Stream.cpp\" line=77};", wide.getMessageWithLocation());
}

// Names must match in full, and only direct causes are searched, not the causes of those. The
// const overload finds the same entry.
TEST(ExceptionTest, ContainedLookupComparesWholeNames) {
  Test_NotFound wrapper("", Exception("@inner{Inner};"));
  Test_NotFound outer("", wrapper);
  EXPECT_TRUE(outer.haveContainedException("Test_NotFound"));
  EXPECT_FALSE(outer.haveContainedException("NotFound"));
  EXPECT_FALSE(outer.haveContainedException("Exception")) << "only direct causes are searched";
  EXPECT_EQ(nullptr, outer.getContained("NotFound"));
  const Exception& constOuter = outer;
  ASSERT_NE(nullptr, constOuter.getContained("Test_NotFound"));
  EXPECT_EQ("Test_NotFound:\nException: Inner",
            outer.getContained("Test_NotFound")->getFullMessage(true));
}

// Appended text is joined with a single space, and its values follow the earlier ones when filling
// %.
TEST(ExceptionTest, AddToMessageAppendsTextAndValues) {
  Exception e(std::string("Copy of % failed"), ParamStream() << "a");
  e.addToMessage("to %", ParamStream() << "b");
  EXPECT_EQ("Copy of % failed to %", e.getMessage());
  EXPECT_EQ("Copy of a failed to b", e.getFullMessage(false));
  e.addToMessage("(retry)");
  EXPECT_EQ("Copy of a failed to b (retry)", e.getFullMessage(false));

  Exception wide(std::wstring(L"Wide %"), ParamStream() << 1);
  wide.addToMessage(std::wstring(L"and %"), ParamStream() << 2);
  EXPECT_EQ(L"Exception: Wide 1 and 2", wide.getFullMessageW(true));
}

// Copying or assigning into a plain Exception keeps the name stored in name_ and renders the same
// text.
TEST(ExceptionTest, CopyRendersLikeTheOriginal) {
  SetBytePos_Failure original("", ParamStream() << 4 << "EBADF");
  const std::string text = original.getFullMessage(true);
  Exception copy(original);
  EXPECT_EQ(text, copy.getFullMessage(true));
  Exception assigned;
  assigned = original;
  EXPECT_EQ(text, assigned.getFullMessage(true));
  EXPECT_EQ("SetBytePos_Failure", assigned.getName());
}

}  // namespace
