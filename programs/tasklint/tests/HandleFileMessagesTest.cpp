// Every message the validator gives for a handle file, each shown by a small handle file. All
// files of the table are validated by one run of the built program over their folder (saving
// the results), and each file's saved JSON must hold exactly the expected errors.

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/StringTools.h"
#include "tasklint/Tasklint.h"
#include "tasklint/tests/ProgramRun.h"
#include "testsupport/TestSupport.h"

namespace {

// One error as the program saves it: the line it names and its exact text. Rows and saved output
// are compared entry by entry in this order, so the same errors in a different order still fail
// the row.
struct Expected {
  int line;
  std::string message;
};

// One table row: the name SCOPED_TRACE shows when the row fails, the file text, and the errors in
// the order they must be saved. An empty error list means the file must pass, and then no JSON
// file may be saved for it.
struct MessageCase {
  const char* name;
  std::string text;  // "NAME_HERE" becomes a name of this row alone
  std::vector<Expected> errors;
  bool fileChecks = false;  // run with --enable-file-checking
};

// A handle whose name and one executables rule fill lines 1 to 7; `rest` starts at line 8,
// then the handle's closing brace.
std::string handleWith(const std::string& rest) {
  return "handle\n{\nname = NAME_HERE\nexecutables\n{\napp = [type=include, exe=app.bin]\n}\n" +
         rest + "}\n";
}

// A handle with one more section, whose lines start at line 10.
std::string section(const std::string& keyword, const std::string& lines) {
  return handleWith(keyword + "\n{\n" + lines + "}\n");
}

// The executables section itself, its lines from line 6, followed by a valid rule.
std::string executables(const std::string& lines) {
  // The trailing "ok" rule gives the section a rule even when the caller's lines hold none, as
  // with the repeated "multiple" setting. Those rows therefore do not also get the error that asks
  // for at least one rule.
  return "handle\n{\nname = NAME_HERE\nexecutables\n{\n" + lines +
         "ok = [type=include, exe=ok.bin]\n}\n}\n";
}

// Several rows expect this at the last line when the handle's own closing brace is never found,
// including text with no handle at all.
const char kMissingBrace[] = "Missing \"}\". End of file before end of handle";

// Rows are validated in this order, and a row's index becomes its file and handle name. Inserting
// a row renames every later one but changes no expected line.
std::vector<MessageCase> messageCases() {
  return {
      // The reader and its line machine.
      {"empty file", "", {{0, "File Empty"}}},
      {"comments only",
       "# a\n\n# b\n",
       {{3, "End of file, missing required Executable section "},
        {3, "End of file, name not found"},
        {3, kMissingBrace}}},
      {"no executables section",
       "handle\n{\nname = NAME_HERE\n}\n",
       {{4, "End of file, missing required Executable section "}}},
      {"executables without a rule",
       "handle\n{\nname = NAME_HERE\nexecutables\n{\nmultiple = yes\n}\n}\n",
       {{8, "The Executables section must have atleast a single rule"}}},
      {"licenses without a type",
       section("licenses", "update-interval = 10\n"),
       {{8, "End of file, \"License Type\" not found in Licenses Section"}}},
      {"no name",
       "handle\n{\nexecutables\n{\napp = [type=include, exe=app.bin]\n}\n}\n",
       {{3, "Name must be declared first before the sections"},
        {7, "End of file, name not found"}}},
      {"only the final brace missing",
       "handle\n{\nname = NAME_HERE\nexecutables\n{\napp = [type=include, exe=app.bin]\n}\n",
       {{7, kMissingBrace}}},
      {"brace before handle",
       "{\nname = NAME_HERE\nexecutables\n{\napp = [type=include, exe=app.bin]\n}\n}\n",
       {{1, "Missing \"handle\" declaration before start of handle"}}},
      {"keyword and brace on one line",
       "handle {\nhandle\n{\nname = NAME_HERE\nexecutables\n{\napp = [type=include, "
       "exe=app.bin]\n}\n}\n",
       {{1, "Invalid characters outside of handle, \"handle {\""}}},
      {"text between handle and brace",
       "handle\nx\n{\nname = NAME_HERE\nexecutables\n{\napp = [type=include, exe=app.bin]\n}\n}\n",
       {{2, "Expecting \"{\" only, instead got invalid value \"x\""}}},
      {"blank name",
       "handle\n{\nname =\nname = NAME_HERE\nexecutables\n{\napp = [type=include, "
       "exe=app.bin]\n}\n}\n",
       {{3, "Handle name should not be blank"}}},
      {"second name", handleWith("name = other\n"), {{8, "Duplicate name declaration"}}},
      {"unknown key in the handle",
       handleWith("colour = red\n"),
       {{8, "Invalid element \"colour = red\""}}},
      {"section keyword and brace on one line",
       handleWith("licenses {\n"),
       {{8, "Invalid element \"licenses {\""}}},
      {"section without keyword",
       handleWith("{\nx = 1\n}\n"),
       {{8, "Missing proper section declaration"}}},
      {"repeated section",
       handleWith("executables\n{\nb = [type=exclude, exe=b.bin]\n}\n"),
       {{8, "Multiple definition of \"executables\""}}},
      {"section not closed",
       "handle\n{\nname = NAME_HERE\nexecutables\n{\napp = [type=include, "
       "exe=app.bin]\nlicenses\n{\nlicense-type = none\n}\n}\n",
       {{7, "Missing \"}\" before the start of \"licenses\" section"}}},
      {"counters inside counters",
       section("idle-detection", "counters\n{\ncounters\n{\n}\n}\n"),
       {{13, "INTERNAL ERROR"},
        {14, "INTERNAL ERROR"},
        {15, "INTERNAL ERROR"},
        {16, "INTERNAL ERROR"},
        {17, "INTERNAL ERROR"},
        {17, kMissingBrace}}},
      {"comment after the name",
       "handle\n{\nname = NAME_HERE # nightly\nexecutables\n{\napp = "
       "[type=include, exe=app.bin]\n}\n}\n",
       {}},

      // Rules and values, shown in the executables section.
      {"rule name with a dot",
       executables("a.b = [type=include, exe=x]\n"),
       {{6, "Invalid rule name \"a.b\""}}},
      {"unsupported rule key",
       executables("app = [type=include, exe=app.bin, colour=red]\n"),
       {{6, "\"colour\" param is not supported"}}},
      {"rule without type",
       executables("app = [exe=app.bin]\n"),
       {{6, "\"type\" is required in \"app\""}}},
      {"value without opening bracket",
       executables("app = type=include]\n"),
       {{6, "Missing \"[\" in \"type=include]\""}, {6, "Invalid value \"type=include]\""}}},
      {"value without closing bracket",
       executables("app = [type=include\n"),
       {{6, "Missing \"]\" in \"[type=include\""}, {6, "Invalid value \"[type=include\""}}},
      {"empty brackets",
       executables("app = []\n"),
       {{6, "Invalid expression \"\""}, {6, "Invalid value \"[]\""}}},
      {"boolean in capitals",
       executables("multiple = Yes\n"),
       {{6, "Invalid value of \"Yes\" for \"multiple\""}}},
      {"duration with a letter",
       executables("poll-interval = 1:x\n"),
       {{6, "Invalid value of \"x\""}}},
      {"type in capitals",
       executables("app = [type=Include, exe=app.bin]\n"),
       {{6, "Invalid value of \"Include\" for \"type\""}}},
      {"blank exe",
       executables("app = [type=include, exe=]\n"),
       {{6, "\"Exe\" must not be blank in \"app\""}}},
      {"repeated setting",
       executables("multiple = yes\nmultiple = no\n"),
       {{7, "Multiple definition of \"multiple\""}}},
      {"repeated rule name",
       executables("app = [type=include, exe=a]\napp = [type=include, exe=b]\n"),
       {{7, "Multiple definition of \"app\""}}},
      {"repeated rule key",
       executables("app = [type=include, exe=a, exe=b]\n"),
       {{6, "Multiple definition of \"exe\""}}},

      // Licenses.
      {"unknown licence type",
       section("licenses", "license-type = bogus\n"),
       {{10, "Invalid value \"bogus\""}}},
      {"assume-hidden neither yes nor no",
       section("licenses", "license-type = flex\nlicense-server = 1@h\nassume-hidden = maybe\n"),
       {{12, "Invalid value \"maybe\""}}},
      {"server without port",
       section("licenses", "license-type = flex\nlicense-server = h1\n"),
       {{11, "Invalid value of \"h1\""}}},
      {"available count not a number",
       section("licenses", "license-type = flex\nlicense-server = 1@h\nrequire-available = f=x\n"),
       {{12, "Invalid value of \"x\""}}},
      {"licence rule without values",
       section("licenses", "license-type = flex\nlicense-server = 27000@srv\nl1 = [vendor=]\n"),
       {{12, "Not a valid license for license type \"flex\""}}},
      {"licence file asked for before one was given",
       section("licenses",
               "license-type = flex\nlicense-server = 27000@srv\nl1 = [license-file=yes]\n"),
       {{12, "No (valid) license-file was specified prior \"[license-file=yes]\""}}},
      {"licence file that cannot be read",
       section("licenses",
               "license-type = flex\nlicense-file = /nonexistent/x.lic\nl1 = [license-file=yes]\n"),
       {{12, "Unable to load license-file \"/nonexistent/x.lic\" in \"[license-file=yes]\""}}},
      {"repeated licence setting",
       section("licenses", "license-type = flex\nlicense-type = rlm\nlicense-server = 1@h\n"),
       {{11, "Multiple definition of \"license-type\""}}},
      {"licences without a source pass without file checks",
       section("licenses", "license-type = flex\nl1 = [vendor=abc]\n"),
       {}},
      {"missing licence file",
       section("licenses",
               "license-type = flex\nlicense-file = /nonexistent/x.lic\nlicense-server = 1@h\n"),
       {{11, "Non-existing or inaccessible license-file \"/nonexistent/x.lic\""}},
       true},
      {"missing poller",
       section("licenses",
               "license-type = flex\npoller-bin = /nonexistent/poller\nlicense-server = 1@h\n"),
       {{11, "Non-existing or inaccessible poller-bin \"/nonexistent/poller\""}},
       true},
      {"licence file before the type is ignored",
       section("licenses",
               "license-file = /nonexistent/x.lic\nlicense-type = flex\nlicense-server = 1@h\n"),
       {},
       true},
      {"licences without a source",
       section("licenses", "license-type = flex\nl1 = [vendor=abc]\n"),
       {{8,
         "Licenses were specified but no valid license-file or license-server or centralized "
         "details"}},
       true},

      // Idle detection, optimization, CPU overuse.
      {"counter outside its block",
       section("idle-detection", "cpu = [threshold=10]\n"),
       {{10, "\"cpu\" param is not supported in the \"idle-detection\" section"}}},
      {"threshold inside the counters block",
       section("idle-detection", "counters\n{\nidle-threshold = 3\n}\n"),
       {{12, "\"idle-threshold\" param is not supported in the \"counters\" section"}}},
      {"counter without threshold",
       section("idle-detection", "counters\n{\ncpu = [weight=1]\n}\n"),
       {{12, "\"threshold\" is required in \"cpu\""}}},
      {"counter value without brackets",
       section("idle-detection", "counters\n{\ncpu = threshold=1\n}\n"),
       {{12, "Missing \"[\" in \"threshold=1\""},
        {12, "Missing \"]\" in \"threshold=1\""},
        {12, "Invalid value \"threshold=1\""}}},
      {"repeated counter",
       section("idle-detection", "counters\n{\ncpu = [threshold=10]\ncpu = [threshold=20]\n}\n"),
       {{13, "Multiple definition of \"cpu\""}}},
      {"decimal comma",
       section("idle-detection", "idle-threshold = 2,5\n"),
       {{10, "Invalid value of \"2,5\""}}},
      {"word in idle detection",
       section("idle-detection", "counterz\n"),
       {{10, "Invalid element \"counterz\""}}},
      {"unknown optimization key",
       section("optimization", "colour = red\n"),
       {{10, "\"colour\" param is not supported in the \"optimization\" section"}}},
      {"unknown suspend action",
       section("optimization", "suspend-timeout-action = pause\n"),
       {{10, "Invalid element \"pause\""}}},
      {"method in capitals",
       section("optimization", "method = Suspend\n"),
       {{10, "Invalid element \"Suspend\""}}},
      {"notify time-out before its action",
       section("cpu-overuse",
               "notify-timeout = 1:0:0\naction = terminate-notify\nnotify-timeout = 1:0:0\n"),
       {{10, "\"notify-timeout\" param is not supported in the \"cpu-overuse\" section"}}},
      {"unknown cpu action",
       section("cpu-overuse", "action = kill\n"),
       {{10, "Invalid action \"kill\""}}},
      {"threshold with a percent sign",
       section("cpu-overuse", "threshold = 95%\n"),
       {{10, "Invalid value of \"95%\""}}},

      // Filters and priorities.
      {"filter value without brackets",
       section("filter", "r1 = type=include\n"),
       {{10, "Missing \"[\" in \"type=include\""},
        {10, "Missing \"]\" in \"type=include\""},
        {10, "Invalid element \"type=include\""}}},
      {"unknown filter type",
       section("filter", "r1 = [type=any]\n"),
       {{10, "Unknown filter type \"any\""}}},
      {"week day in capitals",
       section("filter", "r1 = [wday=Mon]\n"),
       {{10, "Illegal week day \"Mon\""}}},
      {"date range without times",
       section("filter", "r1 = [date=2015-01-01-2015-12-31]\n"),
       {{10, "Illegal date range \"2015-01-01-2015-12-31\""}}},
      {"empty time range",
       section("filter", "r1 = [time=8-8]\n"),
       {{10, "Illegal date range \"8-8\""}}},
      {"bound key",
       section("filter", "r1 = [count<=5]\n"),
       {{10, "\"count<\" param is not supported"}}},
      {"licence percentage key",
       section("filter", "r1 = [licenses-use%=5]\n"),
       {{10, "\"licenses-use%\" param is not supported"}}},
      {"negative count",
       section("filter", "r1 = [count=-5, host=a]\n"),
       {{10, "Invalid value of \"-5\""}}},
      {"two types",
       section("filter", "r1 = [type=include, type=exclude]\n"),
       {{10, "Multiple definition of \"type\""}}},
      {"repeated filter name",
       section("filter", "r1 = [host=a, host=b, wday=mon]\nr1 = [host=c]\n"),
       {{11, "Multiple definition of \"r1\""}}},
      {"priority value without closing bracket",
       section("priorities", "p1 = [priority=high\n"),
       {{10, "Missing \"]\" in \"[priority=high\""}, {10, "Invalid value \"[priority=high\""}}},
      {"priority in capitals",
       section("priorities", "p1 = [priority=HIGH]\n"),
       {{10, "Invalid priority \"HIGH\""}}},
      {"unknown priority key",
       section("priorities", "p1 = [colour=red]\n"),
       {{10, "\"colour\" param is not supported"}}},
  };
}

// Reads the JSON the program saved for one file and returns its "Error" entries in saved order.
// The saved line is a string, as in "line" : "7", hence std::stoi. A file that does not parse adds
// a non-fatal failure and yields no entries, so the caller's size check fails too and prints the
// file text.
std::vector<Expected> savedErrors(const std::string& jsonPath) {
  std::vector<Expected> errors;
  const std::string text = ZorvatTest::readFile(jsonPath);
  Json::Value document;
  Json::CharReaderBuilder builder;
  std::string parseErrors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &document, &parseErrors)) {
    ADD_FAILURE() << jsonPath << ": " << parseErrors;
    return errors;
  }
  // Entries keep the order the program wrote them in, which is the order each row lists.
  for (const Json::Value& entry : document["Error"]) {
    errors.push_back({std::stoi(entry["line"].asString()), entry["message"].asString()});
  }
  return errors;
}

