// The text rules of Process: what a command line says about the executable and its
// arguments. No system calls, so that they are the same wherever they are tested.

#include "common/StringTools.h"
#include "seatrak/licensetypes/Process.h"

namespace Zorvat {

namespace {

// Removes only the first occurrence of part; an empty part or one not found leaves text unchanged
// and gives false.
bool eraseFirst(std::string& text, const std::string& part) {
  if (part.empty()) return false;
  const std::size_t at = text.find(part);
  if (at == std::string::npos) return false;
  text.erase(at, part.size());
  return true;
}

}  // namespace

const char* const Process::kUnknown = "<<unknown>>";
const char* const Process::kLost = "<<lost>>";

// Example: "\"C:\\App\\Tool.exe\" -x" lowers, is cut before the first ".exe" to "\"c:\\app\\tool",
// loses its quotes and gives "c:\\app\\tool.exe".
std::string Process::executableOfCommandLine(const std::string& commandLine) {
  std::string lower = StringTools::getLower(commandLine);
  const std::size_t exe = lower.find(".exe");
  if (exe == std::string::npos) return lower;
  std::string executable = lower.substr(0, exe);
  StringTools::removeChar(executable, '"');
  return executable + ".exe";
}

std::string Process::argumentsOf(std::string commandLine, const std::string& executable) {
  StringTools::trim(commandLine);
  StringTools::makeLower(commandLine);
  if (commandLine.size() > executable.size()) {
    // The quoted form is tried first, so that a quoted path leaves no quotes behind as arguments.
    if (!eraseFirst(commandLine, "\"" + executable + "\"")) eraseFirst(commandLine, executable);
    StringTools::trim(commandLine);
  } else if (commandLine.size() < executable.size() && !commandLine.empty()) {
    // A line shorter than the path names the program by its base name. Example: "tool -x" with
    // "c:\\app\\tool.exe" holds no "tool.exe", so "tool" is erased and "-x" remains.
    const std::size_t separator = executable.find_last_of("\\/");
    const std::string base =
        separator == std::string::npos ? executable : executable.substr(separator + 1);
    if (!eraseFirst(commandLine, base)) {
      static const std::string kExe = ".exe";
      const bool hasExe = base.size() >= kExe.size() &&
                          base.compare(base.size() - kExe.size(), kExe.size(), kExe) == 0;
      eraseFirst(commandLine, hasExe ? base.substr(0, base.size() - kExe.size()) : base);
    }
    StringTools::trim(commandLine);
  }
  // A line as long as the path is erased by nothing, so one equal to it gives no arguments.
  if (commandLine.empty() || commandLine == executable) return std::string();
  return commandLine;
}

}  // namespace Zorvat
