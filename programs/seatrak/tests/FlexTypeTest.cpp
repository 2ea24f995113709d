/*
 * Tests the Flex and SelectiveFlex licence types through probe classes that expose their
 * internals. The cases cover type names, copies, completion of the status command line, licence
 * directories, parsing of the tool version, decoding of UTF-16 output, and polls through a fake
 * lmutil. registerTwoFiles writes two licence files and registers them, and the command-line cases
 * expect its return value, quoted, wherever FILES stands. The poll cases set the fake tool as
 * status command and set FAKE_LMUTIL_REPORT to a report file for the test's scope before calling
 * poll or buildDataStructure.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/Exception.h"
#include "seatrak/tests/FlexTestSupport.h"

namespace {

using SeatrakTest::FlexProbe;
using SeatrakTest::SelectiveFlexProbe;
using Zorvat::Flex;
using Zorvat::LicenseType;

// The fixture's dir_ supplies the directory that the licence files are written into.
class FlexTypeTest : public SeatrakTest::LicenseTypeFixture {
 protected:
  // Two licence files registered on flex, "<dir>/a.lic;<dir>/b.lic" with the semicolon.
  template <typename Probe>
  std::string registerTwoFiles(Probe& flex) {
    // EXPECT rather than ASSERT is used here, because gtest's ASSERT macros can only sit in
    // functions returning void, and this one returns the list.
    const std::string a = dir_.file("a.lic");
    const std::string b = dir_.file("b.lic");
    EXPECT_TRUE(ZorvatTest::writeFile(a, "VENDOR v\nFEATURE f v 1 permanent 2 K\n"));
    EXPECT_TRUE(ZorvatTest::writeFile(b, "VENDOR w\n"));
    // The same semicolon-joined string is registered and returned, so callers can compare command
    // lines against it.
    EXPECT_TRUE(flex.setLicenseFiles(a + ";" + b));
    return a + ";" + b;
  }

  static std::string fakeLmutil() { return SeatrakTest::fakeLmutil(); }
};

TEST_F(FlexTypeTest, ConstructorsNameTheType) {
  FlexProbe flex;
  EXPECT_EQ("Flex", flex.getType());
  EXPECT_EQ("Flex", flex.attribute("type"));
  // A fresh Flex splits words on comma, line feed and equals sign, and its tokenizer must use this
  // object's own searcher.
  EXPECT_EQ(",\n=", flex.licenseSearcher_.getSeparators());
  EXPECT_EQ(&flex.licenseSearcher_, flex.tokenizer_.getSearcher());
  SelectiveFlexProbe selective;
  EXPECT_EQ("SelectiveFlex", selective.getType());
  // SelectiveFlex reports its own type name but keeps "Flex" as its type attribute, and a copy
  // keeps that type name.
  EXPECT_EQ("Flex", selective.attribute("type"));
  SelectiveFlexProbe copy(selective);
  EXPECT_EQ("SelectiveFlex", copy.getType());
}

// A copy made for each licence file of a licence directory once kept the default separators
// (an at sign cut words apart) and no domain or host, so it read reports otherwise.
TEST_F(FlexTypeTest, CopyParsesLikeItsOriginal) {
  FlexProbe original;
  original.setDomainName("dom");
  original.setHostName("poller");
  original.setUseFqdnNames(true);
  original.setVersionArguments("-v");
  FlexProbe copy(original);
  EXPECT_EQ("dom", copy.domainName_);
  EXPECT_EQ("poller", copy.hostName_);
  EXPECT_TRUE(copy.useFqdnNames_);
  EXPECT_EQ("-v", copy.versionArguments_);
  // The copy's tokenizer must point at the copy's own searcher, not at the original's.
  EXPECT_EQ(&copy.licenseSearcher_, copy.tokenizer_.getSearcher());

  const std::string report =
      SeatrakTest::lmstatHeader() +
      "License server status: 27000@h\n"
      "Feature usage info:\n\n"
      "Users of f@x:  (Total of 3 licenses issued;  Total of 0 licenses in use)\n\n";
  // Both objects must read alike. With useFqdnNames and domain "dom", server h becomes cluster
  // "h.dom". The feature "f@x" must stay one word, which needs the copied separators.
  for (FlexProbe* flex : {&original, &copy}) {
    flex->readLicenseText("SERVER h ANY 27000\nVENDOR v\n");
    EXPECT_EQ("h.dom", flex->attribute("cluster"));
    flex->readReport(report);
    EXPECT_EQ(3, flex->statusFeature("f@x")->getLicenses());
  }
}

struct ArgumentsCase {
  const char* arguments;
  const char* flex;       // the command line's arguments, with FILES for the quoted list
  const char* selective;  // the same for SelectiveFlex
};

// From this table: -v and -V pass unchanged. Otherwise Flex appends -c with the quoted list unless
// a licence option is already there, and -a unless already present. Every lower-case $license
// becomes the list. SelectiveFlex only makes that replacement. Upper-case $LICENSE is left as it
// is.
const ArgumentsCase kArguments[] = {
    {"lmstat", "lmstat -c FILES -a", "lmstat"},
    {"lmstat -a -c $license", "lmstat -a -c FILES", "lmstat -a -c FILES"},
    {"-v", "-v", "-v"},
    {"-V", "-V", "-V"},
    {"lmstat -C $LICENSE", "lmstat -C $LICENSE -a", "lmstat -C $LICENSE"},
    {"-a lmstat", "-a lmstat -c FILES", "-a lmstat"},
    {"", " -c FILES -a", ""},
    {"lmstat -c $license -f $license", "lmstat -c FILES -f FILES -a", "lmstat -c FILES -f FILES"},
};

// The command line of the tool with those arguments; on Windows no blank follows a command
// that has none.
std::string commandLineWith(const std::string& arguments) {
#ifdef _WIN32
  if (arguments.empty()) return "/bin/true";
#endif
  // Elsewhere the blank stays even for empty arguments, so the empty Flex case ends with two
  // blanks before -c.
  return "/bin/true " + arguments;
}

TEST_F(FlexTypeTest, CompletesTheStatusArguments) {
  FlexProbe flex;
  SelectiveFlexProbe selective;
  // Both probes get the same two paths from dir_, so one quoted list serves the expectations of
  // both.
  const std::string files = "\"" + registerTwoFiles(flex) + "\"";
  registerTwoFiles(selective);
  for (const ArgumentsCase& c : kArguments) {
    SCOPED_TRACE(c.arguments);
    std::string expected = c.flex;
    // Every FILES is replaced; the last table row has two.
    Zorvat::StringTools::searchAndReplace(expected, "FILES", files);
    EXPECT_EQ(commandLineWith(expected),
              flex.createProcessInstance("/bin/true", c.arguments).get()->getCommandLine());
    expected = c.selective;
    Zorvat::StringTools::searchAndReplace(expected, "FILES", files);
    EXPECT_EQ(commandLineWith(expected),
              selective.createProcessInstance("/bin/true", c.arguments).get()->getCommandLine());
  }
}

TEST_F(FlexTypeTest, LicenceDirectoryTakesThePlaceOfTheFiles) {
  FlexProbe flex;
  registerTwoFiles(flex);
  // A directory set after the files replaces them: the server list and the -c argument both name
  // the directory alone, and -a is still appended.
  ASSERT_TRUE(flex.setLicenseFileDir(dir_.path()));
  EXPECT_EQ(dir_.path(), flex.getServerList(false));
  EXPECT_EQ("/bin/true lmstat -c \"" + dir_.path() + "\" -a",
            flex.createProcessInstance("/bin/true", "lmstat").get()->getCommandLine());
}

struct VersionCase {
  const char* output;
  const char* version;
};

// In these rows, output starting with lmutil and a v-word keeps the rest with line feeds removed,
// so "vX.Y" and "build Z" join without a blank. lmutil followed by anything else gives an empty
// version, and any other output, even empty, gives "N/A".
const VersionCase kVersions[] = {
    {"lmutil v11.16.2.0 build 269460 x64_lsb\n", "v11.16.2.0 build 269460 x64_lsb"},
    {"lmutil vX.Y\nbuild Z\n", "vX.Ybuild Z"},
    {"lmutil - Copyright (c) 1989-2016 Example Software.\nlmstat v11.14.0.1 build 188735\n", ""},
    {"command not found\n", "N/A"},
    {"", "N/A"},
};

TEST_F(FlexTypeTest, ReadsTheToolVersion) {
  for (const VersionCase& c : kVersions) {
    SCOPED_TRACE(c.output);
    FlexProbe flex;
    const std::string output = c.output;
    // The words are split with the probe's own searcher, as the class itself would split them.
    Zorvat::Tokenizer words(output, &flex.licenseSearcher_);
    flex.parseLmutilVersion(words);
    EXPECT_EQ(c.version, flex.lmstatVersion_);
  }
}

TEST_F(FlexTypeTest, BuildRunsTheVersionQueryOnlyForNewDataLogs) {
  ZorvatTest::ScopedEnv noVersion("FAKE_LMUTIL_VERSION", std::nullopt);
  struct Case {
    long dataLogVersion;
    const char* arguments;
    const char* version;
  };
  const Case cases[] = {
      {25, "", "N/A"}, {22, "-v", ""}, {23, "-v", "v11.16.2.0 build 269460 x64_lsb"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataLogVersion);
    // The data log version is set through the class, before the probe is built.
    LicenseType::setDataLogVersion(c.dataLogVersion);
    FlexProbe flex;
    flex.setStatusCommand(fakeLmutil());
    flex.setTimeout(Zorvat::TimeSpan(std::int64_t{10}));
    flex.setVersionArguments(c.arguments);
    registerTwoFiles(flex);
    ASSERT_TRUE(flex.buildDataStructure());
    EXPECT_EQ(c.version, flex.lmstatVersion_);
  }
}

struct DecodeCase {
  const char* name;
  std::string raw;
  std::string text;
};

TEST_F(FlexTypeTest, DecodesUnicodeReports) {
  using namespace std::string_literals;
  // Each raw string may open with a little- or big-endian UTF-16 mark or a UTF-8 mark, and must
  // come back as UTF-8 without it; text without a mark is untouched. An odd last byte is dropped,
  // and a lone surrogate becomes '?' without swallowing its neighbours.
  const DecodeCase cases[] = {
      {"little endian",
       "\xFF\xFE"
       "a\0\xFC\0\r\0\n\0"s,
       "a\xC3\xBC\r\n"},
      {"big endian",
       "\xFE\xFF"
       "\0a\0\xFC"s,
       "a\xC3\xBC"},
      {"trailing byte trimmed away",
       "\xFF\xFE"
       "a\0b"s,
       "ab"},
      // A unit that is no character is '?', and the units around it are read as usual.
      {"lone surrogate",
       "\xFF\xFE"
       "\x00\xD8"
       "a\0"s,
       "?a"},
      {"low surrogate alone",
       "\xFE\xFF"
       "\0a\xDC\x00"s,
       "a?"},
      {"high surrogate cut off by the end",
       "\xFF\xFE"
       "a\0\x00\xD8"s,
       "a?"},
      {"two high surrogates before a pair",
       "\xFF\xFE"
       "\x00\xD8\x00\xD8\x3D\xD8\x00\xDE"s,
       "??\xF0\x9F\x98\x80"},
      {"surrogate pair",
       "\xFF\xFE"
       "\x3D\xD8\x00\xDE"s,
       "\xF0\x9F\x98\x80"},
      {"utf-8 mark",
       "\xEF\xBB\xBF"
       "abc"s,
       "abc"},
      {"plain text", "abc\n"s, "abc\n"},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.raw;
    Flex::decodeUnicodeOutput(text);
    EXPECT_EQ(c.text, text);
  }
  // Long ASCII runs go through a buffer four units at a time; its edges, with a last unit
  // read alone and one that is not ASCII.
  for (const bool big : {false, true}) {
    // These counts leave remainders 3, 0, 1, 0 and 1 after division by four, so runs end both on
    // and just past a four-unit boundary.
    for (const std::size_t count : {255u, 256u, 257u, 260u, 513u}) {
      for (const char* tail : {"", "\xFC"}) {
        SCOPED_TRACE(std::to_string(count) + (big ? " big endian" : " little endian") + tail);
        std::string raw = big ? "\xFE\xFF"s : "\xFF\xFE"s;
        std::string expected;
        for (std::size_t i = 0; i < count; ++i) {
          const char c = static_cast<char>('a' + i % 26);
          // An ASCII letter is one UTF-16 unit: its zero byte comes second in little endian and
          // first in big endian.
          raw += big ? std::string{'\0', c} : std::string{c, '\0'};
          expected += c;
        }
        if (*tail != '\0') {
          raw += big ? std::string{'\0', *tail} : std::string{*tail, '\0'};
          expected += "\xC3\xBC";
        }
        Flex::decodeUnicodeOutput(raw);
        EXPECT_EQ(expected, raw);
      }
    }
  }
}

// The poll road: the tool prints UTF-16 with CR LF; the report still reads.
TEST_F(FlexTypeTest, PollReadsAReportPrintedInUtf16) {
  ZorvatTest::ScopedEnv report("FAKE_LMUTIL_REPORT",
                               SeatrakTest::flexFixtureDir() + "/lmstat_utf16le.txt");
  FlexProbe flex;
  flex.setStatusCommand(fakeLmutil());
  flex.setStatusArguments("lmstat");
  flex.setTimeout(Zorvat::TimeSpan(std::int64_t{10}));
  // After the poll, the status must hold UTF-8 values without carriage returns, as the exact
  // comparisons below show.
  flex.poll(false);
  EXPECT_FALSE(flex.statusFailed_);
  EXPECT_EQ(std::vector<std::string>{"lic01;UP;11.19;MASTER"}, flex.serverStatus_);
  EXPECT_EQ("lic01: C:\\lic\\license.dat", flex.licenseFileText_);
  const Flex::FeatureRef feature = flex.statusFeature("f\xC3\xBCr");
  ASSERT_EQ(1u, feature->getEntries().size());
  EXPECT_EQ("J\xC3\xB6rg", feature->getEntries()[0].get()->getUser());
  EXPECT_EQ("pc\xC3\xA4", feature->getEntries()[0].get()->getHost());
  EXPECT_EQ(2, flex.statusFeature("idle")->getLicenses());
}

// The data structure is the features of the entry's licence files. lmstat lists every licence
// of the server: a feature of a licence file the entry does not name, which another entry
// tracks, stays out of it.
TEST_F(FlexTypeTest, ReportedFeatureOfAnotherLicenceFileStaysOutOfTheDataStructure) {
  const std::string path = dir_.file("mesher.lic");
  ASSERT_TRUE(ZorvatTest::writeFile(
      path, "SERVER lic2 ANY 27000\nVENDOR alpha\nFEATURE mesher alpha 1.0 permanent 4 K\n"));
  ZorvatTest::ScopedEnv report("FAKE_LMUTIL_REPORT", SeatrakTest::flexFixtureDir() + "/busy.txt");
  FlexProbe flex;
  flex.setStatusCommand(fakeLmutil());
  flex.setStatusArguments("lmstat");
  flex.setTimeout(Zorvat::TimeSpan(std::int64_t{10}));
  ASSERT_TRUE(flex.setLicenseFiles(path));
  // The licence file names only mesher, while busy.txt also reports solver.
  ASSERT_TRUE(flex.buildDataStructure());
  flex.poll(false);
  // solver is live in the polled status, so its absence after update shows that the structure
  // keeps only its own features.
  ASSERT_TRUE(flex.statusFeature("solver").isLive());
  flex.update();
  const auto structure = flex.structure();
  ASSERT_EQ(1u, structure.size());
  EXPECT_EQ("mesher", structure[0]->getName());
  EXPECT_EQ(1u, structure[0]->getEntries().size());
}

// Output that is no lmstat report fails the poll with the wrong-manager code.
TEST_F(FlexTypeTest, PollOfSomethingElseFails) {
  const std::string path = dir_.file("error.txt");
  ASSERT_TRUE(ZorvatTest::writeFile(
      path, "lmutil - Copyright (c) Example Software.\nlmstat: no such option -z\n"));
  ZorvatTest::ScopedEnv report("FAKE_LMUTIL_REPORT", path);
  FlexProbe flex;
  flex.setStatusCommand(fakeLmutil());
  flex.setStatusArguments("lmstat -z");
  flex.setTimeout(Zorvat::TimeSpan(std::int64_t{10}));
  // ADD_FAILURE records a missing throw without leaving the test, so the checks on the failed
  // status below still run.
  try {
    flex.poll(false);
    ADD_FAILURE() << "poll did not fail";
  } catch (Zorvat::SeatrakException& caught) {
    EXPECT_EQ(Zorvat::ST_WRONG_LM, caught.getCode());
  }
  EXPECT_TRUE(flex.statusFailed_);
  EXPECT_TRUE(flex.status().empty());
}

}  // namespace
