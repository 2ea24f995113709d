#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/DateTime.h"
#include "common/FileBase.h"
#include "common/PrimeTime.h"
#include "common/ProcessInstance.h"
#include "common/SeatrakSearcher.h"
#include "common/SmartPointer.h"
#include "common/TimeSpan.h"
#include "common/Tokenizer.h"
#include "logconf/LoggerUnit.h"
#include "seatrak/licensetype/FeatureSelection.h"
#include "seatrak/model/CaseFold.h"
#include "seatrak/model/Entry.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"
#include "seatrak/model/ProductNameGenerator.h"
#include "seatrak/model/SmartComparisonPointer.h"

namespace Zorvat {

class BasicFile;
class Exception;
class SeatrakException;
class EntryIndex;
class OutputWriter;

// The values last written to the header of a usage data log. The data-log header generator
// writes and compares them; the status log reads them.
struct DataLogHeader {
  std::string dataKind;
  std::string programVersion;
  std::string logVersion;
  std::int64_t logTime = 0;
  std::string customerId;
  std::string clientName;
  std::string serverName;
  std::string serverIp;
  std::string serverMac;
  std::string statusProgram;
  std::string statusProgramVersion;
  int primeTime = 0;
  TimeSpan interval;
  TimeSpan offset{std::int64_t{-1}};
  std::string serverList;
  TimeSpan runTime;
};

// One configured licence-manager type of one licence server (or licence file): it runs the
// manager's status command, lets its subclass parse the report into a chain of products
// (latestStatus_), matches that against the chain it keeps for the run (products_), and
// hands the changes to the usage data log, the status logs and the complete input log.
//
// A report parser derives from this class and overrides buildDataStructure and
// parseStatusOutput. parseStatusOutput reads statusOutput_ (carriage returns removed)
// through tokenizer_, whose searcher is searcher_, and builds the latestStatus_ chain;
// buildDataStructure usually calls poll(false) once and turns latestStatus_ into products_.
// The run drives every type through poll(true), update() and generateOutput().
//
// Ownership: the object owns its settings, tokenizer and searcher; the product chains, the
// data-log writer and the complete input log are shared through counted pointers and are
// killed (deleted for every holder) when the object goes. The class-wide settings are set by
// the application at start-up, before any licence type is polled. Everything here belongs to
// the one polling thread.
class LicenseType {
 public:
  // A product's features as the status log groups them, and the groups by product name.
  using FeatureList = std::vector<SmartComparisonPointer<Feature>>;
  using FeatureGroups = std::map<std::string, FeatureList>;

  // Input-logging modes: no complete input log, keep it only when a problem was seen, always.
  static constexpr int kInputLogOff = 0;
  static constexpr int kInputLogOnError = 1;
  static constexpr int kInputLogAlways = 2;
  // The data-log version written unless the command line sets another.
  static constexpr long kDefaultDataLogVersion = 25;
  // The most a tool run may print: far above any real report (the largest known is under
  // 2 MB), low enough for a small server. Reading stops there and the run fails.
  static constexpr std::size_t kMaxToolOutput = std::size_t{64} << 20;
  // Answers whether the run is to stop (code: the cause); called while a tool's output is
  // awaited. Plain function, so that a signal's flag can answer it.
  using StopQuery = bool (*)(int& code);

  LicenseType();
  // The settings of other (command, arguments, time-out, servers, type name, interval,
  // offset, flags, product-name patterns); no products, no writer, no complete input log,
  // and a next poll time computed afresh. Throws SeatrakException ST_STAT_NOT_FOUND when
  // other's status command no longer exists.
  LicenseType(const LicenseType& other);
  LicenseType& operator=(const LicenseType&) = delete;
  // Finishes the data log of a type that polled (closeDataLog, nameDataLog) unless
  // finishDataLogs did, notes it when it is lost, ends the complete input log and kills the
  // product chains and the writer.
  virtual ~LicenseType();

  // ---- Virtual operations, in their fixed order.
  // The servers (licence files) joined by "," (";" with semicolon); the types SimpleFlex,
  // STI and RLM leave out the first, the configuration entry's name.
  virtual std::string getServerList(bool semicolon);
  // Builds products_; false rejects the type for the run.
  virtual bool buildDataStructure() = 0;
  // Matches every feature of the data structure against the latest status.
  virtual void update();
  // Writes the data-log changes of this poll and the status logs.
  virtual void generateOutput();
  // The name the status log gives a product; the base gives it unchanged.
  virtual std::string getStatusProductName(const std::string& productName);
  // Runs the status command into output; false when it failed (the poll is then failed).
  virtual bool runStatusCommand(std::string& output);
  // A new process for command and arguments, not started; null when none can be made.
  virtual SmartPointer<ProcessInstance> createProcessInstance(const std::string& command,
                                                              const std::string& arguments);
  // The report parser: reads statusOutput_ through tokenizer_ and builds latestStatus_.
  // A report it rejects throws SeatrakException; the poll then counts as failed.
  virtual void parseStatusOutput() = 0;
  // Takes over what the latest status says about one feature of the data structure.
  virtual void updateFeature(SmartComparisonPointer<Feature>& target);

