#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/BasicFile.h"

namespace Zorvat {

// A span in seconds: a time of day (seconds since midnight, the end past 86400 when the span
// runs over midnight) or a date range (seconds since 1970).
struct RangeDef {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

enum CounterID : int {
  CounterCpu = 0,
  CounterIo = 1,
  CounterMouse = 2,
  CounterKeyboard = 3,
  CounterUnknown = 4,
};

// One entry of an idle-detection counters block.
struct CounterDef {
  CounterID id = CounterUnknown;
  double threshold = 0.0;
  double weight = 1.0;
};

enum WeekDayCode : int {
  WeekDayMon = 0,
  WeekDayTue = 1,
  WeekDayWed = 2,
  WeekDayThu = 3,
  WeekDayFri = 4,
  WeekDaySat = 5,
  WeekDaySun = 6,
  WeekDayNone = 7,
};

// One rule of the filter section.
struct FilterDef {
  int type = 0;  // 0 include, 1 exclude
  std::list<std::string> os, notOs;
  std::list<std::string> host, notHost;
  std::list<std::string> user, notUser;
  std::list<WeekDayCode> wday, notWday;
  std::list<RangeDef> date, notDate;
  std::list<RangeDef> time, notTime;
  std::uint32_t countRange[2] = {0, 100};  // lower, upper
  std::uint32_t licensesRange[2] = {0, 100};
};

// One rule of the priorities section.
struct PriorityDef {
  std::string name;
  std::string host = "*";
  std::string user = "*";
  std::string group = "*";
  int priority = 1;  // 0 low, 1 normal, 2 high, 3 total
};

// One licence rule of the licenses section.
struct LicenseDef {
  std::uint64_t hash = 0;  // of the section's licence file, when the rule refers to it
  std::string vendor;
  std::string feature;
  std::string version;
  bool certain = false;
};

// The code of a disable method of the optimization section: "apptracker" 1 ... "encrypt" 9;
// 0 for any other text.
int mapDisableMethod(const std::string& text);

// Checks one handle file: the description of one licence-optimising task, read line by line:
//
//   handle
//   {
//     name = nightly-cad
//     executables
//     {
//       cad = [type=include, exe=cad.bin]
//     }
//   }
//
// Every finding is appended to the error list with its line number and reading goes on, so
// one validate() reports every error of a file; nothing is thrown for a finding. The parsed
// handle is kept in settings() for inspection; the program itself only reports errors and the
// handle's name.
//
// One object may validate any number of files, one after another: loadHandle, then validate
// (or nameScanner), which reads and closes the file. Everything but the file-check switch is
// reset by each validate. One thread at a time.
class HandleValidator {
 public:
  // One finding: the message and the decimal text of its line number ("0" for an empty file).
  struct Error {
    std::string message;
    std::string line;
  };

  // The section being read.
  enum ParseObject : int {
    ParseNone = 0,
    ParseExecutables = 1,
    ParseLicenses = 2,
    ParseIdleDetection = 3,
    ParseOptimization = 4,
    ParseCpuOveruse = 5,
    ParseFilter = 6,
    ParsePriorities = 7,
  };

  struct ExePatternDef {
    bool include = true;
    std::string exe;
    std::string args;
    std::string child;
    std::string childArgs;
    bool childOnly = false;
    bool required = false;
  };

  struct LicenseServerDef {
    std::string host;
    std::int16_t port = 0;
  };

  struct AvailableReq {
    std::string vendor;
    std::string feature;
    int count = 1;
    bool percent = false;
  };

  // A rule's parameters: key to value, equal keys in the order written.
  using Params = std::multimap<std::string, std::string>;

