// Stands in for a licence manager's status tool in the Windows tests, as the shell scripts of
// tests/tools/ do on POSIX systems (the modes of the same name behave alike):
//
//   zorvat_fake_tool MODE [ARGUMENTS...]
//
//   exit_with N             ends at once with exit code N
//   late_line TEXT          waits a moment, prints TEXT and ends
//   count_lines N           prints the numbers 1 to N, one a line
//   big_output N            prints N bytes of 'x', a line end and "end"
//   print_file PATH         prints the file's bytes
//   print_command_line      prints its command line as the system gave it, then each
//                           argument after the mode in brackets
//   answer_line             reads one line and answers "got: <line>"
//   echo_lines              answers every line read with "got:<line>" until its input ends
//   slow_reader N           waits a moment, then reads N bytes and prints how many it got
//   never_reads             prints "ready" and waits, never reading its input
//   sleep_long              waits until it is asked to close
//   obey_close              prints "ready" and waits until it is asked to close
//   ignore_term             prints "ready" and waits, ignoring the requests to close
//   write_forever           prints lines without end
//   partial_then_hang       prints "report start" and "pid=<its id>", then hangs
//   hang_with_child         starts a copy of itself that waits (sleep_long), prints
//                           "pid=<the copy's id>" and hangs
//   write_to_handle H TEXT  writes TEXT to the handle of that value, if it has one
//   sentinel MODE REPORT [MARK]
//                           prints REPORT; with MODE wait, also " Press Enter to continue . . ."
//                           and reads a line, noted as "got a line" in MARK when given; MODE
//                           linger does the same and then hangs; MODE stall does the same
//                           with a pause of a minute after the report's first line that holds
//                           "Status"; MODE hang prints nothing and hangs
//   ctrl_c PID              sends Ctrl+C to the console of process PID; exits 0 when it was sent
//
// and, for the poller's tests, the tools of programs/seatrak/tests/tools/ (reports under
// programs/seatrak/tests/data/reports/ of the source tree that ZORVAT_SOURCE_DIR names):
//
//   status TYPE [REPORT [ARGS...]]
//                           as fake_status.sh: prints REPORT of reports/TYPE/ (or the one that
//                           ZORVAT_FAKE_REPORT names) and appends ARGS as one line to the file
//                           that ZORVAT_FAKE_ARGS names
//   print_text TEXT         prints TEXT with the escapes \n, \r, \t and \\ expanded
//   count_runs FILE TEXT    adds a line "run" to FILE, then prints TEXT as print_text does
//   dsls [OPTIONS...]       as dsls_tool.sh: the DSLS administration dialogue
//   easycopy MODE REPORT [MARK]
//                           as easycopy_tool.sh (modes wait, split, hang, end, flood)
//   report_sequence COUNTER REPORT... [-option ...] [-- PROGRAM ARGUMENT...]
//                           as report_sequence.sh: the next report of the list at every run,
//                           printed, or given to PROGRAM (run as a child that shares this
//                           one's standard handles; its exit code is this one's) in place of
//                           each ARGUMENT "@" and of the "@" of each "--x=@"
//   ends_badly COUNTER RUN LINES CODE REPORT [option...]
//                           as ends_badly.sh with an exit code (there is no signal to send)
//
// A copy of this program named lmutil.exe behaves as tests/tools/fake_lmutil: "-v" prints the
// file FAKE_LMUTIL_VERSION names (else a version banner); anything else the file named by a
// "--report=FILE" argument or by FAKE_LMUTIL_REPORT; the exit code is FAKE_LMUTIL_EXIT.
//
// "Asked to close" is WM_CLOSE in the thread's message queue, which the modes that wait for it
// make before they print anything. Output is binary: a line ends in "\n".

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kLongWaitMs = 30000;
constexpr DWORD kHangMs = 300000;

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Makes the thread's message queue, so that messages posted to the thread arrive.
void makeMessageQueue() {
  MSG message;
  ::PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

// Waits up to milliseconds; with obey, ends the program with 0 when WM_CLOSE arrives.
void waitForClose(DWORD milliseconds, bool obey) {
  const ULONGLONG end = ::GetTickCount64() + milliseconds;
  for (;;) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= end) return;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now),
                                QS_ALLPOSTMESSAGE);
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (obey && message.message == WM_CLOSE) std::exit(0);
    }
  }
}