  // ---- Settings made by the factory.
  const std::string& getType() const { return typeName_; }
  // Throws SeatrakException ST_STAT_NOT_FOUND (text: the path) when the file does not exist.
  void setStatusCommand(const std::string& path);
  void setStatusArguments(const std::string& text);
  const std::string& getStatusArguments() const { return statusArguments_; }
  void setTimeout(const TimeSpan& timeout) { timeout_ = timeout; }
  void setInterval(const TimeSpan& interval);
  void setOffset(const TimeSpan& offset);
  const TimeSpan& getInterval() const { return interval_; }
  const TimeSpan& getOffset() const { return offset_; }
  void setNextPollTime(const DateTime& time) { nextPollTime_ = time; }
  const DateTime& getNextPollTime() const { return nextPollTime_; }
  void setFinished() { finished_ = true; }
  bool isFinished() const { return finished_; }
  void setTestRun(bool testRun) { testRun_ = testRun; }
  void setTokenBased() { tokenBased_ = true; }
  void setMaxLicensesTokenBased() { maxLicensesTokenBased_ = true; }
  // ';'-separated feature names (empty pieces dropped) added to featuresAsIncrements_.
  void setFeaturesAsIncrements(const std::string& list);
  // A product-name pattern of this type (the factory passes the type name as key).
  void setProductName(const std::string& key, const std::string& pattern);
  // Path prefix of the status logs (the data directory followed by "status" and the name of
  // the configuration entry); "" for none.
  void setStatusLogBase(const std::string& prefix) { statusLogBase_ = prefix; }
  const std::string& getStatusLogBase() const { return statusLogBase_; }
  // The name of the configuration entry that made this object, for messages to the user.
  void setEntryName(const std::string& name) { entryName_ = name; }
  const std::string& getEntryName() const { return entryName_; }
  // servers_ becomes the one name.
  void setServer(const std::string& name);
  // Appends every existing file of the ';'-separated list to servers_ (missing ones give
  // warning 23); false after error 24 when servers_ is still empty.
  bool setLicenseFiles(const std::string& list);
  // Keeps the directory when it exists; gives whether it does.
  bool setLicenseFileDir(const std::string& directory);
  // Creates the usage data-log writer for workingDir_ + baseName + ".<seconds>.<type>.<pid>.
  // <counter>.make"; true without a writer when there is no data directory. Throws
  // SeatrakException ST_PATH_TOO_LONG when that path is longer than the system takes.
  bool createOutputWriter(const std::string& baseName);
  // Opens the complete input log unless input logging is off; the run calls it once.
  void openCompleteLog();

  // ---- Poll cycle (the run calls poll(true), update(), generateOutput()).
  // One poll: reads and parses the status, or with mayReuse reuses the status read when the
  // data structure was just built for this poll time. Exceptions of the parser are passed
  // on after the poll was marked failed, the status marked unreadable and the next poll time
  // was set.
  void poll(bool mayReuse);
  void initNextPollTime();
  void advanceNextPollTime();
  void scheduleNextPoll(bool fromNow);
  void logVitals();
  // Marks the features and components of the data structure that the rules exclude.
  void markExcluded();

  // ---- State read by the run and the data-log writer.
  bool hasStatusFailed() const { return statusFailed_; }
  // Set whenever a status run fails, prints no report of the manager or prints a report the
  // parser refuses. The run clears it before a build: a build that fails with it set failed
  // because of what the licence server answered, or that it could not be asked, and is tried
  // again at the next poll time; one that fails without it failed for its configuration.
  bool isStatusUnreadable() const { return statusUnreadable_; }
  void clearStatusUnreadable() { statusUnreadable_ = false; }
  // Records a poll time at which the data structure could not be built: the data log gets
  // the failed-poll record, and the next poll time moves on.
  void recordFailedBuild();
  // Why the last status read failed, for the administrator: how the tool ended ("\"/opt/rlm/
  // rlmutil\" ended with exit status 3"), or what was wrong with its report.
  const std::string& getStatusFailure() const;
  bool isProblemDetected() const { return problemDetected_; }
  // The type name, and the licence file in quotes when the parser named one.
  std::string getDescription() const;
  void addServerStatus(const std::string& text);
  void resetOutputCount() { outputCount_ = 0; }
  void setRestoreEntries(bool restore) { restoreEntries_ = restore; }
  void setRuntime(const TimeSpan& runTime) { header_.runTime = runTime; }