TEST(HandleFileMessages, EveryMessageComesWithItsLine) {
  ZorvatTest::TempDir dir;
  const std::string plain = dir.file("plain");
  const std::string checked = dir.file("checked");
  // Each run validates a whole folder, so two folders are needed to keep the rows marked
  // fileChecks apart from the others.
  ASSERT_EQ(0, ::mkdir(plain.c_str(), 0755));
  ASSERT_EQ(0, ::mkdir(checked.c_str(), 0755));
  const std::vector<MessageCase> cases = messageCases();
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string text = cases[i].text;
    // Row index 3, for example, gives "row3": both the handle's name and the file plain/row3.conf,
    // or checked/row3.conf for a file-checked row.
    const std::string name = "row" + Zorvat::StringTools::toString(static_cast<long>(i));
    Zorvat::StringTools::searchAndReplace(text, "NAME_HERE", name);
    const std::string path = (cases[i].fileChecks ? checked : plain) + "/" + name + ".conf";
    ASSERT_TRUE(ZorvatTest::writeFile(path, text));
    paths.push_back(path);
  }
  // Both runs get the same environment, whose ZORVAT_FREG_DIR points into the temporary folder.
  const std::map<std::string, std::string> env{{"ZORVAT_FREG_DIR", dir.file("freg")}};
  // The exit code is expected to be 0 even though most files have errors; the errors are judged
  // only from the saved files.
  const auto first = TasklintTest::runProgram({"--dir", plain, "--save-output"}, env);
  EXPECT_EQ(0, first.exitCode) << first.output;
  // The file-checked rows, run with the short switches. This run must save its results too, since
  // its rows are checked through their JSON files just like the first run's.
  const auto second = TasklintTest::runProgram({"--dir", checked, "-s", "-e"}, env);
  EXPECT_EQ(0, second.exitCode) << second.output;

  // SCOPED_TRACE labels every failure below with the row's name, since file names carry only the
  // index.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // The result's path comes from the handle file's path by the validator's own rule, so the test
    // does not depend on how that name is formed.
    const std::string jsonPath = Zorvat::Tasklint::jsonPathFor(paths[i]);
    // A file that passes must leave no saved result; if one exists anyway, its text is printed.
    if (cases[i].errors.empty()) {
      EXPECT_FALSE(ZorvatTest::pathExists(jsonPath)) << ZorvatTest::readFile(jsonPath);
      continue;
    }
    const std::vector<Expected> actual = savedErrors(jsonPath);
    // An ASSERT ends the whole test, so a count mismatch in one row leaves later rows unchecked.
    // The check also keeps the index loop below within both vectors.
    ASSERT_EQ(cases[i].errors.size(), actual.size()) << ZorvatTest::readFile(jsonPath);
    for (std::size_t e = 0; e < actual.size(); ++e) {
      // The message is printed alongside a wrong line so the failing entry can be found.
      EXPECT_EQ(cases[i].errors[e].line, actual[e].line) << actual[e].message;
      EXPECT_EQ(cases[i].errors[e].message, actual[e].message);
    }
  }
}

}  // namespace