bool readLine(std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(stdin)) != EOF) {
    if (c == '\n') return true;
    line += static_cast<char>(c);
  }
  return !line.empty();
}

std::string readFile(const char* path) {
  std::string content;
  if (FILE* file = std::fopen(path, "rb")) {
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
    std::fclose(file);
  }
  return content;
}

int startWaitingCopy() {
  char self[MAX_PATH];
  if (::GetModuleFileNameA(nullptr, self, sizeof self) == 0) return 2;
  std::string line = std::string("\"") + self + "\" sleep_long";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // The copy inherits the standard handles, as a tool's helper does: the output pipe stays
  // open while it lives.
  if (!::CreateProcessA(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &info)) {
    return 3;
  }
  print("pid=" + std::to_string(info.dwProcessId) + "\n");
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  ::Sleep(kHangMs);
  return 0;
}

int sentinel(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string mode = argv[2];
  if (mode == "hang") {
    ::Sleep(kHangMs);
    return 0;
  }
  const std::string report = readFile(argv[3]);
  if (mode == "stall") {
    const std::size_t status = report.find("Status");
    const std::size_t cut = status == std::string::npos ? report.size() : report.find('\n', status);
    const std::size_t rest = cut == std::string::npos ? report.size() : cut + 1;
    print(report.substr(0, rest));
    ::Sleep(60000);
    print(report.substr(rest));
  } else {
    print(report);
  }
  if (mode == "silent") return 0;
  if (mode != "wait" && mode != "linger" && mode != "stall") return 2;
  print(" Press Enter to continue . . .");
  std::string line;
  if (readLine(line) && argc > 4) {
    if (FILE* mark = std::fopen(argv[4], "ab")) {
      std::fputs("got a line\n", mark);
      std::fclose(mark);
    }
  }
  if (mode == "linger") ::Sleep(kHangMs);
  return 0;
}

// A console program learns of Ctrl+C only through its console, and only a process attached
// to that console can raise the event there. The caller's own console (if any) is left alone:
// this process leaves its own, joins the target's and ignores the event itself.
int sendCtrlC(const char* pid) {
  ::FreeConsole();
  if (!::AttachConsole(static_cast<DWORD>(std::strtoul(pid, nullptr, 10)))) {
    std::fprintf(stderr, "cannot attach to the console of %s: error %lu\n", pid, ::GetLastError());
    return 3;
  }
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  const bool sent = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
  const DWORD error = ::GetLastError();
  ::FreeConsole();
  if (!sent) {
    std::fprintf(stderr, "cannot send Ctrl+C to %s: error %lu\n", pid, error);
    return 4;
  }
  return 0;
}

// ---- The poller's fake tools.

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Whether a report name is a path of its own rather than the name of a file of the folder.
bool isAbsolutePath(const std::string& name) {
  return !name.empty() &&
         (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
}

std::string reportsDir(const std::string& type) {
  return environment("ZORVAT_SOURCE_DIR") + "/programs/seatrak/tests/data/reports/" + type;
}

// Prints a file as cat does: a missing file is an error and exit code 1.
int printFileOrFail(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    return 1;
  }
  std::fclose(file);
  print(readFile(path.c_str()));
  return 0;
}

void appendLine(const std::string& path, const std::string& line) {
  if (FILE* file = std::fopen(path.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
  }
}

// The escapes the tests' printf formats use; any other backslash stays as it is.
std::string expandEscapes(const std::string& text) {
  const std::string escapes = "nrt\\";
  const std::string bytes = "\n\r\t\\";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t escape =
        text[i] == '\\' && i + 1 < text.size() ? escapes.find(text[i + 1]) : std::string::npos;
    if (escape == std::string::npos) {
      out += text[i];
    } else {
      out += bytes[escape];
      ++i;
    }
  }
  return out;
}

int status(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string type = argv[2];
  std::string name = argc > 3 ? argv[3] : "";
  if (name.empty()) name = environment("ZORVAT_FAKE_REPORT");
  if (name.empty() || name[0] == '.' || name.find_first_of("/\\") != std::string::npos) {
    std::fprintf(stderr, "%s_status: name a report of tests/data/reports/%s/\n", type.c_str(),
                 type.c_str());
    return 2;
  }
  const std::string argumentsFile = environment("ZORVAT_FAKE_ARGS");
  if (!argumentsFile.empty()) {
    std::string line;
    for (int i = 4; i < argc; ++i) line += std::string(i > 4 ? " " : "") + argv[i];
    appendLine(argumentsFile, line);
  }
  return printFileOrFail(reportsDir(type) + "/" + name);
}

