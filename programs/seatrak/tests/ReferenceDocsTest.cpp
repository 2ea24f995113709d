// The reference documents of docs/ held against the program, so that they cannot drift from it:
// every name and key of their marked tables, every example entry, the worked data-log example,
// the message catalogue and the codes. A failure names the row or the name that disagrees. What
// the documents say a run does (prime time, where the catalogue is read, the reports a status
// tool must print) is held against runs of the built seatrak.
//
// The documents mark what is read here with HTML comments that a reader of the rendered text
// does not see:
//   <!-- reference: license-types -->   before a table: one row per name, the name in backticks
//   <!-- example: Flex -->              before a fenced block
//   <!-- example-report: DSLS-gli -->   before a fenced block: a report a status tool prints
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/Exception.h"
#include "common/OptionList.h"
#include "common/PrimeTime.h"
#include "common/SmartPointer.h"
#include "common/StringTools.h"
#include "logconf/ConfReader.h"
#include "logconf/DOMNode.h"
#include "logconf/LoggerCentre.h"
#include "seatrak/LicenseTypeRegistry.h"
#include "seatrak/Seatrak.h"
#include "seatrak/datalog/DataLogFormat.h"
#include "seatrak/model/Entry.h"
#include "seatrak/model/Feature.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using Row = std::vector<std::string>;

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) found.push_back(line);
  return found;
}

// The texts between backticks in a cell, in order.
std::vector<std::string> codes(const std::string& cell) {
  std::vector<std::string> found;
  for (std::size_t open = cell.find('`'); open != std::string::npos;) {
    const std::size_t close = cell.find('`', open + 1);
    if (close == std::string::npos) break;
    found.push_back(cell.substr(open + 1, close - open - 1));
    open = cell.find('`', close + 1);
  }
  return found;
}

// The first text between backticks; "" when the cell has none.
std::string code(const std::string& cell) {
  const std::vector<std::string> found = codes(cell);
  return found.empty() ? std::string() : found.front();
}

