// The reading side of the handle-file validator: loading, the line machine, the shared rule
// steps and the value conversions. The section parsers are in HandleValidatorRules.cpp and
// HandleValidatorSections.cpp.

#include "tasklint/HandleValidator.h"

#include <charconv>
#include <filesystem>
#include <limits>

#include "common/DateTime.h"
#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/StringTools.h"

namespace Zorvat {

namespace {

// Wraps a text in double quotes for the error messages, so that an empty or space-padded value
// stays visible in the report.
std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// Maps each section keyword to its parser code. The map is built once, on the first call, and only
// an exact, lower-case, already trimmed keyword matches.
const std::map<std::string, HandleValidator::ParseObject>& sectionKeywords() {
  static const std::map<std::string, HandleValidator::ParseObject> kSections = {
      {"executables", HandleValidator::ParseExecutables},
      {"licenses", HandleValidator::ParseLicenses},
      {"idle-detection", HandleValidator::ParseIdleDetection},
      {"optimization", HandleValidator::ParseOptimization},
      {"cpu-overuse", HandleValidator::ParseCpuOveruse},
      {"filter", HandleValidator::ParseFilter},
      {"priorities", HandleValidator::ParsePriorities},
  };
  return kSections;
}

bool isSectionKeyword(const std::string& line) { return sectionKeywords().count(line) != 0; }

// An empty text counts as all digits, so callers check for emptiness before they call this.
bool allDigits(const std::string& text) {
  return text.find_first_not_of("0123456789") == std::string::npos;
}

// The pieces of a comma-separated list, empty ones dropped.
std::set<std::string> listPieces(const std::string& list) {
  // Example: "a,,b," gives {a, b}; "" gives an empty set. Pieces are not trimmed, so "a, b" yields
  // "a" and " b".
  std::set<std::string> pieces;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    if (comma > start) pieces.insert(list.substr(start, comma - start));
    start = comma + 1;
  }
  return pieces;
}

// Seconds since 1970 of a date-time text; false when the text is no date-time.
bool dateSeconds(const std::string& text, std::int64_t& seconds) {
  // Any throw from DateTime counts as "no date-time"; seconds is then left as it was.
  try {
    seconds = DateTime(text).getInternalTime();
    return true;
  } catch (const Exception&) {
    return false;
  } catch (...) {
    return false;
  }
}

}  // namespace

HandleValidator::HandleValidator() = default;

HandleValidator::~HandleValidator() = default;

// ----------------------------------------------------------------------------------- loading

bool HandleValidator::loadHandle(const std::string& path) {
  // Any handle file from an earlier load is closed first, so a failed load never leaves the old
  // file to be validated.
  handleFile_.close();
  // Only a regular file is read: a directory, pipe or device named like a handle file would
  // fail, block or never end. Neither it nor a file that cannot be opened may pass for an
  // empty handle.
  std::error_code ec;
  return std::filesystem::is_regular_file(FileOps::systemPath(path), ec) &&
         handleFile_.open(path, FAM_READ);
}

// Opens the file again by its name rather than reading through the given object.
bool HandleValidator::loadHandle(BasicFile& file) { return loadHandle(file.getName()); }

// Nothing here clears skipFileChecks_ again: clear() leaves it as it is.
void HandleValidator::setFilechecking() { skipFileChecks_ = true; }

bool HandleValidator::nextLine(std::string& line) {
  // The position is taken before the read so that a read that does not move forward can be told
  // apart from a real line.
  if (handleFile_.atEof(FOP_READ)) return false;
  const std::int64_t before = handleFile_.getPos(FOP_READ);
  line = handleFile_.readLine();
  // A read error, or a file cut shorter while it is read, ends the file.
  if (handleFile_.getLastError() != 0 || handleFile_.getPos(FOP_READ) <= before) return false;
  // Windows editors save UTF-8 with a byte-order mark; it would make the first line's keyword
  // unknown.
  if (before == 0) StringTools::dropUtf8Bom(line);
  return true;
}

