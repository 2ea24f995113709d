#include <cstdint>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/TimeSpan.h"
#include "seatrak/LicenseTypeRegistry.h"
#include "seatrak/Seatrak.h"

namespace Zorvat {

namespace {

// What an option's value must be; the run refuses a value it cannot read rather than guess.
enum class ValueForm {
  kText,            // any text but none
  kDuration,        // a time span in its strict form, or a whole number of seconds; not negative
  kSignedDuration,  // the same, also negative
  kNumber,          // a whole number
  kSeconds,         // a whole number of seconds
  kDataLogVersion,  // a data-log version this build writes
};

struct LetterRow {
  char letter;
  int id;
  ValueForm form;
  // What a text value is, for the line that asks for one: "Option -s needs a value: <this>."
  const char* text;
};

// Every option letter but F and L, which have rules of their own, and h, which asks for help.
constexpr LetterRow kLetters[] = {
    {'s', Seatrak::kServerName, ValueForm::kText, "a licence-server name"},
    {'X', Seatrak::kSelectEntry, ValueForm::kText,
     "a type key, or a type key, '|' and an entry name"},
    {'a', Seatrak::kAgentName, ValueForm::kText, "an agent name"},
    {'d', Seatrak::kDebugLevel, ValueForm::kNumber, ""},
    {'l', Seatrak::kLogSeverity, ValueForm::kText, "a severity"},
    {'D', Seatrak::kDataDir, ValueForm::kText, "a folder"},
    {'P', Seatrak::kPrimeTimeFile, ValueForm::kText, "a file"},
    {'i', Seatrak::kInterval, ValueForm::kDuration, ""},
    {'I', Seatrak::kServerIp, ValueForm::kText, "IP addresses"},
    {'M', Seatrak::kServerMac, ValueForm::kText, "a MAC address"},
    {'T', Seatrak::kTempFile, ValueForm::kText, "a file"},
    {'t', Seatrak::kTimeout, ValueForm::kDuration, ""},
    {'f', Seatrak::kFileBaseName, ValueForm::kText, "a file base name"},
    {'p', Seatrak::kPeriod, ValueForm::kDuration, ""},
    {'o', Seatrak::kOffset, ValueForm::kSignedDuration, ""},
    {'x', Seatrak::kIncludeExclude, ValueForm::kText, "a file"},
    {'m', Seatrak::kAbaqusMapFile, ValueForm::kText, "a file"},
    {'c', Seatrak::kConfigurationFile, ValueForm::kText, "a configuration file"},
    {'v', Seatrak::kDataLogVersion, ValueForm::kDataLogVersion, ""},
    {'#', Seatrak::kTestPolls, ValueForm::kNumber, ""},
    {'?', Seatrak::kTestInterval, ValueForm::kSeconds, ""},
};

// What -L needs, for the line that asks for it.
constexpr char kLicenseFilesText[] = "licence files, ';'-separated";

// The oldest data-log version this build writes; the newest is its default.
constexpr long kOldestDataLogVersion = 21;

// The option identifier of each type name that -F takes. Which names these are is the
// factory's business: a name counts only while the type table has a class for it.
struct ForcedType {
  const char* name;
  int id;
};

constexpr ForcedType kForcedTypes[] = {
    {"Flex", Seatrak::kForceFlex},
    {"Abaqus", Seatrak::kForceAbaqus},
    {"LUM", Seatrak::kForceLum},
    {"SimpleFlex", 5},
    {"ClearCase", 6},
    {"TerminalServer", 7},
    {"SelectiveFlex", 8},
    {"Sentinel", 9},
    {"RLM", 10},
    {"EOD", 11},
    {"MathLM", 12},
    {"LM-X", 13},
    {"GreenHill", 14},
    {"STI", 15},
    {"SlickEdit", 16},
    {"Vector", 17},
    {"DSLS", 18},
    {"LS-DYNA", 19},
    {"GenericLicense", 20},
    {"EasyCopy", 21},
    {"Beta", 22},
    {"SPLM", 23},
    {"GNS", 24},
    {"Altair", Seatrak::kForceLast},
};

const LetterRow* letterRow(char letter) {
  for (const LetterRow& row : kLetters) {
    if (row.letter == letter) return &row;
  }
  return nullptr;
}

// The identifier of a -F value; -1 for a value that names no type this build polls.
int forcedTypeId(const std::string& value) {
  const LicenseTypeClass* row = LicenseTypeRegistry::find(value);
  if (row == nullptr || row->create == nullptr) return -1;
  for (const ForcedType& type : kForcedTypes) {
    if (value == type.name) return type.id;
  }
  return -1;
}

// The seconds a duration text stands for, exactly: a time span in its strict form, or one or
// more decimal digits (a number too large for 64 bits reads as its largest value). False for
// text of any other form. The range is the caller's business: a span wraps within 32 bits.
bool durationSeconds(const std::string& text, std::int64_t& seconds) {
  if (TimeSpan::isStrictText(text)) {
    seconds = TimeSpan::exactSeconds(text);
    return true;
  }
  if (text.empty()) return false;
  constexpr std::int64_t kSaturated = std::int64_t{1} << 62;
  std::int64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number >= kSaturated / 10 ? kSaturated : number * 10 + (c - '0');
  }
  seconds = number;
  return true;
}

// One or more decimal digits, and no more than the 32-bit range that spans are kept in.
bool readWholeNumber(const std::string& text, long& value) {
  constexpr std::int64_t kLargest = 2147483647;
  if (text.empty() || text.size() > 10) return false;
  std::int64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number > kLargest) return false;
  value = static_cast<long>(number);
  return true;
}