// The cells of a table line; a '|' between backticks belongs to its cell.
Row cells(const std::string& line) {
  Row row;
  std::string cell;
  bool quoted = false;
  for (const char c : line) {
    if (c == '`') quoted = !quoted;
    if (c == '|' && !quoted) {
      row.push_back(trimmed(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  // What stands before the first and after the last bar is no cell.
  if (!row.empty()) row.erase(row.begin());
  return row;
}

// One document of docs/ and its marked parts.
class ReferenceDoc {
 public:
  explicit ReferenceDoc(const std::string& name)
      : name_(name),
        lines_(lines(ZorvatTest::readFile(SeatrakTest::sourceDir() + "/docs/" + name))) {}

  const std::string& name() const { return name_; }
  bool loaded() const { return !lines_.empty(); }
  // Whether a line begins with start.
  bool hasLineStarting(const std::string& start) const {
    for (const std::string& line : lines_) {
      if (line.rfind(start, 0) == 0) return true;
    }
    return false;
  }

  // The rows of the table after "<!-- reference: <mark> -->", without header and rule.
  std::vector<Row> table(const std::string& mark) const {
    std::vector<Row> rows;
    const std::string marker = "<!-- reference: " + mark + " -->";
    std::size_t at = 0;
    while (at < lines_.size() && lines_[at] != marker) ++at;
    EXPECT_LT(at, lines_.size()) << name_ << " has no table marked \"" << mark << "\"";
    std::size_t line = at + 1;
    for (int skipped = 0; line < lines_.size() && !lines_[line].empty() && lines_[line][0] == '|';
         ++line) {
      if (skipped < 2) {
        ++skipped;
        continue;
      }
      rows.push_back(cells(lines_[line]));
    }
    EXPECT_FALSE(rows.empty()) << "the table \"" << mark << "\" of " << name_ << " is empty";
    return rows;
  }

  // The fenced block after each "<!-- <kind>: <name> -->", by name.
  std::map<std::string, std::string> examples(const std::string& kind = "example") const {
    const std::regex marker("<!-- " + kind + ": (.+) -->");
    std::map<std::string, std::string> found;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      std::smatch match;
      if (!std::regex_match(lines_[i], match, marker)) continue;
      std::size_t line = i + 1;
      while (line < lines_.size() && lines_[line].rfind("```", 0) != 0) ++line;
      std::string block;
      for (++line; line < lines_.size() && lines_[line].rfind("```", 0) != 0; ++line) {
        block += lines_[line] + "\n";
      }
      EXPECT_TRUE(found.emplace(match[1].str(), block).second)
          << name_ << " has two examples \"" << match[1].str() << "\"";
    }
    return found;
  }

 private:
  std::string name_;
  std::vector<std::string> lines_;
};

// ---------------------------------------------------------------- keys

// A documented key as a pattern: "<name>" stands for any one name.
std::regex keyPattern(const std::string& key) {
  static const std::regex placeholder("<[^>]*>");
  std::string pattern;
  for (const char c : std::regex_replace(key, placeholder, "\x01")) {
    if (c == '\x01') {
      pattern += "[^.]+";
    } else if (c == '.' || c == '+' || c == '*' || c == '?' || c == '(' || c == ')') {
      pattern += std::string("\\") + c;
    } else {
      pattern += c;
    }
  }
  return std::regex(pattern);
}

struct DocumentedKey {
  std::string key;
  std::regex pattern;
  // The type as the configuration reader names it; "container" for a list of children.
  std::string type;
  // Entry keys: the licence types the key is read for; empty for all.
  std::set<std::string> readFor;
};

std::vector<DocumentedKey> runWideKeys(const ReferenceDoc& doc) {
  std::vector<DocumentedKey> keys;
  for (const Row& row : doc.table("run-wide-keys")) {
    if (row.size() < 2) continue;
    keys.push_back({code(row[0]), keyPattern(code(row[0])), row[1], {}});
  }
  return keys;
}

std::vector<DocumentedKey> entryKeys(const ReferenceDoc& doc) {
  std::vector<std::string> tables = {"entry-keys"};
#ifdef _WIN32
  tables.push_back("windows-entry-keys");
#endif
  std::vector<DocumentedKey> keys;
  for (const std::string& table : tables) {
    for (const Row& row : doc.table(table)) {
      if (row.size() < 4) continue;
      std::set<std::string> readFor;
      if (row[3] != "all") {
        for (const std::string& type : codes(row[3])) readFor.insert(type);
      }
      keys.push_back({code(row[0]), keyPattern(code(row[0])), row[1], readFor});
    }
  }
  return keys;
}

// Type name to type key, as the licence-type table of the document gives them.
std::map<std::string, std::string> documentedTypes(const ReferenceDoc& doc) {
  std::map<std::string, std::string> types;
  for (const Row& row : doc.table("license-types")) {
    if (row.size() >= 2) types[code(row[0])] = code(row[1]);
  }
  return types;
}

// One query of the configuration reader as its debug lines show it.
struct Query {
  std::string type;
  std::string path;
};

std::vector<Query> queriesIn(const std::string& log) {
  static const std::regex children("ConfReader: Getting sub-objects of \"([^\"]*)\"\\.");
  static const std::regex value("ConfReader: Getting (\\S+) (\\S+)\\.\\.\\.");
  std::vector<Query> found;
  for (const std::string& line : lines(log)) {
    std::smatch match;
    if (std::regex_search(line, match, children)) {
      found.push_back({"container", match[1].str()});
    } else if (std::regex_search(line, match, value)) {
      found.push_back({match[1].str(), match[2].str()});
    }
  }
  return found;
}

const char kEntriesPrefix[] = "seatrak.license-types.";

// A seatrak.conf in which the start-up passes every place where it reads a key: every run-wide
// key set, a feature list, an anonymisation rule and a default product name, and per licence
// type an entry with the keys that open further reads (token-based, offline-status). Level 5
// of the debug log, where every read is written, holds from the first read on.
std::string everyBranchConfiguration(const std::map<std::string, std::string>& types) {
  std::string entries;
  for (const auto& [type, key] : types) {
    entries += "    " + key + " () = \"\" {\n" + "      type (String) = \"" + type + "\" { }\n" +
               "      active (Bool) = \"true\" { }\n"
               "      token-based (Bool) = \"true\" {\n"
               "        max-licenses-token-based (Bool) = \"true\" { }\n"
               "      }\n"
               "      status-command (FileName) = \"@ROOT@bin/fake-lmutil\" {\n"
               "        arguments (String) = \"lmstat\" { }\n"
               "      }\n"
               "      offline-status (Bool) = \"true\" {\n"
               "        arguments (String) = \"-offline\" { }\n"
               "      }\n"
               "    }\n";
  }
  return "Zorvat () = \"\" {\n"
         "  directories () = \"\" {\n"
         "    root (DirName) = \"@ROOT@\" { }\n"
         "    conf (DirName) = \"@ROOT@Configuration\" { }\n"
         "    log (DirName) = \"@ROOT@Log\" { }\n"
         "  }\n"
         "}\n"
         "log () = \"\" {\n"
         "  time (String) = \"local\" { }\n"
         "  rotation () = \"\" {\n"
         "    scheme (String) = \"none\" { }\n"
         "    time (TimeSpan) = \"P1D\" { }\n"
         "    size (Integer) = 10 { }\n"
         "  }\n"
         "  global () = \"\" {\n"
         "    severity (String) = \"NOTICE\" { }\n"
         "    debug-level (Integer) = 5 { }\n"
         "  }\n"
         "}\n"
         "seatrak () = \"\" {\n"
         "  log () = \"\" {\n"
         "    debug-level (Integer) = 5 { }\n"
         "    unique-files (Bool) = \"false\" {\n"
         "      delete-old (Bool) = \"false\" { }\n"
         "    }\n"
         "    input-data (String) = \"on-error\" { }\n"
         "  }\n"
         "  collect-license-files (Bool) = \"false\" { }\n"
         "  use-fqdn-names (Bool) = \"false\" { }\n"
         "  primetime (FileName) = \"@ROOT@Configuration/primetime\" { }\n"
         "  abaqus-mapfile (FileName) = \"@ROOT@Configuration/abaqus.map\" { }\n"
         "  include_exclude (FileName) = \"@ROOT@Configuration/rules\" { }\n"
         "  selected-features () = \"\" {\n"
         "    list1 (FileName) = \"@ROOT@Configuration/list1\" { }\n"
         "  }\n"
         "  period (TimeSpan) = \"P1H\" { }\n"
         "  offset (TimeSpan) = \"P0S\" { }\n"
         "  global () = \"\" {\n"
         "    offset (TimeSpan) = \"P0S\" { }\n"
         "  }\n"
         "  server-name (String) = \"lic01\" { }\n"
         "  server-sep (String) = \"_\" { }\n"
         "  temp-file (FileName) = \"@ROOT@temp/Seatrak.tmp\" { }\n"
         "  timeout (TimeSpan) = \"P30S\" { }\n"
         "  status-logging (Bool) = \"false\" { }\n"
         "  anonymize () = \"\" {\n"
         "    rule1 () = \"\" {\n"
         "      field (String) = \"username\" { }\n"
         "      method (String) = \"none\" { }\n"
         "    }\n"
         "  }\n"
         "  working-dir (DirName) = \"@ROOT@Data\" { }\n"
         "  default-product-names () = \"\" {\n"
         "    flex (String) = \"Flex=%vendor%\" { }\n"
         "  }\n"
         "  license-types () = \"\" {\n" +
         entries +
         "  }\n"
         "}\n";
}

// An installation whose start-ups the tests run in this process.
class ReferenceDocs : public testing::Test {
 protected:
  ReferenceDocs()
      : configuration_("configuration.md"), env_("ZORVAT_ENV", install_.settingsFile()) {}
  ~ReferenceDocs() override { Zorvat::LicenseTypeRegistry::reset(); }

  void SetUp() override { ASSERT_TRUE(configuration_.loaded()) << "docs/configuration.md"; }

  // The start-up with the configuration text (paths under "@ROOT@"); its error text.
  std::string startUp(const std::string& text) {
    install_.writeConfiguration(text);
    SeatrakTest::CommandLine line({});
    Zorvat::Seatrak app(line.argc(), line.argv());
    made_.clear();
    for (const auto& type : app.getLicenseTypes()) made_.push_back(type.get()->getType());
    return app.getStartupError();
  }

  ReferenceDoc configuration_;
  SeatrakTest::Installation install_;
  ZorvatTest::ScopedEnv env_;
  // The type names of the licence types the last start-up made.
  std::vector<std::string> made_;
};

TEST_F(ReferenceDocs, LicenseTypeTableListsExactlyTheTypesOfTheFactory) {
  std::set<std::string> documented;
  for (const auto& [name, key] : documentedTypes(configuration_)) {
    documented.insert(name);
    const Zorvat::LicenseTypeClass* kind = Zorvat::LicenseTypeRegistry::find(name);
    if (kind == nullptr || kind->create == nullptr) {
      ADD_FAILURE() << "configuration.md lists the licence type \"" << name
                    << "\", which the factory cannot make";
      continue;
    }
    EXPECT_EQ(kind->key, key) << "the key of the licence type \"" << name << "\"";
  }
  for (const Zorvat::LicenseTypeClass& row : Zorvat::LicenseTypeRegistry::table()) {
    // A type of one build only has a paragraph of its own after the table.
    const bool ownParagraph = configuration_.hasLineStarting(
        "`" + std::string(row.name) + "` (key `" + std::string(row.key) + "`");
    if (row.create != nullptr && documented.count(row.name) == 0 && !ownParagraph) {
      ADD_FAILURE() << "the factory makes the licence type \"" << row.name
                    << "\", which configuration.md does not list";
    }
  }
}

// Both ways: every documented key is read with its documented type (an entry key for the
// licence types it names), and every key the start-up reads is documented.
TEST_F(ReferenceDocs, KeyTablesListExactlyTheKeysTheStartUpReads) {
  const std::map<std::string, std::string> types = documentedTypes(configuration_);
  const std::vector<DocumentedKey> runWide = runWideKeys(configuration_);
  const std::vector<DocumentedKey> entry = entryKeys(configuration_);
  install_.addSetting("StartupDebugLevel:long=5");
  EXPECT_EQ("", startUp(everyBranchConfiguration(types)));
  const std::vector<Query> queries = queriesIn(install_.logText());
  ASSERT_FALSE(queries.empty()) << "the debug log shows no read of the configuration";

  std::map<std::string, std::string> typeOfEntry;
  for (const auto& [type, key] : types) typeOfEntry[key] = type;
  // What was read: path to the types it was read as.
  std::map<std::string, std::set<std::string>> read;
  for (const Query& query : queries) read[query.path].insert(query.type);

  for (const DocumentedKey& key : runWide) {
    bool seen = false;
    for (const auto& [path, asTypes] : read) {
      if (!std::regex_match(path, key.pattern)) continue;
      seen = true;
      EXPECT_EQ(1u, asTypes.count(key.type))
          << "configuration.md gives \"" << key.key << "\" the type " << key.type
          << ", but the start-up reads \"" << path << "\" as " << *asTypes.begin();
    }
    if (!seen) {
      ADD_FAILURE() << "configuration.md lists the key \"" << key.key
                    << "\", which the start-up never reads";
    }
  }
  for (const DocumentedKey& key : entry) {
    for (const auto& [type, typeKey] : types) {
      if (!key.readFor.empty() && key.readFor.count(type) == 0) continue;
      const std::string path = kEntriesPrefix + typeKey + "." + key.key;
      const auto found = read.find(path);
      if (found == read.end()) {
        ADD_FAILURE() << "configuration.md lists the entry key \"" << key.key << "\" for " << type
                      << ", but an entry of that type never reads it";
      } else {
        EXPECT_EQ(1u, found->second.count(key.type))
            << "configuration.md gives the entry key \"" << key.key << "\" the type " << key.type
            << ", but " << type << " reads it as " << *found->second.begin();
      }
    }
    for (const std::string& type : key.readFor) {
      EXPECT_EQ(1u, types.count(type)) << "the entry key \"" << key.key
                                       << "\" names the unknown licence type \"" << type << "\"";
    }
  }

  for (const auto& [path, asTypes] : read) {
    const std::string& asType = *asTypes.begin();
    bool documented = false;
    if (path.rfind(kEntriesPrefix, 0) == 0 && path.size() > sizeof kEntriesPrefix - 1) {
      const std::string rest = path.substr(sizeof kEntriesPrefix - 1);
      const std::string entryName = rest.substr(0, rest.find('.'));
      const auto owner = typeOfEntry.find(entryName);
      if (owner != typeOfEntry.end() && entryName.size() < rest.size()) {
        const std::string child = rest.substr(entryName.size() + 1);
        for (const DocumentedKey& key : entry) {
          if (key.key != child || key.type != asType) continue;
          documented = key.readFor.empty() || key.readFor.count(owner->second) != 0;
        }
        if (!documented) {
          ADD_FAILURE() << "an entry of the type " << owner->second << " reads \"" << child
                        << "\" as " << asType << ", which the entry keys of configuration.md do "
                        << "not list for that type";
        }
        continue;
      }
    }
    for (const DocumentedKey& key : runWide) {
      if (key.type == asType && std::regex_match(path, key.pattern)) documented = true;
    }
    if (!documented) {
      ADD_FAILURE() << "the start-up reads \"" << path << "\" as " << asType
                    << ", which the run-wide keys of configuration.md do not list";
    }
  }
}

// ---------------------------------------------------------------- examples

// Every object of the tree below node, as (key, node).
void collectObjects(const Zorvat::DOMNode* node, const std::string& prefix,
                    std::vector<std::pair<std::string, const Zorvat::DOMNode*>>& objects) {
  for (const Zorvat::DOMNode* child = node->getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    const std::string key = prefix.empty() ? child->getName() : prefix + "." + child->getName();
    objects.emplace_back(key, child);
    collectObjects(child, key, objects);
  }
}

// The text with every absolute path of a FileName or DirName value moved below "@ROOT@"
// (which ends with its own '/').
std::string rootedPaths(const std::string& text) {
  std::string moved;
  for (const std::string& line : lines(text)) {
    std::string copy = line;
    if (copy.find("(FileName)") != std::string::npos ||
        copy.find("(DirName)") != std::string::npos) {
      const std::size_t at = copy.find("= \"/");
      if (at != std::string::npos) copy.replace(at + 3, 1, "@ROOT@");
    }
    moved += copy + "\n";
  }
  return moved;
}

// The text with insert placed behind its first line that is exactly after.
std::string insertedBehind(const std::string& text, const std::string& after,
                           const std::string& insert) {
  const std::size_t at = text.find("\n" + after + "\n");
  EXPECT_NE(std::string::npos, at) << "no line \"" << after << "\"";
  if (at == std::string::npos) return text;
  const std::size_t end = at + after.size() + 2;
  return text.substr(0, end) + insert + text.substr(end);
}

// The complete seatrak.conf of the document with every example entry in its license-types, set
// up so that it can start: the files and folders it names exist, the feature lists hold two
// features. Every object of it must be a documented key or a container on the way to one, and
// every example entry must give at least one licence type of its type.
TEST_F(ReferenceDocs, ExampleEntriesAreAcceptedAndMakeTheirTypes) {
  const std::map<std::string, std::string> types = documentedTypes(configuration_);
  const std::map<std::string, std::string> examples = configuration_.examples();
  const auto whole = examples.find("seatrak.conf");
  ASSERT_NE(examples.end(), whole) << "configuration.md has no example seatrak.conf";
  const auto lists = examples.find("selected-features");
  ASSERT_NE(examples.end(), lists) << "configuration.md has no example selected-features";

  std::string entries;
  for (const auto& [type, key] : types) {
    const auto example = examples.find(type);
    if (example == examples.end()) {
      ADD_FAILURE() << "configuration.md has no example entry for the licence type \"" << type
                    << "\"";
      continue;
    }
    EXPECT_NE(std::string::npos, example->second.find("type (String) = \"" + type + "\""))
        << "the example entry for " << type << " is of another type";
    entries += example->second;
  }
  for (const auto& [name, text] : examples) {
    if (types.count(name) == 0 && name != "seatrak.conf" && name != "selected-features") {
      ADD_FAILURE() << "configuration.md has an example \"" << name
                    << "\" of no documented licence type";
    }
  }
  // The lists example is a seatrak object of its own: its inside goes into the whole file's.
  std::vector<std::string> listLines = lines(lists->second);
  ASSERT_GE(listLines.size(), 2u);
  std::string listObjects;
  for (std::size_t i = 1; i + 1 < listLines.size(); ++i) listObjects += listLines[i] + "\n";
  std::string text = insertedBehind(whole->second, "seatrak () = \"\" {", listObjects);
  text = insertedBehind(text, "  license-types () = \"\" {", entries);
  text = install_.resolve(rootedPaths(text));

  // The files and folders the configuration names.
  Zorvat::ConfReader reader{Zorvat::SmartPointer<Zorvat::LoggerCentre>()};
  const std::string parsed = install_.path("parsed.conf");
  ASSERT_TRUE(ZorvatTest::writeFile(parsed, text));
  ASSERT_TRUE(reader.buildTree(parsed)) << reader.getBuildError().toString();
  std::vector<std::pair<std::string, const Zorvat::DOMNode*>> objects;
  collectObjects(reader.getRoot(), "", objects);
  for (const auto& [key, node] : objects) {
    std::string path;
    if (node->getType() == "DirName" &&
        reader.getDirName(key, path) == Zorvat::ConfReader::kFound) {
      std::filesystem::create_directories(path);
    } else if (node->getType() == "FileName" &&
               reader.getFileName(key, path) == Zorvat::ConfReader::kFound) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      const bool list = key.rfind("seatrak.selected-features.", 0) == 0;
      ASSERT_TRUE(ZorvatTest::writeFile(path, list ? "feature1\nfeature2\n" : ""));
    }
  }

  // Every object is a documented key, or lies on the way to one.
  const std::vector<DocumentedKey> runWide = runWideKeys(configuration_);
  const std::vector<DocumentedKey> entry = entryKeys(configuration_);
  std::map<std::string, std::string> entryTypes;
  for (const auto& [key, node] : objects) {
    if (key.rfind(kEntriesPrefix, 0) != 0) {
      bool known = false;
      for (const DocumentedKey& documented : runWide) {
        if (std::regex_match(key, documented.pattern)) {
          known = true;
          const std::string type = node->getType().empty() ? "container" : node->getType();
          EXPECT_EQ(documented.type, type) << "the type of \"" << key << "\" in the example";
        }
        known = known || documented.key.rfind(key + ".", 0) == 0;
      }
      EXPECT_TRUE(known) << "the example seatrak.conf holds \"" << key
                         << "\", which configuration.md does not list";
      continue;
    }
    const std::string rest = key.substr(sizeof kEntriesPrefix - 1);
    const std::size_t dot = rest.find('.');
    if (dot == std::string::npos) continue;
    const std::string entryName = rest.substr(0, dot);
    const std::string child = rest.substr(dot + 1);
    if (child == "type") entryTypes[entryName] = node->getValue();
    bool known = false;
    for (const DocumentedKey& documented : entry) {
      known = known || (documented.key == child && documented.type == node->getType());
    }
    EXPECT_TRUE(known) << "the example entry \"" << entryName << "\" holds \"" << child << "\" ("
                       << node->getType() << "), which the entry keys of configuration.md do not "
                       << "list";
  }
  for (const auto& [entryName, type] : entryTypes) {
    for (const auto& [key, node] : objects) {
      const std::string prefix = std::string(kEntriesPrefix) + entryName + ".";
      if (key.rfind(prefix, 0) != 0) continue;
      const std::string child = key.substr(prefix.size());
      for (const DocumentedKey& documented : entry) {
        if (documented.key == child && !documented.readFor.empty() &&
            documented.readFor.count(type) == 0) {
          ADD_FAILURE() << "the example entry \"" << entryName << "\" of the type " << type
                        << " holds \"" << child << "\", which that type does not read";
        }
      }
    }
  }

  EXPECT_EQ("", startUp(text));
  for (const auto& [type, key] : types) {
    EXPECT_NE(made_.end(), std::find(made_.begin(), made_.end(), type))
        << "the example entry for " << type << " made no licence type of its own";
  }
}

// ---------------------------------------------------------------- the data log

TEST(ReferenceDataLog, WorkedExampleVerifiesWithItsKeyFile) {
  const ReferenceDoc doc("data-log.md");
  ASSERT_TRUE(doc.loaded()) << "docs/data-log.md";
  const std::map<std::string, std::string> examples = doc.examples();
  const auto keys = examples.find("key-file");
  const auto log = examples.find("data-log");
  ASSERT_NE(examples.end(), keys);
  ASSERT_NE(examples.end(), log);

  ZorvatTest::TempDir dir;
  const std::string keyFile = dir.file("signature.keys");
  ASSERT_TRUE(ZorvatTest::writeFile(keyFile, keys->second));
  ASSERT_EQ(0, ::chmod(keyFile.c_str(), 0600));
#ifdef _WIN32
  // Windows asks the access list instead of the mode.
  ASSERT_TRUE(ZorvatTest::setFileAccess(keyFile));
#endif

  SeatrakTest::SignedLog signedLog;
  ASSERT_TRUE(SeatrakTest::splitSignedLog(log->second, signedLog));
  EXPECT_EQ(signedLog.checkLine,
            SeatrakTest::signatureWithKeyFile(signedLog.body, signedLog.checkLine, keyFile))
      << "the check line of the worked example in data-log.md does not match its text";
}

// Both ways: the header lines of the table are those the data-log header writer writes.
TEST(ReferenceDataLog, HeaderTableListsExactlyTheHeaderLinesWritten) {
  const ReferenceDoc doc("data-log.md");
  ASSERT_TRUE(doc.loaded()) << "docs/data-log.md";
  std::set<std::string> documented;
  for (const Row& row : doc.table("data-log-header")) {
    const std::string line = code(row.at(0));
    ASSERT_EQ('@', line.at(0)) << line;
    documented.insert(line.substr(1));
  }
  const std::string writer = ZorvatTest::readFile(SeatrakTest::sourceDir() +
                                                  "/programs/seatrak/datalog/DataLogHeader.cpp");
  ASSERT_FALSE(writer.empty());
  static const std::regex written(R"re((?:appendHeaderLine|appendWhenNew)\(\s*out,\s*"([^"]+)")re");
  std::set<std::string> keys;
  for (auto it = std::sregex_iterator(writer.begin(), writer.end(), written);
       it != std::sregex_iterator(); ++it) {
    keys.insert((*it)[1].str());
  }
  ASSERT_FALSE(keys.empty()) << "no header line found in DataLogHeader.cpp";
  for (const std::string& key : keys) {
    EXPECT_EQ(1u, documented.count(key))
        << "the data log has the header line @" << key << ", which data-log.md does not list";
  }
  for (const std::string& key : documented) {
    EXPECT_EQ(1u, keys.count(key))
        << "data-log.md lists the header line @" << key << ", which no data log has";
  }
}

std::size_t fieldCount(const std::string& record) {
  return static_cast<std::size_t>(std::count(record.begin(), record.end(), ':')) + 1;
}

// The field tables have as many rows as a record of the default version has fields.
TEST(ReferenceDataLog, FieldTablesHaveOneRowPerFieldOfARecord) {
  const ReferenceDoc doc("data-log.md");
  ASSERT_TRUE(doc.loaded()) << "docs/data-log.md";
  const std::size_t shared = doc.table("data-log-fields").size();
  const std::size_t entryOnly = doc.table("data-log-entry-fields").size();
  Zorvat::Feature feature(nullptr);
  feature.setName("solver");
  Zorvat::Entry entry;
  entry.setUser("jdoe");
  const long version = Zorvat::LicenseType::kDefaultDataLogVersion;
  std::string record;
  Zorvat::DataLogFormat::appendFeatureRecord(record, Zorvat::DataLogFormat::kFeatureRecord, feature,
                                             "cad", version);
  EXPECT_EQ(shared, fieldCount(record.substr(0, record.size() - 1))) << record;
  record.clear();
  Zorvat::DataLogFormat::appendEntryRecord(record, feature, "cad", entry, false, version);
  EXPECT_EQ(shared + entryOnly, fieldCount(record.substr(0, record.size() - 1))) << record;
}

// ---------------------------------------------------------------- runs of the program

// The lines of a data log that begin with "@<key>=", their values in order.
std::vector<std::string> headerValues(const std::string& log, const std::string& key) {
  std::vector<std::string> values;
  const std::string start = "@" + key + "=";
  for (const std::string& line : lines(log)) {
    if (line.rfind(start, 0) == 0) values.push_back(line.substr(start.size()));
  }
  return values;
}

// The records of a data log cut at their separators: neither header lines, nor the lines "0"
// and "9", nor the check line.
std::vector<Row> recordsOf(const std::string& log) {
  std::vector<Row> records;
  for (const std::string& line : lines(log)) {
    if (line.empty() || line[0] == '@' || line.find(':') == std::string::npos ||
        line.rfind("C2(S2):", 0) == 0) {
      continue;
    }
    Row fields;
    std::size_t start = 0;
    for (std::size_t colon = line.find(':'); colon != std::string::npos;
         colon = line.find(':', start)) {
      fields.push_back(line.substr(start, colon - start));
      start = colon + 1;
    }
    fields.push_back(line.substr(start));
    records.push_back(fields);
  }
  return records;
}

// Fields of a record of the default data-log version (data-log.md, "Records").
constexpr std::size_t kProductField = 2;
constexpr std::size_t kFeatureField = 3;
constexpr std::size_t kFeatureLicensesField = 8;
constexpr std::size_t kLicensesField = 9;
constexpr std::size_t kQueuedField = 10;
constexpr std::size_t kUserField = 11;
constexpr std::size_t kHostField = 17;
constexpr std::size_t kEntryFields = 22;

// Whether one of the records is an entry record with these values in these fields.
bool hasEntry(const std::vector<Row>& records,
              const std::vector<std::pair<std::size_t, std::string>>& values) {
  for (const Row& record : records) {
    if (record.size() != kEntryFields || record[0] != "1") continue;
    bool all = true;
    for (const auto& [field, value] : values) all = all && record[field] == value;
    if (all) return true;
  }
  return false;
}

// Whether one of the records is of the feature, its name compared without letter case.
bool hasFeature(const std::vector<Row>& records, const std::string& feature) {
  const std::string wanted = Zorvat::StringTools::getLower(feature);
  for (const Row& record : records) {
    if (record.size() > kFeatureField &&
        Zorvat::StringTools::getLower(record[kFeatureField]) == wanted) {
      return true;
    }
  }
  return false;
}

// The words of a line, split at blanks.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> found;
  std::istringstream in(line);
  for (std::string word; in >> word;) found.push_back(word);
  return found;
}

// The entry of a licence type that polls the fake licence server of examples/ for the
// installation's licence file; keys are further keys of the entry.
std::string fakeServerEntry(const SeatrakTest::Installation& install, const std::string& type,
                            const std::string& arguments, const std::string& keys = "") {
  return SeatrakTest::entry("site", type,
                            SeatrakTest::activeEntryKeys(arguments) +
                                "      license-file (FileName) = \"" +
                                install.addLicenseFile("site") + "\" { }\n" + keys);
}

// The schedule of a row of the prime-time table: the rule in its first cell, or none.
std::string scheduleOf(const Row& row) {
  const std::string rule = code(row.at(0));
  return rule.empty() ? "# no rule matches\n" : rule + "\n";
}

// The first block of a data log under the schedule of each row.
TEST(ReferenceRuns, PrimeTimeTableGivesTheLineOfTheFirstBlock) {
  const ReferenceDoc doc("configuration.md");
  ASSERT_TRUE(doc.loaded()) << "docs/configuration.md";
  for (const Row& row : doc.table("primetime")) {
    SCOPED_TRACE(row.at(0));
    ASSERT_GE(row.size(), 2u);
    SeatrakTest::Installation install;
    ASSERT_TRUE(ZorvatTest::writeFile(install.path("Configuration/primetime"), scheduleOf(row)));
    install.writeConfiguration(SeatrakTest::configuration(
        fakeServerEntry(install, "Flex", "lmstat -a"),
        "  primetime (FileName) = \"@ROOT@Configuration/primetime\" { }\n"));
    ASSERT_TRUE(SeatrakTest::runTestPolls(install, 1));
    const std::vector<std::string> written =
        headerValues(install.dataLogOf("Flex"), "polling.primetime");
    if (code(row[0]).empty()) {
      // A data log starts from "no rule matches": the line tells only of a change.
      EXPECT_TRUE(written.empty()) << "@polling.primetime=" << written.front();
    } else {
      EXPECT_EQ(std::vector<std::string>{code(row[1])}, written);
    }
  }
}

// A licence type that writes its data log without a status tool, its class-wide schedule and
// data folder put back when the test ends.
class PrimeTimeProbe : public SeatrakTest::Probe {
 public:
  PrimeTimeProbe() : Probe("RLM") {}
  // One poll and the block it writes.
  void pass() {
    poll(false);
    update();
    generateOutput();
  }
  static void forgetSettings() {
    primeTime_ = Zorvat::SmartPointer<Zorvat::PrimeTime>();
    workingDir_.clear();
    SeatrakTest::ProbeRecord::reset();
  }
};

class ReferencePrimeTime : public testing::Test {
 protected:
  ~ReferencePrimeTime() override { PrimeTimeProbe::forgetSettings(); }
  ZorvatTest::TempDir dir_;
};

// A block under each row's schedule after a block under another row's: the line of the
// second is the row's value, "-2" included.
TEST_F(ReferencePrimeTime, TableGivesTheLineWhenTheStatusChanges) {
  const ReferenceDoc doc("configuration.md");
  ASSERT_TRUE(doc.loaded()) << "docs/configuration.md";
  const std::vector<Row> rows = doc.table("primetime");
  for (std::size_t at = 0; at < rows.size(); ++at) {
    const Row& row = rows[at];
    SCOPED_TRACE(row.at(0));
    ASSERT_GE(row.size(), 2u);
    const Row* before = nullptr;
    for (const Row& other : rows) {
      if (&other != &row && !code(other.at(0)).empty()) {
        before = &other;
        break;
      }
    }
    ASSERT_NE(nullptr, before) << "the table has no second row with a rule";
    const std::string folder = dir_.file(std::to_string(at));
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(ZorvatTest::writeFile(folder + "/before", scheduleOf(*before)));
    ASSERT_TRUE(ZorvatTest::writeFile(folder + "/after", scheduleOf(row)));
    PrimeTimeProbe::setWorkingDir(folder);
    {
      PrimeTimeProbe type;
      ASSERT_TRUE(type.createOutputWriter("Seatrak"));
      PrimeTimeProbe::setPrimeTimeFile(folder + "/before");
      type.pass();
      PrimeTimeProbe::setPrimeTimeFile(folder + "/after");
      type.pass();
    }
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".data") log = ZorvatTest::readFile(entry.path().string());
    }
    EXPECT_EQ((std::vector<std::string>{code(before->at(1)), code(row[1])}),
              headerValues(log, "polling.primetime"))
        << log;
  }
}

// The product field of SimpleFlex records: the entry's product-name pattern, as for every
// type.
TEST(ReferenceRuns, SimpleFlexRecordsCarryTheProductNameOfTheirPattern) {
  struct ProductCase {
    const char* pattern;
    const char* product;
  };
  // The fake licence server names the vendor daemon demovend.
  const ProductCase kCases[] = {{"", "UnknownProduct"}, {"%vendor%", "demovend"}};
  for (const ProductCase& c : kCases) {
    SCOPED_TRACE(c.pattern);
    SeatrakTest::Installation install;
    const std::string keys = *c.pattern == '\0' ? std::string()
                                                : std::string("      product-name (String) = \"") +
                                                      c.pattern + "\" { }\n";
    install.writeConfiguration(
        SeatrakTest::configuration(fakeServerEntry(install, "SimpleFlex", "lmstat", keys)));
    ASSERT_TRUE(SeatrakTest::runTestPolls(install, 1));
    const std::vector<Row> records = recordsOf(install.dataLogOf("SimpleFlex"));
    ASSERT_FALSE(records.empty()) << install.logText();
    for (const Row& record : records) {
      ASSERT_LT(kProductField, record.size());
      EXPECT_EQ(c.product, record[kProductField]) << record[kFeatureField];
    }
  }
}

// -? 0: the polls follow each other at once, and each block is stamped with the time it was
// written, never with a time still to come.
TEST(ReferenceRuns, TestPollsWithoutPauseStampTheirBlocksWhenWritten) {
  SeatrakTest::Installation install;
  install.writeConfiguration(
      SeatrakTest::configuration(fakeServerEntry(install, "Flex", "lmstat -a")));
  const long long started = static_cast<long long>(std::time(nullptr));
  ASSERT_TRUE(SeatrakTest::runTestPolls(install, 3));
  const long long ended = static_cast<long long>(std::time(nullptr));
  const std::vector<std::string> stamps = headerValues(install.dataLogOf("Flex"), "polling.start");
  ASSERT_EQ(3u, stamps.size());
  for (const std::string& stamp : stamps) {
    EXPECT_LE(started, std::stoll(stamp));
    EXPECT_GE(ended, std::stoll(stamp));
  }
}

// Configuration objects that give the dotted key the DirName value.
std::string keyObjects(const std::string& key, const std::string& value) {
  std::vector<std::string> names;
  std::istringstream in(key);
  for (std::string name; std::getline(in, name, '.');) names.push_back(name);
  std::string text;
  for (std::size_t depth = 0; depth + 1 < names.size(); ++depth) {
    text += std::string(2 * depth, ' ') + names[depth] + " () = \"\" {\n";
  }
  text += std::string(2 * (names.size() - 1), ' ') + names.back() + " (DirName) = \"" + value +
          "\" { }\n";
  for (std::size_t depth = names.size() - 1; depth-- > 0;) {
    text += std::string(2 * depth, ' ') + "}\n";
  }
  return text;
}

// The catalogue row of the installation table names the files of the source tree's catalogue,
// and a run takes the message texts from the folder it names below the key it names, and from
// nowhere else.
TEST(ReferenceRuns, CatalogueIsReadWhereTheInstallationTablePutsIt) {
  const ReferenceDoc doc("configuration.md");
  ASSERT_TRUE(doc.loaded()) << "docs/configuration.md";
  const Row* catalogue = nullptr;
  const std::vector<Row> rows = doc.table("installation");
  for (const Row& row : rows) {
    if (row.size() >= 2 && row[0].rfind("the message catalogue", 0) == 0) catalogue = &row;
  }
  ASSERT_NE(nullptr, catalogue) << "the installation table has no row of the message catalogue";

  const std::string source = SeatrakTest::sourceDir() + "/programs/seatrak/LogMessages";
  std::set<std::string> shipped;
  for (const auto& entry : std::filesystem::directory_iterator(source)) {
    shipped.insert("LogMessages/" + entry.path().filename().string());
  }
  const std::vector<std::string> named = codes(catalogue->at(0));
  EXPECT_EQ(shipped, std::set<std::string>(named.begin(), named.end()));

  // "<folder>/ in the folder of <key>".
  const std::vector<std::string> where = codes(catalogue->at(1));
  ASSERT_EQ(2u, where.size()) << catalogue->at(1);
  struct CatalogueCase {
    const char* name;
    // The catalogue lies in the folder the key names; else only beside seatrak.conf.
    bool inNamedFolder;
  };
  const CatalogueCase kCases[] = {{"in the folder the key names", true},
                                  {"beside seatrak.conf only", false}};
  for (const CatalogueCase& c : kCases) {
    SCOPED_TRACE(c.name);
    SeatrakTest::Installation install;
    if (c.inNamedFolder) {
      std::filesystem::remove_all(install.path("Configuration/LogMessages"));
      std::filesystem::create_directories(install.path("Catalogue"));
      std::filesystem::copy(source, install.path("Catalogue/" + where[0]),
                            std::filesystem::copy_options::recursive);
    }
    install.writeConfiguration(keyObjects(where[1], "@ROOT@Catalogue") +
                               "seatrak () = \"\" {\n"
                               "  working-dir (DirName) = \"@ROOT@Data\" { }\n"
                               "  temp-file (FileName) = \"@ROOT@temp/Seatrak.tmp\" { }\n"
                               "  license-types () = \"\" {\n" +
                               fakeServerEntry(install, "Flex", "lmstat -a") + "  }\n}\n");
    ASSERT_TRUE(SeatrakTest::runTestPolls(install, 1));
    const std::string log = install.logText();
    EXPECT_EQ(c.inNamedFolder, log.find("(10.12.21) ") != std::string::npos &&
                                   log.find("Seatrak started.") != std::string::npos)
        << log;
    EXPECT_EQ(c.inNamedFolder, log.find("(Message not found.)") == std::string::npos) << log;
  }
}

// The example reports of a document, by name; fails the test for a missing one.
std::string exampleReport(const std::map<std::string, std::string>& reports,
                          const std::string& name) {
  const auto found = reports.find(name);
  EXPECT_NE(reports.end(), found) << "configuration.md has no example report " << name;
  return found == reports.end() ? std::string() : found->second;
}

// The DSLS tool answers gli and glu with the example reports: the licence table gives the
// features of its active rows, and every user line of the usage is an entry of its feature.
TEST(ReferenceRuns, ExampleReportsOfTheDSLSToolAreRead) {
  const ReferenceDoc doc("configuration.md");
  ASSERT_TRUE(doc.loaded()) << "docs/configuration.md";
  const std::map<std::string, std::string> reports = doc.examples("example-report");
  const std::string table = exampleReport(reports, "DSLS-gli");
  const std::string usage = exampleReport(reports, "DSLS-glu");
  ASSERT_FALSE(table.empty() || usage.empty());

  SeatrakTest::Installation install;
  ASSERT_TRUE(ZorvatTest::writeFile(install.path("gli.txt"), table));
  ASSERT_TRUE(ZorvatTest::writeFile(install.path("glu.txt"), usage));
  install.writeConfiguration(SeatrakTest::configuration(SeatrakTest::entry(
      "dsls", "DSLS",
      "      active (Bool) = \"true\" { }\n"
      "      license-server (String) = \"lic06 4085\" { }\n"
      "      status-command (FileName) = \"" +
          SeatrakTest::testsDir() + "/tools/dsls_tool.sh\" {\n" +
          "        arguments (String) = \"--gli=@ROOT@gli.txt --glu=@ROOT@glu.txt\" { }\n"
          "      }\n")));
  ASSERT_TRUE(SeatrakTest::runTestPolls(install, 1));
  const std::vector<Row> records = recordsOf(install.dataLogOf("DSLS"));
  ASSERT_FALSE(records.empty()) << install.logText();

  std::vector<std::string> rows = lines(table);
  while (!rows.empty() && trimmed(rows.front()).empty()) rows.erase(rows.begin());
  ASSERT_FALSE(rows.empty());
  for (std::size_t at = 1; at < rows.size(); ++at) {
    const std::vector<std::string> cells = words(rows[at]);
    if (cells.size() < 4) continue;
    EXPECT_EQ(cells[0] == "active", hasFeature(records, cells[3])) << rows[at];
  }

  static const std::regex featureLine(R"(^\s*(\S+) maxReleaseNumber: .* count: (\d+) )");
  static const std::regex userLine(R"(by user: (\S+)\s+on host: (\S+) \()");
  std::string feature;
  std::string count;
  int users = 0;
  for (const std::string& line : lines(usage)) {
    std::smatch match;
    if (std::regex_search(line, match, featureLine)) {
      feature = match[1].str();
      count = match[2].str();
    } else if (std::regex_search(line, match, userLine)) {
      ++users;
      EXPECT_TRUE(hasEntry(records, {{kFeatureField, feature},
                                     {kFeatureLicensesField, count},
                                     {kLicensesField, "1"},
                                     {kUserField, match[1].str()},
                                     {kHostField, match[2].str()}}))
          << line;
    }
  }
  EXPECT_GT(users, 0) << "the example usage report has no user line";
}

// One LS-DYNA tool prints the three example reports in turn: the server of the server
// information, every program of the licence information with its licences, and every program
// line of the usage as an entry of its program.
TEST(ReferenceRuns, ExampleReportsOfTheLsDynaToolAreRead) {
  const ReferenceDoc doc("configuration.md");
  ASSERT_TRUE(doc.loaded()) << "docs/configuration.md";
  const std::map<std::string, std::string> reports = doc.examples("example-report");
  const std::string server = exampleReport(reports, "LS-DYNA-server");
  const std::string licenses = exampleReport(reports, "LS-DYNA-licenses");
  const std::string usage = exampleReport(reports, "LS-DYNA-usage");
  ASSERT_FALSE(server.empty() || licenses.empty() || usage.empty());

  SeatrakTest::Installation install;
  std::string arguments = "@ROOT@runs";
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"server.txt", server},
                                   {"licenses.txt", licenses},
                                   {"usage.txt", usage}}) {
    ASSERT_TRUE(ZorvatTest::writeFile(install.path(name), text));
    arguments += " @ROOT@" + name;
  }
  // The build's two runs and every poll count in one file: the reports come in turn, the
  // usage again at every later run.
  const std::string argumentKeys = "        server_arguments (String) = \"" + arguments +
                                   "\" { }\n        product_arguments (String) = \"" + arguments +
                                   "\" { }\n        arguments (String) = \"" + arguments +
                                   "\" { }\n";
  install.writeConfiguration(SeatrakTest::configuration(
      SeatrakTest::entry("crash", "LS-DYNA",
                         "      active (Bool) = \"true\" { }\n"
                         "      license-server (String) = \"31010@lic12\" { }\n"
                         "      status-command (FileName) = \"" +
                             SeatrakTest::testsDir() + "/tools/report_sequence.sh\" {\n" +
                             argumentKeys + "      }\n")));
  ASSERT_TRUE(SeatrakTest::runTestPolls(install, 1));
  // The line that names the server is passed over without a warning.
  EXPECT_EQ(std::string::npos, install.logText().find("(10.12.46)")) << install.logText();
  const std::string log = install.dataLogOf("LS-DYNA");
  const std::vector<Row> records = recordsOf(log);
  ASSERT_FALSE(records.empty()) << install.logText();

  std::smatch host;
  std::smatch port;
  ASSERT_TRUE(std::regex_search(server, host, std::regex(R"(HOSTNAME:\s*(\S+))")));
  ASSERT_TRUE(std::regex_search(server, port, std::regex(R"(PORT:\s*(\S+))")));
  EXPECT_EQ(std::vector<std::string>{port[1].str() + "@" + host[1].str()},
            headerValues(log, "poller.serverlist"));

  // Every row of 7 or 12 fields in a table is a program, up to the row that closes the table;
  // the users listed under a program are not, and must not end the table.
  bool inTable = false;
  int programs = 0;
  for (const std::string& line : lines(licenses)) {
    const std::vector<std::string> fields = words(line);
    if (fields.empty()) continue;
    if (fields[0] == "PROGRAM" || fields[0] == "LICENSE") {
      inTable = fields[0] == "PROGRAM";
      continue;
    }
    if (!inTable || fields[0].find_first_not_of('-') == std::string::npos) continue;
    if (fields.size() != 7 && fields.size() != 12) continue;
    ++programs;
    bool found = false;
    for (const Row& record : records) {
      found =
          found || (record.size() > kFeatureLicensesField && record[kFeatureField] == fields[0] &&
                    record[kFeatureLicensesField] == fields[4]);
    }
    EXPECT_TRUE(found) << line;
  }
  EXPECT_GT(programs, 0) << "the example licence information has no program row";

  // Every line of a section but the column titles and the rule is a program of the section;
  // the line that names the server stands above the sections.
  int kind = 0;
  int usages = 0;
  for (const std::string& line : lines(usage)) {
    const std::vector<std::string> fields = words(line);
    if (trimmed(line) == "Running Programs") kind = 1;
    if (trimmed(line) == "Queued Programs") kind = 2;
    if (fields.size() < 3 || fields[0] == "User" || fields[0] == "No" ||
        fields[0].find_first_not_of('-') == std::string::npos ||
        trimmed(line).rfind("Using user specified server ", 0) == 0) {
      continue;
    }
    ++usages;
    ASSERT_NE(0, kind) << "the example usage has a program outside a section: " << line;
    const std::size_t at = fields[1].find('@');
    ASSERT_NE(std::string::npos, at) << line;
    EXPECT_TRUE(hasEntry(records, {{kFeatureField, fields[2]},
                                   {kind == 1 ? kLicensesField : kQueuedField, fields.back()},
                                   {kUserField, fields[0]},
                                   {kHostField, fields[1].substr(at + 1)}}))
        << line;
  }
  EXPECT_GT(usages, 0) << "the example usage has no program line";
}

