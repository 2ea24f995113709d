/*
 * Tests ConfReader through ZorvatTest::ConfReaderFixture. build() writes a text as a configuration
 * file in the fixture's directory and builds the tree from it, by default as seatrak.conf. log()
 * holds the records the reader sent. The tests cover how objects, quoting and comments are read
 * and how syntax errors name a file, a line and a missing token. They check the result codes and
 * typed values of the getters and how references expand and are bounded. They also cover the
 * secret masking in debug lines, the warnings for values of the wrong form, files added below an
 * object and checked against a signed vault, and the compression setting. A run over random and
 * truncated texts closes the suite.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "common/DateTimeT.h"
#include "common/SmartPointer.h"
#include "common/TimeSpan.h"
#include "logconf/ConfReader.h"
#include "logconf/DOMNode.h"
#include "logconf/LogCommons.h"
#include "logconf/LoggerCentre.h"
#include "logconf/tests/ConfTestSupport.h"
#include "openssl/Vault.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::ConfReader;
using Zorvat::DOMNode;

// A configuration in the shape the poller reads: nested containers, several value types,
// references, comments of all three kinds.
const char kSample[] = R"(# Zorvat configuration
Zorvat () = "" {
  directories () = "" {
    root (DirName) = "/opt/zorvat" { }
    conf (DirName) = "${Zorvat.directories.root}Configuration" { }   // joined without '/'
    log (DirName) = '${Zorvat.directories.root}/Log' { }
  }
}
log () = "" {
  debug-level (Integer) = 3 { }
  dir (DirName) = "/var/tmp" { }
  global () = "" {
    severity (String) = "WARNING" { }
  }
  /* rotation switched off for now:
  rotation () = "" { scheme (String) = daily { } } */
  time (String) = local { }
}
seatrak () = "" {
  port (NetworkPort) = 27000 { }
  server (NetworkAddress) = " lic1.example.com " { }
  data (FileName) = "${log.dir}seatrak.dat" { }
  period (TimeSpan) = "P15M" { }
  enabled (Bool) = true { }
}
)";

// Every value type and every result code of the getters.
const char kValues[] = R"(top () = "" {
  dir (DirName) = "/tmp" { }
  str (String) = "${top.dir}/c" { }
  dirref (DirName) = "${top.dir}/c" { }
  chain (String) = "${top.str}!" { }
  open (String) = "${top.dir" { }
  emptyref (String) = "${}" { }
  containerref (String) = "${top}" { }
  missingref (String) = "${top.none}" { }
  esc (String) = "a\\b \"q\"" { }
  mixed (String) = "  MiXeD  " { }
  num (Integer) = "12abc" { }
  word (Integer) = abc { }
  neg (Integer) = -42 { }
  lowertype (integer) = 1 { }
  real (Real) = 2.5e3 { }
  ip (NetworkIP) = 192.168.1.1 { }
  port (NetworkPort) = 70000 { }
  yes (Bool) = TRUE { }
  no (Bool) = false { }
  spaced (Bool) = " true" { }
  pattern (FileName) = "/var/log/*.log" { }
  trailing (FileName) = "/var/log/" { }
  file (FileName) = "/var//log\\a.log " { }
  when (DateTime) = "2024-06-15T12:30:45" { }
  baddate (DateTime) = "yesterday" { }
  date (Date) = 2024-06-15 { }
  time (Time) = "12:30:45" { }
  span (TimeSpan) = P1D2H { }
  badspan (TimeSpan) = 1D { }
  dotted.name (String) = x { }
}
twice () = "" { }
twice () = "" { b (String) = x { } }
)";

// The tree below a node as "name(type)=value{children}" in file order.
std::string dump(const DOMNode* node) {
  std::string out;
  // Walks siblings in a loop and recurses only into children; a null node gives an empty string,
  // which is the tree of an empty file.
  for (const DOMNode* c = node; c != nullptr; c = c->getNextSibling()) {
    out += c->getName() + "(" + c->getType() + ")=" + c->getValue() + "{" +
           dump(c->getFirstChild()) + "}";
  }
  return out;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Puts a CR before every LF, so each syntax case can run again with Windows line ends; a CR LF
    // already in the text would become CR CR LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  for (const auto& t : texts) {
    if (t == text) return true;
  }
  return false;
}

