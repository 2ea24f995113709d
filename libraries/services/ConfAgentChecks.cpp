// The value tests of the configuration client.

#include "corelib/base/GlobMatcher.h"
#include "corelib/base/StringTools.h"
#include "corelib/ims/Logger.h"
#include "filelib/DirTools.h"
#include "filelib/FileTools.h"
#include "filelib/PathTools.h"
#include "services/ConfAgent.h"

namespace ZorvatCorelib {

namespace {

// Puts ", " before every element except the first, which is recognised by its address: {"a", "b",
// "c"} gives "a, b, c", and an empty list gives "".
std::string joinComma(const std::list<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    if (&item != &items.front()) text += ", ";
    text += item;
  }
  return text;
}

// Copies the set into a list, so the text lists the elements in the set's sorted order.
std::string joinComma(const std::set<std::string>& items) {
  return joinComma(std::list<std::string>(items.begin(), items.end()));
}

// True at the first element that matches the glob. An empty list gives false for every pattern.
bool anyMatches(const std::list<std::string>& elements, const std::string& pattern) {
  for (const std::string& element : elements) {
    if (GlobMatcher::match(element, pattern)) return true;
  }
  return false;
}

}  // namespace

// Sends a reading request (set is false). sendQuery owns the new request and deletes it in every
// outcome. Five query failures are rethrown as their Test_ twins with the caught one kept as cause
// and no message of their own, and every other exception passes through unchanged.
void ConfAgent::test(const std::string& path, int type, void* value) {
  try {
    sendQuery(new ConfQueryParam(path, type, value, false));
  } catch (const Query_OutOfMemory& e) {
    throw Test_OutOfMemory(Logger::formatSource(__FILE__, __LINE__), e);
  } catch (const Query_ImsNotWorking& e) {
    throw Test_ImsNotWorking(Logger::formatSource(__FILE__, __LINE__), e);
  } catch (const Query_NotFound& e) {
    throw Test_NotFound(Logger::formatSource(__FILE__, __LINE__), e);
  } catch (const Query_WrongType& e) {
    throw Test_WrongType(Logger::formatSource(__FILE__, __LINE__), e);
  } catch (const Query_UnknownType& e) {
    throw Test_UnknownType(Logger::formatSource(__FILE__, __LINE__), e);
  }
}

// The value is value-initialized because a result that raises nothing still returns, so an answer
// that writes nothing yields zero or an empty value. T must be the representation that the header
// gives for the type code.
template <class T>
T ConfAgent::testRead(const std::string& path, int type) {
  T value{};
  test(path, type, &value);
  return value;
}

// Checks only that the entry reads as a bool and drops the value.
void ConfAgent::testBool(const std::string& path) { testRead<bool>(path, ConfBool); }

namespace {

// One type T for all four values, so callers with mixed types convert first. The placeholders are
// filled in order: path, value, minimum, maximum.
template <class T>
[[noreturn]] void outOfRange(const std::string& path, T value, T minimum, T maximum,
                             const std::string& location) {
  throw ConfAgent::Test_ValueOutOfRange(
      "@conf-agent.test.value-out-of-range{Configuration entry \"%\" (value=%) is not within the "
      "required range of % through %};",
      location, ParamStream() << path << value << minimum << maximum);
}

}  // namespace

// Both bounds are inclusive: with 1 to 10, 10 passes and 0 throws.
void ConfAgent::testInt(const std::string& path, long long minimum, long long maximum) {
  const auto value = testRead<long long>(path, ConfInt);
  if (value < minimum || value > maximum) {
    outOfRange(path, value, minimum, maximum, Logger::formatSource(__FILE__, __LINE__));
  }
}

void ConfAgent::testUInt(const std::string& path, unsigned long long minimum,
                         unsigned long long maximum) {
  const auto value = testRead<unsigned long long>(path, ConfUInt);
  if (value < minimum || value > maximum) {
    outOfRange(path, value, minimum, maximum, Logger::formatSource(__FILE__, __LINE__));
  }
}