// ---------------------------------------------------------------- settings, options, messages

// Every text of the program's own sources (tests left out), to look for names in.
std::string programSources() {
  std::string text;
  for (const char* tree : {"/libraries", "/programs/seatrak"}) {
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(SeatrakTest::sourceDir() + tree)) {
      const std::string path = entry.path().string();
      if (!entry.is_regular_file() || path.find("/tests/") != std::string::npos) continue;
      const std::string suffix = entry.path().extension().string();
      if (suffix == ".cpp" || suffix == ".h") text += ZorvatTest::readFile(path);
    }
  }
  return text;
}

TEST_F(ReferenceDocs, SettingsStoreKeysAndVariablesAreNamedByTheProgram) {
  const std::string sources = programSources();
  for (const char* mark : {"settings-store", "environment"}) {
    for (const Row& row : configuration_.table(mark)) {
      const std::string name = code(row.at(0));
      EXPECT_NE(std::string::npos, sources.find("\"" + name + "\""))
          << "configuration.md lists \"" << name << "\" (" << mark
          << "), which no source of the program names";
    }
  }
}

// The command-line parser alone, without a start-up.
class OptionParser : public Zorvat::Seatrak {
 public:
  explicit OptionParser(const std::vector<std::string>& words) : Seatrak(Blank{}) {
    SeatrakTest::CommandLine line(words);
    Zorvat::OptionList::List list;
    Zorvat::OptionList::parse(line.argc(), line.argv(), list);
    parseOptions(list);
  }
  // Whether the option was taken as one: a value it cannot read is another matter.
  bool takesOption() const {
    return getStartupError().find("Invalid command line option") == std::string::npos;
  }
};