// Resets the state of one validation run. It leaves out skipFileChecks_ and lineFailed_;
// validate() sets lineFailed_ itself.
void HandleValidator::clear() {
  lineNumber_ = 0;
  errors_.clear();
  currentKey_.clear();
  lineState_ = 0;
  handleClosed_ = false;
  handleName_.clear();
  settings_ = Settings();
  exeKeysSeen_.clear();
  licenseKeysSeen_.clear();
  idleKeysSeen_.clear();
  cpuKeysSeen_.clear();
  optimizationKeysSeen_.clear();
  sectionsSeen_.clear();
  similarRulesSection_.clear();
  ruleNames_.clear();
  parseObject_ = ParseNone;
  nameLine_ = 0;
  exeRuleLines_.clear();
  exeSectionLine_ = 0;
  licensesSectionLine_ = 0;
  licenseTypeText_.clear();
}

// ----------------------------------------------------------------------------------- reading

bool HandleValidator::validate() {
  clear();
  if (handleFile_.atEof(FOP_READ)) {
    handleFile_.close();
    addToErrorList("File Empty", 0);
    return false;
  }
  lineFailed_ = false;
  std::string line;
  // lineNumber_ counts every physical line, blank and comment lines included, so the numbers in
  // the messages match the file.
  while (nextLine(line)) {
    ++lineNumber_;
    StringTools::trim(line);
    if (line.empty() || line[0] == '#') continue;
    switch (parseLine(line)) {
      case kLineFailed:
        lineFailed_ = true;
        break;
      case kHandleClosed:
        handleClosed_ = true;
        // The licence details are checked at each closing brace of a handle, not once at the end
        // of the file.
        checkLicenseDetails();
        break;
      default:
        break;
    }
  }
  handleFile_.close();
  checkEndOfFile();
  // A line whose parser returned false without recording an error still makes the whole validation
  // fail, through lineFailed_.
  return !lineFailed_ && errors_.empty();
}

void HandleValidator::checkEndOfFile() {
  // exeSectionLine_ stays 0 only when no "executables" keyword was met, so the absence of the
  // section and an empty section are reported apart.
  if (exeSectionLine_ == 0) {
    fail("End of file, missing required Executable section ");
  } else if (exeRuleLines_.empty()) {
    fail("The Executables section must have atleast a single rule");
  }
  // licenseTypeText_ is only filled by the licences parser; a Licenses section without it is
  // reported at that section's own line.
  if (licensesSectionLine_ != 0 && licenseTypeText_.empty()) {
    addToErrorList("End of file, \"License Type\" not found in Licenses Section",
                   licensesSectionLine_);
  }
  if (nameLine_ == 0) fail("End of file, name not found");
  // A handle that never closed, or a later one still open, is cut short whatever else the file
  // holds.
  if (!handleClosed_ || lineState_ != 0) fail("Missing \"}\". End of file before end of handle");
}

// Reads the rest of the file, looking only at lines with '=', whatever section they are in. The
// last "name" key wins, and name is left unchanged when none is found. '#' comments are not
// stripped here.
void HandleValidator::nameScanner(std::string& name) {
  std::string line;
  while (nextLine(line)) {
    StringTools::trim(line);
    if (line.find('=') == std::string::npos) continue;
    const std::string value = keyLineDivider(line);
    if (currentKey_ == "name") name = value;
  }
  handleFile_.close();
}

std::string HandleValidator::getErrors() const {
  std::string text;
  // Each error comes out as "\n\t- <message> in line <n>", followed by one closing "Ignoring
  // Handle" line when there is any error.
  for (const Error& e : errors_) text += "\n\t- " + e.message + " in line " + e.line;
  if (!errors_.empty()) text += "\n\t- Ignoring Handle";
  return text;
}

void HandleValidator::addToErrorList(const std::string& message, std::uint64_t line) {
  errors_.push_back(Error{message, StringTools::toString(static_cast<unsigned long long>(line))});
}

// ------------------------------------------------------------------------- the line machine

int HandleValidator::getParseObject(const std::string& line) {
  // A repeated section is reported but still becomes the current one, and its line replaces the
  // recorded section line, so later checks use the last occurrence.
  const auto found = sectionKeywords().find(line);
  if (found == sectionKeywords().end()) return ParseNone;
  parseObject_ = found->second;
  if (!sectionsSeen_.insert(line).second) fail("Multiple definition of " + inQuotes(line));
  if (found->second == ParseExecutables) exeSectionLine_ = lineNumber_;
  if (found->second == ParseLicenses) licensesSectionLine_ = lineNumber_;
  return found->second;
}

