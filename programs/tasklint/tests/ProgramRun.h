#pragma once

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

}  // namespace TasklintTest