// The documented options, the options of the usage text and the options the program takes
// are one and the same set: the usage text once offered -O, which the program refuses, and
// hid -# and -?, which it takes.
TEST_F(ReferenceDocs, DocumentedOptionsAreAccepted) {
  std::set<std::string> accepted;
  for (char letter = '!'; letter <= '~'; ++letter) {
    // A hyphen makes a long option, and quotes enclose a value.
    if (letter == '-' || letter == '"' || letter == '\'') continue;
    const std::string option = std::string("-") + letter;
    if (OptionParser({option, "1"}).takesOption()) accepted.insert(option);
  }

  std::set<std::string> documented;
  for (const Row& row : configuration_.table("options")) {
    const std::string option = code(row.at(0));
    EXPECT_EQ(2u, option.size()) << option;
    documented.insert(option);
  }
  EXPECT_EQ(accepted, documented) << "the options table of configuration.md";

  std::set<std::string> inUsage;
  static const std::regex optionLine(R"(^  (-\S)[ ,].*)");
  for (const std::string& line : lines(Zorvat::Seatrak::getUsageText())) {
    std::smatch match;
    if (std::regex_match(line, match, optionLine)) inUsage.insert(match[1].str());
  }
  EXPECT_EQ(accepted, inUsage) << Zorvat::Seatrak::getUsageText();

  // Of the long options, only --help is taken, and both name it.
  const OptionParser help({"--help"});
  EXPECT_TRUE(help.helpRequested() && help.getStartupError().empty());
  EXPECT_FALSE(OptionParser({"--version"}).takesOption());
  EXPECT_NE(std::string::npos, Zorvat::Seatrak::getUsageText().find("--help"));
  bool helpDocumented = false;
  for (const Row& row : configuration_.table("options")) {
    const std::vector<std::string> names = codes(row.at(0));
    helpDocumented =
        helpDocumented || std::find(names.begin(), names.end(), "--help") != names.end();
  }
  EXPECT_TRUE(helpDocumented) << "the options table of configuration.md does not name --help";
}

