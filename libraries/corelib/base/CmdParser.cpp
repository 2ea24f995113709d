/*
 * Definitions go through specify into two stores: options in a set ordered by
 * ArgumentSpec::compare, and plain arguments in a vector kept in definition order. A parse copies
 * the words, clears earlier results and walks the words with a ParserArgs cursor. handleWord sends
 * each word to the option, name=value or plain handler, and recordOption may consume the words
 * after an option as its value. Options found go into a set that keeps the first of equal entries,
 * and plain values into a vector read back through a cursor. The usage text is rebuilt from the
 * definitions on every call.
 */
#include "corelib/base/CmdParser.h"

#include <algorithm>

#include "corelib/base/StringSplitter.h"
#include "corelib/base/StringTools.h"
#include "corelib/ims/Logger.h"

// The release texts shown by --version and --revision; the build passes the real ones.
#ifndef REL_VERSION
#define REL_VERSION "0.0.0.0"
#endif
#ifndef REL_REVISION
#define REL_REVISION "0"
#endif

namespace ZorvatCorelib {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Only double quotes enclose an option value; an apostrophe may belong to the value.
void removeDoubleQuotes(std::string& value) {
  // At least two characters are needed, so a lone '"' is kept; only the outer pair is removed, so
  // ""x"" becomes "x".
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
}

}  // namespace

const std::uint32_t CmdParser::LineWidth = 60;

// Kind decides first, so the same character under two kinds makes two distinct entries; 'x' as
// OptionOnly sorts before 'x' as OptionWithValue.
int CmdParser::ArgumentSpec::compare(const ArgumentSpec& other) const {
  if (argType != other.argType) return argType < other.argType ? -1 : 1;
  if (shortOpt != other.shortOpt) {
    // 0 means no character, so it sorts after every real character instead of before them.
    if (shortOpt == 0) return 1;
    if (other.shortOpt == 0) return -1;
    return static_cast<unsigned char>(shortOpt) < static_cast<unsigned char>(other.shortOpt) ? -1
                                                                                             : 1;
  }
  if (longName != other.longName) {
    if (longName.empty()) return 1;
    if (other.longName.empty()) return -1;
    return longName.compare(other.longName) < 0 ? -1 : 1;
  }
  return 0;
}

CmdParser::CmdParser() : versionText_(REL_VERSION), revisionText_(REL_REVISION) {}

CmdParser::CmdParser(const std::string& programName, bool standardOptions) : CmdParser() {
  init(programName, standardOptions, false, false);
}

CmdParser::~CmdParser() = default;

void CmdParser::init(const std::string& programName, bool standardOptions, bool lenient,
                     bool configOptions) {
  // A second call, even with other arguments, changes nothing: the program name, lenient mode and
  // standard options of the first call remain.
  if (initialised_) return;
  programName_ = programName;
  if (standardOptions) {
    specifyOptionOnlyArg("Display this help text", '?', "help");
    if (!versionText_.empty()) specifyOptionOnlyArg("Display version information", 0, "version");
    if (!revisionText_.empty()) {
      specifyOptionOnlyArg("Display SVN revision information", 0, "revision");
    }
    specifyOptionWithValueArg("Set debug level", 0, "debug", {});
    if (configOptions) {
      specifyOptionWithValueArg("Specify configuration file explicitly", 'c', "", {});
      specifyOptionWithValueArg("Specify alternate file registry", 0, "filereg", {});
    }
  }
  lenient_ = lenient;
  initialised_ = true;
}

// ------------------------------------------------------------------------------ definitions