// What a value of the form is, for a message: "... is not <this>".
std::string formText(ValueForm form) {
  switch (form) {
    case ValueForm::kDuration:
    case ValueForm::kSignedDuration:
      return "a time span such as P5M or a number of seconds";
    case ValueForm::kNumber:
      return "a whole number";
    case ValueForm::kSeconds:
      return "a whole number of seconds";
    case ValueForm::kDataLogVersion:
      return "a data-log version from " + std::to_string(kOldestDataLogVersion) + " to " +
             std::to_string(LicenseType::kDefaultDataLogVersion);
    case ValueForm::kText:
      break;
  }
  return "";
}

// What is wrong with a value of the form, as "not <what it must be>"; "" when nothing is. A
// duration must also fit the 32-bit range of the spans it is kept in, and all but an offset
// must not be negative: a negative time-out fails every poll, a negative interval polls at
// every turn of the loop, and a negative period polls nothing.
std::string valueProblem(ValueForm form, const std::string& value) {
  long number = 0;
  std::int64_t seconds = 0;
  switch (form) {
    case ValueForm::kText:
      return "";
    case ValueForm::kDuration:
    case ValueForm::kSignedDuration: {
      if (!durationSeconds(value, seconds)) return "not " + formText(form);
      const std::int64_t lowest = form == ValueForm::kDuration ? 0 : -TimeSpan::kLargestSeconds;
      if (seconds >= lowest && seconds <= TimeSpan::kLargestSeconds) return "";
      return "not a span from " + std::to_string(lowest) + " to " +
             std::to_string(TimeSpan::kLargestSeconds) + " seconds";
    }
    case ValueForm::kNumber:
    case ValueForm::kSeconds:
      return readWholeNumber(value, number) ? "" : "not " + formText(form);
    case ValueForm::kDataLogVersion:
      return readWholeNumber(value, number) && number >= kOldestDataLogVersion &&
                     number <= LicenseType::kDefaultDataLogVersion
                 ? ""
                 : "not " + formText(form);
  }
  return "not " + formText(form);
}

// The error line of an option given without its value, e.g.
//   Option -t needs a value: a time span such as P5M or a number of seconds.
std::string missingValue(char letter, const std::string& what) {
  return std::string("Option -") + letter + " needs a value: " + what + ".";
}

