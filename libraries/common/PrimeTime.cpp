#include "common/PrimeTime.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/BasicFile.h"
#include "common/StringTools.h"

namespace Zorvat {

namespace {

bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Whether a field pattern admits the value: "*", a comma list, or exactly two numbers split
// at '-' (low and high). Pieces read as strtol reads them, so "" and "x" read as 0.
bool fieldMatches(const std::string& pattern, long value) {
  if (pattern == "*") return true;
  std::vector<long> numbers;
  if (pattern.find('-') == std::string::npos) {
    StringTools::split(pattern, ',', numbers, 2147483647);
    for (long number : numbers) {
      if (number == value) return true;
    }
    return false;
  }
  StringTools::split(pattern, '-', numbers, 2147483647);
  return numbers.size() == 2 && numbers[0] <= value && value <= numbers[1];
}

bool ruleMatches(const PrimeTime::Rule& rule, const DateTimeT& local, int weekday) {
  return fieldMatches(rule.year, local.date.year) && fieldMatches(rule.month, local.date.month) &&
         fieldMatches(rule.day, local.date.day) && fieldMatches(rule.weekday, weekday) &&
         fieldMatches(rule.hour, local.time.hour);
}

}  // namespace

PrimeTime::PrimeTime() : lastTime_(std::int64_t{0}) {}

bool PrimeTime::load(const std::string& path) {
  BasicFile file;
  if (!file.open(path, FAM_READ)) return false;
  for (bool first = true; !file.atEof(FOP_READ); first = false) {
    std::string line = file.readLine();
    if (file.getLastError() != 0) break;
    if (first) StringTools::dropUtf8Bom(line);
    addLine(std::move(line));
  }
  return true;
}

void PrimeTime::addLine(std::string line) {
  StringTools::trim(line);
  if (line.empty() || line[0] == '#') return;

  Rule rule;
  std::string* const dateFields[] = {&rule.year, &rule.month, &rule.day, &rule.weekday};
  std::size_t from = 0;
  for (std::string* field : dateFields) {
    const std::size_t colon = line.find(':', from);
    if (colon == std::string::npos) {
      // Fewer colons: the text after the last one is the next field, the rest stay empty.
      field->assign(line, from, std::string::npos);
      from = std::string::npos;
      break;
    }
    field->assign(line, from, colon - from);
    from = colon + 1;
  }

  std::string keyword;
  if (from != std::string::npos) {
    // Up to the first blank; blanks right after the colon are themselves the hour field.
    std::size_t end = from;
    if (end < line.size() && isBlank(line[end])) {
      while (end < line.size() && isBlank(line[end])) ++end;
    } else {
      while (end < line.size() && !isBlank(line[end])) ++end;
    }
    rule.hour.assign(line, from, end - from);
    keyword.assign(line, end, std::string::npos);
    StringTools::trimLeft(keyword);
    const std::size_t hash = keyword.find('#');
    if (hash != std::string::npos) keyword.erase(hash);
    StringTools::trimRight(keyword);
    StringTools::makeLower(keyword);
  }
  rule.include = keyword != "exclude" && keyword != "0";
  rules_.push_back(std::move(rule));
}

int PrimeTime::check(const DateTime& time) {
  if (time == lastTime_) return lastResult_;
  const DateTimeT local = time.getDateTimeLocal();
  // The fields count weekdays from Monday; schedules count them from Sunday.
  const int weekday = (local.date.weekDay + 1) % 7;
  int status = 0;
  for (const Rule& rule : rules_) {
    if (ruleMatches(rule, local, weekday)) status = rule.include ? 1 : 2;
  }
  lastTime_ = time;
  lastResult_ = status;
  return status;
}

}  // namespace Zorvat