bool CmdParser::specify(const std::string& docText, int argType, char shortOpt,
                        const std::string& longName, const std::set<std::string>& fixedValues) {
  ArgumentSpec spec;
  // This is the count of options accepted so far, and a rejected definition adds nothing, so
  // option indices stay distinct and follow call order, which getUsageText sorts by.
  spec.specIndex = static_cast<std::uint32_t>(optionSpecs_.size());
  spec.argType = argType;
  spec.shortOpt = shortOpt;
  spec.longName = longName;
  spec.fixedValues = fixedValues;
  spec.docText = docText;
  if (argType == ValueArg) {
    if (shortOpt != 0 || !longName.empty() || !fixedValues.empty()) return false;
    valueSpecs_.push_back(std::move(spec));
    return true;
  }
  if (argType < OptionOnly || argType > Remainder) return false;
  // Only OptionFixedValue must list values, and recordOption checks the values only for that kind.
  if (argType == OptionFixedValue && fixedValues.empty()) return false;
  if (shortOpt == 0 && longName.empty()) return false;
  // Insert fails when compare calls the entries equal, that is, same kind, character and long
  // name; the doc text is ignored.
  if (!optionSpecs_.insert(spec).second) return false;
  // Leaves room for "    --" + name + " <arg>" (name length + 12) before the doc column at
  // optionColumn_ + 9; "filereg" (7) gives 11 and a column of 20, one past "    --filereg <arg>".
  optionColumn_ = std::max(optionColumn_, static_cast<std::uint32_t>(longName.size() + 4));
  return true;
}

bool CmdParser::specifyValueArg(const std::string& docText) {
  return specify(docText, ValueArg, 0, "", {});
}

bool CmdParser::specifyOptionOnlyArg(const std::string& docText, char shortOpt,
                                     const std::string& longName) {
  return specify(docText, OptionOnly, shortOpt, longName, {});
}

bool CmdParser::specifyOptionWithValueArg(const std::string& docText, char shortOpt,
                                          const std::string& longName,
                                          const std::set<std::string>& fixedValues) {
  return specify(docText, OptionWithValue, shortOpt, longName, fixedValues);
}

bool CmdParser::specifyRequiredOptionWithFixedValuesArg(const std::string& docText, char shortOpt,
                                                        const std::string& longName,
                                                        const std::set<std::string>& fixedValues) {
  return specify(docText, OptionFixedValue, shortOpt, longName, fixedValues);
}

bool CmdParser::specifyOptionEqualsValue(const std::string& docText, const std::string& name) {
  return specify(docText, OptionEquals, 0, name, {});
}

bool CmdParser::specifyRemainder(const std::string& docText, const std::string& name) {
  return specify(docText, Remainder, 0, name, {});
}

void CmdParser::addDocLine(std::string line) {
  const std::size_t indentEnd = line.find_first_not_of(" \t\n");
  const std::string indent = line.substr(0, std::min(indentEnd, line.size()));
  // Breaks are looked for between these positions, so that no piece gets very short.
  constexpr std::size_t kLowestBreak = 31;
  while (line.size() > LineWidth) {
    std::size_t brk = std::string::npos;
    // The scan runs from position LineWidth down to 31, so a piece is 31 to 60 characters, one
    // more when it ends in a dash or backslash; a 75-character line whose last blank in range is
    // at 52 sends out 52 characters and continues with the indent plus the rest.
    for (std::size_t p = LineWidth; p >= kLowestBreak; --p) {
      const char c = line[p];
      if (c == ' ' || c == '\n' || c == '\t' || c == '-' || c == '\\') {
        brk = p;
        break;
      }
    }
    // With no break character in that range, the remainder goes out whole, however long it is.
    if (brk == std::string::npos) break;
    std::string rest;
    // A dash or backslash stays at the end of the first piece; a blank, tab or line end at the
    // break is handed to trimLeft with the rest.
    if (line[brk] == '-' || line[brk] == '\\') {
      docLines_.push_back(line.substr(0, brk + 1));
      rest = line.substr(brk + 1);
    } else {
      docLines_.push_back(line.substr(0, brk));
      rest = line.substr(brk);
      StringTools::trimLeft(rest, true);
    }
    std::string next = indent + rest;
    // A wide indent could give a continuation as long as the line it came from.
    if (next.size() >= line.size()) {
      // The rest is stored without the indent and wrapping stops, so the loop cannot spin on a
      // line that never shrinks.
      line = rest;
      break;
    }
    line = std::move(next);
  }
  docLines_.push_back(std::move(line));
}

