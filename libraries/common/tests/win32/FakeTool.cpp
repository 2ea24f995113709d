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
//                           and reads a line, noted as "got a line" in MARK when given
//   ctrl_c PID              sends Ctrl+C to the console of process PID; exits 0 when it was sent
//
// "Asked to close" is WM_CLOSE in the thread's message queue, which the modes that wait for it
// make before they print anything. Output is binary: a line ends in "\n".

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
  print(readFile(argv[3]));
  if (mode == "silent") return 0;
  if (mode != "wait") return 2;
  print(" Press Enter to continue . . .");
  std::string line;
  if (readLine(line) && argc > 4) {
    if (FILE* mark = std::fopen(argv[4], "ab")) {
      std::fputs("got a line\n", mark);
      std::fclose(mark);
    }
  }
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

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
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
  std::fprintf(stderr, "%s: unknown mode %s\n", argv[0], mode.c_str());
  return 2;
}