// A path as a quoted configuration value. A backslash there makes the next character count as
// itself, so the separators of a Windows path must be doubled to survive the reading.
std::string quotedPath(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    // Example: the path C:\x becomes "C:\\x", which reads back as C:\x.
    if (c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The form in which the reader hands back a file name: every separator a '/'.
std::string slashed(std::string path) {
  for (char& c : path) {
    // Compares with what getFileName returns, where every backslash has become '/'.
    if (c == '\\') c = '/';
  }
  return path;
}

class ConfReaderTest : public testing::Test, public ZorvatTest::ConfReaderFixture {
 protected:
  std::string tree() {
    return reader().getRoot() == nullptr ? "<none>" : dump(reader().getRoot()->getFirstChild());
  }
  std::string string(const std::string& path) {
    std::string value = "<unset>";
    const int code = reader().getString(path, value);
    // A failed lookup shows as "<code N>", so a wrong result code appears in the failure message
    // instead of a bare default.
    return code == ConfReader::kFound ? value : "<code " + std::to_string(code) + ">";
  }
};

// ---- Syntax and tree

TEST_F(ConfReaderTest, SampleGivesEveryValue) {
  // The build error goes into the failure message, so a broken sample names its file, line and
  // token.
  ASSERT_TRUE(build(kSample)) << reader().getBuildError().toString();
  EXPECT_EQ("", reader().getBuildError().toString());
  ConfReader& r = reader();

  std::string text;
  EXPECT_EQ(0, r.getDirName("Zorvat.directories.root", text));
  EXPECT_EQ("/opt/zorvat/", text);
  EXPECT_EQ(0, r.getDirName("Zorvat.directories.conf", text));
  // The referenced DirName is inserted with its own trailing separator, so the text joined
  // directly behind the reference still lands one directory lower.
  EXPECT_EQ("/opt/zorvat/Configuration/", text);
  EXPECT_EQ(0, r.getDirName("Zorvat.directories.log", text));
  // The '/' written after the reference doubles the separator; the DirName getter reduces it to
  // one and keeps the final '/'.
  EXPECT_EQ("/opt/zorvat/Log/", text);
  std::int64_t level = 0;
  EXPECT_EQ(0, r.getInteger("log.debug-level", level));
  EXPECT_EQ(3, level);
  EXPECT_EQ("WARNING", string("log.global.severity"));
  EXPECT_EQ("local", string("log.time"));
  // The object inside the block comment is never built.
  EXPECT_FALSE(r.exists("log.rotation"));
  std::uint16_t port = 0;
  EXPECT_EQ(0, r.getNetworkPort("seatrak.port", port));
  EXPECT_EQ(27000, port);
  EXPECT_EQ(0, r.getNetworkAddress("seatrak.server", text));
  // A network address is trimmed of the blanks inside its quotes.
  EXPECT_EQ("lic1.example.com", text);
  EXPECT_EQ(0, r.getFileName("seatrak.data", text));
  // The DirName /var/tmp is inserted as /var/tmp/, and the file name follows directly.
  EXPECT_EQ("/var/tmp/seatrak.dat", text);
  Zorvat::SpanT period;
  EXPECT_EQ(0, r.getTimeSpan("seatrak.period", period));
  // P15M is 15 * 60 = 900 seconds.
  EXPECT_EQ(900, Zorvat::TimeSpan(period).getSeconds());
  bool enabled = false;
  EXPECT_EQ(0, r.getBool("seatrak.enabled", enabled));
  EXPECT_TRUE(enabled);

  // A container's value is empty, so asking it for a String gives kNoValue, not an empty text.
  EXPECT_EQ(ConfReader::kNoValue, r.getValue("seatrak", "String", text));
  std::list<std::string> names{"kept"};
  EXPECT_EQ(0, r.getSubObjects("seatrak", names));
  // getSubObjects appends to the list without clearing it, so "kept" stays in front of the
  // children, which come in file order.
  EXPECT_EQ((std::list<std::string>{"kept", "port", "server", "data", "period", "enabled"}), names);
  names.clear();
  EXPECT_EQ(0, r.getSubObjects("log.global.severity", names));
  // A leaf exists but has no children: code 0 and nothing appended.
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(ConfReader::kNotFound, r.getSubObjects("log.nothing", names));
}

struct TreeCase {
  const char* name;
  std::string text;
  std::string tree;
};

TEST_F(ConfReaderTest, ParsesObjectsValuesAndComments) {
  const TreeCase cases[] = {
      {"container", R"(a () = "" { })", "a()={}"},
      {"no blanks at all", "a(String)=x{}", "a(String)=x{}"},
      {"children keep file order", R"(p () = "" { b (Integer) = 1 { } c (Integer) = 2 { } })",
       "p()={b(Integer)=1{}c(Integer)=2{}}"},
      {"objects share a line or span lines", "a () = \"\" { } b\n(\nString\n)\n=\nx\n{\n}\n",
       "a()={}b(String)=x{}"},
      {"escaped quotes", R"(a (String) = "say \"hi\"" { })", "a(String)=say \"hi\"{}"},
      {"doubled backslash", R"(p (DirName) = "C:\\temp" { })", "p(DirName)=C:\\temp{}"},
      {"single quotes", "a (String) = 'x' { }", "a(String)=x{}"},
      {"empty quotes", R"(a (String) = "" { })", "a(String)={}"},
      {"final backslash stays", R"(a (String) = x\ { })", "a(String)=x\\{}"},
      {"name taken literally", R"("q" () = "" { })", "\"q\"()={}"},
      {"comments of every kind",
       "# head\na (String) = x { } // tail\n/* b () = \"\" { } */ c /* x */ (Integer) = 1 { } "
       "# end",
       "a(String)=x{}c(Integer)=1{}"},
      {"comment where the value stands", "a (String) = # note\n v { }", "a(String)=v{}"},
      {"comment markers inside quotes are text", R"(a (String) = "# // /* x */" { })",
       "a(String)=# // /* x */{}"},
      {"slash inside a word", "a (FileName) = /var/log { }", "a(FileName)=/var/log{}"},
#ifndef _WIN32
      // Windows takes it in its code page: tests/win32/ConfReaderCodePageTest.cpp.
      {"utf-8 outside quotes stays", "a (String) = Jos\xc3\xa9 { }", "a(String)=Jos\xc3\xa9{}"},
#endif
      {"crlf line ends", "a () = \"\" {\r\n  b (Integer) = 1 { } // c\r\n}\r\n",
       "a()={b(Integer)=1{}}"},
      {"empty file", "", ""},
      // Windows editors save UTF-8 with a byte-order mark: it used to become part of the first
      // word, so a comment first was a syntax error and a first object got another name.
      {"byte-order mark before a comment", "\xEF\xBB\xBF# saved by an editor\na (String) = x { }",
       "a(String)=x{}"},
      {"byte-order mark before a name", "\xEF\xBB\xBFZorvat () = \"\" { }", "Zorvat()={}"},
      {"byte-order mark alone", "\xEF\xBB\xBF", ""},
  };
  // Every case rebuilds the reader, and SCOPED_TRACE names the case that fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(build(c.text)) << reader().getBuildError().toString();
    EXPECT_EQ(c.tree, tree());
  }
}

struct SyntaxCase {
  const char* name;
  std::string text;
  const char* missing;
  int line;
  std::string treeKept;
};