// ---------------------------------------------------------------------------------- parsing

std::vector<std::string> CmdParser::convert(int argc, const char* const* argv) {
  std::vector<std::string> words;
  // Null entries are dropped, which moves later words forward, possibly into the executable's
  // place.
  if (argv == nullptr) return words;
  for (int i = 0; i < argc; ++i) {
    if (argv[i] != nullptr) words.emplace_back(argv[i]);
  }
  return words;
}

std::vector<std::string> CmdParser::convert(const std::string& commandLine) {
  return StringSplitter::splitArgString(commandLine, false);
}

bool CmdParser::parse(int argc, const char* const* argv, std::string& text,
                      const std::string& skip) {
  return parse(convert(argc, argv), text, skip);
}

bool CmdParser::parse(const std::string& commandLine, std::string& text, const std::string& skip) {
  return parse(convert(commandLine), text, skip);
}

bool CmdParser::parse(const std::vector<std::string>& words, std::string& text,
                      const std::string& skip) {
  // Only results are cleared; definitions stay, including placeholders that an earlier lenient
  // parse appended.
  argWords_ = words;
  parsedOptions_.clear();
  parsedValues_.clear();
  valueCursor_ = 0;
  // A word is passed over only on an exact match, at any position and even after "--";
  // recordOption can still take a skip word as a value.
  const std::list<std::string> skipList = StringSplitter::toList(
      skip, ',',
      StringSplitter::SplitTrim | StringSplitter::SplitSkipEmpty | StringSplitter::SplitQuoted);
  const std::set<std::string> skipWords(skipList.begin(), skipList.end());

  ParserArgs args;
  args.words = &argWords_;
  args.error = &text;
  if (!programName_.empty()) {
    // With a program name, the first word is the executable and is never checked against options
    // or skip words.
    if (argWords_.empty()) {
      text = "Missing executable argument";
      return false;
    }
    exeWord_ = argWords_.front();
    args.currentWord = 1;
  }
  while (args.currentWord < argWords_.size()) {
    if (skipWords.count(argWords_[args.currentWord]) != 0) {
      ++args.currentWord;
      continue;
    }
    if (!handleWord(args)) return false;
  }

  // Only one of these is acted on, in this order: "-? --version" yields the usage text, and
  // --debug applies only when none of the other three was given.
  if (findParsed('?') != nullptr) {
    text = getUsageText();
  } else if (findParsed("version") != nullptr) {
    text = versionText_;
  } else if (findParsed("revision") != nullptr) {
    text = revisionText_;
  } else if (const ArgumentDef* debug = findParsed("debug")) {
    const int level = Logger::mapDebugLevel(debug->argValue);
    // Only a level below 9 from mapDebugLevel replaces Logger::MainLevel.
    if (level < 9) Logger::MainLevel = level;
  }
  valueCursor_ = 0;
  return true;
}

bool CmdParser::handleWord(ParserArgs& args) {
  // A copy: handling may consume further words, but never changes the list.
  const std::string word = (*args.words)[args.currentWord];
  // Empty words and a single dash are dropped outright and never become value arguments.
  if (word.empty() || word == "-") {
    ++args.currentWord;
    return true;
  }
  if (args.optionsAllowed) {
    // After "--", every later word is plain, including those with dashes or '='.
    if (word == "--") {
      args.optionsAllowed = false;
      ++args.currentWord;
      return true;
    }
    // The word has at least two characters here because "-" was handled above, so handleOptionWord
    // may read word[1].
    if (word[0] == '-') {
      ++args.currentWord;
      return handleOptionWord(args, word);
    }
    if (isOptionEquals(word)) {
      ++args.currentWord;
      return handleEqualsWord(args, word);
    }
  }
  ++args.currentWord;
  return handlePlainWord(args, word);
}