bool HandleValidator::parseObjectChecker(ParseObject object, const std::string& line) {
  switch (object) {
    case ParseExecutables:
      return parseExecutables(line);
    case ParseLicenses:
      return parseLicenses(line);
    case ParseIdleDetection:
      return parseIdleDetection(line);
    case ParseOptimization:
      return parseOptimization(line);
    case ParseCpuOveruse:
      return parseCPUOveruse(line);
    case ParseFilter:
      return parseFilter(line);
    case ParsePriorities:
      return parsePriorities(line);
    default:
      // The lines of a section opened by a bare "{" were reported at the brace.
      return false;
  }
}

// lineState_: 0 is outside a handle, 1 follows "handle", 2 is inside a handle, 3 follows a section
// keyword, 4 is inside a section, and 5 and 6 are a brace-delimited block inside a section whose
// "}" returns to 4.
int HandleValidator::parseLine(const std::string& trimmedLine) {
  if (trimmedLine.empty() || trimmedLine[0] == '#') return kLineAccepted;
  std::string line = trimmedLine;
  // Everything from the last '#' onwards is cut, even inside a value: "name = a#b" becomes "name =
  // a".
  const std::size_t comment = line.rfind('#');
  if (comment != std::string::npos) {
    line.erase(comment);
    StringTools::trimRight(line);
  }
  const auto failed = [this](const std::string& message) {
    fail(message);
    return kLineFailed;
  };
  const std::string expectingBrace =
      "Expecting \"{\" only, instead got invalid value " + inQuotes(line);

  switch (lineState_) {
    case 0:
      if (line == "handle") {
        lineState_ = 1;
        return kLineAccepted;
      }
      // After an error the machine still moves on as if the missing part were there, so the
      // following lines are checked in their expected place.
      if (line == "{") {
        lineState_ = 2;
        return failed("Missing \"handle\" declaration before start of handle");
      }
      return failed("Invalid characters outside of handle, " + inQuotes(line));

    case 1:
      if (line == "{") {
        lineState_ = 2;
        return kLineAccepted;
      }
      return failed(expectingBrace);

    case 2:
      if (line == "}") {
        lineState_ = 0;
        return kHandleClosed;
      }
      if (line.find('=') != std::string::npos) {
        const std::string value = keyLineDivider(line);
        // The only key=value line allowed directly in a handle is "name"; currentKey_ was just set
        // by keyLineDivider.
        if (currentKey_ != "name") return failed("Invalid element " + inQuotes(line));
        if (value.empty()) return failed("Handle name should not be blank");
        // handleName_ is not reset between handles, so a second handle in the same file reports
        // its name as a duplicate.
        if (!handleName_.empty()) return failed("Duplicate name declaration");
        handleName_ = value;
        nameLine_ = lineNumber_;
        return kLineAccepted;
      }
      if (isSectionKeyword(line)) {
        getParseObject(line);
        lineState_ = 3;
        // Checked only at the first section, so the missing name is reported once, not once per
        // section.
        if (sectionsSeen_.size() == 1 && handleName_.empty()) {
          return failed("Name must be declared first before the sections");
        }
        return kLineAccepted;
      }
      // A bare "{" opens a section with ParseNone, so its lines fail silently in
      // parseObjectChecker until its "}".
      parseObject_ = ParseNone;
      if (line == "{") {
        lineState_ = 4;
        return failed("Missing proper section declaration");
      }
      return failed("Invalid element " + inQuotes(line));

    case 3:
      if (line == "{") {
        lineState_ = 4;
        return kLineAccepted;
      }
      return failed(expectingBrace);

    case 4:
      if (line == "}") {
        parseObject_ = ParseNone;
        lineState_ = 2;
        return kLineAccepted;
      }
      // A section keyword inside a section is taken as the start of a new section, after reporting
      // the missing "}".
      if (isSectionKeyword(line)) {
        getParseObject(line);
        lineState_ = 3;
        return failed("Missing \"}\" before the start of " + inQuotes(line) + " section");
      }
      return parseObjectChecker(parseObject_, line) ? kLineAccepted : kLineFailed;

    case 5:
      if (line == "{") {
        lineState_ = 6;
        return kLineAccepted;
      }
      return failed(expectingBrace);

    case 6:
      if (line == "}") {
        lineState_ = 4;
        return kLineAccepted;
      }
      return parseObjectChecker(parseObject_, line) ? kLineAccepted : kLineFailed;

    default:
      return failed("INTERNAL ERROR");
  }
}