// Inclusive bounds, as in testInt.
void ConfAgent::testFloat(const std::string& path, double minimum, double maximum) {
  const auto value = testRead<double>(path, ConfFloat);
  // Written so that a value that is not a number passes.
  if (minimum > value || value > maximum) {
    outOfRange(path, value, minimum, maximum, Logger::formatSource(__FILE__, __LINE__));
  }
}

// A date-time is tested as its unsigned long long form, which is the representation the header
// gives for tests of ConfDateTime.
void ConfAgent::testTime(const std::string& path, unsigned long long minimum,
                         unsigned long long maximum) {
  const auto value = testRead<unsigned long long>(path, ConfDateTime);
  if (value < minimum || value > maximum) {
    outOfRange(path, value, minimum, maximum, Logger::formatSource(__FILE__, __LINE__));
  }
}

// The range check uses the sign of compare. All three values are turned into text so that
// outOfRange gets a single type.
void ConfAgent::testTimeSpan(const std::string& path, const TimeSpan& minimum,
                             const TimeSpan& maximum) {
  TimeSpan value;
  test(path, ConfTimeSpan, &value);
  if (value.compare(minimum) < 0 || value.compare(maximum) > 0) {
    outOfRange(path, static_cast<std::string>(value), static_cast<std::string>(minimum),
               static_cast<std::string>(maximum), Logger::formatSource(__FILE__, __LINE__));
  }
}

// A time zone has no rule here beyond being readable.
void ConfAgent::testTimeZone(const std::string& path) {
  TimeZone value;
  test(path, ConfTimeZone, &value);
}

// A time of day is tested through a DateTimeDetails, the representation that the header gives for
// tests of ConfTimeOfDay.
void ConfAgent::testTimeOfDay(const std::string& path) {
  DateTimeDetails value;
  test(path, ConfTimeOfDay, &value);
}

void ConfAgent::testString(const std::string& path, const std::string& glob) {
  const auto value = testRead<std::string>(path, ConfString);
  if (!GlobMatcher::match(value, glob)) {
    throw Test_ValueNotMatchingGlob(
        "@conf-agent.test.value-not-matching-blog{Configuration entry \"%\" (value=\"%\") does "
        "not match the required \"%\"};",
        Logger::formatSource(__FILE__, __LINE__), ParamStream() << path << value << glob);
  }
}

// The value is lower-cased before the exact lookup, so options written with capitals never match.
// The message shows the lowered value and the options in set order.
void ConfAgent::testStringOptions(const std::string& path, const std::set<std::string>& options) {
  auto value = testRead<std::string>(path, ConfString);
  StringTools::lower(value);
  if (options.count(value) == 0) {
    throw Test_ValueNotOption(
        "@conf-agent.test.value-not-option{Configuration entry \"%\" (value=\"%\") does not "
        "match any of the specified options \"%\"};",
        Logger::formatSource(__FILE__, __LINE__),
        ParamStream() << path << value << joinComma(options));
  }
}

// Reads the entry as the given path type and normalises it with makeValid. The normalised text is
// what the callers check and report.
std::string ConfAgent::validPath(const std::string& path, int type) {
  auto value = testRead<std::string>(path, type);
  ZorvatFilelib::PathTools::makeValid(value, 63);
  return value;
}

// MustExist only checks for the directory, and CreateIfMissing only tries to create it.
// NoExistenceCheck and any other value stop after the read.
void ConfAgent::testDir(const std::string& path, ExistenceCheck check) {
  const std::string dir = validPath(path, ConfDir);
  if (check == MustExist) {
    if (!ZorvatFilelib::DirTools::isDir(dir)) {
      throw Test_DirMustExist(
          "@conf-agent.test.dir-must-exist{Directory \"%\" specified at configuration entry "
          "\"%\" does not exist};",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << dir << path);
    }
  } else if (check == CreateIfMissing) {
    try {
      ZorvatFilelib::DirTools::ensureParentExists(dir + "/");
    } catch (const Exception& e) {
      // The constructor that takes a cause has no message, so the failure is built with its
      // message first and the creation error is then attached with addContained.
      Test_DirCouldNotBeCreated failure(
          "@conf-agent.test.dir-could-not-be-created{Directory \"%\" specified at configuration "
          "entry \"%\" does not exist and could not be created;}",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << dir << path);
      failure.addContained(e);
      throw failure;
    }
  }
}

