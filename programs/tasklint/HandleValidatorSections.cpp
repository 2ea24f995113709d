// The optional sections of a handle: "idle-detection" (with its "counters" blocks),
// "optimization", "cpu-overuse", "filter" and "priorities".

#include "common/StringTools.h"
#include "tasklint/HandleValidator.h"

namespace Zorvat {

namespace {

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

std::string notSupportedIn(const std::string& key, const char* section) {
  return inQuotes(key) + " param is not supported in the \"" + section + "\" section";
}

}  // namespace

// --------------------------------------------------------------------------- idle-detection

bool HandleValidator::parseIdleDetection(const std::string& line) {
  // A line without "=" is a section word, not a key and value; the only one accepted is
  // "counters", and anything else fails as an invalid element.
  if (line.find('=') == std::string::npos) {
    if (line == "counters") {
      // From the section (4) the machine expects the block's "{" (5); a "counters" inside a
      // block leads nowhere valid.
      ++lineState_;
      return true;
    }
    fail("Invalid element " + inQuotes(line));
    return false;
  }
  // keyLineDivider returns the value part; the key is read from currentKey_ only after that call,
  // so these two lines keep this order.
  const std::string value = keyLineDivider(line);
  const std::string key = currentKey_;
  // State 4 is the section itself, where the only key is "idle-threshold"; any other state here is
  // inside a "counters" block, where the key must name a counter known to mapCounterID.
  if (lineState_ == 4) {
    if (key != "idle-threshold") {
      fail(notSupportedIn(key, "idle-detection"));
      return false;
    }
    // The section's keys and its counter keys are recorded in the same idleKeysSeen_ set.
    checkMultipleSectionItems(idleKeysSeen_, key);
    return strToFloatValidator(value, settings_.idleThreshold);
  }
  if (mapCounterID(key) == CounterUnknown) {
    fail(notSupportedIn(key, "counters"));
    return false;
  }
  checkMultipleSectionItems(idleKeysSeen_, key);
  return parseCounter(key, value);
}

// The value is split into parameters that must come from "threshold,weight" and pass
// checkDoubleDeclaration. Threshold is required (the true flag) and weight optional, with its
// lookup result ignored. Both numbers are converted before the store, so a bad number leaves
// settings_.counters untouched.
bool HandleValidator::parseCounter(const std::string& key, const std::string& value) {
  Params params;
  if (!parseValue(value, params)) {
    fail("Invalid value " + inQuotes(value));
    return false;
  }
  const std::string allowed = "threshold,weight";
  if (!validateRuleParameters(params, allowed)) return false;
  if (!checkDoubleDeclaration(params, allowed, false)) return false;
  std::string threshold, weight;
  if (!getValueElement(params, "threshold", threshold, true)) return false;
  getValueElement(params, "weight", weight, false);
  CounterDef counter;
  counter.id = mapCounterID(key);
  if (!strToFloatValidator(threshold, counter.threshold)) return false;
  if (!strToFloatValidator(weight, counter.weight)) return false;
  // Stored under the counter's id, so a second line for the same counter replaces the first.
  settings_.counters[counter.id] = counter;
  return true;
}

// ----------------------------------------------------------------------------- optimization

bool HandleValidator::parseOptimization(const std::string& line) {
  std::string value;
  if (!splitSettingLine(line, value)) return false;
  const std::string key = currentKey_;
  Settings& s = settings_;
  // Each duration key selects the field it fills. A key not in the chain leaves the pointer null
  // and falls through to the named keys below.
  std::int64_t* duration = key == "idle-timeout"      ? &s.idleTimeout
                           : key == "suspend-timeout" ? &s.suspendTimeout
                           : key == "user-countdown"  ? &s.userCountdown
                           : key == "resend-timeout"  ? &s.resendTimeout
                           : key == "lag-time"        ? &s.lagTime
                           : key == "terminate-time"  ? &s.terminateTime
                           : key == "kill-time"       ? &s.killTime
                                                      : nullptr;
  if (duration != nullptr) {
    checkMultipleSectionItems(optimizationKeysSeen_, key);
    *duration = getHMS(value);
    return true;
  }
  if (key == "suspend-timeout-action") {
    checkMultipleSectionItems(optimizationKeysSeen_, key);
    const int action = mapSuspendAction(value);
    // mapSuspendAction returns 0 for a word it does not know; on that zero the earlier action
    // stays.
    if (action == 0) {
      fail("Invalid element " + inQuotes(value));
      return false;
    }
    s.suspendTimeoutAction = action;
    return true;
  }
  if (key == "method") {
    checkMultipleSectionItems(optimizationKeysSeen_, key);
    // The argument follows the first colon: "m:a:b" stores "a:b" as the argument and leaves "m" to
    // be mapped as the method name.
    const std::size_t colon = value.find(':');
    if (colon != std::string::npos) {
      s.disableMethodArgument = value.substr(colon + 1);
      value.erase(colon);
    }
    s.disableMethod = mapDisableMethod(value);
    // A zero from mapDisableMethod rejects the name; the method field already holds that zero when
    // the failure is reported.
    if (s.disableMethod == 0) {
      fail("Invalid element " + inQuotes(value));
      return false;
    }
    return true;
  }
  if (key == "additional-countdown" || key == "additional-disabled") {
    checkMultipleSectionItems(optimizationKeysSeen_, key);
    // Kept as the raw text under the key itself; a repeat overwrites the earlier text.
    s.additionalSettings[key] = value;
    return true;
  }
  fail(notSupportedIn(key, "optimization"));
  return false;
}

// ------------------------------------------------------------------------------ cpu-overuse

bool HandleValidator::parseCPUOveruse(const std::string& line) {
  std::string value;
  if (!splitSettingLine(line, value)) return false;
  const std::string key = currentKey_;
  Settings& s = settings_;
  if (key == "threshold") {
    checkMultipleSectionItems(cpuKeysSeen_, key);
    return strToFloatValidator(value, s.cpuThreshold);
  }
  if (key == "timeout") {
    checkMultipleSectionItems(cpuKeysSeen_, key);
    s.cpuTimeout = getHMS(value);
    return true;
  }
  if (key == "action") {
    checkMultipleSectionItems(cpuKeysSeen_, key);
    // The action is stored as a code, 1 for "terminate" and 2 for "terminate-notify"; the
    // notify-timeout check below tests for 2.
    if (value == "terminate") {
      s.cpuAction = 1;
    } else if (value == "terminate-notify") {
      s.cpuAction = 2;
    } else {
      fail("Invalid action " + inQuotes(value));
      return false;
    }
    return true;
  }
  // A notify time-out means something only after the action that notifies.
  if (key == "notify-timeout" && s.cpuAction == 2) {
    checkMultipleSectionItems(cpuKeysSeen_, key);
    s.cpuNotifyTimeout = getHMS(value);
    return true;
  }
  // Also reached by a notify-timeout that comes before the action line, or after "action =
  // terminate": both are reported as not supported.
  fail(notSupportedIn(key, "cpu-overuse"));
  return false;
}

// ----------------------------------------------------------------------------------- filter

bool HandleValidator::parseFilter(const std::string& line) {
  // The key names the filter and the value is a parameter list checked by checkRule. Each pair
  // then fills one field of a fresh FilterDef, and the filter is stored only if every pair
  // succeeds.
  std::string value;
  if (!splitSettingLine(line, value)) return false;
  const std::string name = currentKey_;
  Params params;
  if (!checkRule("Filter", name, value, params,
                 "type,os,n-os,host,n-host,user,n-user,wday,n-wday,date,n-date,time,n-time,"
                 "count,licenses-use%,licenses",
                 true, "Invalid element " + inQuotes(value))) {
    return false;
  }
  FilterDef filter;
  for (const auto& [key, text] : params) {
    // "include" is 0 and "exclude" is 1; any other word fails the whole filter.
    if (key == "type") {
      if (text == "include") {
        filter.type = 0;
      } else if (text == "exclude") {
        filter.type = 1;
      } else {
        fail("Unknown filter type " + inQuotes(text));
        return false;
      }
    } else if (key == "os" || key == "n-os" || key == "host" || key == "n-host" || key == "user" ||
               key == "n-user") {
      // The six text keys append their value unchecked to the matching plain or "n-" negated list.
      std::list<std::string>& list = key == "os"       ? filter.os
                                     : key == "n-os"   ? filter.notOs
                                     : key == "host"   ? filter.host
                                     : key == "n-host" ? filter.notHost
                                     : key == "user"   ? filter.user
                                                       : filter.notUser;
      list.push_back(text);
    } else if (key == "wday" || key == "n-wday") {
      const WeekDayCode day = mapWeekDay(text);
      if (day == WeekDayNone) {
        fail("Illegal week day " + inQuotes(text));
        return false;
      }
      (key == "wday" ? filter.wday : filter.notWday).push_back(day);
    } else if (key == "date" || key == "n-date" || key == "time" || key == "n-time") {
      RangeDef range;
      // The key chooses the parser: date and n-date use getDateRange, time and n-time use
      // getTimeRange. The range then goes to the matching list.
      const bool isDate = key == "date" || key == "n-date";
      if (!(isDate ? getDateRange(text, range) : getTimeRange(text, range))) {
        fail("Illegal date range " + inQuotes(text));
        return false;
      }
      std::list<RangeDef>& list = key == "date"     ? filter.date
                                  : key == "n-date" ? filter.notDate
                                  : key == "time"   ? filter.time
                                                    : filter.notTime;
      list.push_back(range);
    } else if (key == "count" || key == "licenses") {
      // bounds points at the filter's pair of bounds: index 0 is the lower one and index 1 the
      // upper one.
      std::uint32_t* bounds = key == "count" ? filter.countRange : filter.licensesRange;
      // An empty value sets neither bound, so the FilterDef defaults stay.
      if (text.empty()) continue;
      // "5-" is a lower bound, "10" an upper one; a bad number is reported and skipped.
      if (text.back() == '-') {
        strToIntValidator(text.substr(0, text.size() - 1), bounds[0]);
      } else {
        strToIntValidator(text, bounds[1]);
      }
    } else {
      fail(inQuotes(key) + " param is not supported");
      return false;
    }
  }
  // Stored under its name, so a later filter with the same name replaces the earlier one.
  settings_.filters[name] = filter;
  return true;
}

// ------------------------------------------------------------------------------- priorities

bool HandleValidator::parsePriorities(const std::string& line) {
  // Every parameter of a priority rule is optional (the false flag), and a missing one leaves its
  // PriorityDef field as built.
  std::string value;
  if (!splitSettingLine(line, value)) return false;
  const std::string name = currentKey_;
  Params params;
  if (!checkRule("Priorities", name, value, params, "host,user,group,priority", false,
                 "Invalid value " + inQuotes(value))) {
    return false;
  }
  PriorityDef priority;
  priority.name = name;
  std::string level;
  getValueElement(params, "host", priority.host, false);
  getValueElement(params, "user", priority.user, false);
  getValueElement(params, "group", priority.group, false);
  getValueElement(params, "priority", level, false);
  // An absent or empty priority keeps the default level. Otherwise a mapPriority answer of 4 marks
  // a word it does not know.
  if (!level.empty()) {
    priority.priority = mapPriority(level);
    if (priority.priority == 4) {
      fail("Invalid priority " + inQuotes(level));
      return false;
    }
  }
  // Appended in file order with no check on the name, so two rules with the same name are both
  // kept.
  settings_.priorities.push_back(std::move(priority));
  return true;
}

}  // namespace Zorvat