TEST(ReferenceLogMessages, EveryCatalogueMessageIsDocumentedWithItsText) {
  const ReferenceDoc doc("log-messages.md");
  ASSERT_TRUE(doc.loaded()) << "docs/log-messages.md";
  std::map<std::string, std::string> documented;
  for (const Row& row : doc.table("messages")) {
    if (row.size() >= 3) documented[code(row[0])] = row[2];
  }
  static const std::regex message(R"(^\s*(\d+)\s*:\s*(.*)$)");
  for (const auto& [file, module] :
       {std::pair<std::string, std::string>{"seatrak.mess", "12"}, {"configuration.mess", "01"}}) {
    const std::string text =
        ZorvatTest::readFile(SeatrakTest::sourceDir() + "/programs/seatrak/LogMessages/" + file);
    ASSERT_FALSE(text.empty()) << file;
    for (const std::string& line : lines(text)) {
      std::smatch match;
      if (line.rfind("//", 0) == 0 || !std::regex_match(line, match, message)) continue;
      std::string number = match[1].str();
      if (number.size() < 2) number.insert(0, "0");
      const std::string id = "(10." + module + "." + number + ")";
      const auto found = documented.find(id);
      if (found == documented.end()) {
        ADD_FAILURE() << "log-messages.md does not list message " << id << " of " << file;
      } else {
        EXPECT_EQ(trimmed(match[2].str()), found->second) << "the text of message " << id;
      }
    }
  }
}