// The error line of a value that an option cannot take, e.g.
//   Invalid value 'xyz' of option -t: not a time span such as P5M or a number of seconds.
std::string valueError(char letter, const std::string& value, const std::string& problem) {
  return "Invalid value '" + value + "' of option -" + letter + ": " + problem + ".";
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The usage text around the list of the types -F takes, which lies between the two parts.
// Every option the parser takes is listed, and no other.
constexpr const char* kUsageHead[] = {
    "Usage: seatrak [Options]",
    "",
    "Options:",
    "  -h, --help     Print this text.",
    "  -s <name>      License server name.",
    "  -X <key>|<name> License-type key and entry name from config.",
    "                 (Force specific config.) -X <key>: every entry of a key.",
    "  -L <files>     License file(s), ';'-separated. (Force Flex.)",
    "  -F <type>      Force license type, one of:",
};

constexpr const char* kUsageTail[] = {
    "  -a <name>      Seatrak agent name.",
    "  -I <IP>        IP address of license server. *",
    "  -M <MAC>       MAC address of license server. *",
    "",
    "  -d <level>     Debug level. (0-5).",
    "  -l <severity>  Ignored. (The log severity is log.global.severity.)",
    "",
    "  -D <dir>       Ignored. (The data directory is seatrak.working-dir.)",
    "  -f <name>      File base name. Default value is \"Seatrak\".",
    "  -P <file>      Read primetime definitions from <file>.",
    "  -T <file>      Temporary file, for exclusive use by Seatrak.",
    "  -x <file>      Include/exclude file.",
    "  -m <file>      Abaqus feature number-name map file.",
    "",
    "  -i <timespan>  The interval between each poll.",
    "                 Each poll's start time is aligned to the interval.",
    "  -t <timespan>  Timeout for LM status command.",
    "  -p <timespan>  Period for Seatrak to run.",
    "  -o <timespan>  Offset, to shift aligned poll time.",
    "                 A <timespan> is a time span such as P5M or P1H30M, or a",
    "                 number of seconds.",
    "",
    "  -c <conf-file> Configuration file. (For testing/debug only.)",
    "                 This will override default configuration file.",
    "  -v <version>   Set data log version (21 (=2.1) to 25 (=2.5)).",
    "",
    "  -# <polls>     Test run: this many polls, without a polling period.",
    "  -? <seconds>   Test run: seconds between the test polls. (Default 1.)",
    "",
    "(* = not configurable)",
    "Command line arguments override configuration values.",
    "",
    "Check debug log for messages.",
};

constexpr char kUsageIndent[] = "                 ";
constexpr std::size_t kUsageWidth = 79;

}  // namespace

void Seatrak::parseOptions(OptionList::List list) {
  bool first = true;
  for (const auto& [name, value] : list) {
    // The program path comes first, as a value without a name.
    const bool programPath = first && name.empty();
    first = false;
    if (programPath) continue;
    // Any later value without a name is a word that belongs to no option: a second value
    // ("-F RLM Vector") or a stray word.
    if (name.empty()) {
      addError("Invalid command line argument '" + value +
               "': it is neither an option nor the value of one.");
      return;
    }
    // Asking for help is no mistake: the usage text is the answer, and nothing is run.
    if (name == "h" || name == "help") {
      helpRequested_ = true;
      continue;
    }
    if (name.size() != 1) {
      addError("Invalid command line option '--" + name + "'.");
      return;
    }
    const char letter = name[0];
    if (letter == 'F') {
      std::string licenseFile;
      if (getOption(kLicenseFile, licenseFile) && !licenseFile.empty()) {
        addError("Cannot use both the -L option and the -F option.");
        continue;
      }
      const int id = forcedTypeId(value);
      if (id < 0) {
        const std::string types = "one of the licence types " + joined(forcedTypeNames());
        addError(value.empty() ? missingValue(letter, types)
                               : valueError(letter, value, "not " + types));
        continue;
      }
      options_.emplace(id, "1");
      continue;
    }
    if (letter == 'L') {
      std::string forced;
      if ((getOption(kForceAbaqus, forced) && forced == "1") ||
          (getOption(kForceLum, forced) && forced == "1")) {
        addError("Cannot use both the -L option and the -A option.");
        continue;
      }
      if (value.empty()) {
        addError(missingValue(letter, kLicenseFilesText));
        continue;
      }
      options_.emplace(kLicenseFile, value);
      continue;
    }
    const LetterRow* row = letterRow(letter);
    if (row == nullptr) {
      addError(std::string("Invalid command line option '") + letter + "'.");
      return;
    }
    // A value the run cannot read is refused, also in a repeat that would be ignored; so is
    // a value left out, which would leave the option without effect.
    if (value.empty()) {
      addError(
          missingValue(letter, row->form == ValueForm::kText ? row->text : formText(row->form)));
      continue;
    }
    const std::string problem = valueProblem(row->form, value);
    if (!problem.empty()) {
      addError(valueError(letter, value, problem));
      continue;
    }
    options_.emplace(row->id, value);
  }
}