// Handles the file the same way as testDir. touch runs whenever CreateIfMissing is asked, whether
// or not the file already exists.
void ConfAgent::testFile(const std::string& path, ExistenceCheck check) {
  const std::string file = validPath(path, ConfFile);
  if (check == MustExist) {
    if (!ZorvatFilelib::FileTools::isFile(file)) {
      throw Test_FileMustExist(
          "@conf-agent.test.file-must-exist{File \"%\" specified at configuration entry \"%\" "
          "does not exist};",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << file << path);
    }
  } else if (check == CreateIfMissing) {
    try {
      ZorvatFilelib::FileTools::touch(file);
    } catch (const Exception& e) {
      Test_FileCouldNotBeCreated failure(
          "@conf-agent.test.file-could-not-be-created{File \"%\" specified at configuration "
          "entry \"%\" does not exist and could not be created;}",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << file << path);
      failure.addContained(e);
      throw failure;
    }
  }
}

// The checks run in order: emptiness, then each required pattern must match some element, then at
// least one alternative must match. For example, {"a.txt", "b.log"} with required {"*.txt"} and
// alternatives {"*.csv", "*.log"} passes through "*.log". An empty list that is allowed still
// fails when any pattern is required.
void ConfAgent::testList(const std::string& path, bool emptyAllowed,
                         const std::list<std::string>& required,
                         const std::list<std::string>& alternatives) {
  const auto list = testRead<std::list<std::string>>(path, ConfList);
  if (!emptyAllowed && list.empty()) {
    throw Test_EmptyList(
        "@conf-agent.test.empty-list{List at configuration entry \"%\" cannot be empty};",
        Logger::formatSource(__FILE__, __LINE__), ParamStream() << path);
  }
  for (const std::string& pattern : required) {
    if (!anyMatches(list, pattern)) {
      throw Test_MissingRequiredListElement(
          "@conf-agent.test.missing-required-list-element{Required list element matching \"%\" "
          "was not found in list at configuration entry \"%\"};",
          Logger::formatSource(__FILE__, __LINE__), ParamStream() << pattern << path);
    }
  }
  // With no alternatives there is no rule to meet.
  if (alternatives.empty()) return;
  for (const std::string& pattern : alternatives) {
    if (anyMatches(list, pattern)) return;
  }
  throw Test_MissingRequiredListElement(
      "conf-agent.test.missing-required-list-element{Required list element matching any of \"%\" "
      "was not found in list at configuration entry \"%\"};",
      Logger::formatSource(__FILE__, __LINE__), ParamStream() << joinComma(alternatives) << path);
}

// The count is checked against inclusive bounds: with 1 to 3, an entry with no sub-entries throws.
void ConfAgent::testSubEntries(const std::string& path, unsigned int minimum,
                               unsigned int maximum) {
  const auto subs = testRead<std::list<std::string>>(path, ConfSubEntries);
  const auto count = static_cast<unsigned int>(subs.size());
  if (count < minimum || count > maximum) {
    throw Test_InvalidNumberOfSubs(
        "@conf-agent.test.invalid-number-of-subs{Configuration entry \"%\" have % sub-entries, "
        "but there cannot be less than % or more than %};",
        Logger::formatSource(__FILE__, __LINE__),
        ParamStream() << path << count << minimum << maximum);
  }
}

// Every missing name is gathered before one exception is thrown. They are listed in the order of
// required, and a name given twice there appears twice.
void ConfAgent::testSubEntries(const std::string& path, const std::list<std::string>& required) {
  const auto subs = testRead<std::list<std::string>>(path, ConfSubEntries);
  const std::set<std::string> present(subs.begin(), subs.end());
  std::list<std::string> missing;
  for (const std::string& name : required) {
    if (present.count(name) == 0) missing.push_back(name);
  }
  if (missing.empty()) return;
  throw Test_MissingRequiredSub(
      "@conf-agent.test.missing-required-sub{Configuration entry \"%\" are missing the following "
      "required sub-entries: %};",
      Logger::formatSource(__FILE__, __LINE__), ParamStream() << path << joinComma(missing));
}

}  // namespace ZorvatCorelib
