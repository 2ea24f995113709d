#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/OptionList.h"
#include "common/SmartPointer.h"
#include "common/TimeSpan.h"
#include "logconf/LogCommons.h"
#include "logconf/LoggerSetup.h"
#include "seatrak/licensetype/LicenseType.h"

namespace Zorvat {

class ConfReader;
class LoggerUnit;
struct LicenseTypeClass;

// The poller's application: one object is one polling run. The constructor does the whole
// start-up: the one-letter options, the settings store, logging, the configuration file and
// its message catalogue, the run's "seatrak." keys and the licence types of the configured
// entries. It never throws for a configuration problem; getStartupError() tells the entry
// point what went wrong (or gives the usage text). run() then polls every licence type until
// the polling period is over or the stop query answers 1.
//
// The code is spread over a few files, one concern each:
//   SeatrakOptions.cpp  command line, option store, error and usage texts
//   SeatrakStartup.cpp  construction, settings store, logging, configuration, catalogue
//   SeatrakKeys.cpp     the run-wide configuration keys and their command-line overrides
//   SeatrakFactory.cpp  the licence types of the configuration entries
//   SeatrakRecovery.cpp the data logs that earlier runs left open
//   SeatrakLoop.cpp     the polling period, the main loop and the test run
//   SeatrakConsole.cpp  runSeatrak, the process around the application
//
// Ownership: the application owns its licence types and its logging objects; the destructor
// kills the licence types first (their data logs are finished while logging still works),
// then the configuration reader and the logging objects. Class-wide settings of the logging
// system and of the licence types are set here and stay in force for the process, so one
// process runs one application at a time. Everything happens in the one thread of the run;
// only the stop query may be answered from a signal's flag.
class Seatrak {
 public:
  // Stores the stop flag in code and answers whether it is set.
  using StopQuery = bool (*)(int& code);
  using LicenseTypeList = std::list<SmartPointer<LicenseType>>;

  // Keys of the option store: one per option letter, the forced types of -F included.
  enum OptionId : int {
    kServerName = 0,   // -s
    kSelectEntry = 1,  // -X <type key>|<entry name>
    kLicenseFile = 2,  // -L
    kForceAbaqus = 3,  // -F Abaqus ... -F Altair: 3 to 25; -F Flex: kForceFlex
    kForceLum = 4,
    kForceLast = 25,
    kAgentName = 26,          // -a
    kDebugLevel = 27,         // -d
    kLogSeverity = 28,        // -l (kept, not read)
    kDataDir = 29,            // -D (kept, not read)
    kPrimeTimeFile = 30,      // -P
    kInterval = 31,           // -i
    kServerIp = 32,           // -I
    kServerMac = 33,          // -M
    kTempFile = 34,           // -T
    kTimeout = 35,            // -t
    kFileBaseName = 36,       // -f
    kPeriod = 37,             // -p
    kOffset = 38,             // -o
    kIncludeExclude = 39,     // -x
    kAbaqusMapFile = 40,      // -m
    kConfigurationFile = 41,  // -c
    kDataLogVersion = 42,     // -v
    kTestPolls = 43,          // -#
    kTestInterval = 44,       // -?
    kForceFlex = 45,          // -F Flex
  };

  // What the key reader hands the licence-type factory; lives only during start-up.
  struct RunSettings {
    std::string serverIps;
    std::string serverMac;
    TimeSpan timeout;
    std::string fileBaseName;
    bool statusLogging = false;
  };

  Seatrak(int argc, char** argv);
  virtual ~Seatrak();
  Seatrak(const Seatrak&) = delete;
  Seatrak& operator=(const Seatrak&) = delete;

  // REQUIRES: query may be called from the main loop at any time until run() returns.
  void setStopQuery(StopQuery query) { stopQuery_ = query; }
  // "" after a good start-up; otherwise the collected error lines, or the usage text when
  // none were collected. After run(), the error of a run left with nothing to poll once
  // every licence type was built or dropped.
  std::string getStartupError() const;
  // Whether -h or --help was given: the usage text is then the whole answer, and the
  // constructor did nothing after reading the options.
  bool helpRequested() const { return helpRequested_; }
  // Lines for the standard error stream, besides the log, of things the run goes on
  // without: entries skipped, licence types rejected, configuration values of the wrong
  // form. Each line is given once: the call empties the list.
  std::vector<std::string> takeNotes();
  // The polling run. REQUIRES: getStartupError() is "". When no licence type is left to poll
  // after the builds, it returns at once with getStartupError() set.
  void run();

  // The value of an option given on the command line; false (value untouched) when absent.
  bool getOption(int id, std::string& value) const;
  void setOptionIfMissing(int id, const std::string& value);