void Seatrak::addError(const std::string& line) {
  errors_ << line << '\n';
  ok_ = false;
}

void Seatrak::addNote(const std::string& line) { notes_.push_back(line); }

void Seatrak::noteSkippedEntry(const std::string& entryName, const std::string& why) {
  addNote("Entry " + entryName + " is skipped: " + why);
}

std::vector<std::string> Seatrak::takeNotes() {
  std::vector<std::string> notes;
  notes.swap(notes_);
  return notes;
}

bool Seatrak::getOption(int id, std::string& value) const {
  const auto found = options_.find(id);
  if (found == options_.end()) return false;
  value = found->second;
  return true;
}

void Seatrak::setOptionIfMissing(int id, const std::string& value) { options_.emplace(id, value); }

std::string Seatrak::getStartupError() const {
  if (ok_) return "";
  std::string text = errors_.str();
  if (!text.empty()) return text;
  return getUsageText();
}

const char* Seatrak::forcedTypeName(int id) {
  for (const ForcedType& type : kForcedTypes) {
    if (type.id == id) return type.name;
  }
  return nullptr;
}

std::vector<std::string> Seatrak::forcedTypeNames() {
  std::vector<std::string> names;
  for (const LicenseTypeClass& row : LicenseTypeRegistry::table()) {
    if (forcedTypeId(row.name) >= 0) names.emplace_back(row.name);
  }
  return names;
}

std::string Seatrak::getUsageText() {
  std::string text;
  for (const char* line : kUsageHead) {
    text += line;
    text += '\n';
  }
  std::string line = kUsageIndent;
  const std::vector<std::string> names = forcedTypeNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string word = names[i] + (i + 1 < names.size() ? "," : ".");
    if (line.size() > sizeof(kUsageIndent) - 1 && line.size() + 1 + word.size() > kUsageWidth) {
      text += line + '\n';
      line = kUsageIndent;
    }
    if (line.size() > sizeof(kUsageIndent) - 1) line += ' ';
    line += word;
  }
  text += line + '\n';
  for (const char* tail : kUsageTail) {
    text += tail;
    text += '\n';
  }
  return text;
}

bool Seatrak::readDuration(const std::string& text, TimeSpan& span) {
  std::int64_t seconds = 0;
  if (!durationSeconds(text, seconds)) return false;
  if (seconds < -TimeSpan::kLargestSeconds || seconds > TimeSpan::kLargestSeconds) return false;
  span = TimeSpan(seconds);
  return true;
}

TimeSpan Seatrak::toDuration(const std::string& text) {
  TimeSpan span;
  if (!readDuration(text, span)) {
    throw TimeException(TM_INPUT,
                        "Not a time span such as P5M or a number of seconds: \"" + text + "\"",
                        __FILE__, __LINE__);
  }
  return span;
}

}  // namespace Zorvat