// Each syntax error is logged with its line, reported to the caller, and keeps the objects
// completed before it; with CR LF line ends the lines count the same.
TEST_F(ConfReaderTest, SyntaxErrorNamesTheMissingTokenAndItsLine) {
  const SyntaxCase cases[] = {
      {"second word as value", "a (String) = x y { }", "Missing '{'.", 1, ""},
      {"brace taken as value", "a (String) = { }", "Missing '{'.", 1, ""},
      {"no opening parenthesis", "a String) = x { }", "Missing '('.", 1, ""},
      {"no closing parenthesis", "a (Integer = 1 { }", "Missing ')'.", 1, ""},
      {"no equals sign", "a () x { }", "Missing '='.", 1, ""},
      {"error further down", "ok () = \"\" { }\n\nb (String)\n  = x\n  y { }\n", "Missing '{'.", 5,
       "ok()={}"},
      {"error inside an object", "ok () = \"\" { }\nouter () = \"\" {\n  in (String) x { }\n}\n",
       "Missing '='.", 3, "ok()={}"},
      {"comment lines count", "# one\n// two\n/* three\nfour */ a (X) = 1 ( }\n", "Missing '{'.", 4,
       ""},
      {"lines count the same behind a byte-order mark", "\xEF\xBB\xBF# one\na (String) x { }",
       "Missing '='.", 2, ""},
      // A block never closed would take every object behind it: the error names its '{'. The
      // braces close the blocks around it one by one, so only the outermost one stays open;
      // the first '}' that stands left of the line of its '{' shows whose '}' is missing.
      {"block never closed",
       "ok () = \"\" { }\n"
       "list () = \"\" {\n"
       "  a () = \"\" { }\n"
       "  b () = \"\" {\n"
       "    t (String) = x {\n"
       "  }\n"
       "  c () = \"\" { }\n"
       "}\n",
       "Missing '}': the '{' on this line is never closed.", 5, "ok()={}"},
      {"block of an entry never closed, the next entry taken in",
       "list () = \"\" {\n"
       "  a () = \"\" { t (String) = x { } }\n"
       "  b () = \"\" {\n"
       "    t (String) = x { }\n"
       "  c () = \"\" {\n"
       "    t (String) = x { }\n"
       "  }\n"
       "}\n",
       "Missing '}': the '{' on this line is never closed.", 3, ""},
      {"entries on one line each",
       "list () = \"\" {\n"
       "  a () = \"\" { t (String) = x { }\n"
       "  b () = \"\" { t (String) = x { } }\n"
       "}\n",
       "Missing '}': the '{' on this line is never closed.", 2, ""},
      {"indented with tabs",
       "list () = \"\" {\n"
       "\ta () = \"\" {\n"
       "\t\tt (String) = x {\n"
       "\t}\n"
       "\tb () = \"\" { }\n"
       "}\n",
       "Missing '}': the '{' on this line is never closed.", 3, ""},
      // Where no '}' stands out of line, the outermost block left open is all there is to go
      // by: its own '}' may well be the missing one.
      {"outermost block never closed",
       "list () = \"\" {\n  a () = \"\" {\n    t (String) = x { }\n  }\n",
       "Missing '}': the '{' on this line is never closed.", 1, ""},
      {"no indentation",
       "list () = \"\" {\na () = \"\" {\nt (String) = x {\n}\nb () = \"\" { }\n}\n",
       "Missing '}': the '{' on this line is never closed.", 1, ""},
      // A closed object's odd layout says nothing about the next one.
      {"odd layout of a closed object",
       "ok () = \"\" {\n    a () = \"\" {\n  }\n}\nlist () = \"\" {\n  b () = \"\" { }\n",
       "Missing '}': the '{' on this line is never closed.", 5, "ok()={a()={}}"},
      {"nested blocks never closed", "a () = \"\" {\n b () = \"\" {\n c (Integer) = 1 { }\n",
       "Missing '}': the '{' on this line is never closed.", 1, ""},
      // A '}' at the margin closes the block it follows, though it was not meant for it; the
      // block it was meant for shows in the '}'s that then stand in line.
      {"block closed at the margin, the next entry's '}' missing",
       "seatrak () = \"\" {\n"
       "  license-types () = \"\" {\n"
       "    a () = \"\" {\n"
       "      type (String) = \"RLM\" { }\n"
       "      status-command (FileName) = \"/x\" {\n"
       "        arguments (String) = \"y\" { }\n"
       "}\n"
       "    }\n"
       "    b () = \"\" {\n"
       "      type (String) = \"RLM\" { }\n"
       "  }\n"
       "}\n",
       "Missing '}': the '{' on this line is never closed.", 9, ""},
      {"block closed at the margin, the outermost '}' missing",
       "list () = \"\" {\n"
       "  a () = \"\" {\n"
       "    t (String) = x {\n"
       "}\n"
       "  }\n",
       "Missing '}': the '{' on this line is never closed.", 1, ""},
      // Either block may lack its '}': the first is named.
      {"two blocks equally likely never closed",
       "list () = \"\" {\n"
       "  a () = \"\" {\n"
       "  b () = \"\" {\n"
       "  }\n"
       "}\n",
       "Missing '}': the '{' on this line is never closed.", 2, ""},
      {"file ends inside a header", "a () = \"\" { }\nb (String) =", "Missing value.", 2, "a()={}"},
      {"file ends before the braces", "a (String) = x", "Missing '{'.", 1, ""},
      // Behind a '}' that closes nothing, the rest of the file would be lost.
      {"brace that closes nothing", "a () = \"\" { }\n}\nb () = \"\" { }\n",
       "Unexpected '}': no block is open.", 2, "a()={}"},
  };
  // Each case runs with LF and then CR LF line ends; the expected line numbers must not change.
  for (bool windows : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (windows ? " (crlf)" : ""));
      // Clearing first leaves only the records of this build, so the single-message check below
      // holds.
      log().records.clear();
      EXPECT_FALSE(build(windows ? crlf(c.text) : c.text));
      const std::string path = dir().file("seatrak.conf");
      const ConfReader::BuildError& error = reader().getBuildError();
      EXPECT_EQ(path, error.file);
      EXPECT_EQ(c.line, error.line);
      EXPECT_EQ(c.missing, error.message);
      // toString joins file, line and message with colons, which is the form shown to the user.
      EXPECT_EQ(path + ":" + std::to_string(c.line) + ": " + c.missing, error.toString());
      // Objects completed before the error stay in the tree, and the object in progress is
      // dropped.
      EXPECT_EQ(c.treeKept, tree());

      const auto debug = log().debugTexts();
      EXPECT_TRUE(contains(debug, std::string("ConfReader: ") + c.missing));
      bool lineLogged = false;
      const std::string lineText = ", line " + std::to_string(c.line) + ".";
      for (const auto& t : debug) {
        // The matching debug line starts with the error prefix and ends with ", line N.", so both
        // the text and the number are checked.
        if (t.rfind("ConfReader: Configuration: Error in conf file. (Code: 1.1)", 0) == 0 &&
            t.size() > lineText.size() &&
            t.compare(t.size() - lineText.size(), lineText.size(), lineText) == 0) {
          lineLogged = true;
        }
      }
      EXPECT_TRUE(lineLogged);
      const auto messages = log().messages();
      ASSERT_EQ(1u, messages.size());
      // The single catalogue message has code 2, and its first text parameter is the file path.
      EXPECT_EQ(0u, messages[0].rfind("2:s" + path + "|sConfiguration: Error in conf file.", 0))
          << messages[0];
    }
  }
}

TEST_F(ConfReaderTest, UnreadableFileKeepsTheOldTreeAndSaysWhy) {
  ASSERT_TRUE(build("a (String) = old { }"));
  const std::string missing = dir().file("absent.conf");
  log().records.clear();
  // The path names no file; the tree of the last good build must survive.
  EXPECT_FALSE(reader().buildTree(missing));
  EXPECT_EQ("old", string("a"));
  // A file that cannot be opened has no line, so line stays 0 and toString omits it.
  EXPECT_EQ(0, reader().getBuildError().line);
  EXPECT_EQ(missing + ": File: File does not exist. (Code: 60.2)",
            reader().getBuildError().toString());
  const auto messages = log().messages();
  ASSERT_EQ(1u, messages.size());
  // A missing file gives catalogue code 1, not the code 2 of a syntax error.
  EXPECT_EQ(0u, messages[0].rfind("1:s" + missing + "|sFile: File does not exist.", 0));

  // A later good build clears the error.
  EXPECT_TRUE(build("a (String) = new { }"));
  EXPECT_EQ("", reader().getBuildError().toString());
  EXPECT_EQ("new", string("a"));
}