  // The licence types of the run, in creation order.
  const LicenseTypeList& getLicenseTypes() const { return licenseTypes_; }
  // The usage text, one line end after every line.
  static std::string getUsageText();
  // The type name a -F identifier forces; null for an identifier of no forced type.
  static const char* forcedTypeName(int id);
  // The values -F takes: the type names of the factory's table that this build makes
  // objects of, in the table's order.
  static std::vector<std::string> forcedTypeNames();
  // A duration of the command line: a time span in its strict form ("P5M", "P1H30M", see
  // TimeSpan::isStrictText) or a whole number of seconds ("300"), of at most 2,147,483,647
  // seconds either way. False, span untouched, for any other text: "5m", "xyz", "P5X", "-300",
  // "", "P24856D".
  static bool readDuration(const std::string& text, TimeSpan& span);
  // The same, for a value the command line accepted. Throws TimeException TM_INPUT for
  // text that readDuration refuses.
  static TimeSpan toDuration(const std::string& text);
  // The time no licence type's first poll of a live run lies before: the boundary of the
  // period nearest to now, the later one from half-way on, in local time. A period of an hour
  // or more is taken as an hour, one below a second as none (now itself).
  static DateTime firstPollStart(const DateTime& now, const TimeSpan& period);

 protected:
  // The members of step 1 of the construction and nothing else: subclasses use it to drive
  // single steps of the start-up.
  struct Blank {};
  explicit Seatrak(Blank);

  // ---- Command line (SeatrakOptions.cpp)
  // Fills the option store from the parsed command line, whose first pair is the program
  // path. Each problem is a line of the error buffer: an unknown letter, a long option other
  // than --help and a word that is no option's value end the parsing; a value its option
  // cannot read (a duration, a number, a -F type name) and the -L/-F conflicts do not.
  void parseOptions(OptionList::List list);
  void addError(const std::string& line);
  // A line for takeNotes.
  void addNote(const std::string& line);
  // The note of an entry that the run goes on without: "Entry <name> is skipped: <why>".
  void noteSkippedEntry(const std::string& entryName, const std::string& why);

  // ---- Start-up (SeatrakStartup.cpp)
  void startUp(LicenseTypeList& types);
  bool openConfiguration(std::string& configurationDir);
  // The folder of the configuration file: that of -c when given, else configurationDir.
  std::string configurationFileDir(const std::string& configurationDir) const;
  // The catalogue of a configuration folder, used until loadLogMessages; false, with nothing
  // loaded (and no message), when the folder holds none.
  bool loadEarlyLogMessages(const std::string& dir);
  // The catalogue of the folder the configuration names; the one loaded early stays when
  // the configuration names none or the same folder.
  void loadLogMessages();
  // The application's unit; a silent one while logging is not started.
  LoggerUnit& logger();
  static long processId();

  // ---- Run keys (SeatrakKeys.cpp)
  void readKeys(const std::string& installDir, const std::string& configurationDir,
                RunSettings& settings);
  void readDefaultProductNames();

  // ---- Licence-type factory (SeatrakFactory.cpp)
  void createLicenseTypes(LicenseTypeList& types, const std::string& installDir,
                          const RunSettings& settings);
  // arguments: the object's status arguments, which its duplicate test reads.
  void addLicenseType(LicenseTypeList& types, const SmartPointer<LicenseType>& object,
                      const std::string& entryKey, const std::string& arguments);
  void expandFeatures(LicenseTypeList& types, const SmartPointer<LicenseType>& object,
                      const LicenseTypeClass& kind, const std::string& fileBase,
                      const std::string& entryKey, const std::string& arguments);
  void addLumVariants(LicenseTypeList& types, const SmartPointer<LicenseType>& object,
                      const LicenseTypeClass& kind, const std::string& entryKey,
                      const std::string& fileBase, const std::string& arguments);
  // Makes one object per licence file of a licence directory; the number made.
  int addLicenseDirCopies(LicenseTypeList& types, const SmartPointer<LicenseType>& object,
                          const LicenseTypeClass& kind, const std::string& directory,
                          const std::string& entryName, const std::string& entryKey,
                          const std::string& fileBase, const std::string& arguments);
  static bool directoryExists(std::string path);
  // Each object an entry makes beyond its first writes status logs of its own: the entry's
  // status-log prefix and, after a '.', what sets the copy apart.
  static void qualifyStatusLogs(LicenseType& copy, const std::string& what);
#ifdef _WIN32
 public:
  // The registry key, below the settings store's root, whose subkeys are the FlexNet licence
  // servers of this machine; tests point it at a key of their own.
  static std::string flexServersKey;

 protected:
  // Makes one object per FlexNet licence server of the registry, each a copy of configured
  // (which is not registered itself) with the servers' "license" value as its licence files
  // and a data log of its own. A SimpleFlex entry gives SimpleFlex copies, every other entry
  // Flex copies. Failures are logged, and an unreadable servers' key and each server left out
  // (no "license" value, no licence file that exists) are notes as well; nothing throws.
  void discoverFlexServers(LicenseTypeList& types, SmartPointer<LicenseType> configured,
                           const std::string& fileBase, const std::string& entryKey);
#endif

