#pragma once

#include <csignal>
#include <new>

#include "appframe/AppFrame.h"
#include "corelib/base/EnvTools.h"
#include "corelib/base/GlobalData.h"

namespace Zorvat {

// The process entry of a framework application, as the validator's main runs it: installs the
// framework's signal handler, builds the application from the command line, configures and
// runs it unless construction said otherwise, and turns the outcome into the exit code:
//
//   0  help, version or revision shown; or the run returned 0 undisturbed
//   3  SIGABRT (the handler ends the process)
//   4  construction or the command line failed, configure failed, the run threw, or any
//      exception reached the entry ("ERROR: OUT OF MEMORY" for a failed allocation)
//   5  the run returned 0 after SIGTERM;  6  the run returned 0 after SIGINT
//   n  any other value the run returned
//
// App: an AppFrame subclass constructible from (int, char**).
template <class App>
int runEntry(int argc, char** argv) {
  using ZorvatCorelib::AppFrame;
#ifdef _WIN32
  // The executable's path as the program was started, published in the environment for the
  // processes it starts.
  if (argc > 0 && argv[0] != nullptr) ZorvatCorelib::EnvTools::set("ZorvatExe", argv[0]);
#endif
  AppFrame::detachFromParentProcess(argc, argv);
#ifdef _WIN32
  for (const int signal : {SIGABRT, SIGINT, SIGTERM}) {
#else
  for (const int signal : {SIGABRT, SIGINT, SIGTERM, SIGCHLD}) {
#endif
    std::signal(signal, AppFrame::signalQuit);
  }
  AppFrame::CommandLineC = argc;
  AppFrame::CommandLineV = argv;
  int rc = 0;
  try {
    App app(argc, argv);
    if (app.getRunState() == AppFrame::kInfoShown) return 0;
    if (app.getRunState() == AppFrame::kConstructFailed) return 4;
    if (!app.configure()) return 4;
    rc = app.runApp();
  } catch (const std::bad_alloc&) {
    AppFrame::output("ERROR: OUT OF MEMORY\n");
    return 4;
  } catch (...) {
    return 4;
  }
  if (rc != 0) return rc;
  AppFrame::recordPendingSignal();
  switch (ZorvatCorelib::GlobalData::Signal) {
    case SIGINT:
      return 6;
    case SIGTERM:
      return 5;
    default:
      return 0;
  }
}

}  // namespace Zorvat
