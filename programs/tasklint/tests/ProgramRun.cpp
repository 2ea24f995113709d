#include "tasklint/tests/ProgramRun.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace TasklintTest {

namespace {

// The user and group nobody.
constexpr uid_t kNobody = 65534;

// Runs the program at `program`. A limit of 0 leaves the size of files as it is.
ProgramResult run(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, const std::string& cwd,
                  std::uint64_t fileSizeLimit, bool dropRoot = false) {
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<std::string> envStrings{"PATH=/usr/bin:/bin"};
  for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  ProgramResult result;
  int out[2];
  if (::pipe(out) != 0) return result;
  const pid_t child = ::fork();
  if (child < 0) return result;
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(125);
    if (fileSizeLimit > 0) {
      // Both survive the exec: a write past the limit then fails with EFBIG instead of ending
      // the program with SIGXFSZ.
      ::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit = {fileSizeLimit, fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
    }
    if (dropRoot && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(125);
    }
    // Survives the exec: a hanging program is ended instead of the test.
    ::alarm(30);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof(buffer))) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const std::string& cwd) {
  return run(TASKLINT_PROGRAM, args, env, cwd, 0);
}

ProgramResult runProgramWithFileSizeLimit(std::uint64_t maxBytes,
                                          const std::vector<std::string>& args,
                                          const std::map<std::string, std::string>& env,
                                          const std::string& cwd) {
  return run(TASKLINT_PROGRAM, args, env, cwd, maxBytes);
}

ProgramResult runProgramWithoutRoot(const std::vector<std::string>& args,
                                    const std::map<std::string, std::string>& env,
                                    const std::string& cwd) {
  // The build folder may lie below one that others may not enter (root's home is private), so
  // nobody runs a copy of the program in the test's own folder, made once for that folder.
  namespace fs = std::filesystem;
  const fs::path copy = fs::path(cwd) / fs::path(TASKLINT_PROGRAM).filename();
  std::error_code error;
  fs::copy_file(TASKLINT_PROGRAM, copy, fs::copy_options::skip_existing, error);
  if (!error) {
    fs::permissions(copy,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);
  }
  if (error) return {"cannot copy the program to " + copy.string() + ": " + error.message(), -1};
  return run(copy.string(), args, env, cwd, 0, true);
}

}  // namespace TasklintTest