  // The start-up error of a run left with no licence type to poll: the configuration named
  // none that could be made, or every one made was dropped when its data structure was built.
  static constexpr char kNoLicenseTypes[] = "No valid license types defined.";

  // ---- Logs of earlier runs (SeatrakRecovery.cpp)
  // Gives each data log that an earlier run abandoned in the data folder its ".data" name when
  // its check line verifies, and names every other one in an error, and keeps it for
  // noteUnfinishedLogs. Abandoned: see AbandonedLogs; the quiet time is twice the longest
  // interval of the types, and ten minutes at least.
  void finishAbandonedLogs(const LicenseTypeList& types);
  // At the end of the run, a note for each abandoned data log that could not be finished: no
  // collector takes such a log, so its period is lost unless someone sees to it.
  void noteUnfinishedLogs();

  // ---- Polling period and main loop (SeatrakLoop.cpp)
  void testRun();
  // The outcome of retryBuild: built (or never unbuilt), so the type is polled now; failed,
  // recorded as this poll time's failed poll; or failed because the run is stopping.
  enum class BuildRetry { kBuilt, kFailed, kStopping };
  // At a poll time of a type whose build failed because its status could not be read (or
  // its report was refused), the build is tried again; each failed attempt logs warning 50.
  BuildRetry retryBuild(LicenseType& type);
  void logBuildRetry(LicenseType& type);
  // One poll, update and output of a type; the failures of the poll and of the output are
  // logged and end nothing. True, with nothing updated or written, for a poll that failed
  // because the run is stopping: the caller ends the run.
  bool pollOnce(LicenseType& type);
  // Asks the stop query; false without one.
  bool stopRequested();
  // At the end of the run, a note for each licence type whose every poll failed, or whose
  // data structure was never built: a data log of failed polls alone must not go unnoticed.
  void noteEntriesWithoutReport();
  // The end of every run that got past the builds: the notes of its end, then the licence
  // types released, which finishes their data logs.
  void finishRun();
  // Finishes the data logs of the licence types still held (LicenseType::finishDataLogs:
  // every log gets its check line before any is renamed), then releases the types, or with
  // kill destroys them whoever else holds them.
  void releaseLicenseTypes(bool kill);

  LoggerSetup setup_;
  LogCommons catalogue_;
  // The folder the catalogue was loaded from before the configuration was read; "" when none.
  std::string earlyCatalogueDir_;
  DateTime periodStart_;
  DateTime periodEnd_;
  TimeSpan period_;
  TimeSpan offset_;
  TimeSpan largestOffset_;
  TimeSpan smallestInterval_;
  TimeSpan largestInterval_;
  LicenseTypeList licenseTypes_;
  // The licence types whose build is still to succeed; each is one of licenseTypes_.
  std::set<const LicenseType*> unbuilt_;
  // What the notes of noteUnfinishedLogs say, one line per abandoned data log left as it is.
  std::vector<std::string> unfinishedLogs_;
  // The licence types with a poll of the run that read a report, and those with one that
  // failed.
  std::set<const LicenseType*> reported_;
  std::set<const LicenseType*> failedPolls_;
  // Duplicate test of the FlexNet objects: identity text -> key of the entry that made it.
  std::map<std::string, std::string> flexIdentities_;
  bool useFqdnNames_ = false;
  std::string domainName_;
  std::string hostName_;
  StopQuery stopQuery_ = nullptr;
  std::map<int, std::string> options_;
  bool ok_ = true;
  bool helpRequested_ = false;
  std::ostringstream errors_;
  std::vector<std::string> notes_;

  // Test run (-#, -?): the number of test polls (0: a live run), the spacing of test polls,
  // which is the wait period of the main loop in a live run, and whether polls are stamped
  // with the planned instead of the actual time.
  long testPolls_ = 0;
  TimeSpan testInterval_{std::int64_t{3}};
  bool fastTest_ = false;
};

// The exit code of a run that ended, but lost the data of at least one usage data log: one
// that could not be written or finished. Each such log is named on the standard error stream.
constexpr int kExitDataLost = 3;
// The exit code of a run that did not start. Returned as 255 itself, not as -1: a POSIX parent
// sees only the low byte of either, but Windows hands the whole number to the parent, and a
// batch file's "if errorlevel 1" takes -1 for success.
constexpr int kExitNotStarted = 255;

// The whole of one seatrak process but the signal set-up: builds the application from the
// command line, prints the usage text on output when help was asked for, prints a failed
// start-up (or the usage text) on errors, else runs it, and turns the exceptions that leave
// it into a line on errors. The application's notes go to errors as they come, and every
// data log lost is named there at the end. Returns the exit code: 0, kExitDataLost or
// kExitNotStarted.
int runSeatrak(int argc, char** argv, Seatrak::StopQuery stopQuery, std::ostream& output,
               std::ostream& errors);

}  // namespace Zorvat