// --------------------------------------------------------------------------- the rule steps

std::string HandleValidator::keyLineDivider(const std::string& line) {
  // Also sets currentKey_ as a side effect; the later messages from getValueElement and
  // trueOrFalse name that key.
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) {
    currentKey_ = StringTools::getTrimmed(line);
    return std::string();
  }
  currentKey_ = StringTools::getTrimmed(line.substr(0, eq));
  return StringTools::getTrimmed(line.substr(eq + 1));
}

bool HandleValidator::parseValue(const std::string& value, Params& params) {
  params.clear();
  // An empty value means no parameters and is accepted.
  if (value.empty()) return true;
  bool bad = false;
  const bool opened = value.front() == '[';
  const bool closed = value.back() == ']';
  if (!opened) {
    fail("Missing \"[\" in " + inQuotes(value));
    bad = true;
  }
  if (!closed) {
    fail("Missing \"]\" in " + inQuotes(value));
    bad = true;
  }
  // With only one bracket present, the missing one has been reported and the value is not parsed
  // further.
  if (opened != closed) return false;
  std::string text = opened ? value.substr(1, value.size() - 2) : value;
  // A trailing comma makes the loop store the last pair like the others: "[a=1, b=2]" is read as
  // "a=1, b=2,".
  text += ',';

  std::string key;
  std::string val;
  bool keyMode = true;
  bool inQuote = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes, a comma or '=' is kept as part of the value; only the listed escapes are
    // turned into their characters.
    if (inQuote) {
      if (c == '"') {
        inQuote = false;
      } else if (c == '\\' && i + 1 < text.size()) {
        const char next = text[++i];
        switch (next) {
          case '"':
          case '\\':
            val += next;
            break;
          case 'a':
            val += '\a';
            break;
          case 'b':
            val += '\b';
            break;
          case 'f':
            val += '\f';
            break;
          case 'n':
            val += '\n';
            break;
          case 'r':
            val += '\r';
            break;
          case 't':
            val += '\t';
            break;
          case 'v':
            val += '\v';
            break;
          default:
            // An unknown escape keeps both characters: \d stays a backslash followed by d.
            val += c;
            val += next;
            break;
        }
      } else {
        val += c;
      }
    } else if (keyMode) {
      if (c == '=') {
        keyMode = false;
      } else if (c == '"') {
        // A quote inside a key ends the parse with false and records no message.
        return false;
      } else if (c == ',') {
        // A key that has no '=' before its comma, such as "a" in "[a,b=1]", is reported and
        // dropped.
        fail("Invalid expression " + inQuotes(key));
        bad = true;
        key.clear();
      } else {
        key += c;
      }
    } else if (c == '"') {
      inQuote = true;
    } else if (c == ',') {
      StringTools::trim(key);
      StringTools::trim(val);
      // Key and value are trimmed only here, so spaces around '=' and ',' do not matter, while
      // quoted spaces at the edges of a value are trimmed too.
      params.emplace(std::move(key), std::move(val));
      key.clear();
      val.clear();
      keyMode = true;
    } else {
      val += c;
    }
  }
  return !bad;
}

bool HandleValidator::getValueElement(const Params& params, const std::string& key,
                                      std::string& out, bool required) {
  const auto found = params.find(key);
  if (found != params.end()) {
    out = found->second;
    return true;
  }
  // A missing optional key leaves out unchanged and counts as found.
  if (!required) return true;
  fail(inQuotes(key) + " is required in " + inQuotes(currentKey_));
  return false;
}

bool HandleValidator::validateRuleParameters(const Params& params, const std::string& allowed) {
  // allowed is a comma-separated list such as "name,path"; every parameter key must be one of its
  // pieces.
  const std::set<std::string> keys = listPieces(allowed);
  bool ok = true;
  for (const auto& [key, value] : params) {
    if (keys.count(key) != 0) continue;
    fail(inQuotes(key) + " param is not supported");
    ok = false;
  }
  return ok;
}