  // A usage data log that a licence type could not write or finish: its data is lost, and
  // the run must say so where its caller looks.
  struct LostDataLog {
    std::string type;
    std::string entry;
    std::string file;
    // "was not written" (the log holds no poll, or there is none) or "could not be
    // finished" (the log lacks its last polls, or its check line).
    std::string what;
    std::string reason;
  };
  // Finishes the data logs of every type that polled as their destructors would, but each step
  // for all of them before the next: every log gets its last text and its check line and is
  // flushed to the disk, then every log is renamed (OutputWriter::renameAll). So a log that
  // another program holds open, whose rename is tried again and again, delays no other log's
  // check line, and costs the others' renames nothing: a stop that the system ends early
  // leaves no log without its check line. Failures are logged as they come and noted when
  // each type is destroyed. Never throws.
  static void finishDataLogs(const std::vector<LicenseType*>& types);
  // The data logs lost by licence types destroyed since the last clearLostDataLogs.
  static const std::vector<LostDataLog>& getLostDataLogs() { return lostDataLogs_; }
  static void clearLostDataLogs() { lostDataLogs_.clear(); }

  // ---- Class-wide settings of the run.
  // Replaces the logger of all licence types (null: log nothing).
  static void setLogger(const SmartPointer<LoggerUnit>& logger);
  static void setWorkingDir(const std::string& path);
  static std::string getWorkingDir() { return workingDir_; }
  static void setCompleteLogDir(const std::string& path) { completeLogDir_ = path; }
  static void setInputDataMode(int mode) { inputDataMode_ = mode; }
  static void setServerName(const std::string& name) { serverName_ = name; }
  static void setServerSeparator(const std::string& text) { serverSeparator_ = text; }
  static void setClientName(const std::string& name) { clientName_ = name; }
  static void setServerIp(const std::string& text) { serverIp_ = text; }
  static void setServerMac(const std::string& text) { serverMac_ = text; }
  // The path with "-<pid>" inserted before the suffix of its file name.
  static void setTempFile(const std::string& path);
  static const std::string& getTempFile() { return tempFile_; }
  // Loads the prime-time schedule; error 13 when the file does not exist.
  static void setPrimeTimeFile(const std::string& path);
  // 0 no rule matches (or no schedule), 1 an include rule decides, 2 an exclude rule.
  static int getPrimeTimeStatus(const DateTime& time);
  static void setDefaultProductName(const std::string& key, const std::string& pattern);
  // Stamps every later poll with this time instead of the clock's.
  static void setFixedPollTime(const DateTime& time);
  static void setDataLogVersion(long version) { dataLogVersion_ = version; }
  // A stop makes every tool run in progress end at once, killed, and fail; null: never.
  static void setStopQuery(StopQuery query) { stopQuery_ = query; }
  static bool stopRequested();
  static long getDataLogVersion() { return dataLogVersion_; }
  // Registers that a data-log field is anonymised by a method (the data-log writer's).
  static void setAnonymization(const std::string& field, const std::string& method);
  // A data-log value under the anonymisation rule of its field (1 user, 2 host).
  static std::string anonymize(const std::string& value, int field);
  static std::string anonymizeUser(const std::string& name);

  // ---- Feature selection: include/exclude rules and selected-feature lists.
  // Loads the rules of an existing file; warning 13 when it does not exist.
  static void setIncludeExcludeFile(const std::string& path);
  static void loadRules();
  // The rules' decision; lower-cases product, feature and component in place.
  static bool isIncluded(std::string& product, std::string& feature, std::string& version,
                         std::string& component);
  static void loadSelectedFeatures(const std::string& name, const std::string& path);
  static bool getSelectedFeatures(const std::string& name, std::vector<std::string>& features);