// The text in UTF-16, units of its ASCII characters low byte first or high byte first, with
// the byte-order mark or without.
std::string utf16Of(const std::string& ascii, bool lowFirst, bool marked) {
  std::string text = marked ? (lowFirst ? "\xFF\xFE" : "\xFE\xFF") : "";
  for (const char c : ascii) {
    // Example: "a" low byte first gives the bytes 'a' and zero; high byte first gives zero and
    // 'a'.
    text += lowFirst ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return text;
}

// Notepad's "Unicode" used to stop the run with "seatrak.conf:1: Missing '('.", which says
// nothing of what is wrong. The file is named, and what to save it as; nothing of it is read.
TEST_F(ConfReaderTest, FileInUtf16IsNamedWithWhatToSaveItAs) {
  const std::string text = "# saved as Unicode\r\nseatrak () = \"\" {\r\n}\r\n";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"low byte first, marked", utf16Of(text, true, true)},
      {"high byte first, marked", utf16Of(text, false, true)},
      {"low byte first, no mark", utf16Of(text, true, false)},
      {"high byte first, no mark", utf16Of(text, false, false)},
      {"no mark, a name first", utf16Of("a(String)=x{}", true, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log().records.clear();
    EXPECT_FALSE(build(c.bytes));
    const std::string path = dir().file("seatrak.conf");
    EXPECT_EQ(path + ": The file is in UTF-16; save it as UTF-8 or in the system's code page.",
              reader().getBuildError().toString());
    // Nothing of a UTF-16 file is read, so even the object it declares is absent.
    EXPECT_FALSE(reader().exists("seatrak"));
    const auto messages = log().messages();
    ASSERT_EQ(1u, messages.size());
    // The whole message is compared: code 1, the path, the advice and nothing after it.
    EXPECT_EQ("1:s" + path +
                  "|sThe file is in UTF-16; save it as UTF-8 or in the system's code "
                  "page.|",
              messages[0]);
  }
  // A stray zero byte is no UTF-16.
  EXPECT_TRUE(build(std::string("a (String) = x { }\n# \0\n", 23)))
      << reader().getBuildError().toString();
  // The explicit length of 23 in the build above keeps the zero byte, at which a plain C string
  // would end; the comment holding it is skipped and the value before it still reads.
  EXPECT_EQ("x", string("a"));
}

TEST_F(ConfReaderTest, RebuildReplacesTheWholeTree) {
  ASSERT_TRUE(build("a (String) = 1 { } b (String) = 2 { }"));
  ASSERT_TRUE(build("c (String) = 3 { }", "other.conf"));
  // The second build comes from another file and leaves nothing of the first tree.
  EXPECT_EQ("c(String)=3{}", tree());
  EXPECT_FALSE(reader().exists("a"));
}

// Recursion over nesting or sibling chains would run out of stack long before this.
TEST_F(ConfReaderTest, DeepNestingAndLongChainsNeitherOverflowNorSlowDown) {
  // Debug lines above level 0 would be sent once per object; silencing them keeps 100000 objects
  // fast.
  Zorvat::LoggerUnit::setDebugLevel(0);
  std::string nested;
  // 100000 containers open, one leaf, then as many closing braces; only a reader that neither
  // recurses nor slows down per object gets through.
  for (int i = 0; i < 100000; ++i) nested += "a()=\"\"{";
  nested += "leaf (Integer) = 7 { }";
  nested += std::string(100000, '}');
  ASSERT_TRUE(build(nested));
  std::string path;
  // The path has 501 parts and reaches the 501st nested container.
  for (int i = 0; i < 500; ++i) path += "a.";
  EXPECT_TRUE(reader().exists(path + "a"));

  std::string flat;
  // 100000 siblings; finding the last one needs a lookup that does not slow down with the length
  // of the chain.
  for (int i = 0; i < 100000; ++i) flat += "s" + std::to_string(i) + " (Integer) = 1 { }\n";
  ASSERT_TRUE(build(flat, "flat.conf"));
  std::int64_t value = 0;
  EXPECT_EQ(0, reader().getInteger("s99999", value));
}

// ---- Lookup and typed values

class ConfValuesTest : public ConfReaderTest {
 protected:
  // Every test in this class starts from the kValues tree.
  void SetUp() override { ASSERT_TRUE(build(kValues)) << reader().getBuildError().toString(); }
};

TEST_F(ConfValuesTest, ResultCodesOfTheLookup) {
  struct Case {
    const char* path;
    const char* type;
    int code;
  };
  // "twice.b" is not found because the lookup stops at the first object named twice;
  // "top.dotted.name" splits at its dot and never reaches the object called dotted.name; the type
  // check is case-sensitive, so integer is not Integer.
  const Case cases[] = {
      {"top", "String", ConfReader::kNoValue},
      {"nothing", "String", ConfReader::kNotFound},
      {"", "String", ConfReader::kNotFound},
      {"top.str.deeper", "String", ConfReader::kNotFound},
      {"twice.b", "String", ConfReader::kNotFound},
      {"top.dotted.name", "String", ConfReader::kNotFound},
      {"top.lowertype", "Integer", ConfReader::kOtherType},
      {"top.num", "String", ConfReader::kOtherType},
      {"top.open", "String", ConfReader::kUnterminated},
      {"top.emptyref", "String", ConfReader::kNotFound},
      {"top.containerref", "String", ConfReader::kNoValue},
      {"top.missingref", "String", ConfReader::kNotFound},
      {"top.str", "String", ConfReader::kFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string value = "untouched";
    EXPECT_EQ(c.code, reader().getValue(c.path, c.type, value));
    // No failing code may write to the output, so a caller's default survives.
    if (c.code != ConfReader::kFound) {
      EXPECT_EQ("untouched", value);
    }
  }
  log().records.clear();
  std::string value;
  reader().getValue("top.open", "String", value);
  // An unterminated reference sends catalogue message 3 with the object's path.
  EXPECT_TRUE(contains(log().messages(), "3:stop.open|"));
}

TEST_F(ConfValuesTest, ReferencesJoinRawValuesAndDirNamesGainTheirSeparator) {
  // String keeps the doubled '/', one from the inserted DirName and one written in the value.
  EXPECT_EQ("/tmp//c", string("top.str"));
  EXPECT_EQ("/tmp//c!", string("top.chain"));
  std::string dir;
  EXPECT_EQ(0, reader().getDirName("top.dirref", dir));
  // For a DirName the doubled separator becomes one and a final '/' is added.
  EXPECT_EQ("/tmp/c/", dir);
  EXPECT_EQ(0, reader().getDirName("top.dir", dir));
  EXPECT_EQ("/tmp/", dir);
}

// A secret never reaches the debug lines, however it is read: under a key named "password"
// (in any case), through the secret getter, or inserted into another value by a reference.
TEST_F(ConfReaderTest, SecretsAreLoggedAsPasswordMarks) {
  ASSERT_TRUE(
      build("dsls () = \"\" {\n"
            "  password (String) = \"pw-one\" { }\n"
            "  PassWord (String) = \"pw-two\" { }\n"
            "  token (String) = \"pw-three\" { }\n"
            "  login (String) = \"user:${dsls.password}\" { }\n"
            "  plain (String) = \"visible\" { }\n"
            "}\n"));
  struct Case {
    const char* path;
    bool secretGetter;
    const char* value;
  };
  // The cases cover a key named password, the same name in another case, the secret getter on an
  // ordinary key, a reference that carries a secret into another value, and the secret getter on a
  // password key.
  const Case cases[] = {{"dsls.password", false, "pw-one"},
                        {"dsls.PassWord", false, "pw-two"},
                        {"dsls.token", true, "pw-three"},
                        {"dsls.login", false, "user:pw-one"},
                        {"dsls.password", true, "pw-one"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    log().records.clear();
    std::string value;
    ASSERT_EQ(ConfReader::kFound, c.secretGetter ? reader().getSecret(c.path, value)
                                                 : reader().getString(c.path, value));
    EXPECT_EQ(c.value, value);
    bool marked = false;
    for (const std::string& text : log().debugTexts()) {
      // Every secret value starts with "pw-", so a search for that text catches a leak of any of
      // them.
      EXPECT_EQ(std::string::npos, text.find("pw-")) << text;
      marked = marked || text.find("<password>") != std::string::npos;
    }
    // Each secret read leaves a "<password>" mark in place of the value, so masking is shown and
    // not just silence.
    EXPECT_TRUE(marked);
  }
  log().records.clear();
  std::string value;
  ASSERT_EQ(ConfReader::kFound, reader().getString("dsls.plain", value));
  // A value that is not secret appears in the debug line as it is.
  EXPECT_TRUE(contains(log().debugTexts(), "ConfReader: Got final value \"visible\"."));
}

TEST_F(ConfValuesTest, StringsKeepEscapesAndTrimOrLowerOnRequest) {
  // The configuration's doubled backslash and escaped quotes come back as one backslash and plain
  // quotes.
  EXPECT_EQ("a\\b \"q\"", string("top.esc"));
  EXPECT_EQ("  MiXeD  ", string("top.mixed"));
  std::string value;
  // The third argument trims and the fourth lowers the case; lowering alone keeps the blanks.
  EXPECT_EQ(0, reader().getString("top.mixed", value, true, true));
  EXPECT_EQ("mixed", value);
  EXPECT_EQ(0, reader().getString("top.mixed", value, false, true));
  EXPECT_EQ("  mixed  ", value);
}

TEST_F(ConfValuesTest, NumbersReadTheirLeadingDigits) {
  struct Case {
    const char* path;
    std::int64_t value;
  };
  // Only leading digits count: "12abc" gives 12 and "abc" gives 0, both with code 0.
  const Case integers[] = {{"top.num", 12}, {"top.word", 0}, {"top.neg", -42}};
  for (const auto& c : integers) {
    SCOPED_TRACE(c.path);
    std::int64_t value = 99;
    EXPECT_EQ(0, reader().getInteger(c.path, value));
    EXPECT_EQ(c.value, value);
  }
  double real = 0;
  EXPECT_EQ(0, reader().getReal("top.real", real));
  EXPECT_DOUBLE_EQ(2500.0, real);
  std::int64_t ip = 0;
  EXPECT_EQ(0, reader().getNetworkIP("top.ip", ip));
  EXPECT_EQ(192, ip);
  std::uint16_t port = 0;
  EXPECT_EQ(0, reader().getNetworkPort("top.port", port));
  // 70000 does not fit in 16 bits; 70000 - 65536 = 4464.
  EXPECT_EQ(4464, port);
  std::int64_t untouched = 5;
  // A type mismatch leaves the caller's value untouched.
  EXPECT_EQ(ConfReader::kOtherType, reader().getInteger("top.lowertype", untouched));
  EXPECT_EQ(5, untouched);
}

TEST_F(ConfValuesTest, BoolsAreTrueOrFalseInAnyCaseButUntrimmed) {
  bool value = false;
  EXPECT_EQ(0, reader().getBool("top.yes", value));
  EXPECT_TRUE(value);
  EXPECT_EQ(0, reader().getBool("top.no", value));
  EXPECT_FALSE(value);
  value = true;
  // A leading blank makes the value neither true nor false, and the previous value stays.
  EXPECT_EQ(ConfReader::kNotBool, reader().getBool("top.spaced", value));
  EXPECT_TRUE(value);
}

TEST_F(ConfValuesTest, FileNamesAreCorrectedAndPatternsRefused) {
  std::string value = "untouched";
  // A '*' and a final separator are both refused, and the output stays as it was.
  EXPECT_EQ(ConfReader::kIllegal, reader().getFileName("top.pattern", value));
  EXPECT_EQ(ConfReader::kIllegal, reader().getFileName("top.trailing", value));
  EXPECT_EQ("untouched", value);
  EXPECT_EQ(0, reader().getFileName("top.file", value));
  // The backslash becomes '/', the double separator collapses and the trailing blank is trimmed.
  EXPECT_EQ("/var/log/a.log", value);
  // Without a loaded vault no file is listed.
  EXPECT_EQ(ConfReader::kNotFound, reader().getFileName("top.file", value, true));
}

TEST_F(ConfValuesTest, TimesConvertOrGiveIllegal) {
  Zorvat::DateTimeT when;
  EXPECT_EQ(0, reader().getDateTime("top.when", when));
  EXPECT_EQ(2024, when.date.year);
  EXPECT_EQ(6, when.date.month);
  EXPECT_EQ(15, when.date.day);
  EXPECT_EQ(12, when.time.hour);
  EXPECT_EQ(30, when.time.minute);
  EXPECT_EQ(45, when.time.second);
  // A text that is no date gives kIllegal.
  EXPECT_EQ(ConfReader::kIllegal, reader().getDateTime("top.baddate", when));
  Zorvat::DateT date;
  EXPECT_EQ(0, reader().getDate("top.date", date));
  EXPECT_EQ(2024, date.year);
  EXPECT_EQ(15, date.day);
  Zorvat::TimeT time;
  EXPECT_EQ(0, reader().getTime("top.time", time));
  EXPECT_EQ(45, time.second);
  Zorvat::SpanT span;
  EXPECT_EQ(0, reader().getTimeSpan("top.span", span));
  EXPECT_EQ(1, span.days);
  EXPECT_EQ(2, span.hours);
  // A span without its leading P is illegal.
  EXPECT_EQ(ConfReader::kIllegal, reader().getTimeSpan("top.badspan", span));
}

// "P24856D" wraps to a negative span within 32 bits, and "P2147483648S" read as the largest
// span that fits; the range is held against the seconds the text stands for, and a span
// outside it leaves the caller's default.
TEST_F(ConfReaderTest, TimeSpanOutsideItsRangeIsWarnedAndLeavesTheDefault) {
  ASSERT_TRUE(
      build("seatrak () = \"\" {\n"
            "  negative (TimeSpan) = \"P-1H\" { }\n"
            "  wrapping (TimeSpan) = \"P24856D\" { }\n"
            "  seconds (TimeSpan) = \"P2147483648S\" { }\n"
            "  mixed (TimeSpan) = \"P1H2147483647S\" { }\n"
            "  below (TimeSpan) = \"P-2147483648S\" { }\n"
            "  lowest (TimeSpan) = \"P-24855DT3H14M7S\" { }\n"
            "  largest (TimeSpan) = \"P24855DT3H14M7S\" { }\n"
            "  zero (TimeSpan) = \"PT0S\" { }\n"
            "  short (TimeSpan) = \"P59S\" { }\n"
            "  unmarked (TimeSpan) = \"1H\" { }\n"
            "}\n"));
  // The ranges are held against the seconds the text stands for. P24855DT3H14M7S is 24855 * 86400
  // + 3 * 3600 + 14 * 60 + 7 = 2147483647, exactly the largest span allowed.
  constexpr std::int64_t kLargest = Zorvat::TimeSpan::kLargestSeconds;
  struct Case {
    const char* key;
    std::int64_t lowest;
    std::int64_t highest;
    int code;
    std::int64_t seconds;  // of the value afterwards; the default is an hour
    const char* warning;   // the value and the form it is not, or none
  };
  const Case cases[] = {
      {"negative", 0, kLargest, ConfReader::kIllegal, 3600,
       "\"P-1H\", which is not a time span from 0 to 2147483647 seconds, such as \"P5M\""},
      {"wrapping", 0, kLargest, ConfReader::kIllegal, 3600,
       "\"P24856D\", which is not a time span from 0 to 2147483647 seconds, such as \"P5M\""},
      {"seconds", 0, kLargest, ConfReader::kIllegal, 3600,
       "\"P2147483648S\", which is not a time span from 0 to 2147483647 seconds, such as "
       "\"P5M\""},
      {"mixed", 0, kLargest, ConfReader::kIllegal, 3600,
       "\"P1H2147483647S\", which is not a time span from 0 to 2147483647 seconds, such as "
       "\"P5M\""},
      // An offset's range reaches as far below 0.
      {"below", -kLargest, kLargest, ConfReader::kIllegal, 3600,
       "\"P-2147483648S\", which is not a time span from -2147483647 to 2147483647 seconds, "
       "such as \"P5M\""},
      {"lowest", -kLargest, kLargest, ConfReader::kFound, -kLargest, nullptr},
      {"largest", 0, kLargest, ConfReader::kFound, kLargest, nullptr},
      {"zero", 0, kLargest, ConfReader::kFound, 0, nullptr},
      {"short", 60, 86400, ConfReader::kIllegal, 3600,
       "\"P59S\", which is not a time span from 60 to 86400 seconds, such as \"P5M\""},
      {"unmarked", 0, kLargest, ConfReader::kIllegal, 3600,
       "\"1H\", which is not a time span such as \"P5M\" (5 minutes) or \"P1H30M\""},
      {"missing", 0, kLargest, ConfReader::kNotFound, 3600, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    log().records.clear();
    const std::string path = std::string("seatrak.") + c.key;
    // Starts at an hour, so every refused case shows 3600 afterwards.
    Zorvat::SpanT value = Zorvat::TimeSpan(std::int64_t{3600}).getTime();
    EXPECT_EQ(c.code, reader().getTimeSpanWithin(path, value, c.lowest, c.highest));
    EXPECT_EQ(c.seconds, Zorvat::TimeSpan(value).getSeconds());
    // A key read twice is warned about once.
    reader().getTimeSpanWithin(path, value, c.lowest, c.highest);
    std::vector<std::string> expected;
    if (c.warning != nullptr) {
      expected.push_back("Configuration key \"" + path + "\" has the value " + c.warning +
                         "; P1H is used instead.");
    }
    // takeValueWarnings hands over the collected warnings; comparing the whole list shows that
    // each key was warned about at most once.
    EXPECT_EQ(expected, reader().takeValueWarnings());
    // The log has exactly as many messages as there are warnings, so the log also got only one per
    // key.
    EXPECT_EQ(expected.size(), log().messages().size());
  }
}

// A value of the wrong form used to give the caller's default in silence (at most a debug
// line): it is a warning, on the log and for the standard error stream, that names the key,
// the value, the form expected and the value used instead; once per key.
TEST_F(ConfValuesTest, ValuesOfTheWrongFormAreWarnedWithTheValueUsed) {
  struct Case {
    const char* name;
    std::function<void()> read;
    std::string warning;
  };
  bool flag = true;
  std::int64_t number = 7;
  double real = 0;
  std::uint16_t port = 0;
  std::string file = "/etc/default.list";
  Zorvat::SpanT span = Zorvat::TimeSpan(std::int64_t{300}).getTime();
  Zorvat::DateTimeT when;
  when.date.year = 2024;
  when.date.month = 1;
  when.date.day = 31;
  when.time.hour = 8;
  // The value used is not always the default: a number with text behind it uses its leading
  // digits, and a port out of range uses the wrapped 4464.
  const Case cases[] = {
      {"bool", [&] { reader().getBool("top.spaced", flag); },
       "Configuration key \"top.spaced\" has the value \" true\", which is not \"true\" or "
       "\"false\"; true is used instead."},
      {"number with text behind it", [&] { reader().getInteger("top.num", number); },
       "Configuration key \"top.num\" has the value \"12abc\", which is not a whole number; 12 "
       "is used instead."},
      {"no number", [&] { reader().getInteger("top.word", number); },
       "Configuration key \"top.word\" has the value \"abc\", which is not a whole number; 0 is "
       "used instead."},
      {"port out of range", [&] { reader().getNetworkPort("top.port", port); },
       "Configuration key \"top.port\" has the value \"70000\", which is not a port number from "
       "0 to 65535; 4464 is used instead."},
      {"file pattern", [&] { reader().getFileName("top.pattern", file); },
       "Configuration key \"top.pattern\" has the value \"/var/log/*.log\", which is not a file "
       "name (without '?' or '*', not ending in a separator); \"/etc/default.list\" is used "
       "instead."},
      {"time span", [&] { reader().getTimeSpan("top.badspan", span); },
       "Configuration key \"top.badspan\" has the value \"1D\", which is not a time span such as "
       "\"P5M\" (5 minutes) or \"P1H30M\"; P5M is used instead."},
      {"date and time", [&] { reader().getDateTime("top.baddate", when); },
       "Configuration key \"top.baddate\" has the value \"yesterday\", which is not a date and "
       "time such as \"2024-01-31T08:00:00\"; 2024-01-31T08:00:00 is used instead."},
      {"object of another type", [&] { reader().getInteger("top.lowertype", number); },
       "Configuration key \"top.lowertype\" has the value \"1\", which is not a value of type "
       "Integer (the object is typed integer); 0 is used instead."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log().records.clear();
    // Reading twice checks that the warning is given once per key.
    c.read();
    c.read();
    EXPECT_EQ(std::vector<std::string>{c.warning}, reader().takeValueWarnings());
    const auto messages = log().messages();
    ASSERT_EQ(1u, messages.size());
    // The warning reaches the log as catalogue message 18.
    EXPECT_EQ(0u, messages[0].rfind("18:s", 0)) << messages[0];
  }
  // Values of their form warn of nothing.
  log().records.clear();
  reader().getInteger("top.neg", number);
  reader().getReal("top.real", real);
  reader().getBool("top.yes", flag);
  reader().getTimeSpan("top.span", span);
  reader().getFileName("top.file", file);
  // Values of their own form produce neither a warning nor a message.
  EXPECT_TRUE(reader().takeValueWarnings().empty());
  EXPECT_TRUE(log().messages().empty());
}

// A reference cycle used to loop for ever; deep chains and references that fan out are
// bounded as well.
TEST_F(ConfReaderTest, ReferenceLoopsAndRunawayChainsGiveACodeAndNoValue) {
  std::string text = R"(loop () = "" {
    self (String) = "${loop.self}" { }
    ping (String) = "a${loop.pong}" { }
    pong (String) = "b${loop.ping}" { }
    dir (DirName) = "${loop.dir}" { }
    twice (String) = "${loop.self}${loop.self}" { }
  }
  chain () = "" {
)";
  // c0 to c39 each refer to the next, and c40 holds end, so c0 is 40 references from a value.
  for (int i = 0; i < 40; ++i) {
    text +=
        "c" + std::to_string(i) + " (String) = \"${chain.c" + std::to_string(i + 1) + "}\" { }\n";
  }
  text += "c40 (String) = end { }\n}\nfan () = \"\" {\nf0 (String) = x { }\n";
  // Each f refers to the one before it twice, so fN would expand to 2^N copies of x: f10 is 1024
  // characters, f40 would be 2^40.
  for (int i = 1; i <= 40; ++i) {
    const std::string previous = "${fan.f" + std::to_string(i - 1) + "}";
    text += "f" + std::to_string(i) + " (String) = \"" + previous + previous + "\" { }\n";
  }
  text += "}\n";
  // Debug lines of thousands of reference steps would swamp the log.
  Zorvat::LoggerUnit::setDebugLevel(0);
  ASSERT_TRUE(build(text)) << reader().getBuildError().toString();

  // c7 needs 33 references in a row and is refused; c8 below needs 32 and is read.
  for (const char* path :
       {"loop.self", "loop.ping", "loop.pong", "loop.twice", "chain.c7", "chain.c0", "fan.f40"}) {
    SCOPED_TRACE(path);
    std::string value = "untouched";
    EXPECT_EQ(ConfReader::kReferenceLoop, reader().getValue(path, "String", value));
    EXPECT_EQ("untouched", value);
  }
  std::string dir = "untouched";
  EXPECT_EQ(ConfReader::kReferenceLoop, reader().getDirName("loop.dir", dir));
  EXPECT_EQ("untouched", dir);
  // Thirty-two references in a row are still fine, and so is a value that repeats one.
  EXPECT_EQ("end", string("chain.c8"));
  // fan.f10 is 2^10 = 1024 x's: references that fan out are allowed up to the bound.
  EXPECT_EQ(std::string(1024, 'x'), string("fan.f10"));
}

// ---- Files added below an object

TEST_F(ConfReaderTest, AddFileAppendsBelowTheObjectOrAddsNothing) {
  ASSERT_TRUE(build(R"(seatrak () = "" { a (String) = 1 { } })"));
  const std::string extra = dir().file("extra.conf");
  ASSERT_TRUE(
      ZorvatTest::writeFile(extra, "b (String) = 2 { } c () = \"\" { d (Integer) = 3 { } }"));
  EXPECT_TRUE(reader().addFile(extra, "seatrak", false));
  // The added objects follow a in file order, below the named object.
  EXPECT_EQ("seatrak()={a(String)=1{}b(String)=2{}c()={d(Integer)=3{}}}", tree());

  log().records.clear();
  // A target path that does not exist adds nothing and sends message 14 with the file and the
  // path.
  EXPECT_FALSE(reader().addFile(extra, "seatrak.nothing", false));
  ASSERT_EQ(1u, log().messages().size());
  EXPECT_EQ("14:s" + extra + "|sseatrak.nothing|", log().messages()[0]);

  const std::string broken = dir().file("broken.conf");
  ASSERT_TRUE(ZorvatTest::writeFile(broken, "e (String) = 5 { }\nf (String) g { }"));
  EXPECT_FALSE(reader().addFile(broken, "seatrak", false));
  EXPECT_EQ(2, reader().getBuildError().line);
  // The broken file adds nothing, not even e, which was complete before the error on its second
  // line.
  EXPECT_EQ("seatrak()={a(String)=1{}b(String)=2{}c()={d(Integer)=3{}}}", tree());
}

// ---- File signatures

// Writes a fresh 2048-bit key pair: the private key unencrypted, the public key as
// SubjectPublicKeyInfo.
bool writeKeyPair(const std::string& privatePath, const std::string& publicPath) {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  if (key == nullptr) return false;
  bool ok = false;
  if (std::FILE* out = std::fopen(privatePath.c_str(), "w")) {
    ok = PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // A failed close also counts as failure, since the key may not have reached the disk.
    ok = std::fclose(out) == 0 && ok;
  }
  if (std::FILE* out = std::fopen(publicPath.c_str(), "w")) {
    ok = PEM_write_PUBKEY(out, key) == 1 && ok;
    ok = std::fclose(out) == 0 && ok;
  } else {
    // If the public file cannot be opened, the pair is unusable.
    ok = false;
  }
  EVP_PKEY_free(key);
  return ok;
}

TEST_F(ConfReaderTest, VaultDecidesWhetherAFileNameMayBeTrusted) {
  // The configuration directory, with a final '/', is where the vault file is also written.
  const std::string conf = dir().path() + "/";
  ASSERT_TRUE(writeKeyPair(dir().file("private.pem"), dir().file("public.pem")));
  ASSERT_TRUE(ZorvatTest::writeFile(dir().file("a.conf"), "added (String) = signed { }\n"));
  ASSERT_TRUE(ZorvatTest::writeFile(dir().file("b.conf"), "b (String) = unsigned { }\n"));
  // Only a.conf is on the list, so only it is signed into the vault; b.conf stays unlisted.
  ASSERT_TRUE(ZorvatTest::writeFile(dir().file("list.txt"), "a.conf\n"));
  Zorvat::Vault::create(conf, dir().file("list.txt"), dir().file("private.pem"),
                        dir().file("vault"));
  // quotedPath doubles the backslashes of a Windows temporary path, so it survives the reading.
  ASSERT_TRUE(
      build("Zorvat () = \"\" { directories () = \"\" { conf (DirName) = " + quotedPath(conf) +
            " { } } }\nfiles () = \"\" { a (FileName) = " + quotedPath(dir().file("a.conf")) +
            " { } b (FileName) = " + quotedPath(dir().file("b.conf")) + " { } }\n"))
      << reader().getBuildError().toString();
  ASSERT_TRUE(reader().loadVault());

  std::string value = "untouched";
  // a.conf is listed and unchanged, so the checked getter accepts it.
  EXPECT_EQ(ConfReader::kFound, reader().getFileName("files.a", value, true));
  EXPECT_EQ(slashed(dir().file("a.conf")), value);
  value = "untouched";
  // An unlisted file is kNotFound when checked but is read normally without the check.
  EXPECT_EQ(ConfReader::kNotFound, reader().getFileName("files.b", value, true));
  EXPECT_EQ(0, reader().getFileName("files.b", value, false));

  ASSERT_TRUE(reader().addFile(dir().file("a.conf"), "files", true));
  EXPECT_EQ("signed", string("files.added"));
  ASSERT_TRUE(ZorvatTest::writeFile(dir().file("a.conf"), "a (String) = changed { }\n"));
  value = "untouched";
  // After the change the signature no longer matches: kModified, and the output is not written.
  EXPECT_EQ(ConfReader::kModified, reader().getFileName("files.a", value, true));
  EXPECT_EQ("untouched", value);
  log().records.clear();
  EXPECT_FALSE(reader().addFile(dir().file("a.conf"), "files", true));
  ASSERT_EQ(1u, log().messages().size());
  // The refused addition sends message 16, naming the file.
  EXPECT_EQ("16:s" + dir().file("a.conf") + "|", log().messages()[0]);
}

TEST_F(ConfReaderTest, VaultThatCannotLoadIsReportedAsFatal) {
  // The directory holds no vault, so loading must fail.
  ASSERT_TRUE(build("Zorvat () = \"\" { directories () = \"\" { conf (DirName) = " +
                    quotedPath(dir().path()) + " { } } }"));
  log().records.clear();
  EXPECT_FALSE(reader().loadVault());
  const auto messages = log().messages();
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(0u, messages[0].rfind("17:s", 0)) << messages[0];
  EXPECT_NE(std::string::npos, messages[0].find("vault|s")) << messages[0];
  // A vault that cannot load is fatal: message 17, a vault parameter, severity kFatal.
  EXPECT_EQ(Zorvat::LogCommons::kFatal, log().records.back().severity);
}

// ---- Compression setting

TEST_F(ConfReaderTest, CompressionComesFromTheConfigurationOrTheGlobalFile) {
  // Points the global file at a path not yet written, so the first builds see no global file.
  ZorvatTest::ScopedEnv global("ZORVAT_DEVEL_CFG", dir().file("zorvat.cfg"));
  ASSERT_TRUE(
      build(R"(Zorvat () = "" { compression (String) = " Global=GZIP,status=none " { } })"));
  std::string value;
  EXPECT_EQ(0, reader().getCompression("status", value));
  // Entries are trimmed and split at commas; the names match in any case.
  EXPECT_EQ("none", value);
  EXPECT_EQ(0, reader().getCompression("usage", value));
  // usage has no entry of its own and falls back to the global one, lowered to gzip.
  EXPECT_EQ("gzip", value);

  ASSERT_TRUE(build(R"(Zorvat () = "" { compression (String) = "status=none" { } })"));
  value = "untouched";
  // Without a global entry an unlisted name gives kNoValue and leaves the output.
  EXPECT_EQ(ConfReader::kNoValue, reader().getCompression("usage", value));
  EXPECT_EQ("untouched", value);

  // Without the key the global file decides, and keeps its case.
  ASSERT_TRUE(build(R"(Zorvat () = "" { })"));
  // With no key and no global file there is nothing to go by: kNotFound.
  EXPECT_EQ(ConfReader::kNotFound, reader().getCompression("usage", value));
  ASSERT_TRUE(ZorvatTest::writeFile(dir().file("zorvat.cfg"),
                                    "COMPRESSION  global=GZIP,status=none  # data logs\n"));
  EXPECT_EQ(0, reader().getCompression("usage", value));
  // From the global file the value keeps its case, unlike from the configuration key.
  EXPECT_EQ("GZIP", value);
}

// ---- Robustness

// Random and cut-off texts must neither hang nor crash the reader, and a failed build always
// says why.
TEST_F(ConfReaderTest, RandomAndTruncatedTextsFinish) {
  // Both thresholds are raised so that thousands of failed builds do not flood the log.
  Zorvat::LoggerUnit::setDebugLevel(0);
  Zorvat::LoggerUnit::setSeverity(5);
  const char* const pieces[] = {
      "a",      "b.c",      "(",      ")",       "=",       "{",    "}",    "\"", "'",  "\\",
      "#",      "//",       "/*",     "*/",      "\n",      "\r\n", " ",    "\t", "${", "${a}",
      "${b.c}", "\xc3\xa9", "String", "DirName", "Integer", "\"\"", "\x01", "/",  "*",
  };
  // A fixed seed gives the same texts in every run, so a failure can be reproduced.
  std::mt19937 random(20240615);
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) {
    std::string text;
    // Up to 119 pieces per text, drawn from the syntax pieces above, quotes and comment markers
    // included.
    const int count = static_cast<int>(random() % 120);
    for (int j = 0; j < count; ++j) text += pieces[random() % std::size(pieces)];
    texts.push_back(text);
  }
  const std::string sample = kSample;
  // Prefixes of the sample at every third character cut it inside names, quotes, comments and
  // blocks.
  for (std::size_t cut = 0; cut <= sample.size(); cut += 3) texts.push_back(sample.substr(0, cut));

  int built = 0;
  for (const auto& text : texts) {
    const bool ok = build(text);
    if (ok) {
      ++built;
    } else {
      // A failed build must always leave an error with a text.
      EXPECT_NE("", reader().getBuildError().toString()) << text;
    }
    // Ask every top-level object and child for a value of its own type.
    const DOMNode* root = reader().getRoot();
    // Whatever tree is left after the build, good or failed, is read below without a crash.
    if (root == nullptr) continue;
    for (const DOMNode* top = root->getFirstChild(); top != nullptr; top = top->getNextSibling()) {
      std::string value;
      reader().getValue(top->getName(), top->getType(), value);
      for (const DOMNode* c = top->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        reader().getValue(top->getName() + "." + c->getName(), c->getType(), value);
      }
      std::list<std::string> names;
      reader().getSubObjects(top->getName(), names);
    }
  }
  // At least one random or truncated text must build, so the loop does more than collect errors.
  EXPECT_GT(built, 0);
}

}  // namespace