  // What the sections of one handle set, with the defaults a handle has when it says nothing.
  struct Settings {
    // executables
    std::map<std::string, ExePatternDef> executableRules;
    std::set<std::string> requiredExecutables;
    bool multiple = false;
    bool useDisplay = false;
    bool caseSensitive = true;
    std::int64_t pollInterval = 0;
    std::int64_t updateInterval = 0;
    // licenses
    bool requireSameAvailable = false;
    int licenseType = 1;  // none
    std::string licenseFile;
    std::list<LicenseServerDef> licenseServers;
    std::list<std::string> centralizedLicenses;
    std::string pollerBin;
    std::int64_t licenseUpdateInterval = 0;
    bool useLinkTimeout = false;
    std::int64_t linkTimeout = 600;
    int requiredMode = 0;  // 0 none, 1 any, 2 all, 3 list
    std::list<std::string> requiredList;
    bool assumeHidden = false;
    std::list<AvailableReq> availableReqs;
    std::set<std::string> ignoreVendors;
    std::set<std::string> ignoreFeatures;
    std::list<LicenseDef> licenseDefs;
    std::int64_t directLinkPeriod = 0;
    // idle-detection, optimization, cpu-overuse
    std::map<CounterID, CounterDef> counters;
    double idleThreshold = 4.0;
    std::int64_t lagTime = 60;
    std::int64_t idleTimeout = 600;
    std::int64_t suspendTimeout = 864000;
    int suspendTimeoutAction = 1;  // 1 resume, 2 terminate
    std::int64_t userCountdown = 0;
    std::int64_t resendTimeout = 1800;
    int disableMethod = 0;
    std::string disableMethodArgument = "ps";
    std::int64_t terminateTime = 120;
    std::int64_t killTime = 300;
    double cpuThreshold = 95.0;
    std::int64_t cpuTimeout = 259200;
    int cpuAction = 0;  // 0 none, 1 terminate, 2 terminate-notify
    std::int64_t cpuNotifyTimeout = 0;
    std::map<std::string, std::string> additionalSettings;
    // filter, priorities
    std::map<std::string, FilterDef> filters;
    std::list<PriorityDef> priorities;
  };

  HandleValidator();
  virtual ~HandleValidator();
  HandleValidator(const HandleValidator&) = delete;
  HandleValidator& operator=(const HandleValidator&) = delete;

  // Opens the regular file at the path (links followed) for validate or nameScanner. False,
  // with nothing open, when there is none or it cannot be opened: a missing file, a dangling or
  // looping link, a folder, pipe or device, a file without read permission. A byte-order mark
  // of UTF-8 at the start of the file is passed over as it is read.
  bool loadHandle(const std::string& path);
  bool loadHandle(BasicFile& file);
  // From now on, for the life of the object, files named in a handle are not checked for
  // existence and the licence-details check is skipped.
  void setFilechecking();
  // Reads the loaded file to its end, collecting errors, and closes it. True when the file has
  // no error.
  bool validate();
  std::vector<Error> getErrorList() const { return errors_; }
  // Each error as "\n\t- <message> in line <line>", then "\n\t- Ignoring Handle"; "" when none.
  std::string getErrors() const;
  void addToErrorList(const std::string& message, std::uint64_t line);
  // Reads the loaded file to its end and closes it; name becomes the value of the last line
  // whose key is "name", wherever it stands, and stays unchanged when there is none.
  void nameScanner(std::string& name);
  void clear();

  const std::string& getHandleName() const { return handleName_; }
  // The line that declared the name; 0 when none did.
  std::uint64_t getNameLine() const { return nameLine_; }
  const Settings& settings() const { return settings_; }

  // ------------------------------------------------------------- helpers of the sections

