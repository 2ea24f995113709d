/*
 * Finds the ".make" logs in a data folder whose writing process is gone and which have not changed
 * for longer than the quiet time. Each one whose last line verifies is renamed to its ".data"
 * name; every other one is reported as it is. processIdOf reads the pid out of a name, and
 * endsWithValidCheckLine checks the last line against an MD5 digest of all the text before it.
 * finish applies both to the sorted names, together with the platform calls processRuns,
 * lastChange and moveIntoPlace.
 */
#include "seatrak/datalog/AbandonedLogs.h"

#include <algorithm>

#include "common/FileOps.h"
#include "common/FileUtils.h"
#include "seatrak/datalog/Crypto.h"

namespace Zorvat {

namespace {

constexpr char kOpenSuffix[] = ".make";
constexpr std::size_t kOpenSuffixLength = sizeof kOpenSuffix - 1;
// Process ids are positive and fit in 31 bits.
constexpr std::size_t kMaxPidDigits = 10;
// Ten digits can reach 9999999999, which std::stoll still parses; values above this 31-bit limit
// then give 0, so the cast to long cannot overflow.
constexpr long long kMaxPid = 2147483647;

}  // namespace

long AbandonedLogs::processIdOf(const std::string& name) {
  // "<base>.<time>.<type>.<pid>.<counter>.make": the pid is the third field from the end.
  if (name.size() <= kOpenSuffixLength ||
      name.compare(name.size() - kOpenSuffixLength, kOpenSuffixLength, kOpenSuffix) != 0) {
    return 0;
  }
  // Finds the dot before the counter, e.g. "Seatrak.1700000000.Flex.4242.1.make": this dot comes
  // just before "1".
  const std::size_t counterDot = name.rfind('.', name.size() - kOpenSuffixLength - 1);
  // A dot at index 0 would make counterDot - 1 wrap around in the next search.
  if (counterDot == std::string::npos || counterDot == 0) return 0;
  const std::size_t pidDot = name.rfind('.', counterDot - 1);
  if (pidDot == std::string::npos) return 0;
  const std::string pid = name.substr(pidDot + 1, counterDot - pidDot - 1);
  // The pid field must be 1 to 10 ASCII digits; a sign, a space or an empty field gives 0.
  if (pid.empty() || pid.size() > kMaxPidDigits ||
      !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  const long long value = std::stoll(pid);
  return value > kMaxPid ? 0 : static_cast<long>(value);
}

bool AbandonedLogs::endsWithValidCheckLine(const std::string& text) {
  if (text.size() < 2 || text.back() != '\n') return false;
  // The search starts before the final newline, so lineStart is the newline that opens the last
  // line. For "A\nSIG\n" it is 1, the body is "A\n" and the check line is "SIG"; a text of one
  // line returns false.
  const std::size_t lineStart = text.rfind('\n', text.size() - 2);
  if (lineStart == std::string::npos) return false;
  const std::string body = text.substr(0, lineStart + 1);
  const std::string checkLine = text.substr(lineStart + 1, text.size() - lineStart - 2);
  Crypto::Signature* digest = nullptr;
  Crypto::createDigest(digest, true);
  // The validity is computed before deleteDigest, so the digest is released on every path.
  const bool valid = !checkLine.empty() && Crypto::addToDigest(digest, body) &&
                     Crypto::getSignatureLike(digest, checkLine) == checkLine;
  Crypto::deleteDigest(digest);
  return valid;
}

std::vector<AbandonedLogs::Log> AbandonedLogs::finish(const std::string& folder,
                                                      std::int64_t quietSeconds, std::int64_t now) {
  std::vector<Log> logs;
  std::vector<std::string> names;
  for (const DirEntryT& entry : FileOps::readDir(folder, std::string("*") + kOpenSuffix)) {
    if (entry.isFile != 0) names.push_back(entry.name);
  }
  // Sorting fixes the order of the result, whatever order readDir returns.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const long pid = processIdOf(name);
    // A pid of 0 marks a name of another form, and a running process keeps its log.
    if (pid <= 0 || processRuns(pid)) continue;
    Log log;
    log.path = folder + name;
    std::int64_t changed = 0;
    // With quietSeconds 600, a file changed 601 seconds before now goes on, and one changed 600
    // seconds before is skipped this time.
    if (!lastChange(log.path, changed) || now - changed <= quietSeconds) continue;
    std::string text;
    // An unreadable or unverified log is reported but not renamed.
    if (!FileUtils::loadFile(log.path, text) || !endsWithValidCheckLine(text)) {
      log.outcome = Outcome::kUnverified;
      logs.push_back(log);
      continue;
    }
    // "X.4242.1.make" becomes "X.4242.1.data" in the same folder.
    const std::string target = log.path.substr(0, log.path.size() - kOpenSuffixLength) + ".data";
    bool taken = false;
    std::string failure;
    if (moveIntoPlace(log.path, target, taken, failure)) {
      log.outcome = Outcome::kFinished;
      log.detail = target;
    } else if (taken) {
      log.outcome = Outcome::kNameTaken;
      log.detail = target;
    } else {
      log.outcome = Outcome::kFailed;
      log.detail = failure;
    }
    logs.push_back(log);
  }
  return logs;
}

}  // namespace Zorvat