  // ---- Helpers of the report parsers and the data-log writer.
  // 1-12 for an English, French or Italian month name or abbreviation (French accents as
  // ISO-8859-1 bytes), ignoring ASCII case; 0 for any other text.
  static int getMonthNumber(const std::string& month);
  // A local start time printed without a year: this year, or the previous one when that
  // date is still to come.
  static DateTime makeStartTime(int month, int day, int hour, int minute);
  // Data-log record code of a missing state: 1 gives 9, 2 gives 10, others -1.
  static int missingRecordCode(int missingState);
  static const std::string& blankIfEmpty(const std::string& text);
  static std::string toString(std::uint64_t value);
  // " " for exactly -1, else the default stream form ("2.5").
  static std::string toString(double value);
  static std::string repeat(const std::string& text, unsigned count);
  // The signature text of the program file's contents; "" after error 12 when it cannot be
  // read.
  std::string getCommandSignature(const std::string& path);
  // The first product of products_ with exactly that name; null when there is none.
  SmartPointer<Product> findProduct(const std::string& name);
  // The chain from first at debug level 5 (nothing at lower levels).
  void logProducts(const SmartPointer<Product>& first);
  void logEntries(const std::string& prefix, const EntryList& entries);

  // ---- Status commands: also the building blocks of parsers with their own dialogues.
  // Runs command to its end or time-out. False when no process could be started, when it
  // had to be killed (time-out or a failed read: output is then incomplete, warning 15) or
  // when killing failed. output holds what it printed, trailing blanks removed.
  bool runCommand(const std::string& command, const std::string& arguments, const TimeSpan& timeout,
                  std::string& output);
  // A started process with its standard output (and with withInput its standard input)
  // piped; null after a logged failure. Begins a tool run (beginToolRun). When the run is to
  // stop, no process is started: null, with the tool run abandoned (toolRunAbandoned).
  SmartPointer<ProcessInstance> startProcess(const std::string& command,
                                             const std::string& arguments, bool withInput);
  // Appends the process's output until the deadline (seconds since 1970) passes, a read
  // fails, or the process has ended and its output is read to the end; without untilEnd
  // one piece only. startLength is set to output's length before the first read. When the
  // run is to stop, or the tool run's output passes kMaxToolOutput, the process is killed
  // and toolRunAbandoned() answers true until the next startProcess.
  void readProcessOutput(SmartPointer<ProcessInstance>& process, std::string& output,
                         std::time_t deadline, std::size_t& startLength, bool untilEnd);
  // Writes input and a line feed to the process; false for an empty input or when the write
  // fails. A secret input (a password) is logged as "<password>".
  bool writeProcessInput(SmartPointer<ProcessInstance>& process, const std::string& input,
                         bool secret = false);
  // Whether the current tool run was given up (see readProcessOutput); its output must not
  // be parsed.
  bool toolRunAbandoned() const { return toolRunAbandoned_; }
  // Terminates a process that still runs; false only when terminating failed.
  bool killIfRunning(SmartPointer<ProcessInstance>& process, const std::string& name);
  void logOutputStart(const std::string& output, std::size_t startLength);
  // Runs the status command of a poll into statusOutput_; statusFailed_ on failure.
  void readStatus();
  // The line ends of a tool's output as the parsers read them, in one pass: CR LF (also with
  // more CRs before the LF, as a second text-mode write leaves it) becomes LF, and each CR
  // that no LF follows ends a line of its own.
  static void unifyLineEnds(std::string& text);

  // ---- Complete input log and status logs.
  // Appends one section: time line, title, dashes, text, dashes, two empty lines (an empty
  // title gives only the text and the empty lines).
  void logCompleteInput(const std::string& title, const std::string& text);
  void deleteCompleteLog();
  void logStatus();
  void groupFeaturesByProduct(FeatureGroups& groups);
  void logProductStatus(const std::string& productName, const FeatureList& features,
                        const std::string& headerText, const std::string& serversText);
  void logFeatures(const FeatureList& features, BasicFile& file);
  void logProductStatuses(const FeatureGroups& groups, const std::string& headerText,
                          const std::string& serversText);