  // Sets the current key to the text before the first '=' and returns the text after it,
  // both trimmed.
  std::string keyLineDivider(const std::string& line);
  // keyLineDivider for a section's "key = value" line, the value into value; a line without
  // '=' is reported as an invalid element and gives false.
  bool splitSettingLine(const std::string& line, std::string& value);
  // "[key=value, key=\"quoted, value\"]" into params.
  bool parseValue(const std::string& value, Params& params);
  bool getValueElement(const Params& params, const std::string& key, std::string& out,
                       bool required);
  bool validateRuleParameters(const Params& params, const std::string& allowed);
  bool checkDoubleDeclaration(const Params& params, const std::string& allowed, bool filterRepeats);
  bool checkInvalidRule(const std::string& name);
  void checkSimilarRules(const std::string& label, const std::string& name);
  void checkMultipleSectionItems(std::set<std::string>& seen, const std::string& key);
  // "true"/"yes", "false"/"no"; the empty text leaves out unchanged.
  bool trueOrFalse(const std::string& text, bool& out);
  // Decimal digits only; the empty text leaves out unchanged.
  template <class T>
  bool strToIntValidator(const std::string& text, T& out);
  bool strToFloatValidator(const std::string& text, double& out);
  // [[[days:]hours:]minutes:]seconds; 0 after an error.
  std::int64_t getHMS(const std::string& text);
  bool getTimeRange(const std::string& text, RangeDef& range);
  bool getDateRange(const std::string& text, RangeDef& range);
  bool strToDate(const std::string& text, std::int64_t& out);

  static int mapLicenseType(const std::string& text);
  static CounterID mapCounterID(const std::string& text);
  static int mapSuspendAction(std::string text);
  static WeekDayCode mapWeekDay(const std::string& text);
  static int mapPriority(const std::string& text);

  // The line machine's outcomes.
  static constexpr int kLineFailed = 0;
  static constexpr int kHandleClosed = 1;
  static constexpr int kLineAccepted = 2;

  int getParseObject(const std::string& line);
  bool parseObjectChecker(ParseObject object, const std::string& line);
  int parseLine(const std::string& line);

 private:
  bool parseExecutables(const std::string& line);
  bool parseLicenses(const std::string& line);
  bool parseIdleDetection(const std::string& line);
  bool parseOptimization(const std::string& line);
  bool parseCPUOveruse(const std::string& line);
  bool parseFilter(const std::string& line);
  bool parsePriorities(const std::string& line);

  bool parseExecutableRule(const std::string& name, const std::string& value);
  bool parseLicenseRule(const std::string& name, const std::string& value);
  bool parseRequireAvailable(const std::string& value);
  bool parseCounter(const std::string& key, const std::string& value);
  // The rule-line steps every rule section shares, up to and with the repeated-key check.
  bool checkRule(const std::string& label, const std::string& name, const std::string& value,
                 Params& params, const std::string& allowed, bool filterRepeats,
                 const std::string& badValueMessage);
  // Run when a handle closes.
  void checkLicenseDetails();
  // The messages for the end of the file.
  void checkEndOfFile();
  // The next line of the loaded file; false at its end, on a read error, or when the file no
  // longer moves on (cut shorter while it is read).
  bool nextLine(std::string& line);
  void fail(const std::string& message) { addToErrorList(message, lineNumber_); }

  BasicFile handleFile_;
  std::uint64_t lineNumber_ = 0;
  std::vector<Error> errors_;
  std::string currentKey_;
  int lineState_ = 0;
  bool lineFailed_ = false;
  bool handleClosed_ = false;  // a handle was closed by its "}"
  std::string handleName_;
  Settings settings_;
  // Setting keys given so far, one set per section that has settings.
  std::set<std::string> exeKeysSeen_;
  std::set<std::string> licenseKeysSeen_;
  std::set<std::string> idleKeysSeen_;
  std::set<std::string> cpuKeysSeen_;
  std::set<std::string> optimizationKeysSeen_;
  std::set<std::string> sectionsSeen_;
  std::string similarRulesSection_;
  std::set<std::string> ruleNames_;  // of the current run of lines of one section
  ParseObject parseObject_ = ParseNone;
  bool skipFileChecks_ = false;
  std::uint64_t nameLine_ = 0;
  std::vector<std::uint64_t> exeRuleLines_;
  std::uint64_t exeSectionLine_ = 0;
  std::uint64_t licensesSectionLine_ = 0;
  std::string licenseTypeText_;
};

}  // namespace Zorvat