int countRuns(int argc, char** argv) {
  if (argc < 4) return 2;
  appendLine(argv[2], "run");
  print(expandEscapes(argv[3]));
  return 0;
}

// The first lines of text, as head -n prints them.
std::string firstLines(const std::string& text, int lines) {
  std::size_t end = 0;
  for (int line = 0; line < lines && end < text.size(); ++line) {
    const std::size_t next = text.find('\n', end);
    end = next == std::string::npos ? text.size() : next + 1;
  }
  return text.substr(0, end);
}

// One side of the DSLS administration dialogue, as dsls_tool.sh plays it.
class DslsTool {
 public:
  int run(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
      if (!option(argv[i])) {
        std::fprintf(stderr, "%s: unknown option %s\n", argv[0], argv[i]);
        return 2;
      }
    }
    if (hang_ == "banner") return hang();
    print(banner_ + "\n\nAdmin >");
    std::string line;
    while (take(line)) {
      if (line.rfind("connect ", 0) == 0) {
        if (hang_ == "connect") return hang();
        const std::string server = line.substr(8);
        if (!password_.empty()) {
          print(prompt_ + " >");
          if (!take(line)) return 0;
          if (line != password_) {
            print("Wrong password.\n\nAdmin >");
            continue;
          }
        }
        print("Connected to server " + server + ".\n");
        if (!build_.empty()) print(build_ + "\n");
        print(ready_ + "\n\nAdmin >");
      } else if (line == "gli" || line == "glu") {
        if (hang_ == "report") return hang();
        const std::string& report = line == "gli" ? gli_ : glu_;
        const std::string path =
            isAbsolutePath(report) ? report : reportsDir("dsls") + "/" + report;
        if (hang_.rfind("report:", 0) == 0) {
          print(firstLines(readFile(path.c_str()), std::atoi(hang_.c_str() + 7)));
          return hang();
        }
        if (hang_.rfind("end:", 0) == 0) {
          print(firstLines(readFile(path.c_str()), std::atoi(hang_.c_str() + 4)));
          return 0;
        }
        printFileOrFail(path);
        print("\nAdmin >");
      } else if (line == "exit") {
        return 0;
      } else {
        print("Unknown command \"" + line + "\".\n\nAdmin >");
      }
    }
    return 0;
  }

 private:
  bool option(const std::string& text) {
    if (text == "--echo") {
      echo_ = true;
      return true;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    const std::string name = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    if (name == "--password-file") {
      std::string content = readFile(value.c_str());
      password_ = content.substr(0, content.find('\n'));
    } else if (name == "--prompt") {
      prompt_ = value;
    } else if (name == "--ready") {
      ready_ = value;
    } else if (name == "--build-date") {
      build_ = value;
    } else if (name == "--banner") {
      banner_ = value;
    } else if (name == "--gli") {
      gli_ = value;
    } else if (name == "--glu") {
      glu_ = value;
    } else if (name == "--hang") {
      hang_ = value;
    } else if (name == "--log") {
      log_ = value;
    } else {
      return false;
    }
    return true;
  }
  // One input line, logged and echoed as asked; false at the end of the input.
  bool take(std::string& line) {
    if (!readLine(line)) return false;
    if (!log_.empty()) appendLine(log_, line);
    if (echo_) print(line + "\n");
    return true;
  }
  static int hang() {
    ::Sleep(kLongWaitMs);
    return 0;
  }

  std::string password_;
  std::string prompt_ = "Enter password";
  std::string ready_ = "Ready: yes";
  std::string build_ = "Build date: Mar 12, 2015 10:00:00 AM";
  std::string banner_ =
      "License Administration Tool Version 6.218.0 Built on Mar 12, 2015 10:00:00 AM.";
  std::string gli_ = "licenses.txt";
  std::string glu_ = "usage.txt";
  std::string hang_;
  std::string log_;
  bool echo_ = false;
};

