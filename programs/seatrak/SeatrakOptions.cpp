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
  kText,            // anything, also nothing
  kDuration,        // a time span in its strict form, or a whole number of seconds
  kNumber,          // a whole number
  kSeconds,         // a whole number of seconds
  kDataLogVersion,  // a data-log version this build writes
};

struct LetterRow {
  char letter;
  int id;
  ValueForm form;
};

// Every option letter but F and L, which have rules of their own, and h, which asks for help.
constexpr LetterRow kLetters[] = {
    {'s', Seatrak::kServerName, ValueForm::kText},
    {'X', Seatrak::kSelectEntry, ValueForm::kText},
    {'a', Seatrak::kAgentName, ValueForm::kText},
    {'d', Seatrak::kDebugLevel, ValueForm::kNumber},
    {'l', Seatrak::kLogSeverity, ValueForm::kText},
    {'D', Seatrak::kDataDir, ValueForm::kText},
    {'P', Seatrak::kPrimeTimeFile, ValueForm::kText},
    {'i', Seatrak::kInterval, ValueForm::kDuration},
    {'I', Seatrak::kServerIp, ValueForm::kText},
    {'M', Seatrak::kServerMac, ValueForm::kText},
    {'T', Seatrak::kTempFile, ValueForm::kText},
    {'t', Seatrak::kTimeout, ValueForm::kDuration},
    {'f', Seatrak::kFileBaseName, ValueForm::kText},
    {'p', Seatrak::kPeriod, ValueForm::kDuration},
    {'o', Seatrak::kOffset, ValueForm::kDuration},
    {'x', Seatrak::kIncludeExclude, ValueForm::kText},
    {'m', Seatrak::kAbaqusMapFile, ValueForm::kText},
    {'c', Seatrak::kConfigurationFile, ValueForm::kText},
    {'v', Seatrak::kDataLogVersion, ValueForm::kDataLogVersion},
    {'#', Seatrak::kTestPolls, ValueForm::kNumber},
    {'?', Seatrak::kTestInterval, ValueForm::kSeconds},
};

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

bool fits(ValueForm form, const std::string& value) {
  long number = 0;
  TimeSpan span;
  switch (form) {
    case ValueForm::kText:
      return true;
    case ValueForm::kDuration:
      return Seatrak::readDuration(value, span);
    case ValueForm::kNumber:
    case ValueForm::kSeconds:
      return readWholeNumber(value, number);
    case ValueForm::kDataLogVersion:
      return readWholeNumber(value, number) && number >= kOldestDataLogVersion &&
             number <= LicenseType::kDefaultDataLogVersion;
  }
  return false;
}

// The error line of a value that an option cannot take, e.g.
//   Invalid value 'xyz' of option -t: not a time span such as P5M or a number of seconds.
std::string valueError(char letter, const std::string& value, const std::string& form) {
  const std::string option = std::string("-") + letter;
  if (value.empty()) return "Option " + option + " needs a value: " + form + ".";
  return "Invalid value '" + value + "' of option " + option + ": not " + form + ".";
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
        addError(
            valueError(letter, value, "one of the licence types " + joined(forcedTypeNames())));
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
      options_.emplace(kLicenseFile, value);
      continue;
    }
    const LetterRow* row = letterRow(letter);
    if (row == nullptr) {
      addError(std::string("Invalid command line option '") + letter + "'.");
      return;
    }
    // A value the run cannot read is refused, also in a repeat that would be ignored.
    if (!fits(row->form, value)) {
      addError(valueError(letter, value, formText(row->form)));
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
  if (TimeSpan::isStrictText(text)) {
    span = TimeSpan(TimeSpan::toTimeSpan(text));
    return true;
  }
  long seconds = 0;
  if (!readWholeNumber(text, seconds)) return false;
  span = TimeSpan(static_cast<std::int64_t>(seconds));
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
