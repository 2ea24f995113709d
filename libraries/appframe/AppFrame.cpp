/*
 * Implements the application frame that every program built on the core libraries derives from.
 * The constructor publishes the process-wide names and prepares the signal text. setup() may then
 * turn AppInstance into the instance identifier, and parseCmd() prints errors or information.
 * runApp() wraps run(): any exception becomes exit value 4, and a normal return records a noted
 * signal and maps a restart request to 2. Enumerated instance numbers live in a configuration list
 * under "<appname>-enum", read and written under a process lock named after the application;
 * useEnum takes a number and the destructor gives it back through removeEnum.
 */
#include "appframe/AppFrame.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <list>
#include <set>

#include "corelib/base/EnvTools.h"
#include "corelib/base/GlobalData.h"
#include "corelib/base/StringTools.h"
#include "corelib/system/SystemTools.h"
#include "services/FileRegistry.h"

namespace ZorvatCorelib {

std::atomic<bool> AppFrame::NoPopupOutput{false};
int AppFrame::CommandLineC = 0;
char** AppFrame::CommandLineV = nullptr;
std::string AppFrame::DisplayName;
std::string AppFrame::AppVersion;
std::string AppFrame::Vendor;
AppFrame::AppInstanceDefs AppFrame::AppInstance;
AppFrame::SignalText AppFrame::SignalTexts[2] = {};
// Starts at -1, so the first prepareSignalText fills buffer 0, the next fills buffer 1, and so on
// alternately.
std::atomic<int> AppFrame::CurrentSignalText{-1};
std::atomic<int> AppFrame::PendingSignal{0};
std::atomic<bool> AppFrame::PendingRecorded{false};

AppFrame::AlreadyRunning::AlreadyRunning(const std::string& message, ParamStream values)
    : Exception(message, std::move(values)) {
  name_ = "AlreadyRunning";
}
AppFrame::AlreadyRunning::~AlreadyRunning() = default;

AppFrame::AppFrame(const std::string& displayName, const std::string& appName,
                   const std::string& version, const std::string& moduleType, bool standardOptions,
                   const std::string& vendor)
    : ImsAgent("appframe") {
  Vendor = vendor;
  DisplayName = displayName;
  SystemTools::setAppName(appName);
  // Fills the system-detail cache once, up front.
  SystemTools::getHostName(true);
  AppVersion = version;
  // An empty module type leaves the environment variable as it is.
  if (!moduleType.empty()) EnvTools::set("ZorvatModuleType", moduleType);
  runState_ = kRunning;
  cmdParser_.init(appName, standardOptions, false, false);
  frameworkLog_.setName("appframe");
  // Comes last because the text is built from the application name and DisplayName set above;
  // setup() builds it again once the instance is known.
  prepareSignalText();
#ifdef _WIN32
  // A console program on Windows names itself first. Flushed at once, because a signal's
  // text is written past the buffer of standard output and must not come before it.
  std::printf("Running \"%s\" (%s)\n", DisplayName.c_str(), appName.c_str());
  std::fflush(stdout);
#endif
}

AppFrame::~AppFrame() {
  if (instanceLocked_) instanceLock_.unlock();
  // Kind 4 is set only by a successful useEnum, so only then is a number handed back to the shared
  // list.
  if ((AppInstance.instanceKind & 4) != 0) {
    try {
      removeEnum();
    } catch (const Exception& e) {
      // The number stays recorded; nothing can be done about it while shutting down.
      frameworkLog_.fatal(e);
    }
  }
}

MessageHandleCode AppFrame::handleMessage(const ImsMessage& message) {
  return handleDirectMsg(message) ? Handled : NotHandled;
}

MessageHandleCode AppFrame::hookMessage(std::uint64_t hookId, const ImsMessage& message) {
  return handleHookedMsg(hookId, message) ? Handled : NotHandled;
}

bool AppFrame::setAppInstance() { return false; }

// Unless overridden, every direct message counts as handled; the same holds for hooked messages.
bool AppFrame::handleDirectMsg(const ImsMessage&) { return true; }

bool AppFrame::handleHookedMsg(std::uint64_t, const ImsMessage&) { return true; }

void AppFrame::setup() {
  // Does nothing unless an override of setAppInstance returns true. For example, kind 4 with
  // number 2 publishes "2", and any unknown kind publishes "0".
  if (!setAppInstance()) return;
  std::string instance;
  switch (AppInstance.instanceKind) {
    case 2:
      instance = StringTools::toString(static_cast<long long>(::getpid()));
      break;
    case 4:
      instance = StringTools::toString(AppInstance.instanceNumber);
      break;
    case 1:
      instance = AppInstance.instanceName;
      break;
    default:
      instance = "0";
      break;
  }
  SystemTools::setAppInstance(instance);
  // Rebuilds the signal text so that it names the new instance.
  prepareSignalText();
}

bool AppFrame::parseCmd() {
  std::string text;
#ifdef _WIN32
  // A Windows console program never detaches, so the word that asks it not to is passed over
  // wherever it stands.
  const std::string skipped = "--nodetach";
#else
  const std::string skipped;
#endif
  if (!cmdParser_.parse(CommandLineC, CommandLineV, text, skipped)) {
    output("ERROR: " + text + "\n");
    return false;
  }
  std::string shown;
  // Joins the texts with line feeds and adds none at the end. The order is always help, version,
  // revision, whatever the command-line order; "--revision --version" prints Version first.
  auto add = [&shown](const std::string& line) {
    if (!shown.empty()) shown += "\n";
    shown += line;
  };
  if (cmdParser_.haveOption('?')) {
    add(cmdParser_.getUsageText());
    runState_ = kInfoShown;
  }
  if (cmdParser_.haveOption("version")) {
    add("Version=" + cmdParser_.getVersionText());
    runState_ = kInfoShown;
  }
  if (cmdParser_.haveOption("revision")) {
    add("Revision=" + cmdParser_.getRevisionText());
    runState_ = kInfoShown;
  }
  if (!shown.empty()) output(shown);
  return true;
}

void AppFrame::specifyFileRegistry() {
  std::string root;
  if (cmdParser_.getOptionValue("filereg", root)) {
    FileRegistry::setRootDir(root);
  } else if (EnvTools::get("ZORVAT_FREG", root) && !root.empty()) {
    // An empty value would put the registry at the file-system root.
    FileRegistry::setRootDir(root);
  }
}

bool AppFrame::configure() {
#ifndef _WIN32
  // The Windows build keeps its settings in the registry and has no file registry to point.
  specifyFileRegistry();
#endif
  return true;
}

int AppFrame::runApp() {
  int rc = 0;
  try {
    rc = run();
  } catch (Exception& e) {
    output(e.getFullMessage(false) + "\n");
    appLog_.fatal(e);
    // Returns before the pending signal is recorded below, so a signal noted during a run that
    // throws is left for a later call.
    return 4;
  } catch (const std::exception& e) {
    output(std::string("STD ERROR: ") + e.what() + "\n");
    appLog_.fatal(e.what());
    return 4;
  } catch (const char* text) {
    output(std::string("ERROR: ") + (text != nullptr ? text : "") + "\n");
    appLog_.fatal(text != nullptr ? text : "");
    return 4;
  } catch (const std::string& text) {
    output("ERROR: " + text + "\n");
    appLog_.fatal(text);
    return 4;
  } catch (...) {
    output("ERROR: Unknown exception\n");
    appLog_.fatal("@unknown-exception{Unknown exception};" +
                  Logger::formatSource(__FILE__, __LINE__));
    return 4;
  }
  appLog_.info("Application ending with exit value %", ParamStream()
                                                           << static_cast<std::int32_t>(rc));
  // Runs only after run() returned normally. A noted signal becomes the stop request here, so
  // mustQuit below can report it.
  recordPendingSignal();
  std::string reason;
  if (GlobalData::mustQuit(reason)) {
    appLog_.info("Quitting because: %", ParamStream() << reason);
    // Only a restart request changes the exit value; other quit reasons keep what run() returned.
    if (GlobalData::SCode == GlobalData::kRestart) {
      appLog_.info("Going to signal parent process to restart us");
      rc = 2;
    }
  }
  return rc;
}

void AppFrame::output(const std::string& text, bool) {
  if (NoPopupOutput.load()) {
    // fwrite writes the bytes as they are, so a percent sign in the text is printed and not read
    // as a format.
    std::fwrite(DisplayName.data(), 1, DisplayName.size(), stdout);
    std::fwrite(": ", 1, 2, stdout);
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void AppFrame::output(const std::wstring& text, bool flag) {
  output(StringTools::convert(text), flag);
}

std::string AppFrame::getAppNameForConf() {
  std::string name = SystemTools::obtain(SystemTools::AppName);
  StringTools::lower(name);
  const std::size_t colon = name.find(':');
  // Drops everything up to and including the first colon, e.g. "Vendor:MyApp" becomes "myapp".
  if (colon != std::string::npos) name.erase(0, colon + 1);
  return name;
}

std::string AppFrame::getApplicationId() {
  return SystemTools::obtain(SystemTools::AppName) + ":" + SystemTools::getAppInstance();
}

void AppFrame::ensureSingleInstance() {
  const std::string host = SystemTools::getHostName(true);
  // The name is "<app>:<instance>@<host>", e.g. "FrameTest123:0@host" in the tests.
  instanceLock_.setName(SystemTools::obtain(SystemTools::AppName) + ":" +
                        SystemTools::getAppInstance() + "@" + host);
  if (instanceLock_.lock(100ULL)) {
    // Recorded so that the destructor unlocks only a lock this object took.
    instanceLocked_ = true;
    return;
  }
  // The message bus's templates end a text at an at sign, so the identifier and the host go
  // in as one value.
  throw AlreadyRunning(
      "@appframe.already-running{Another instance of the \"%\" is already running - cannot "
      "start another};",
      ParamStream() << (getApplicationId() + "@" + host));
}

namespace {

// The numbers recorded under the enumeration key; a missing key is an empty set.
std::set<std::uint32_t> readEnumeration(ConfAgent& agent, const std::string& key) {
  // A set sorts the numbers and drops duplicates. Exceptions other than NotFound reach the caller.
  std::set<std::uint32_t> numbers;
  try {
    for (const std::string& entry : agent.getLocalConfList(key, 6)) {
      numbers.insert(StringTools::toUInt32(entry));
    }
  } catch (const ConfAgent::GetLocal_NotFound&) {
  }
  return numbers;
}

void writeEnumeration(ConfAgent& agent, const std::string& key,
                      const std::set<std::uint32_t>& numbers) {
  std::list<std::string> entries;
  // Written in ascending order because the set is ordered, e.g. {0,1,2,3} becomes "0","1","2","3".
  for (std::uint32_t n : numbers) entries.push_back(StringTools::toString(n));
  agent.setLocalConf(key, entries, 6);
}

}  // namespace

bool AppFrame::useEnum() {
  const std::string appName = SystemTools::obtain(SystemTools::AppName);
  ProcessLock lock(appName);
  // The lock named after the application is held from reading the list to writing it back.
  if (!lock.lock(true)) throw ProcessLock::LockFailed();
  const std::string key = appName + "-enum";
  ConfAgent agent;
  std::set<std::uint32_t> numbers;
  try {
    numbers = readEnumeration(agent, key);
  } catch (const Exception& e) {
    frameworkLog_.fatal(e);
    runState_ = kConstructFailed;
    lock.unlock();
    // Returns without setting kind 4, so the destructor will not try to remove a number.
    return false;
  }
  constexpr std::uint32_t kLimit = 1000000;
  std::uint32_t n = AppInstance.instanceNumber;
  // Searches upward from the requested number. With {0,1,3} recorded and a start of 0, the search
  // stops at 2, which is taken and inserted. A start of 1000000 or more is kept and nothing is
  // inserted. If every number up to 999999 is taken, the instance gets 1000000, which is never
  // recorded.
  if (n < kLimit) {
    while (n < kLimit && numbers.count(n) != 0) ++n;
    if (n >= kLimit) {
      AppInstance.instanceNumber = kLimit;
    } else {
      AppInstance.instanceNumber = n;
      numbers.insert(n);
    }
  }
  try {
    writeEnumeration(agent, key, numbers);
  } catch (const Exception& e) {
    frameworkLog_.fatal(e);
    // A failed write is logged and marks construction failed, but the method still returns true
    // and sets kind 4.
    runState_ = kConstructFailed;
  }
  lock.unlock();
  AppInstance.instanceKind = 4;
  return true;
}

void AppFrame::removeEnum() {
  const std::string appName = SystemTools::obtain(SystemTools::AppName);
  ProcessLock lock(appName);
  if (!lock.lock(true)) throw ProcessLock::LockFailed();
  const std::string key = appName + "-enum";
  try {
    ConfAgent agent;
    std::set<std::uint32_t> numbers = readEnumeration(agent, key);
    // The list is rewritten only when this instance's number was recorded, so an unrecorded number
    // such as 1000000 leaves it untouched.
    if (numbers.erase(AppInstance.instanceNumber) != 0) writeEnumeration(agent, key, numbers);
  } catch (const Exception& e) {
    frameworkLog_.fatal(e);
    runState_ = kConstructFailed;
  }
  lock.unlock();
}

void AppFrame::prepareSignalText() {
  std::string text = SystemTools::obtain(SystemTools::AppName) + "#" +
                     SystemTools::getAppInstance() + ": Intercepted signal ";
#ifndef _WIN32
  // On Linux the first signal turns the display-name prefix of every output on, its own text
  // included; the Windows handler leaves output as it is.
  text = DisplayName + ": " + text;
#endif
  // Writes the buffer not currently published, then publishes it by storing the index. A reader of
  // the current buffer therefore never sees a half-written text.
  const int next = CurrentSignalText.load() == 0 ? 1 : 0;
  SignalText& slot = SignalTexts[next];
  // Texts longer than 512 bytes are cut off.
  slot.size = std::min(text.size(), sizeof(slot.text));
  std::memcpy(slot.text, text.data(), slot.size);
  CurrentSignalText.store(next);
}

std::size_t AppFrame::signalNumberLine(int signal, char (&text)[16]) {
  // Fills the buffer from its end. Signal 15 puts '\n' at 15, '5' at 14 and '1' at 13, and returns
  // 13. A negative signal prints "0", and an unsigned int's ten digits plus the line feed always
  // fit in 16 bytes.
  std::size_t pos = sizeof(text);
  text[--pos] = '\n';
  unsigned int value = signal < 0 ? 0U : static_cast<unsigned int>(signal);
  do {
    text[--pos] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && pos > 0);
  return pos;
}

void AppFrame::recordPendingSignal() {
  const int signal = PendingSignal.load();
  // exchange lets only the first call after a noted signal record it, however often this is
  // called.
  if (signal == 0 || PendingRecorded.exchange(true)) return;
  GlobalData::setSignal(signal, "Intercepted signal " + StringTools::toString(signal));
}

void AppFrame::clearSignalState() {
  // Resets all three together, so the next application in the same process starts with no signal
  // and no prefix.
  PendingSignal.store(0);
  PendingRecorded.store(false);
  NoPopupOutput.store(false);
}

}  // namespace ZorvatCorelib