bool CmdParser::handleOptionWord(ParserArgs& args, const std::string& word) {
  std::string current = word;
  for (;;) {
    args.pendingShorts.clear();
    std::string name;
    SpecSet::const_iterator spec;
    // "--name" is looked up whole, so "--debug=3" searches for "debug=3". A single dash starts a
    // cluster: "-abc" looks up 'a' and leaves "bc" pending.
    if (current.compare(0, 2, "--") == 0) {
      name = current.substr(2);
      spec = findOpt(name);
    } else {
      name = std::string(1, current[1]);
      args.pendingShorts = current.substr(2);
      spec = findOpt(current[1]);
    }
    if (spec == optionSpecs_.end()) {
      // In lenient mode the unresolved part becomes a plain value: for "-xq" with only x defined,
      // x is recorded and "-q" becomes a value.
      if (lenient_) return handlePlainWord(args, current);
      *args.error = "Unknown option '" + name + "'";
      return false;
    }
    if (!recordOption(args, *spec, name)) return false;
    if (args.pendingShorts.empty()) return true;
    current = "-" + args.pendingShorts;
  }
}

bool CmdParser::recordOption(ParserArgs& args, const ArgumentSpec& spec, const std::string& name) {
  ArgumentDef def;
  static_cast<ArgumentSpec&>(def) = spec;
  if (spec.argType == OptionOnly) {
    parsedOptions_.insert(std::move(def));
    return true;
  }
  // A value-taking option must end its cluster: "-cx" fails when c takes a value, while "-xc
  // value" works.
  if (!args.pendingShorts.empty()) {
    *args.error = "Option '" + name + "' requires argument but is located inside an options token";
    return false;
  }
  const std::vector<std::string>& words = *args.words;
  if (args.currentWord >= words.size()) {
    *args.error = "Missing argument to '" + name + "' option";
    return false;
  }
  // The next word is taken as it is, even when it starts with a dash or is a skip word; handleWord
  // never sees words consumed here.
  std::string value = words[args.currentWord++];
  if (spec.argType == Remainder) {
    // A remainder takes every later word, "--" included, joined by single blanks and with its
    // quotes kept.
    while (args.currentWord < words.size()) {
      value += ' ';
      value += words[args.currentWord++];
    }
  } else {
    // Fixed values are matched before quotes are removed, so a quoted word matches only an entry
    // listed with its quotes.
    if (spec.argType == OptionFixedValue && spec.fixedValues.count(value) == 0) {
      *args.error = "Invalid argument to '" + name + "' option";
      return false;
    }
    removeDoubleQuotes(value);
  }
  def.argValue = std::move(value);
  // A repeated option keeps its first value.
  parsedOptions_.insert(std::move(def));
  return true;
}

bool CmdParser::handleEqualsWord(ParserArgs& args, const std::string& word) {
  // The value is everything after the first '=', unchanged, so "mode=a=b" gives the name mode and
  // the value "a=b".
  const std::size_t eq = word.find('=');
  const std::string name = word.substr(0, eq);
  const SpecSet::const_iterator spec = findOpt(name);
  // Unlike an unknown dashed option, an unknown name=value word is an error even in lenient mode.
  if (spec == optionSpecs_.end()) {
    *args.error = "Unknown option '" + name + "'";
    return false;
  }
  if (spec->argType != OptionEquals) {
    *args.error = "Option '" + name + "' must be option=value";
    return false;
  }
  ArgumentDef def;
  static_cast<ArgumentSpec&>(def) = *spec;
  def.argValue = word.substr(eq + 1);
  parsedOptions_.insert(std::move(def));
  return true;
}

bool CmdParser::handlePlainWord(ParserArgs& args, const std::string& word) {
  // In lenient mode a surplus word gets a new placeholder with empty doc text; it stays defined
  // for later parses and appears as " <>" in the usage line.
  if (args.nextValueSpec >= valueSpecs_.size()) {
    if (!lenient_) {
      *args.error = "Too many arguments";
      return false;
    }
    ArgumentSpec extra;
    extra.specIndex = static_cast<std::uint32_t>(valueSpecs_.size());
    valueSpecs_.push_back(extra);
  }
  ArgumentDef def;
  static_cast<ArgumentSpec&>(def) = valueSpecs_[args.nextValueSpec++];
  def.argValue = word;
  parsedValues_.push_back(std::move(def));
  return true;
}

