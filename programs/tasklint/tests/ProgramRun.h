#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace TasklintTest {

// What one run of the built zorvat_tasklint printed and how it ended.
struct ProgramResult {
  std::string output;  // standard output and standard error, as they came
  int exitCode = -1;   // -1 when the program did not exit normally
};

// Runs the built program with the arguments, in the folder `cwd` (unchanged when empty), with
// only the given environment (and PATH). The file registry's root is whatever `env` says, so a
// test points it into its own folder. A program that hangs is killed after 30 seconds.
ProgramResult runProgram(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env,
                         const std::string& cwd = "");

#ifdef _WIN32
// The text with a CR before every LF: what a Windows console program prints for it, since its
// standard output is a text stream.
inline std::string crlf(const std::string& text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

// Windows only: the name in the ANSI code page, as a Windows program gets it in its arguments
// and listings; "" when the code page has no letter for one of its characters.
std::string ansiName(const std::wstring& name);

// Windows only: runProgram, ended at once (TerminateProcess, exit code 9) when `moment` answers
// true; it is asked again and again while the program runs.
ProgramResult runProgramKilledWhen(const std::function<bool()>& moment,
                                   const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& env,
                                   const std::string& cwd = "");
#else
// POSIX only: runProgram with every file the program writes held to at most maxBytes, so that a
// write past it fails the way one on a full disk does.
ProgramResult runProgramWithFileSizeLimit(std::uint64_t maxBytes,
                                          const std::vector<std::string>& args,
                                          const std::map<std::string, std::string>& env,
                                          const std::string& cwd = "");
// POSIX only: runProgram as the user nobody when the tests run as root, who reads every file
// whatever its permissions; as the test's own user otherwise. What runs is a copy of the
// program in `cwd`, since nobody may be unable to reach the build folder.
// REQUIRES: cwd is the test's own folder, and it and the folders the program reads are open to
// others.
ProgramResult runProgramWithoutRoot(const std::vector<std::string>& args,
                                    const std::map<std::string, std::string>& env,
                                    const std::string& cwd = "");
#endif

}  // namespace TasklintTest