// The report without its lines that hold the closing tag.
std::string withoutClosingTag(const std::string& report) {
  std::string kept;
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    end = end == std::string::npos ? report.size() : end + 1;
    const std::string line = report.substr(start, end - start);
    if (line.find("</SERVER>") == std::string::npos) kept += line;
    start = end;
  }
  return kept;
}

int easycopy(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string mode = argv[2];
  const std::string name = argv[3];
  std::string path = name;
  if (!isAbsolutePath(name)) {
    if (name.empty() || name[0] == '.' || name.find_first_of("/\\") != std::string::npos) {
      std::fprintf(stderr, "%s: name a report of tests/data/reports/easycopy/\n", argv[0]);
      return 2;
    }
    path = reportsDir("easycopy") + "/" + name;
  }
  const std::string report = readFile(path.c_str());
  if (mode == "wait") {
    print(report);
  } else if (mode == "split") {
    print(withoutClosingTag(report) + "</SER");
    ::Sleep(300);
    print("VER>\n");
  } else if (mode == "hang") {
    print(withoutClosingTag(report));
    ::Sleep(kLongWaitMs);
    return 0;
  } else if (mode == "end") {
    return printFileOrFail(path);
  } else if (mode == "flood") {
    print(report);
    const std::string more = "<!-- more -->\n";
    while (std::fwrite(more.data(), 1, more.size(), stdout) == more.size()) {
    }
    return 0;
  } else {
    std::fprintf(stderr, "%s: unknown mode %s\n", argv[0], mode.c_str());
    return 2;
  }
  std::string line;
  if (readLine(line) && argc > 4) appendLine(argv[4], "got a line");
  return 0;
}

// How many runs the counter file notes, after adding this one.
int countRun(const std::string& counter) {
  const int runs = std::atoi(readFile(counter.c_str()).c_str());
  if (FILE* file = std::fopen(counter.c_str(), "wb")) {
    std::fprintf(file, "%d\n", runs + 1);
    std::fclose(file);
  }
  return runs;
}

// Runs the program of the words as a child sharing this process's standard handles, and
// gives its exit code.
int runInstead(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line +=
        word.find_first_of(" \t") == std::string::npos && !word.empty() ? word : "\"" + word + "\"";
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(words[0].c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
    std::fprintf(stderr, "cannot start %s\n", words[0].c_str());
    return 2;
  }
  ::CloseHandle(info.hThread);
  ::WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 2;
  ::GetExitCodeProcess(info.hProcess, &code);
  ::CloseHandle(info.hProcess);
  return static_cast<int>(code);
}

int reportSequence(int argc, char** argv) {
  if (argc < 3) return 2;
  const int runs = countRun(argv[2]);
  std::string report;
  int at = 3;
  for (int index = 0; at < argc && argv[at][0] != '-'; ++at, ++index) {
    if (index <= runs) report = argv[at];
  }
  if (report.empty()) {
    std::fprintf(stderr, "%s: no report given\n", argv[0]);
    return 2;
  }
  while (at < argc && std::string(argv[at]) != "--") ++at;
  if (at == argc) return printFileOrFail(report);
  std::vector<std::string> words;
  for (++at; at < argc; ++at) {
    std::string word = argv[at];
    if (word == "@") {
      word = report;
    } else if (word.rfind("--", 0) == 0 && word.size() > 3 &&
               word.compare(word.size() - 2, 2, "=@") == 0) {
      word.pop_back();
      word += report;
    }
    words.push_back(word);
  }
  if (words.empty()) return 2;
  return runInstead(words);
}

int endsBadly(int argc, char** argv) {
  if (argc < 7) return 2;
  const int run = countRun(argv[2]) + 1;
  const std::string report = readFile(argv[6]);
  if (run != std::atoi(argv[3])) {
    print(report);
    return 0;
  }
  const std::string how = argv[5];
  if (how.empty() || how.find_first_not_of("0123456789") != std::string::npos) {
    std::fprintf(stderr, "%s: no signal to end by on this system: %s\n", argv[0], how.c_str());
    return 2;
  }
  std::size_t end = 0;
  for (long lines = std::atol(argv[4]); lines > 0 && end < report.size(); --lines) {
    const std::size_t feed = report.find('\n', end);
    end = feed == std::string::npos ? report.size() : feed + 1;
  }
  print(report.substr(0, end));
  return std::atoi(how.c_str());
}

// Whether this program runs as a copy named lmutil.exe.
bool calledAsLmutil(const char* program) {
  std::string name = program;
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "lmutil.exe" || name == "lmutil";
}