// The message a code's exception gives, as "Module: text (Code: m.c)".
std::string messageOf(int module, int number) {
  switch (module) {
    case 1:
      return Zorvat::ConfigException(number).getMessage();
    case 4:
      return Zorvat::TimeException(number).getMessage();
    case 12:
      return Zorvat::SeatrakException(number).getMessage();
    case 60:
      return Zorvat::FileException(number).getMessage();
    case 61:
      return Zorvat::JobException(number).getMessage();
    default:
      return "";
  }
}

TEST(ReferenceLogMessages, CodeTableGivesEveryCodeWithItsText) {
  const ReferenceDoc doc("log-messages.md");
  ASSERT_TRUE(doc.loaded()) << "docs/log-messages.md";
  std::set<std::string> documented;
  for (const Row& row : doc.table("codes")) {
    const std::string name = code(row.at(0));
    documented.insert(name);
    const std::size_t dot = name.find('.');
    ASSERT_NE(std::string::npos, dot) << name;
    const int module = std::stoi(name.substr(0, dot));
    const std::string message = messageOf(module, std::stoi(name.substr(dot + 1)));
    EXPECT_NE(std::string::npos, message.find(": " + row.at(1) + " (Code: " + name + ")"))
        << "log-messages.md gives the code " << name << " the text \"" << row.at(1)
        << "\"; the program says \"" << message << "\"";
  }
  // A code with a text of its own must be in the table; "No exception!" is no failure.
  for (const int module : {1, 4, 12, 60, 61}) {
    for (int number = 0; number < 64; ++number) {
      const std::string message = messageOf(module, number);
      if (message.find("Unknown error") != std::string::npos ||
          message.find("No exception!") != std::string::npos) {
        continue;
      }
      const std::string name = std::to_string(module) + "." + std::to_string(number);
      EXPECT_EQ(1u, documented.count(name))
          << "log-messages.md does not list the code " << name << ": " << message;
    }
  }
}

}  // namespace