bool CmdParser::isOptionEquals(const std::string& word) {
  const std::size_t eq = word.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  // Letters and underscores may appear anywhere, digits only after the first character: "a1=x"
  // qualifies, while "1a=x", "=x" and "a-b=x" do not.
  for (std::size_t i = 0; i < eq; ++i) {
    const char c = word[i];
    if (isAsciiLetter(c) || c == '_' || (i > 0 && isAsciiDigit(c))) continue;
    return false;
  }
  return true;
}

bool CmdParser::getExeDef(const std::vector<std::string>& words, std::size_t& position) {
  if (programName_.empty()) return true;
  if (position >= words.size()) return false;
  exeWord_ = words[position++];
  return true;
}

void CmdParser::addArgument(std::string& word, std::vector<std::string>& words) {
  if (word.empty()) return;
  removeDoubleQuotes(word);
  words.push_back(word);
  word.clear();
}

// ---------------------------------------------------------------------------------- queries

CmdParser::SpecSet::const_iterator CmdParser::findOpt(char shortOpt) const {
  // A linear scan in compare order returns the first match, so when two kinds share a character
  // the lower kind wins.
  if (shortOpt == 0) return optionSpecs_.end();
  return std::find_if(optionSpecs_.begin(), optionSpecs_.end(),
                      [shortOpt](const ArgumentSpec& s) { return s.shortOpt == shortOpt; });
}

CmdParser::SpecSet::const_iterator CmdParser::findOpt(const std::string& longName) const {
  if (longName.empty()) return optionSpecs_.end();
  return std::find_if(optionSpecs_.begin(), optionSpecs_.end(),
                      [&longName](const ArgumentSpec& s) { return s.longName == longName; });
}

const CmdParser::ArgumentDef* CmdParser::findParsed(char shortOpt) const {
  if (shortOpt == 0) return nullptr;
  for (const ArgumentDef& def : parsedOptions_) {
    if (def.shortOpt == shortOpt) return &def;
  }
  return nullptr;
}

const CmdParser::ArgumentDef* CmdParser::findParsed(const std::string& longName) const {
  if (longName.empty()) return nullptr;
  for (const ArgumentDef& def : parsedOptions_) {
    if (def.longName == longName) return &def;
  }
  return nullptr;
}

bool CmdParser::haveOption(char shortOpt) const { return findParsed(shortOpt) != nullptr; }

bool CmdParser::haveOption(const std::string& longName) const {
  return findParsed(longName) != nullptr;
}

namespace {

bool valueOf(const CmdParser::ArgumentDef* def, std::string& value) {
  if (def == nullptr) return false;
  // A flag clears value and answers false; an option that was not given leaves value untouched.
  if (def->argType == CmdParser::OptionOnly) {
    value.clear();
    return false;
  }
  value = def->argValue;
  return true;
}

bool mappedValueOf(const CmdParser::ArgumentDef* def, int& value,
                   const std::map<std::string, int>& map) {
  if (def == nullptr || def->argType == CmdParser::OptionOnly) return false;
  const auto found = map.find(def->argValue);
  if (found == map.end()) return false;
  value = found->second;
  return true;
}

}  // namespace

bool CmdParser::getOptionValue(char shortOpt, std::string& value) const {
  return valueOf(findParsed(shortOpt), value);
}

bool CmdParser::getOptionValue(const std::string& longName, std::string& value) const {
  return valueOf(findParsed(longName), value);
}

bool CmdParser::getOptionValue(char shortOpt, int& value,
                               const std::map<std::string, int>& map) const {
  return mappedValueOf(findParsed(shortOpt), value, map);
}