 protected:
  // The logger of all licence types; a silent one while none is set.
  static LoggerUnit& logger();
  static bool debugging(int level) { return LoggerUnit::getDebugLevel() >= level; }
  static long processId();
  // Called from inside a catch (...): logs that running name failed (message 15), a
  // JobException with its code, its detail and the catch's file and line, anything else as
  // "Unknown".
  static void logJobFailure(const std::string& name, const char* file, int line);
  // Holds the log file agent's rotation off while a tool's output is read.
  class ReadingOutputScope {
   public:
    ReadingOutputScope();
    ~ReadingOutputScope();
    ReadingOutputScope(const ReadingOutputScope&) = delete;
    ReadingOutputScope& operator=(const ReadingOutputScope&) = delete;
  };
  // A tool still running at its time-out (or with its output still open) has printed a part
  // of its report at best, which must not pass for the whole: warning 15 ("Timeout") and the
  // reason the end of the run names. The caller ends the tool and fails the poll. runCommand
  // and the types that hold a session with their tool fail such a run alike.
  void failTimedOutRun(const std::string& command, const TimeSpan& timeout);
  // A session that stopped before the text that ends the tool's report came (awaited names
  // it: its prompt, its document's end tag): the time-out cut it (timedOut: failTimedOutRun),
  // or the tool ended first (exited, or closed its output). An ended tool gives warning 11
  // with the reason that the command ended before awaited; when output says, in the words of
  // the status tools, that the licence server could not be reached, warning 49 with that line
  // and its reason instead, as the parsers give them. The caller ends the tool and fails the
  // poll.
  void failCutSession(const std::string& command, const TimeSpan& timeout, bool timedOut,
                      const std::string& awaited, const std::string& output);
  // Trims every field of a split report line and drops those left empty, keeping the order.
  static void trimFields(std::vector<std::string>& fields);
  // For a loop of a parse that runs once per item of a report (a report may list a million
  // users): every kStopStride-th call (items counts them) asks whether the run is to stop,
  // and a stop ends the parse with SeatrakException code 1. The poll then fails, its status
  // counts as unread, and the run tells of no failure.
  static void parseUnlessStopping(std::size_t& items);
  // The calls of parseUnlessStopping, and the targets and matches of an update, between two
  // questions to the stop query (which may look at a message queue).
  static constexpr std::size_t kStopStride = 1024;

  // Starts counting the output of a new tool run; startProcess calls it, a type that starts
  // its tool otherwise calls it before the first takeOutput.
  void beginToolRun();
  // For builds that run their tools themselves: a tool run failed, or printed no report. A
  // tool that could not be started at all is a fault of the installation, not of the
  // licence server: it marks nothing.
  void markStatusUnreadable() {
    if (toolStartFailure_.empty()) statusUnreadable_ = true;
  }

 public:
  // Why the last tool of this type could not be started ("Cannot run /opt/lm/lmutil:
  // Permission denied"); "" when it started.
  const std::string& getToolStartFailure() const { return toolStartFailure_; }
  // Why the configuration of this type leaves nothing a build could poll ("the entry has
  // neither license-server nor license-file"); "" when no such fault was found.
  const std::string& getSetupFault() const { return setupFault_; }

 protected:
  // ---- Reports of a tool that could not reach its licence server (LicenseTypeReport.cpp).
  // The first line of text (a tool's output) that says, in the words of the status tools,
  // that a licence server could not be reached, trimmed; "" when no line does.
  static std::string findUnreachableServerLine(const std::string& text);
  // Whether the latest status holds a feature.
  bool hasStatusFeatures() const;
  // Whether a product of the chain from first holds a feature.
  static bool holdsFeatures(const SmartPointer<Product>& first);
  // The last check of a build that reads its data structure from a report; read: the products
  // the report gave (null for none). Update matches only the features the structure holds, so
  // a report without any (a vendor daemon still starting, a server whose licences are not yet
  // loaded) would leave the type recording nothing for the whole run: it tells no more than a
  // status that could not be read. It gives warning 25 and false, with the status marked
  // unreadable and the reason set, so that the run builds the type again at its next poll
  // time. Without products after a status command that failed, the command has marked the
  // status and given its reason already.
  bool acceptBuildReport(const SmartPointer<Product>& read);
  // The first step of every such build. A build that failed is tried again at the next poll
  // time, and what its try read (the products, the states of the servers and daemons) must
  // not stand beside what the next report gives: each try starts without them.
  void beginBuildFromReport();
  // The last step of such a build: the data structure keeps the products and features of the
  // report without their usage, which the first update takes from its own report (left in
  // place, each user would count twice there).
  void clearPreliminaryEntries();
  // The answer to a status tool's output that says the licence server could not be reached
  // (line: the line that says so): warning 49, then SeatrakException code 2 as for output
  // that is no report, so the poll fails and the data structure keeps its state.
  [[noreturn]] void rejectUnreachableServer(const std::string& line) const;
  // Warning 49 for that line (not while a listing is read again); gives the reason the poll
  // failed for.
  std::string noteUnreachableServer(const std::string& line) const;
  // rejectUnreachableServer for a report that holds no usage and has such a line. A report
  // with usage is read: one server of several may be down.
  void rejectIfServerUnreachable(bool holdsUsage) const;
  // The last check of a parse: the update adds up the licences in use, and those queued, of the
  // report lines of one checkout, and a sum that is no count can no more be written than a
  // count beyond the range. Throws SeatrakException ST_BAD_OUTPUT, as a parser does for a
  // count beyond 2147483647, when they add up beyond it. Linear in the report's entries.
  void refuseUsageBeyondCounts() const;
  // Takes over the reason a report was rejected for into statusFailure_.
  void noteReportRejected(const SeatrakException& caught);
  // Whether a status read at statusReadTime_ may stand for the poll at pollTime: it was read
  // at most a minute, and at most half an interval, before it.
  bool isStatusFreshFor(const DateTime& pollTime) const;
  // Appends one piece of a tool's output; false ends the reading. Every byte a tool prints
  // enters output here: past kMaxToolOutput bytes in one tool run nothing more is taken, the
  // run is marked abandoned and warning 11 is logged (not while a listing is read again).
  bool takeOutput(std::string& output, const std::string& chunk);
  // Marks the tool runs of its lifetime as the reading of a listing again, within an update
  // whose poll succeeded: a run that fails gives its reason (statusFailure_) to warning 58
  // alone, without the warnings that say the poll failed (11 for a cut session or output past
  // the cap, 49 for a server that could not be reached).
  class ListingReadAgain {
   public:
    explicit ListingReadAgain(LicenseType& type) : type_(type) {
      type_.readingListingAgain_ = true;
    }
    ~ListingReadAgain() { type_.readingListingAgain_ = false; }
    ListingReadAgain(const ListingReadAgain&) = delete;
    ListingReadAgain& operator=(const ListingReadAgain&) = delete;

