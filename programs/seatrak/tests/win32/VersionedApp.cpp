// A program that only waits, built several times with different version resources: the
// executables whose processes and files the terminal-session tests name. Its argument names
// an event that it sets once it runs, so that the test asks about it only after the loader
// has finished.

#include <windows.h>

int main(int argc, char** argv) {
  if (argc > 1) {
    if (HANDLE ready = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1])) {
      ::SetEvent(ready);
      ::CloseHandle(ready);
    }
  }
  // Long enough for any test; the tests end it themselves.
  ::Sleep(60000);
  return 0;
}