bool CmdParser::getOptionValue(const std::string& longName, int& value,
                               const std::map<std::string, int>& map) const {
  return mappedValueOf(findParsed(longName), value, map);
}

bool CmdParser::getNextValueArg(std::string& value) {
  // Each call advances the cursor, which parse rewinds to the start.
  if (valueCursor_ >= parsedValues_.size()) return false;
  value = parsedValues_[valueCursor_++].argValue;
  return true;
}

// ------------------------------------------------------------------------------- usage text

std::string CmdParser::getUsageText() const {
  std::string text = "Usage:";
  if (!programName_.empty()) text += " " + programName_;
  if (!optionSpecs_.empty()) text += " [options]";
  for (const ArgumentSpec& value : valueSpecs_) text += " <" + value.docText + ">";

  if (!optionSpecs_.empty()) {
    text += "\nOptions:\n";
    std::vector<const ArgumentSpec*> ordered;
    ordered.reserve(optionSpecs_.size());
    for (const ArgumentSpec& spec : optionSpecs_) ordered.push_back(&spec);
    // Set order would group options by kind; sorting by specIndex lists them in the order they
    // were defined.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const ArgumentSpec* a, const ArgumentSpec* b) { return a->specIndex < b->specIndex; });
    const std::size_t docColumn = optionColumn_ + 9;
    // Fixed-value lists line up with the doc text; keep some room however wide the column.
    const std::size_t listWidth = std::max<std::size_t>(
        LineWidth + 9 > optionColumn_ ? LineWidth + 9 - optionColumn_ : 0, 10);
    bool first = true;
    for (const ArgumentSpec* spec : ordered) {
      if (!first) text += "\n";
      first = false;
      // Every kind from OptionWithValue up takes a value, so fixed-value, equals and remainder
      // options all show <arg> in their dashed forms.
      const bool takesValue = spec->argType >= OptionWithValue;
      std::string entry = "  ";
      if (spec->shortOpt != 0) {
        entry += '-';
        entry += spec->shortOpt;
        if (takesValue) entry += " <arg>";
        // With both a character and a name, the short form gets its own line and the long form
        // follows on the next line, indented by four.
        if (!spec->longName.empty()) {
          text += entry + "\n";
          entry = "    --" + spec->longName;
          if (takesValue) entry += " <arg>";
        }
      } else if (spec->argType == OptionEquals) {
        entry += spec->longName + "=<value>";
      } else {
        entry += "--" + spec->longName;
        if (takesValue) entry += " <arg>";
      }
      if (entry.size() < docColumn) entry.append(docColumn - entry.size(), ' ');
      entry += ": " + spec->docText;
      if (!spec->fixedValues.empty()) {
        std::string list = "(One of: ";
        bool firstValue = true;
        for (const std::string& v : spec->fixedValues) {
          if (!firstValue) list += ", ";
          firstValue = false;
          list += v;
        }
        list += ")";
        const StringTools::LineSizeSearcher searcher(static_cast<std::uint32_t>(listWidth));
        // This indent puts list lines just after ": ", and with listWidth they end near column
        // LineWidth + 20; optionColumn_ 11 gives an indent of 22 and a width of 58.
        const std::string lead = "\n" + std::string(optionColumn_ + 11, ' ');
        std::size_t start = 0;
        std::size_t position = 0;
        std::size_t length = 0;
        // Each piece runs from start up to the break position the searcher reports, and the search
        // resumes past the break's length; a piece that is only a line end is skipped.
        while (start < list.size() && searcher(position, length, list, start, std::string::npos)) {
          std::string piece = list.substr(start, position - start);
          start = position + length;
          if (piece == "\n") continue;
          entry += lead + piece;
        }
      }
      text += entry;
    }
  }
  if (!docLines_.empty()) {
    text += "\n";
    for (const std::string& line : docLines_) text += "\n" + line;
  }
  // text always holds at least "Usage:", so back() is safe, and the result always ends with a line
  // end.
  if (text.back() != '\n') text += "\n";
  return text;
}

}  // namespace ZorvatCorelib
