#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "corelib/base/CmdParser.h"
#include "corelib/base/Exception.h"
#include "corelib/base/ParamStream.h"
#include "corelib/ims/ImsAgent.h"
#include "corelib/ims/ImsMessage.h"
#include "corelib/ims/Logger.h"
#include "corelib/system/ProcessLock.h"
#include "services/ConfAgent.h"
#include "services/SystemBase.h"

namespace ZorvatCorelib {

// The base of a command-line program built on the core libraries: one application object
// whose class derives from AppFrame. The framework owns what every such program shares: its
// loggers, the system agent of the message bus, the single-instance lock, the command-line
// parser with the standard options (help, version, revision, debug), the configuration agent,
// the process-wide names of the application, the run state, and the way a run ends.
//
// The application's constructor calls, in this order: setup(), its own construct() (setting
// runState_ to kConstructFailed when that fails) and parseCmd(). The program's entry then calls
// configure() and runApp() unless the run state says otherwise, and destroys the object.
//
// Everything runs on the main thread. signalQuit runs in signal context: it only writes a text
// prepared beforehand and notes the signal; the framework records the stop request
// (GlobalData) once run() has returned, in runApp(), or when the entry asks with
// recordPendingSignal(). Output goes to standard output, flushed after every text.
class AppFrame : public ImsAgent {
 public:
  // Another process of the same application, instance and host holds the instance lock.
  class AlreadyRunning : public Exception {
   public:
    AlreadyRunning(const std::string& message, ParamStream values);
    ~AlreadyRunning() override;
  };

  // How setup() forms the instance identifier.
  struct AppInstanceDefs {
    int instanceKind = 0;  // 1 named, 2 process id, 4 enumerated; 0 none
    std::string instanceName;
    std::uint32_t instanceNumber = 0;
  };

  enum RunState : int {
    kRunning = 0,
    kInfoShown = 2,        // help, version or revision was printed
    kConstructFailed = 3,  // construct() failed, or the command line was refused
  };

  AppFrame(const std::string& displayName, const std::string& appName, const std::string& version,
           const std::string& moduleType, bool standardOptions, const std::string& vendor);
  // Releases the instance lock and an enumerated instance number held by this object.
  ~AppFrame() override;
  AppFrame(const AppFrame&) = delete;
  AppFrame& operator=(const AppFrame&) = delete;

  MessageHandleCode handleMessage(const ImsMessage& message) override;
  MessageHandleCode hookMessage(std::uint64_t hookId, const ImsMessage& message) override;
  // Whether setup() publishes an instance identifier; the framework's answer is no.
  virtual bool setAppInstance();
  virtual bool construct() = 0;
  virtual bool destruct() = 0;
  // The application's work; its result is the exit value.
  virtual int run() = 0;
  virtual bool handleDirectMsg(const ImsMessage& message);
  virtual bool handleHookedMsg(std::uint64_t hookId, const ImsMessage& message);

  void setup();
  // Parses CommandLineC/CommandLineV. False, after printing "ERROR: <reason>", when the command
  // line does not parse; true otherwise, also when help, version or revision was printed (the
  // run state is then kInfoShown).
  bool parseCmd();
  // Points the file registry at ZORVAT_FREG (a "filereg" option wins when defined); on Windows
  // there is nothing to configure.
  bool configure();
  void specifyFileRegistry();
  // Calls run() and turns its outcome into the exit value: an exception is printed and gives 4;
  // a restart request gives 2.
  int runApp();
  int exitProgram() const { return runState_ == kConstructFailed ? 4 : 0; }
  // Throws AlreadyRunning when another process holds this application's instance lock.
  void ensureSingleInstance();
  // Takes the lowest free enumerated instance number from AppInstance.instanceNumber on.
  bool useEnum();
  void removeEnum();

  int getRunState() const { return runState_; }
  CmdParser& getCmdParser() { return cmdParser_; }

  // The process signal handler for SIGABRT, SIGINT, SIGTERM and (Linux) SIGCHLD.
  static void signalQuit(int signal);
  // Records the first signal noted by signalQuit as the process's stop request; does nothing
  // when none came or it was recorded already. Not for signal context.
  static void recordPendingSignal();
  // Forgets a noted signal and the display-name prefix, so that one process can run several
  // applications one after another (the tests do).
  static void clearSignalState();
  // The flag has no effect.
  static void output(const std::string& text, bool flag = false);
  static void output(const std::wstring& text, bool flag = false);
  static std::string getAppNameForConf();
  static std::string getApplicationId();
  static void detachFromParentProcess(int argc, char** argv);

  // Once true (at the first intercepted signal; never on Windows), output puts DisplayName and
  // ": " in front.
  static std::atomic<bool> NoPopupOutput;
  static int CommandLineC;
  static char** CommandLineV;
  static std::string DisplayName;
  static std::string AppVersion;
  static std::string Vendor;
  static AppInstanceDefs AppInstance;

 protected:
  Logger frameworkLog_;
  SystemBase systemBase_;
  ProcessLock instanceLock_;
  Logger appLog_;
  int runState_ = kRunning;
  CmdParser cmdParser_;
  ConfAgent confAgent_;

 private:
  // Builds the text signalQuit prints before the signal number, from the names known now.
  static void prepareSignalText();
  // Puts the signal number in decimal and a line feed at the end of `text`; returns where they
  // start. Safe in a signal handler.
  static std::size_t signalNumberLine(int signal, char (&text)[16]);

  // Two buffers, so that a handler never reads one being rewritten.
  struct SignalText {
    char text[512];
    std::size_t size;
  };
  static SignalText SignalTexts[2];
  static std::atomic<int> CurrentSignalText;
  static std::atomic<int> PendingSignal;
  static std::atomic<bool> PendingRecorded;

  bool instanceLocked_ = false;
};

}  // namespace ZorvatCorelib
