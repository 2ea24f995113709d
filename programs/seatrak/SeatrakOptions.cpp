#include <cstdlib>
#include <string>

#include "common/TimeSpan.h"
#include "seatrak/Seatrak.h"

namespace Zorvat {

namespace {

struct LetterRow {
  char letter;
  int id;
};

// Every option letter but F and L, which have rules of their own.
constexpr LetterRow kLetters[] = {
    {'s', Seatrak::kServerName},     {'X', Seatrak::kSelectEntry},
    {'a', Seatrak::kAgentName},      {'d', Seatrak::kDebugLevel},
    {'l', Seatrak::kLogSeverity},    {'D', Seatrak::kDataDir},
    {'P', Seatrak::kPrimeTimeFile},  {'i', Seatrak::kInterval},
    {'I', Seatrak::kServerIp},       {'M', Seatrak::kServerMac},
    {'T', Seatrak::kTempFile},       {'t', Seatrak::kTimeout},
    {'f', Seatrak::kFileBaseName},   {'p', Seatrak::kPeriod},
    {'o', Seatrak::kOffset},         {'x', Seatrak::kIncludeExclude},
    {'m', Seatrak::kAbaqusMapFile},  {'c', Seatrak::kConfigurationFile},
    {'v', Seatrak::kDataLogVersion}, {'#', Seatrak::kTestPolls},
    {'?', Seatrak::kTestInterval},
};

// The values of -F, compared exactly, in the order of their identifiers from 3 on.
constexpr const char* kForcedTypes[] = {
    "Abaqus",   "LUM",       "SimpleFlex", "ClearCase", "TerminalServer", "SelectiveFlex",
    "Sentinel", "RLM",       "EOD",        "MathLM",    "LM-X",           "GreenHill",
    "STI",      "SlickEdit", "Vector",     "DSLS",      "LS-DYNA",        "GenericLicense",
    "EasyCopy", "Beta",      "SPLM",       "GNS",       "Altair",
};
static_assert(std::size(kForcedTypes) == Seatrak::kForceLast - Seatrak::kForceAbaqus + 1);

int letterId(char letter) {
  for (const LetterRow& row : kLetters) {
    if (row.letter == letter) return row.id;
  }
  return -1;
}

// The identifier of a -F value; -1 for a value that names no type.
int forcedTypeId(const std::string& value) {
  for (std::size_t i = 0; i < std::size(kForcedTypes); ++i) {
    if (value == kForcedTypes[i]) return Seatrak::kForceAbaqus + static_cast<int>(i);
  }
  return -1;
}

// The lines of the usage text. -O is listed though no such option is accepted, and the -F
// list has its odd spacing: installations compare the text.
constexpr const char* kUsageLines[] = {
    "Usage: seatrak [Options]",
    "",
    "Options:",
    "  -s <name>      License server name.",
    "  -X <type>|<name> License type and license-type name from config.",
    "                 (Force specific config.)",
    "  -L <name>      License file. (Force Flex.)",
    "  -F <type>      Force license type. (Abaqus, LUM, SimpleFlex,",
    "                 ClearCase, TerminalServer, SelectiveFlex, Sentinel,",
    "                 RLM, LM-X, GreenHill, STI, SlickEdit, LS-DYNA,  Vector,",
    "\t\t\t\t   GenericLicense, EasyCopy, Beta, SPLM, GNS-Animator, Altair )",
    "  -a <name>      Seatrak agent name.",
    "  -I <IP>        IP address of license server. *",
    "  -M <MAC>       MAC address of license server. *",
    "",
    "  -d <level>     Debug level. (0-5).",
    "  -l <severity>  Log severity. (NOTICE,WARNING,ERROR,CRITICAL,FATAL).",
    "",
    "  -D <dir>       Data directory.",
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
    "",
    "  -O <dir>       Create old style log files also.",
    "                 NOTE: <dir> must be different from that of option -D.",
    "                       (Preferably a subdir.)",
    "",
    "  -c <conf-file> Configuration file. (For testing/debug only.)",
    "                 This will override default configuration file.",
    "  -v <version>   Set data log version (only 21 (=2.1) or newer).",
    "",
    "(* = not configurable)",
    "Command line arguments override configuration values.",
    "",
    "Check debug log for messages.",
};

}  // namespace

void Seatrak::parseOptions(OptionList::List list) {
  for (const auto& [name, value] : list) {
    // The program path comes as a value without a name.
    if (name.empty()) continue;
    // Asking for help is no mistake: the usage text is the answer, and nothing is run.
    if (name == "h" || name == "help") {
      helpRequested_ = true;
      continue;
    }
    if (name.size() != 1) continue;
    const char letter = name[0];
    if (letter == 'F') {
      std::string licenseFile;
      if (getOption(kLicenseFile, licenseFile) && !licenseFile.empty()) {
        addError("Cannot use both the -L option and the -F option.");
        continue;
      }
      const int id = forcedTypeId(value);
      if (id >= 0) options_.emplace(id, "1");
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
    const int id = letterId(letter);
    if (id < 0) {
      addError(std::string("Invalid command line option '") + letter + "'.");
      return;
    }
    options_.emplace(id, value);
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
  if (id < kForceAbaqus || id > kForceLast) return nullptr;
  return kForcedTypes[id - kForceAbaqus];
}

std::string Seatrak::getUsageText() {
  std::string text;
  for (const char* line : kUsageLines) {
    text += line;
    text += '\n';
  }
  return text;
}

TimeSpan Seatrak::toDuration(const std::string& text) {
  if (!text.empty() && text[0] == 'P') return TimeSpan(TimeSpan::toTimeSpan(text));
  return TimeSpan(static_cast<std::int64_t>(std::strtol(text.c_str(), nullptr, 10)));
}

}  // namespace Zorvat