bool HandleValidator::checkDoubleDeclaration(const Params& params, const std::string&,
                                             bool filterRepeats) {
  static const std::set<std::string> kRepeatable = {"os",   "n-os",   "host", "n-host",
                                                    "user", "n-user", "wday", "n-wday",
                                                    "date", "n-date", "time", "n-time"};
  bool ok = true;
  // upper_bound jumps past all entries with the same key, so each distinct key is counted once.
  for (auto it = params.begin(); it != params.end(); it = params.upper_bound(it->first)) {
    if (params.count(it->first) < 2) continue;
    // With filterRepeats, the listed condition keys (os, host, user, wday, date, time and their n-
    // forms) may appear several times.
    if (filterRepeats && kRepeatable.count(it->first) != 0) continue;
    fail("Multiple definition of " + inQuotes(it->first));
    ok = false;
  }
  return ok;
}

bool HandleValidator::checkInvalidRule(const std::string& name) {
  // A rule name must be non-empty and contain neither a dot nor a space.
  if (!name.empty() && name.find_first_of(". ") == std::string::npos) return true;
  fail("Invalid rule name " + inQuotes(name));
  return false;
}

void HandleValidator::checkSimilarRules(const std::string& label, const std::string& name) {
  // Names must be unique only within consecutive calls with the same label; a change of label
  // starts a fresh set, even when it goes back to an earlier label.
  if (label != similarRulesSection_) {
    ruleNames_.clear();
    similarRulesSection_ = label;
  }
  if (!ruleNames_.insert(name).second) fail("Multiple definition of " + inQuotes(name));
}

void HandleValidator::checkMultipleSectionItems(std::set<std::string>& seen,
                                                const std::string& key) {
  if (!seen.insert(key).second) fail("Multiple definition of " + inQuotes(key));
}

// ------------------------------------------------------------------------------ conversions

bool HandleValidator::trueOrFalse(const std::string& text, bool& out) {
  // An empty text leaves out unchanged. Only the lower-case words true, yes, false and no are
  // accepted.
  if (text.empty()) return true;
  if (text == "true" || text == "yes") {
    out = true;
    return true;
  }
  if (text == "false" || text == "no") {
    out = false;
    return true;
  }
  fail("Invalid value of " + inQuotes(text) + " for " + inQuotes(currentKey_));
  return false;
}

template <class T>
bool HandleValidator::strToIntValidator(const std::string& text, T& out) {
  // A sign is not a digit, so "-1" is rejected. "007" gives 7, and for short, "70000" wraps to
  // 4464.
  if (text.empty()) return true;
  if (!allDigits(text)) {
    fail("Invalid value of " + inQuotes(text));
    return false;
  }
  // No range check: the value wraps like the decimal conversion into T always did.
  std::uint64_t value = 0;
  for (const char c : text) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  out = static_cast<T>(value);
  return true;
}

template bool HandleValidator::strToIntValidator<short>(const std::string&, short&);
template bool HandleValidator::strToIntValidator<int>(const std::string&, int&);
template bool HandleValidator::strToIntValidator<unsigned int>(const std::string&, unsigned int&);

bool HandleValidator::strToFloatValidator(const std::string& text, double& out) {
  if (text.empty()) return true;
  // Only digits and at most one dot are allowed: "1.5" passes, while "1.2.3" and "-1" fail.
  if (text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.')) {
    fail("Invalid value of " + inQuotes(text));
    return false;
  }
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // "." alone is a number without digits: zero. Too many digits give the largest double.
  if (result.ec == std::errc::result_out_of_range) value = std::numeric_limits<double>::max();
  if (result.ec == std::errc::invalid_argument) value = 0.0;
  out = value;
  return true;
}