int lmutil(int argc, char** argv) {
  const std::string exitText = environment("FAKE_LMUTIL_EXIT");
  const int exitCode = exitText.empty() ? 0 : std::atoi(exitText.c_str());
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "-v" || first == "-V") {
    const std::string version = environment("FAKE_LMUTIL_VERSION");
    if (version.empty()) {
      print("lmutil v11.16.2.0 build 269460 x64_lsb\n");
    } else {
      print(readFile(version.c_str()));
    }
    return exitCode;
  }
  std::string report = environment("FAKE_LMUTIL_REPORT");
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--report=", 0) == 0) report = argument.substr(9);
  }
  if (!report.empty()) print(readFile(report.c_str()));
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  if (calledAsLmutil(argv[0])) return lmutil(argc, argv);
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  const char* argument = argc > 2 ? argv[2] : "";
  if (mode == "exit_with") return std::atoi(argument);
  if (mode == "late_line") {
    ::Sleep(100);
    print(std::string(argument) + "\n");
    return 0;
  }
  if (mode == "count_lines") {
    const long count = std::atol(argument);
    std::string text;
    for (long i = 1; i <= count; ++i) text += std::to_string(i) + "\n";
    print(text);
    return 0;
  }
  if (mode == "big_output") {
    print(std::string(static_cast<std::size_t>(std::atol(argument)), 'x') + "\nend\n");
    return 0;
  }
  if (mode == "print_file") {
    print(readFile(argument));
    return 0;
  }
  if (mode == "print_command_line") {
    std::string text = std::string(::GetCommandLineA()) + "\n";
    for (int i = 2; i < argc; ++i) text += std::string("[") + argv[i] + "]\n";
    print(text);
    return 0;
  }
  if (mode == "answer_line") {
    std::string line;
    readLine(line);
    print("got: " + line + "\n");
    return 0;
  }
  if (mode == "echo_lines") {
    std::string line;
    while (readLine(line)) print("got:" + line + "\n");
    return 0;
  }
  if (mode == "slow_reader") {
    ::Sleep(200);
    const long wanted = std::atol(argument);
    long got = 0;
    while (got < wanted && std::fgetc(stdin) != EOF) ++got;
    print(std::to_string(got) + "\n");
    return 0;
  }
  if (mode == "never_reads" || mode == "obey_close" || mode == "sleep_long") {
    makeMessageQueue();
    if (mode != "sleep_long") print("ready\n");
    waitForClose(kLongWaitMs, true);
    return 0;
  }
  if (mode == "ignore_term") {
    makeMessageQueue();
    print("ready\n");
    waitForClose(kLongWaitMs, false);
    return 0;
  }
  if (mode == "write_forever") {
    const std::string lines(4096, 'w');
    for (;;) print(lines + "\n");
  }
  if (mode == "partial_then_hang") {
    print("report start\npid=" + std::to_string(::GetCurrentProcessId()) + "\n");
    ::Sleep(kHangMs);
    return 0;
  }
  if (mode == "hang_with_child") return startWaitingCopy();
  if (mode == "write_to_handle") {
    // A handle of the caller that this process should not have: if it was inherited, the
    // caller finds the text at its other end.
    const auto value = static_cast<std::uintptr_t>(std::strtoull(argument, nullptr, 10));
    const std::string text = argc > 3 ? argv[3] : "";
    DWORD written = 0;
    ::WriteFile(reinterpret_cast<HANDLE>(value), text.data(), static_cast<DWORD>(text.size()),
                &written, nullptr);
    return 0;
  }
  if (mode == "sentinel") return sentinel(argc, argv);
  if (mode == "ctrl_c") return sendCtrlC(argument);
  if (mode == "status") return status(argc, argv);
  if (mode == "print_text") {
    print(expandEscapes(argument));
    return 0;
  }
  if (mode == "count_runs") return countRuns(argc, argv);
  if (mode == "dsls") return DslsTool().run(argc, argv);
  if (mode == "easycopy") return easycopy(argc, argv);
  if (mode == "report_sequence") return reportSequence(argc, argv);
  if (mode == "ends_badly") return endsBadly(argc, argv);
  std::fprintf(stderr, "%s: unknown mode %s\n", argv[0], mode.c_str());
  return 2;
}