   private:
    LicenseType& type_;
  };

  // The feature of the data structure that stands for status, a feature of the latest status
  // that the structure lacks: made as the build makes the features it takes from a report, so
  // that a feature a later report lists first (a vendor daemon that was restarting at the
  // build, a licence file the server took in since) is tracked from that poll on. Null keeps
  // it out. The default serves the types whose data structure is a report's features without
  // their usage: a copy without entries.
  virtual SmartComparisonPointer<Feature> makeStructureFeature(const Feature& status);
  // Whether the data structure is a listing that the build reads (LUM's licence listing, DSLS's
  // licence table) rather than a report's features: a report cannot stand in for such a
  // listing (it lacks the dates, licence ids and servers the build keeps, and names licences
  // the build leaves out), so a feature the structure lacks is looked up in the listing read
  // again (readListing). The default has none.
  virtual bool hasListing() const { return false; }
  // Whether the licence counts of the data structure are those its reports give, so that the
  // update takes over a count a later report changes (a server that took in another licence
  // file), and the data log writes it from that poll on. The default serves the types whose
  // data structure is a report's features, and LS-DYNA, whose parse gives each feature the
  // total of the licence information as last read (its report gives none); a type whose
  // counts come from licence files or from a listing the build reads answers false: a
  // report's count is not the count of its features there.
  virtual bool takesCountsFromReports() const { return true; }
  // The features of the listing read again, made as the build makes them (the licences the
  // build leaves out left out), in products named as the build names those of the data
  // structure. False when it could not be read, with statusFailure_ saying why where the type
  // knows. Called in the update, after the parse: the latest status, the status output and
  // the server list of this poll must stay as they are, but for the servers the listing adds.
  virtual bool readListing(SmartPointer<Product>& listed);

  // Takes one matching status feature over into target; targetEntries indexes target's
  // entries and inUse sums their licences, for all the matches of one update of target (a
  // target can take over a status feature per user). first: the first match of this update
  // of target, whose licence count a type that takes counts from its reports takes over, as
  // the build took that of the first of equal features.
  void applyMatch(SmartComparisonPointer<Feature>& target, SmartComparisonPointer<Feature>& match,
                  SmartPointer<Product>& statusProduct, int& entries, EntryIndex& targetEntries,
                  std::int64_t& inUse, bool first);
  // The data-log pass of one output: appends the records of the changes to outputText_.
  void getChanges();
  // Appends the header lines of this poll's data-log block to outputText_ (nothing without
  // a data directory).
  void createLogHeader();
  // Appends the records of one feature (and, with withComponents, of its package's
  // components) to text; true when a record was written for it or for a component.
  bool getFeatureChanges(SmartComparisonPointer<Feature>& feature, SmartPointer<Product>& product,
                         std::string& text, bool withComponents);
  // Writes the values of a feature that changed without a record of its own in the block:
  // its checkouts again, or a feature record when it has none (nothing without a data
  // directory). Sets its reported flag.
  void restateFeature(std::string& text, Feature& target);
  // Whether the poll changed values of the feature that its every record carries: its licence
  // count, and for SimpleFlex any of its values.
  bool restatesFeature(const Feature& target) const;
  // Appends the feature and entry records of a feature that is present; true when text grew.
  bool getEntryChanges(std::string& text, SmartPointer<Product>& product,
                       SmartComparisonPointer<Feature>& feature);

