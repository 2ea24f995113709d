#include "common/ProcessInstance.h"

#include "common/Exception.h"

namespace Zorvat {

namespace {

// Blanks are the ASCII control bytes and the space; bytes from 0x80 up belong to the text
// (a path may end in a non-ASCII letter).
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string trimmed(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The pieces of a command line, without a limit on their number.
std::vector<std::string> splitPieces(const std::string& commandLine) {
  const std::string line = trimmed(commandLine);
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (at < line.size()) {
    const char first = line[at];
    if (first == '"' || first == '\'') {
      const std::size_t close = line.find(first, at + 1);
      // An unclosed quote takes the rest of the line: leaving it would stop the split.
      const std::size_t end = close == std::string::npos ? line.size() : close;
      pieces.push_back(line.substr(at + 1, end - at - 1));
      at = close == std::string::npos ? line.size() : close + 1;
    } else {
      std::size_t end = line.find(' ', at);
      if (end == std::string::npos) end = line.size();
      pieces.push_back(line.substr(at, end - at));
      at = end == line.size() ? end : end + 1;
    }
    while (at < line.size() && isBlank(line[at])) ++at;
  }
  return pieces;
}

void checkArgumentCount(const std::vector<std::string>& pieces) {
  if (pieces.size() > ProcessInstance::kMaxArguments) {
    throw JobException(JB_UNABLE_TO_START, "Too many arguments: " + std::to_string(pieces.size()),
                       __FILE__, __LINE__);
  }
}

}  // namespace

std::string ProcessInstance::makeCommandLine(const std::string& command,
                                             const std::string& arguments) {
  std::string line = trimmed(command);
  if (line.empty()) {
    throw JobException(JB_NO_COMMAND_NAME, "Empty command name", __FILE__, __LINE__);
  }
#ifdef _WIN32
  // The system and the child's C run time cut an unquoted program path at its first blank.
  if (line.find(' ') != std::string::npos && line.front() != '"') line = '"' + line + '"';
  if (arguments.empty()) return line;
#endif
  line += ' ';
  line += arguments;
  return line;
}

std::vector<std::string> ProcessInstance::splitCommandLine(const std::string& commandLine) {
  std::vector<std::string> pieces = splitPieces(commandLine);
  checkArgumentCount(pieces);
  return pieces;
}

std::vector<std::string> ProcessInstance::argumentVector(const std::string& command,
                                                         const std::string& arguments) {
  const std::string program = trimmed(command);
  if (program.empty()) return {};
  // A caller that quoted the program itself wrote the start of a command line.
  if (program.front() == '"' || program.front() == '\'') {
    return splitCommandLine(program + ' ' + arguments);
  }
  // Any other command names one file, whatever blanks its path holds ("/opt/Program
  // Files/lm/lmutil"): cut at a blank, it would run some other file, or none.
  std::vector<std::string> pieces = splitPieces(arguments);
  pieces.insert(pieces.begin(), program);
  checkArgumentCount(pieces);
  return pieces;
}

int ProcessInstance::terminate() { return kill(false, -1, 1000); }

}  // namespace Zorvat
