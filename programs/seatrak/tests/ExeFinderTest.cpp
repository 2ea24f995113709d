/*
 * Tests four things: how mapping lines become a name-keyed table of application names and section
 * kinds, how a mapping file is loaded from disk, the order `ExeFinder` uses to pick an application
 * name, and how `Process` splits a command line. The helper `read` feeds lines one by one to an
 * `AppMappingReader` and stops at the first rejected line. The helper `describe` flattens a table
 * into one string, so a single `EXPECT_EQ` checks names, applications and kinds together. The
 * naming tests then call `setMappings` before any lookup, so each name is chosen with that table.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "seatrak/licensetypes/AppMappings.h"
#include "seatrak/licensetypes/ExeFinder.h"
#include "seatrak/licensetypes/Process.h"
#include "seatrak/tests/LicenseTypeTestSupport.h"

namespace {

using Zorvat::AppMappingReader;
using Zorvat::AppMappingTable;
using Zorvat::ExeFinder;

// Returns an empty table as soon as one line is refused, so entries read before the bad line are
// discarded too. `failedLine` receives the 1-based number of that line.
AppMappingTable read(const std::vector<std::string>& lines, int* failedLine = nullptr) {
  AppMappingReader reader;
  int number = 0;
  for (const std::string& line : lines) {
    ++number;
    if (!reader.addLine(line)) {
      if (failedLine != nullptr) *failedLine = number;
      return AppMappingTable();
    }
  }
  return reader.table();
}

// Each entry becomes name=application/kind; with the kind printed as a number, "calc" in a
// `mapalways` section reads "calc=/2;". Entries come out in the table's iteration order, which the
// expectations show sorted by name.
std::string describe(const AppMappingTable& table) {
  std::string text;
  for (const auto& [name, mapping] : table) {
    text += name + "=" + mapping.application + "/" + std::to_string(mapping.kind) + ";";
  }
  return text;
}

// Names are trimmed and lowercased, applications trimmed, and only the first '=' splits, as
// "acmeedit=Acme = Editor" shows. "notepad" keeps "Text editor" because the first entry wins.
// "maplast {" on one line is not a keyword; it and "Stray" become kind 0 entries.
TEST(AppMappingFile, SectionsGiveTheirKindsAndTheFirstEntryOfANameStays) {
  const AppMappingTable table = read({
      "# applications of the design team",
      "",
      "  MapAlways  ",
      "",
      "{",
      "  NotePad = Text editor ",
      "notepad = Another editor",
      "calc",
      "}",
      "ignore",
      "{",
      "  ConHost  ",
      "}",
      "mapmedium",
      "{",
      "acmeedit=Acme = Editor",
      "}",
      "maplast {",
      "Stray",
  });
  EXPECT_EQ(describe(table),
            "acmeedit=Acme = Editor/3;calc=/2;conhost=/1;maplast {=/0;notepad=Text editor/2;"
            "stray=/0;");
}

// Comments and blank lines between a keyword and its '{' do not break the pair.
TEST(AppMappingFile, KeywordAndBraceOnSeparateOrAdjacentLinesReadAlike) {
  const AppMappingTable apart =
      read({"mapalways", "# between", "", "{", "notepad = Text editor", "}"});
  const AppMappingTable adjacent = read({"mapalways", "{", "notepad = Text editor", "}"});
  EXPECT_EQ(describe(apart), "notepad=Text editor/2;");
  EXPECT_EQ(describe(apart), describe(adjacent));
  // A later keyword before the brace replaces an earlier one.
  EXPECT_EQ(describe(read({"ignore", "maplast", "{", "tool = Tool", "}"})), "tool=Tool/4;");
}

TEST(AppMappingFile, BraceWithoutKeywordFailsTheWholeFile) {
  int failedLine = 0;
  EXPECT_TRUE(read({"mapalways", "{", "a = A", "}", "", "{", "b = B", "}"}, &failedLine).empty());
  EXPECT_EQ(failedLine, 6);
}

class AppMappingLoad : public SeatrakTest::LicenseTypeFixture {
 protected:
  // Binary mode writes "\r\n" byte for byte, so the loader sees the line ends the test chose.
  std::string write(const std::string& content) {
    const std::string path = dir_.file("appmapping.conf");
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  Zorvat::LoggerUnit& unit() { return *logger_.get(); }

  Zorvat::SmartPointer<Zorvat::LoggerUnit> logger_{new Zorvat::LoggerUnit(centre_, 12)};
};

// One file mixes "\r\n" and "\n" line ends; both sections still load.
TEST_F(AppMappingLoad, FileIsReadWhateverItsLineEnds) {
  AppMappingTable table;
  ASSERT_TRUE(Zorvat::loadAppMappings(
      write("# tools\r\nmapalways\r\n{\r\nNotepad = Text editor\r\n}\r\nignore\n{\nconhost\n}"),
      table, unit()));
  EXPECT_EQ(describe(table), "conhost=/1;notepad=Text editor/2;");
}

// As Notepad saves UTF-8: the byte-order mark made the first keyword unknown, and its '{' an
// error that left every mapping out.
TEST_F(AppMappingLoad, ByteOrderMarkBeforeTheFirstKeywordIsPassedOver) {
  // The file begins with the UTF-8 byte-order mark before `mapalways`.
  AppMappingTable table;
  ASSERT_TRUE(Zorvat::loadAppMappings(
      write("\xEF\xBB\xBFmapalways\r\n{\r\nNotepad = Text editor\r\n}\r\n"), table, unit()));
  EXPECT_EQ(describe(table), "notepad=Text editor/2;");
}

// A failed load returns false and leaves an existing table unchanged, here the single "kept"
// entry. The failure is also reported through the logger unit.
TEST_F(AppMappingLoad, MissingFileOrBraceWithoutKeywordLeavesTheTableAlone) {
  AppMappingTable table;
  table["kept"] = {"Kept", Zorvat::kMapAlways};
  EXPECT_FALSE(Zorvat::loadAppMappings(dir_.file("none.conf"), table, unit()));
  EXPECT_TRUE(
      debugged("File \"" + dir_.file("none.conf") + "\" does not exist. Cannot load mappings."));
  EXPECT_FALSE(Zorvat::loadAppMappings(write("# first\n\nmaplast\n{\n}\n{\n"), table, unit()));
  EXPECT_TRUE(debugged("Error in applications mapping file, line 6: Illegal '{'."));
  EXPECT_EQ(describe(table), "kept=Kept/2;");
}

// `mapalways` beats version information and `ignore` gives "!". Otherwise the cleaned description
// comes first, then the product, then the mapping, then the file name. A product naming the test
// operating system also falls back to the file name. A file name with its case kept is the plain
// fallback, but the lowercased base name is used when the description is non-ASCII or, under
// `maplast`, cleans to nothing.
TEST(ExeFinderNaming, VersionInformationMappingsAndFileNameDecideInThisOrder) {
  struct Case {
    const char* what;
    std::string fileName;
    std::string product;
    std::string description;
    std::string expected;
  };
  // A null logger pointer is enough, because these calls only name records and read no files.
  ExeFinder finder{Zorvat::SmartPointer<Zorvat::LoggerUnit>()};
  AppMappingTable table;
  table["ignored"] = {"", Zorvat::kMapIgnore};
  table["always"] = {"Mapped Always", Zorvat::kMapAlways};
  table["medium"] = {"Mapped Medium", Zorvat::kMapMedium};
  table["last"] = {"Mapped Last", Zorvat::kMapLast};
  table["loose"] = {"", Zorvat::kMapUnsorted};
  finder.setMappings(table);
  const std::vector<Case> cases = {
      {"description, suffix cut", "ACMEEDIT.EXE", "Acme Suite", "Acme Editor Application",
       "Acme Editor"},
      {"longer suffix first", "x.exe", "", "Acme Viewer application file", "Acme Viewer"},
      {"a suffix that is the whole text stays", "x.exe", "", "Application", "Application"},
      {"product when no description", "tool.exe", "Acme Suite", "", "Acme Suite"},
      {"system product gives the file name", "svchost.exe", "Zorvat Test Operating System", "",
       "svchost"},
      {"digits only fall back to the file name", "Counter.exe", "", "2024 10", "Counter"},
      {"nothing at all: file name with its case", "PlainApp.exe", "", "", "PlainApp"},
      {"non-ASCII description becomes the base name", "Viewer.exe", "", "Vi\xc3\xa9wer", "viewer"},
      {"ignore section", "Ignored.EXE", "Acme Suite", "Acme Editor", "!"},
      {"mapalways beats version information", "always.exe", "Acme Suite", "Acme Editor",
       "Mapped Always"},
      {"mapmedium takes the description", "medium.exe", "Acme Suite", "Acme Editor Application",
       "Acme Editor"},
      {"mapmedium without description: product", "medium.exe", "Acme Suite", "", "Acme Suite"},
      {"mapmedium without any information", "medium.exe", "", "", "Mapped Medium"},
      {"maplast loses to version information", "last.exe", "", "Acme Editor", "Acme Editor"},
      {"maplast without version information", "last.exe", "", "", "Mapped Last"},
      {"maplast when the description cleans to nothing", "last.exe", "", "12 34", "last"},
      {"name outside any section", "loose.exe", "", "", "loose"},
  };
  // Each case gets a fresh record, so no earlier name can leak into the next case.
  for (const Case& c : cases) {
    ExeFinder::FileRecord record;
    record.fileName = c.fileName;
    record.productName = c.product;
    record.fileDescription = c.description;
    finder.resolveApplicationName(record);
    EXPECT_EQ(record.applicationName, c.expected) << c.what;
  }
}

// One trailing suffix is cut without regard to case, and the longer "application file" is tried
// before "application". A suffix that is the whole text is kept. Text made only of digits, blanks
// and punctuation cleans to "".
TEST(ExeFinderNaming, CleaningCutsOneSuffixAndTheBlanksBeforeIt) {
  EXPECT_EQ(ExeFinder::cleanDescription("Acme Editor Application"), "Acme Editor");
  EXPECT_EQ(ExeFinder::cleanDescription("Acme Editor APPLICATION FILE"), "Acme Editor");
  EXPECT_EQ(ExeFinder::cleanDescription("Application Application"), "Application");
  EXPECT_EQ(ExeFinder::cleanDescription("Acme"), "Acme");
  EXPECT_EQ(ExeFinder::cleanDescription("3.1 - 2024"), "");
  EXPECT_EQ(ExeFinder::cleanDescription(""), "");
}

// Lookups are cached by path without regard to case, so the second spelling of the Notepad path
// causes no second read. An empty path gives "[UNDEFINED]" and reads nothing.
TEST(ExeFinderNaming, PathsAreCachedIgnoringCaseAndEmptyOnesAreUndefined) {
  ExeFinder finder{Zorvat::SmartPointer<Zorvat::LoggerUnit>()};
  AppMappingTable table;
  table["notepad"] = {"Text editor", Zorvat::kMapAlways};
  finder.setMappings(table);
  EXPECT_EQ(finder.getApplicationName(""), "[UNDEFINED]");
  EXPECT_EQ(finder.getApplicationName("C:\\Tools\\NotePad.exe"), "Text editor");
  EXPECT_EQ(finder.getApplicationName("c:\\tools\\notepad.EXE"), "Text editor");
  EXPECT_EQ(finder.getFilesRead(), 1);
  // The cached record is named again with the current mappings.
  table["notepad"] = {"Notes", Zorvat::kMapAlways};
  finder.setMappings(table);
  // The cached record is reused, so the files-read count stays at 1.
  EXPECT_EQ(finder.getApplicationName("C:\\TOOLS\\NOTEPAD.EXE"), "Notes");
  EXPECT_EQ(finder.getFilesRead(), 1);
  EXPECT_EQ(finder.getApplicationName("D:/other/Report.exe"), "Report");
  EXPECT_EQ(finder.getFilesRead(), 2);
}

TEST(ExeFinderNaming, ObjectPathPrefixesAreRemoved) {
  EXPECT_EQ(ExeFinder::normalisePath("\\\\??\\c:\\tools\\app.exe"), "c:\\tools\\app.exe");
  EXPECT_EQ(ExeFinder::normalisePath("\\\\SystemRoot\\system32\\app.exe"),
            "\\SystemRoot\\system32\\app.exe");
  EXPECT_EQ(ExeFinder::normalisePath("c:\\tools\\app.exe"), "c:\\tools\\app.exe");
}

// The executable is found in the command line quoted or unquoted, in any case, and with or without
// ".exe". The remainder is trimmed, and an empty or executable-only line gives "".
TEST(ProcessCommandLine, ArgumentsAreWhatRemainsWithoutTheExecutable) {
  struct Case {
    std::string commandLine;
    std::string executable;
    std::string arguments;
  };
  const std::vector<Case> cases = {
      {"\"C:\\Tools\\App.exe\" -x 1", "c:\\tools\\app.exe", "-x 1"},
      {"c:\\tools\\app.exe  -y ", "c:\\tools\\app.exe", "-y"},
      {"app -x", "c:\\tools\\app.exe", "-x"},
      {"app.exe -x", "c:\\tools\\app.exe", "-x"},
      {"  c:\\tools\\app.exe ", "c:\\tools\\app.exe", ""},
      {"", "c:\\tools\\app.exe", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Zorvat::Process::argumentsOf(c.commandLine, c.executable), c.arguments)
        << c.commandLine;
  }
}

// The result is lowercased, unquoted and cut after the first ".exe", so the later "a.exe" argument
// is dropped. A line without ".exe" is returned whole, only lowercased.
TEST(ProcessCommandLine, ExecutableOfACommandLineEndsAtTheFirstExe) {
  EXPECT_EQ(Zorvat::Process::executableOfCommandLine("\"C:\\Program Files\\App.EXE\" -x a.exe"),
            "c:\\program files\\app.exe");
  EXPECT_EQ(Zorvat::Process::executableOfCommandLine("Tool -v"), "tool -v");
}

}  // namespace