  DateTime pollTime_;
  std::string outputText_;
  // The polls whose data-log text outputText_ holds: failed writes leave it there for the
  // next one.
  int pendingPolls_ = 0;
  // The prime-time status of the block being written, at its "@polling.start" time: its
  // header line and the restatement of the idle features go by this one status, so that
  // the block that shows a change is the one that restates them.
  int blockPrimeTime_ = 0;
  int lastPrimeTime_ = 0;
  int outputCount_ = 0;
  bool restoreEntries_ = false;
  TimeSpan interval_{std::int64_t{300}};
  TimeSpan offset_;
  DateTime nextPollTime_;
  DateTime lastStatusTime_;
  // When the last status was read, by the clock.
  DateTime statusReadTime_;
  bool statusUnreadable_ = false;
  std::string toolStartFailure_;
  std::string setupFault_;
  // Why the status of the current poll or tool run could not be read; "" while nothing failed.
  std::string statusFailure_;
  bool testRun_ = false;
  bool mayReuseStructure_ = true;
  DataLogHeader header_;
  bool finished_ = false;
  std::string statusLogBase_;
  // The status logs whose last replacement failed: each is named in the log once, and again
  // only after it has been replaced in between.
  std::set<std::string> unreplacedStatusLogs_;
  std::string entryName_;
  std::string serverIdList_;
  std::string serverPortList_;
  std::string serverListText_;
  std::vector<std::string> daemons_;
  std::string licenseFileText_;
  std::vector<std::string> serverStatus_;
  SmartPointer<FileBase> completeLog_;
  ProductNameGenerator productNames_;
  SeatrakSearcher searcher_;
  Tokenizer tokenizer_;
  std::string statusOutput_;
  bool tokenBased_ = false;
  bool maxLicensesTokenBased_ = false;
  std::set<std::string> featuresAsIncrements_;
  bool statusFailed_ = false;
  bool previousStatusFailed_ = false;
  SmartPointer<Product> latestStatus_;
  bool keepDataLog_ = true;
  std::string statusCommand_;
  std::string lmstatVersion_;
  std::string statusArguments_;
  TimeSpan timeout_;
  SmartPointer<Product> products_;
  SmartPointer<OutputWriter> writer_;
  std::vector<std::string> servers_;
  std::string licenseFileDir_;
  std::string typeName_ = "INVALID";
  bool problemDetected_ = false;
  bool hasPolled_ = false;
  std::uint64_t updateCount_ = 0;
  bool serverRunning_ = true;

  static SmartPointer<LoggerUnit> logger_;
  static std::string workingDir_;
  static std::string completeLogDir_;
  static int inputDataMode_;
  static std::string serverName_;
  static std::string serverSeparator_;
  static std::string clientName_;
  static std::string serverIp_;
  static std::string serverMac_;
  static std::string customerId_;
  static std::string tempFile_;
  static SmartPointer<PrimeTime> primeTime_;
  static ProductNameGenerator defaultProductNames_;
  static DateTime fixedPollTime_;
  static bool fixedPollTimeSet_;
  static std::uint64_t completeLogCounter_;
  static std::uint64_t writerCounter_;
  static std::map<std::string, std::string> handleOwners_;
  static long dataLogVersion_;
  static std::string rulesFile_;
  static std::vector<FeatureRule> rules_;
  static std::map<std::string, std::vector<std::string>> selectedFeatures_;
  static std::set<std::string> allSelectedFeatures_;
  static std::vector<LostDataLog> lostDataLogs_;

  // The line end of the platform, "/" and " ".
  static const std::string kLineEnd;
  static const std::string kSlash;
  static const std::string kBlank;

 private:
  // One status feature of the latest status, with its product.
  struct StatusHit {
    SmartPointer<Product> product;
    SmartComparisonPointer<Feature> feature;
  };
  // The features of latestStatus_ by name (letter case ignored), in chain and set order, so
  // that matching one feature looks only at the status features of its name. Built per
  // update.
  struct StatusIndex {
    bool built = false;
    std::uint64_t update = 0;
    const Product* first = nullptr;
    std::unordered_map<std::string, std::vector<StatusHit>, CaseFold::Hash, CaseFold::Equal> byName;
  };