std::int64_t HandleValidator::getHMS(const std::string& text) {
  // Fields are read from the right, as seconds, minutes, hours and days.
  static const std::int64_t kResolution[] = {1, 60, 3600, 86400};
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t colon = text.find(':', start);
    if (colon == std::string::npos) colon = text.size();
    // Empty fields are dropped, so "1::30" reads like "1:30".
    if (colon > start) fields.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  if (fields.empty()) return 0;
  if (fields.size() > 4) {
    fail("Invalid value of " + inQuotes(text));
    return 0;
  }
  std::int64_t seconds = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Example: "1:30" is 30 + 1*60 = 90 s, and "2:00:00" is 7200 s. On an error the result is 0,
    // just as for an empty text.
    const std::string& field = fields[fields.size() - 1 - i];
    std::int32_t value = 0;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    if (!allDigits(field) || result.ec != std::errc()) {
      fail("Invalid value of " + inQuotes(field));
      return 0;
    }
    seconds += value * kResolution[i];
  }
  return seconds;
}

bool HandleValidator::getTimeRange(const std::string& text, RangeDef& range) {
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) return false;
  range.start = getHMS(text.substr(0, dash));
  range.end = getHMS(text.substr(dash + 1));
  // A range that crosses midnight is pushed to the next day: "22:00-06:00" gives 79200 to 108000.
  if (range.end < range.start) range.end += 86400;
  // A range of zero length, and text without a dash, are refused.
  return range.start != range.end;
}

bool HandleValidator::getDateRange(const std::string& text, RangeDef& range) {
  const std::size_t t = text.find('T');
  if (t == std::string::npos) return false;
  // The dash is searched only after the 'T', because the date part holds dashes of its own.
  const std::size_t dash = text.find('-', t);
  if (dash == std::string::npos) return false;
  if (!dateSeconds(text.substr(0, dash), range.start)) return false;
  if (!dateSeconds(text.substr(dash + 1), range.end)) return false;
  // Both ends must read as date-times, and the end must come strictly after the start.
  return range.end > range.start;
}

bool HandleValidator::strToDate(const std::string& text, std::int64_t& out) {
  return dateSeconds(text, out);
}

// ----------------------------------------------------------------------------- code tables

int HandleValidator::mapLicenseType(const std::string& text) {
  // These keys are case-sensitive; any other text maps to 7.
  static const std::map<std::string, int> kTypes = {{"none", 1}, {"flex", 2}, {"lum", 3},
                                                    {"elan", 4}, {"rms", 5},  {"rlm", 6}};
  const auto found = kTypes.find(text);
  return found == kTypes.end() ? 7 : found->second;
}

CounterID HandleValidator::mapCounterID(const std::string& text) {
  if (text == "cpu") return CounterCpu;
  if (text == "io") return CounterIo;
  if (text == "mouse") return CounterMouse;
  if (text == "keyboard") return CounterKeyboard;
  return CounterUnknown;
}

// This is the only mapping here that lowers its text first; any other word maps to 0.
int HandleValidator::mapSuspendAction(std::string text) {
  StringTools::makeLower(text);
  if (text == "resume") return 1;
  if (text == "terminate") return 2;
  return 0;
}

// Only the three-letter lower-case day names match; anything else is WeekDayNone.
WeekDayCode HandleValidator::mapWeekDay(const std::string& text) {
  static const std::map<std::string, WeekDayCode> kDays = {
      {"mon", WeekDayMon}, {"tue", WeekDayTue}, {"wed", WeekDayWed}, {"thu", WeekDayThu},
      {"fri", WeekDayFri}, {"sat", WeekDaySat}, {"sun", WeekDaySun}};
  const auto found = kDays.find(text);
  return found == kDays.end() ? WeekDayNone : found->second;
}

int HandleValidator::mapPriority(const std::string& text) {
  static const std::map<std::string, int> kPriorities = {
      {"low", 0}, {"normal", 1}, {"high", 2}, {"total", 3}};
  const auto found = kPriorities.find(text);
  // An unknown priority maps to 4, one past the last known one.
  return found == kPriorities.end() ? 4 : found->second;
}

// This one is a free function in the namespace, not a member; an unknown method maps to 0.
int mapDisableMethod(const std::string& text) {
  static const std::map<std::string, int> kMethods = {
      {"apptracker", 1}, {"none", 2},      {"log", 3},     {"suspend", 4}, {"terminate", 5},
      {"standby", 6},    {"hibernate", 7}, {"corrupt", 8}, {"encrypt", 9}};
  const auto found = kMethods.find(text);
  return found == kMethods.end() ? 0 : found->second;
}

}  // namespace Zorvat