  void buildStatusIndex();
  void ensureStatusIndex();
  // Whether the update in progress is to end: every kStopStride-th call asks the stop query,
  // and a stop marks the poll failed (the run drops it).
  bool updateStopped();
  // Ends the update in progress for the stop of the run: the poll is marked failed, and the
  // run drops it unrecorded.
  void endUpdateByStop();
  // The last step of update(): each feature of the latest status that no feature of the data
  // structure matched, and of which the structure holds no equal, joins the structure
  // (makeStructureFeature) in the product named as its status product. The include and
  // exclude rules decide on it, and this report's usage is taken over.
  void takeInNewFeatures();
  // The part of takeInNewFeatures for a type with a listing. unknown: the features of the
  // latest status that the data structure lacks. Unless each is remembered as one the listing
  // does not give, the listing is read again, once: its features that the structure lacks join
  // it (and added), those it holds take over the listing's licence counts, and the features of
  // unknown it does not give are remembered. A listing that cannot be read, or that lists no
  // feature, changes nothing and is logged (warning 58); a later poll that names such a
  // feature reads it again. A stop that ends the listing's run ends the update
  // (endUpdateByStop).
  void takeInListedFeatures(const FeatureList& unknown, FeatureList& added);
  // Warning 45 for target when its licence count is below inUse. With mayWait a type with a
  // listing notes it instead (overdrawn_), and reportOverdrawn judges it when the update is
  // done: a listing read again at its end may give the feature more licences.
  void checkOverdrawn(const SmartComparisonPointer<Feature>& target, std::int64_t inUse,
                      bool mayWait);
  // Judges the notes of checkOverdrawn by the licence counts the update ended with, in the
  // order they were taken, and drops them.
  void reportOverdrawn();
  // Whether status is remembered as a feature that the listing does not give, with the licence
  // count it has. A report that gives another count tells of a change of the server's licences
  // of it, which the listing may show.
  bool isUnlisted(const SmartComparisonPointer<Feature>& status);
  void rememberUnlisted(const SmartComparisonPointer<Feature>& status);
  // Whether a product of the data structure holds a feature equal to feature.
  bool structureHolds(const SmartComparisonPointer<Feature>& feature);
  // known, a feature of the data structure, takes over the licence count of listed, the equal
  // feature of the listing read again, unless that gives none.
  void takeOverListedCount(const SmartComparisonPointer<Feature>& known, const Feature& listed);
  // The feature of the data structure equal to feature, in the first product that holds one;
  // null when none does.
  SmartComparisonPointer<Feature> structureFeature(const SmartComparisonPointer<Feature>& feature);
  // The product of the data structure named as status; a new one at the end of the chain when
  // there is none.
  Product& structureProductFor(const Product& status);
  // Marks feature (or the components of a package) excluded as the rules say; gives how many
  // it marked.
  int markExcludedByRules(const SmartComparisonPointer<Feature>& feature);
  // The product-name generator's name of a feature for this type.
  std::string productNameOf(const Feature& feature) const;
  // Kills a tool whose output is not wanted any more and marks the run abandoned.
  void abandonToolRun(SmartPointer<ProcessInstance>& process, bool stopping);
  // The first step of finishing the data log, once: the text that failed writes left pending
  // gets a last chance, then the log is closed with its check line (OutputWriter::close).
  void closeDataLog();
  // The second step: the closed log takes its ".data" name (OutputWriter::rename).
  void nameDataLog();
  // Logs error 18 for a failure to finish the data log and keeps its reason for the note.
  void logDataLogFailure(const Exception& caught);
  // Adds this type's data log to the lost ones.
  void noteLostDataLog(const std::string& file, const std::string& what, const std::string& reason);
  // The reason an exception of the writer gives, without the file name in front of it.
  std::string lostReason(const Exception& caught) const;

  // How far the data log was finished: closeDataLog ran, and the log is closed (or removed)
  // without a failure, and stays so unless its rename fails.
  bool dataLogClosed_ = false;
  bool dataLogFinished_ = false;
  // Why the pending text was lost, and why the log could not be finished; "" when it was not.
  std::string pendingLost_;
  std::string unfinished_;
  StatusIndex statusIndex_;
  // The features of reports that the listing, read again for them, did not give (a licence
  // the build leaves out on purpose, such as an expired one), without entries; kept for the
  // run, so that such a feature costs no tool run at every poll. Null while there is none.
  SmartPointer<Product> unlisted_;
  // A feature that had more licences in use than it has, and how many were in use, noted for
  // reportOverdrawn.
  struct Overdrawn {
    SmartComparisonPointer<Feature> feature;
    std::int64_t inUse = 0;
  };
  std::vector<Overdrawn> overdrawn_;
  // The steps of the update in progress, and whether a stop ended it.
  std::size_t updateSteps_ = 0;
  bool updateStopped_ = false;
  std::size_t toolOutputTaken_ = 0;
  bool toolRunAbandoned_ = false;
  bool readingListingAgain_ = false;
  static StopQuery stopQuery_;
};

}  // namespace Zorvat
