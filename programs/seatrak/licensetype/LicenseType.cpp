/*
 * Holds the class-wide state that every licence type shares, the construction and copying of a
 * type, and the two-step finishing of its usage data log. A data log is first closed with its
 * pending text and its check line (closeDataLog), then renamed (nameDataLog). finishDataLogs runs
 * each step for all types before the next, and otherwise the destructor runs them. A log that
 * could not be written or finished is noted in lostDataLogs_, where the run can read it after the
 * type is gone. The remaining methods are settings the factory makes, and helpers for the report
 * parsers: month names, start times without a year, a program's signature and debug dumps of
 * product chains.
 */
#include "seatrak/licensetype/LicenseType.h"

#include <cerrno>
#include <cstdio>
#include <sstream>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "common/DateTimeT.h"
#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/FileUtils.h"
#include "common/InventoryOps.h"
#include "common/StringTools.h"
#include "logconf/LogCommons.h"
#include "logconf/LoggerCentre.h"
#include "seatrak/datalog/Crypto.h"
#include "seatrak/datalog/OutputWriter.h"
#include "seatrak/model/Component.h"
#include "seatrak/model/Package.h"

namespace Zorvat {

// The class-wide settings start empty or at these defaults. logger_ stays null until setLogger is
// called, and logger() then answers with a silent unit.
SmartPointer<LoggerUnit> LicenseType::logger_;
std::string LicenseType::workingDir_;
std::string LicenseType::completeLogDir_;
int LicenseType::inputDataMode_ = LicenseType::kInputLogOff;
std::string LicenseType::serverName_;
std::string LicenseType::serverSeparator_ = "_";
std::string LicenseType::clientName_;
std::string LicenseType::serverIp_;
std::string LicenseType::serverMac_;
std::string LicenseType::customerId_;
std::string LicenseType::tempFile_;
SmartPointer<PrimeTime> LicenseType::primeTime_;
ProductNameGenerator LicenseType::defaultProductNames_;
// Counts only once fixedPollTimeSet_ is true; the zero it starts with is never read as a poll
// time.
DateTime LicenseType::fixedPollTime_{std::int64_t{0}};
bool LicenseType::fixedPollTimeSet_ = false;
std::uint64_t LicenseType::completeLogCounter_ = 0;
std::uint64_t LicenseType::writerCounter_ = 0;
std::map<std::string, std::string> LicenseType::handleOwners_;
long LicenseType::dataLogVersion_ = LicenseType::kDefaultDataLogVersion;
// Filled by the destructors of lost logs (noteLostDataLog) and emptied only by clearLostDataLogs,
// so it outlives the types it names.
std::vector<LicenseType::LostDataLog> LicenseType::lostDataLogs_;
#ifdef _WIN32
// Lines written with kLineEnd end in CR LF on Windows and in LF elsewhere.
const std::string LicenseType::kLineEnd = "\r\n";
#else
const std::string LicenseType::kLineEnd = "\n";
#endif
const std::string LicenseType::kSlash = "/";
const std::string LicenseType::kBlank = " ";

namespace {

// Month names and abbreviations as reports print them: English, French (accents as
// ISO-8859-1 bytes) and Italian. Names shared between languages stand once.
struct MonthKey {
  const char* key;
  int number;
};
// getMonthNumber lower-cases its input before the lookup, so every key here must be lower-case. A
// key given twice keeps its first number, because emplace leaves an existing key alone. The
// December entry is split into two literals because a 'c' right after "\xE9" would otherwise be
// read as another hex digit of the same escape.
constexpr MonthKey kMonthKeys[] = {
    {"jan", 1},
    {"janv", 1},
    {"gen", 1},
    {"feb", 2},
    {"f\xE9vr", 2},
    {"mar", 3},
    {"mars", 3},
    {"apr", 4},
    {"avri", 4},
    {"may", 5},
    {"mai", 5},
    {"mag", 5},
    {"jun", 6},
    {"juin", 6},
    {"giu", 6},
    {"jul", 7},
    {"juil", 7},
    {"lug", 7},
    {"aug", 8},
    {"ao\xFBt", 8},
    {"ago", 8},
    {"sep", 9},
    {"sept", 9},
    {"set", 9},
    {"oct", 10},
    {"ott", 10},
    {"nov", 11},
    {"dec", 12},
    {"d\xE9"
     "c",
     12},
    {"dic", 12},
};

// Program files are read in blocks of this size for their signature.
constexpr std::size_t kSignatureBlock = 512;

}  // namespace

// The tokenizer is bound to this object's own searcher, so each type parses with its own quote
// character and separators.
LicenseType::LicenseType() : tokenizer_(&searcher_) {
  logger().debug(3, "LicenseType created.");
  header_.offset = TimeSpan(std::int64_t{-1});
  initNextPollTime();
  lastStatusTime_.set(std::int64_t{0});
  productNames_.setParent(&defaultProductNames_);
  // Only the first construction fills the shared generator. After it the name is "default", and
  // later objects skip the inventory query.
  if (defaultProductNames_.getName().empty()) {
    defaultProductNames_.setName("default");
    std::string domain;
    std::string host;
    std::string arch;
    std::string os;
    InventoryOps::getStaticInfo(domain, host, arch, os);
    defaultProductNames_.setAttribute("domain", domain);
    defaultProductNames_.setAttribute("host", host);
    defaultProductNames_.setAttribute("arch", arch);
    defaultProductNames_.setAttribute("os", os);
  }
}

// setStatusCommand checks again that other's command still exists and throws if it does not.
// Products, the writer and the complete input log are not copied, so the copy starts with none.
LicenseType::LicenseType(const LicenseType& other) : tokenizer_(&searcher_) {
  logger().debug(3, "LicenseType copied.");
  searcher_.setQuoteCharacter(other.searcher_.getQuoteCharacter());
  searcher_.setSeparators(other.searcher_.getSeparators());
  // The tokenizer is pointed at this copy's searcher, never at other's, so the two objects never
  // share a searcher.
  tokenizer_.setSearcher(&searcher_);
  productNames_.setParent(&defaultProductNames_);
  // A type that never got a command has nothing to check again.
  if (!other.statusCommand_.empty()) setStatusCommand(other.statusCommand_);
  statusArguments_ = other.statusArguments_;
  logger().debug(4, "StatArgs = \"%s\"", LoggerUnit::params() << statusArguments_);
  timeout_ = other.timeout_;
  servers_ = other.servers_;
  typeName_ = other.typeName_;
  header_.logTime = other.header_.logTime;
  header_.primeTime = other.header_.primeTime;
  interval_ = other.interval_;
  header_.interval = other.header_.interval;
  offset_ = other.offset_;
  header_.offset = other.header_.offset;
  header_.serverList = other.header_.serverList;
  header_.runTime = other.header_.runTime;
  initNextPollTime();
  lastStatusTime_.set(std::int64_t{0});
  statusLogBase_ = other.statusLogBase_;
  entryName_ = other.entryName_;
  FileUtils::completeDirName(workingDir_);
  FileUtils::correctSeparation(workingDir_);
  testRun_ = other.testRun_;
  mayReuseStructure_ = other.mayReuseStructure_;
  tokenBased_ = other.tokenBased_;
  maxLicensesTokenBased_ = other.maxLicensesTokenBased_;
  featuresAsIncrements_ = other.featuresAsIncrements_;
  productNames_ = other.productNames_;
  updateCount_ = other.updateCount_;
  problemDetected_ = other.problemDetected_;
  statusFailed_ = other.statusFailed_;
  previousStatusFailed_ = other.previousStatusFailed_;
}

// closeDataLog returns at once when finishDataLogs already ran it, and nameDataLog acts only on a
// log that was closed without a failure.
LicenseType::~LicenseType() {
  closeDataLog();
  nameDataLog();
  // Text still in outputText_ never reached the writer: each poll whose write failed left its text
  // there.
  const bool lost = !outputText_.empty();
  if (lost || !unfinished_.empty()) {
    // The file is named as it now stands, and by what it keeps: a log closed with its check
    // line after earlier polls lacks only the polls whose text was lost; one that holds no
    // poll never takes its ".data" name.
    const OutputWriter* writer = writer_.get();
    const bool holdsPolls = writer != nullptr && writer->holdsData();
    const bool kept = dataLogFinished_ && keepDataLog_ && holdsPolls;
    const std::string file = writer == nullptr ? std::string()
                             : kept            ? writer->getFinalName()
                                               : writer->getFileName();
    // Worked case: a kept log with pendingPolls_ 3 is noted as "could not be finished", with "its
    // last 3 polls are missing (<pendingLost_>)".
    if (lost && kept && holdsPolls) {
      const std::string missing =
          pendingPolls_ > 1 ? "its last " + std::to_string(pendingPolls_) + " polls are missing"
                            : "its last poll is missing";
      noteLostDataLog(file, "could not be finished", missing + " (" + pendingLost_ + ")");
    } else if (lost && (!holdsPolls || dataLogFinished_)) {
      noteLostDataLog(file, "was not written", pendingLost_);
    } else {
      noteLostDataLog(file, "could not be finished",
                      unfinished_.empty() ? pendingLost_ : unfinished_);
    }
  }
  // A destructor must not throw, so any failure of the complete input log is swallowed here.
  try {
    deleteCompleteLog();
  } catch (...) {
    // The log's own failures are reported where they happen; destruction goes on.
  }
  statusIndex_ = StatusIndex();
  latestStatus_.kill();
  writer_.kill();
  products_.kill();
}

// The first pass closes the logs of all types, including those that never polled, so their
// destructors skip closeDataLog. Only the writers of types that polled go to renameAll.
void LicenseType::finishDataLogs(const std::vector<LicenseType*>& types) {
  for (LicenseType* type : types) type->closeDataLog();
  std::vector<OutputWriter*> writers;
  for (LicenseType* type : types) {
    if (type->hasPolled_ && !type->writer_.isNull()) writers.push_back(type->writer_.get());
  }
  try {
    OutputWriter::renameAll(writers);
  } catch (...) {
    // Out of memory: each log that still awaits its name gets it from its type's destructor.
  }
}

// dataLogClosed_ is set before the early return, so a type without a poll or writer also counts as
// done and is never tried again.
void LicenseType::closeDataLog() {
  if (dataLogClosed_) return;
  dataLogClosed_ = true;
  if (!hasPolled_ || writer_.isNull()) return;
  if (!outputText_.empty()) {
    // That text gets a last chance before the check line; if it fails again, the log is
    // still closed with what it holds, and that text is lost.
    try {
      writer_.get()->write(outputText_);
      outputText_.clear();
      // pendingPolls_ goes back to 0 only after a successful write. After a failure it keeps
      // counting the polls whose text is lost.
      pendingPolls_ = 0;
    } catch (SeatrakException& caught) {
      caught.addLocation(__FILE__, __LINE__);
      logger().warning(17, LoggerUnit::params() << typeName_ << caught.getDetailedCode());
      logger().debug(1, caught.getDetailedMessage());
      // outputText_ stays non-empty, and that is how the destructor learns the text was lost.
      pendingLost_ = lostReason(caught);
    } catch (FileException& caught) {
      caught.addLocation(__FILE__, __LINE__);
      logger().warning(17, LoggerUnit::params() << typeName_ << caught.getDetailedCode());
      logger().debug(1, caught.getDetailedMessage());
      pendingLost_ = lostReason(caught);
    }
  }
  try {
    // The log is kept or removed according to keepDataLog_. dataLogFinished_ is set only when
    // close returns without throwing.
    writer_.get()->close(keepDataLog_);
    dataLogFinished_ = true;
  } catch (SeatrakException& caught) {
    caught.addLocation(__FILE__, __LINE__);
    // dataLogFinished_ stays false and unfinished_ stays empty here, so the destructor notes this
    // log only if text was lost.
    if (caught.getCode() == ST_PREMATURE_FINALIZE) {
      // No log was begun (nothing to write, or no data folder); the failure of a log that
      // was begun has been reported where it happened.
      logger().debug(1, "%s has no open usage data log to close.",
                     LoggerUnit::params() << typeName_);
    } else {
      logDataLogFailure(caught);
    }
  } catch (FileException& caught) {
    caught.addLocation(__FILE__, __LINE__);
    logDataLogFailure(caught);
  } catch (...) {
    logger().error(18, LoggerUnit::params() << typeName_ << "Unknown");
    unfinished_ = lostReason(SeatrakException(ST_UNKNOWN));
  }
}

// A failed rename clears dataLogFinished_. The destructor then names the file by its current name
// instead of its final one, and reports it as "could not be finished".
void LicenseType::nameDataLog() {
  if (!dataLogFinished_) return;
  try {
    writer_.get()->rename();
  } catch (FileException& caught) {
    dataLogFinished_ = false;
    caught.addLocation(__FILE__, __LINE__);
    logDataLogFailure(caught);
  } catch (...) {
    dataLogFinished_ = false;
    logger().error(18, LoggerUnit::params() << typeName_ << "Unknown");
    unfinished_ = lostReason(SeatrakException(ST_UNKNOWN));
  }
}

void LicenseType::logDataLogFailure(const Exception& caught) {
  logger().error(18, LoggerUnit::params() << typeName_ << caught.getDetailedCode());
  logger().debug(1, caught.getDetailedMessage());
  unfinished_ = lostReason(caught);
}

// Example: with getFileName() "/d/x.make" and the description "/d/x.make - No space left on
// device", the reason becomes "No space left on device". An empty description falls back to
// getMessage(). Without a writer nothing is stripped.
std::string LicenseType::lostReason(const Exception& caught) const {
  // File failures name the file and then the system's reason: "<file> - <reason>".
  std::string reason = caught.getDescription();
  const std::string file = writer_.isNull() ? std::string() : writer_.get()->getFileName();
  const std::string prefix = file + " - ";
  if (!file.empty() && reason.compare(0, prefix.size(), prefix) == 0) {
    reason.erase(0, prefix.size());
  }
  if (reason.empty()) reason = caught.getMessage();
  return reason;
}

// push_back may throw when memory runs out. Since this is called from the destructor, that failure
// is dropped along with the note.
void LicenseType::noteLostDataLog(const std::string& file, const std::string& what,
                                  const std::string& reason) {
  try {
    lostDataLogs_.push_back(LostDataLog{typeName_, entryName_, file, what, reason});
  } catch (...) {
    // Nothing more can be done for it in a destructor.
  }
}

// The silent unit is built on first use and serves every caller while logger_ is null.
LoggerUnit& LicenseType::logger() {
  if (!logger_.isNull()) return *logger_.get();
  static LoggerUnit silent(SmartPointer<LoggerCentre>(), LogCommons::kModuleSeatrak);
  return silent;
}

long LicenseType::processId() {
#ifdef _WIN32
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(::getpid());
#endif
}

void LicenseType::setLogger(const SmartPointer<LoggerUnit>& logger) {
  if (logger.equals(logger_)) return;
  logger_ = logger;
}

// Example: servers_ {"entry", "a", "b"} gives "a,b" for RLM, or "a;b" with semicolon, and
// "entry,a,b" for any other type. A list with one element gives "" for the three types that skip
// the first.
std::string LicenseType::getServerList(bool semicolon) {
  const bool skipFirst = typeName_ == "SimpleFlex" || typeName_ == "STI" || typeName_ == "RLM";
  const char separator = semicolon ? ';' : ',';
  std::string list;
  for (std::size_t i = skipFirst ? 1 : 0; i < servers_.size(); ++i) {
    if (!list.empty()) list += separator;
    list += servers_[i];
  }
  return list;
}

std::string LicenseType::getStatusProductName(const std::string& productName) {
  return productName;
}

// Throws before anything changes, so a missing file leaves the earlier command in place. The
// product-name generator takes the type name as it stands at this call.
void LicenseType::setStatusCommand(const std::string& path) {
  if (!FileOps::exists(path)) {
    throw SeatrakException(ST_STAT_NOT_FOUND, path, __FILE__, __LINE__);
  }
  statusCommand_ = path;
  logger().debug(4, "StatCommand = \"%s\"", LoggerUnit::params() << path);
  productNames_.setName(typeName_);
}

void LicenseType::setStatusArguments(const std::string& text) {
  statusArguments_ = text;
  logger().debug(4, "StatArgs = \"%s\"", LoggerUnit::params() << text);
}

void LicenseType::setInterval(const TimeSpan& interval) {
  interval_ = interval;
  initNextPollTime();
}

void LicenseType::setOffset(const TimeSpan& offset) {
  offset_ = offset;
  initNextPollTime();
}

// Names are added as split gives them, without trimming. Repeats merge in the set, and earlier
// calls' names stay.
void LicenseType::setFeaturesAsIncrements(const std::string& list) {
  std::vector<std::string> names;
  StringTools::split(list, ';', names, 2147483647, true);
  for (const std::string& name : names) {
    if (!name.empty()) featuresAsIncrements_.insert(name);
  }
}

void LicenseType::setProductName(const std::string& key, const std::string& pattern) {
  productNames_.setPattern(key, pattern);
}

void LicenseType::setDefaultProductName(const std::string& key, const std::string& pattern) {
  defaultProductNames_.setPattern(key, pattern);
}

// Replaces every server or licence file set before.
void LicenseType::setServer(const std::string& name) { servers_.assign(1, name); }

// Appends to servers_ without clearing it. So the call succeeds even when every new piece is
// missing, as long as earlier servers remain. Pieces are trimmed, and on Windows a ".lnk" shortcut
// is replaced by its target before the existence check.
bool LicenseType::setLicenseFiles(const std::string& list) {
  std::vector<std::string> pieces;
  StringTools::split(list, ';', pieces, 2147483647, true);
  for (std::string& piece : pieces) {
    StringTools::trim(piece);
    if (piece.empty()) continue;
#ifdef _WIN32
    if (StringTools::iCompare(FileUtils::getSuffix(piece), "lnk") == 0) {
      std::string target;
      if (FileOps::getShortcutTarget(piece, target)) piece = target;
    }
#endif
    if (FileOps::exists(piece)) {
      servers_.push_back(piece);
      continue;
    }
    // The system answers a path longer than it takes as if nothing were there.
    const std::string tooLong = FileUtils::tooLongReason(piece);
    if (tooLong.empty()) {
      logger().warning(23, LoggerUnit::params() << typeName_ << piece);
    } else {
      logger().warning(57, LoggerUnit::params() << piece << typeName_ << tooLong);
    }
  }
  if (servers_.empty()) {
    logger().error(24, LoggerUnit::params() << typeName_);
    return false;
  }
  logger().debug(4, "Registered license file: \"%s\"",
                 LoggerUnit::params() << getServerList(false));
  return true;
}

// On false, the directory set before stays.
bool LicenseType::setLicenseFileDir(const std::string& directory) {
  if (!FileOps::exists(directory)) return false;
  licenseFileDir_ = directory;
  return true;
}

std::string LicenseType::getDescription() const {
  if (licenseFileText_.empty()) return typeName_;
  return typeName_ + " licensefile=\"" + licenseFileText_ + "\"";
}

// A linear scan that keeps the first occurrence of each text, in arrival order.
void LicenseType::addServerStatus(const std::string& text) {
  for (const std::string& known : serverStatus_) {
    if (known == text) return;
  }
  serverStatus_.push_back(text);
}

void LicenseType::setWorkingDir(const std::string& path) {
  workingDir_ = path;
  FileUtils::completeDirName(workingDir_);
  FileUtils::correctSeparation(workingDir_);
}

// Examples with pid 42: "/tmp/st.log" becomes "/tmp/st-42.log", "/opt/a.b/Seatrak" becomes
// "/opt/a.b/Seatrak-42", and "run" becomes "run-42".
void LicenseType::setTempFile(const std::string& path) {
  const std::string pid = std::to_string(processId());
  // Only a dot in the file's own name starts a suffix: "/opt/a.b/Seatrak" has none.
  const std::size_t nameStart = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart)) {
    tempFile_ = path + "-" + pid;
  } else {
    tempFile_ = path.substr(0, dot) + "-" + pid + path.substr(dot);
  }
}

// A missing file leaves the earlier schedule in place. A file that fails to load leaves none, and
// getPrimeTimeStatus then answers 0.
void LicenseType::setPrimeTimeFile(const std::string& path) {
  if (!FileOps::exists(path)) {
    logger().error(13, LoggerUnit::params() << path);
    return;
  }
  primeTime_ = SmartPointer<PrimeTime>(new PrimeTime());
  if (!primeTime_.get()->load(path)) primeTime_.kill();
}

int LicenseType::getPrimeTimeStatus(const DateTime& time) {
  if (primeTime_.isNull()) return 0;
  return primeTime_.get()->check(time);
}

void LicenseType::setFixedPollTime(const DateTime& time) {
  fixedPollTime_ = time;
  fixedPollTimeSet_ = true;
}

// Only whole keys match. "Feb" is lower-cased to "feb" and gives 2, while "February" gives 0. The
// static table is built once, thread-safely, on the first call.
int LicenseType::getMonthNumber(const std::string& month) {
  // Built on first use, so that parsers may ask before any licence type exists.
  static const std::map<std::string, int> numbers = [] {
    std::map<std::string, int> table;
    for (const MonthKey& key : kMonthKeys) table.emplace(key.key, key.number);
    return table;
  }();
  std::string key = month;
  StringTools::makeLower(key);
  const auto found = numbers.find(key);
  return found == numbers.end() ? 0 : found->second;
}

// Example: if today is day 10 of month 3, then (3, 11) belongs to last year and (3, 10) to this
// one, so a date later in the year than today, by even a day, is never taken to be in the future.
DateTime LicenseType::makeStartTime(int month, int day, int hour, int minute) {
  const DateTimeT today = DateTime().getDateTimeLocal();
  int year = today.date.year;
  if (month > today.date.month || (month == today.date.month && day > today.date.day)) --year;
  DateTime start(std::int64_t{0});
  start.set(year, month, day, hour, minute, 0, false);
  return start;
}

int LicenseType::missingRecordCode(int missingState) {
  if (missingState == 1) return 9;
  if (missingState == 2) return 10;
  return -1;
}

// Returns a reference either to kBlank or to text itself, so the result is valid only as long as
// the caller's string.
const std::string& LicenseType::blankIfEmpty(const std::string& text) {
  return text.empty() ? kBlank : text;
}

std::string LicenseType::toString(std::uint64_t value) { return std::to_string(value); }

// Only exactly -1.0 gives the blank. Other values use the stream's default precision of six
// digits, so 1234567.0 gives "1.23457e+06".
std::string LicenseType::toString(double value) {
  if (value == -1.0) return kBlank;
  std::ostringstream text;
  text << value;
  return text.str();
}

// A count of 0, or an empty text, gives "".
std::string LicenseType::repeat(const std::string& text, unsigned count) {
  std::string result;
  result.reserve(text.size() * count);
  for (unsigned i = 0; i < count; ++i) result += text;
  return result;
}

std::string LicenseType::getCommandSignature(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    // errno is saved at once, before the logger call can change it.
    const int error = errno;
    logger().error(12, LoggerUnit::params() << path << error);
    return "";
  }
  Crypto::Signature* digest = nullptr;
  Crypto::createDigest(digest, true);
  char block[kSignatureBlock];
  std::size_t count;
  // The file is digested in 512-byte blocks, and the last block may be shorter. The loop ends on
  // the first read that returns nothing.
  while ((count = std::fread(block, 1, sizeof block, file)) > 0) {
    Crypto::addToDigest(digest, std::string(block, count));
  }
  std::fclose(file);
  std::string signature = Crypto::getSignatureAES(digest, true);
  Crypto::deleteDigest(digest);
  return signature;
}

// A linear walk of the products_ chain through getNext.
SmartPointer<Product> LicenseType::findProduct(const std::string& name) {
  for (SmartPointer<Product> product = products_; !product.isNull();
       product = product.get()->getNext()) {
    if (product.get()->getName() == name) return product;
  }
  return SmartPointer<Product>();
}

// Logs only at debug level 5 exactly, not at higher levels. The whole chain is gathered into one
// text and logged with a single call.
void LicenseType::logProducts(const SmartPointer<Product>& first) {
  if (LoggerUnit::getDebugLevel() != 5) return;
  const auto entryLines = [](std::string& text, const EntryList& entries, const char* indent) {
    for (const SmartPointer<Entry>& entry : entries) {
      if (entry.isNull()) continue;
      text += indent;
      text += "user=\"" + entry.get()->getUser() + "\" host=" + entry.get()->getHost() +
              "\" used=" + std::to_string(entry.get()->getLicenses());
    }
  };
  std::string text;
  for (SmartPointer<Product> product = first; !product.isNull();
       product = product.get()->getNext()) {
    text += "\nProduct: " + product.get()->getName();
    // Each product's features are walked from the start through resetFeatures and nextFeature
    // until the pointer is no longer live.
    product.get()->resetFeatures();
    for (SmartComparisonPointer<Feature> feature = product.get()->nextFeature(); feature.isLive();
         feature = product.get()->nextFeature()) {
      const int kind = feature->getKind();
      text += kind == Feature::kKindPackage     ? "\n\tPackage: "
              : kind == Feature::kKindComponent ? "\n\tComponent: "
                                                : "\n\tFeature: ";
      text += feature->getName();
      // The address lets two features with the same name be told apart in the dump.
      text += " address=" + std::to_string(reinterpret_cast<std::uintptr_t>(feature.get()));
      text += " daemon=" + feature->getDaemon();
      text += " version=" + feature->getVersion();
      if (feature->isTokenBased()) text += " token-based";
      text += " issued=" + feature->getIssued().toStringLocal(true);
      text += " start=" + feature->getStart().toStringLocal(true);
      if (feature->getExpiry().getInternalTime() == Feature::kNoExpiry) {
        text += " expires=never";
      } else {
        text += " expires=" + feature->getExpiry().toStringLocal(true);
      }
      text += " licenses=" + std::to_string(feature->getLicenses());
      text += " type=" + feature->getLockString();
      entryLines(text, feature->getEntries(), "\n\t\t");
      // Only packages list components. Each component line shows the package's licence count and
      // the package's entries.
      auto* package = dynamic_cast<Package*>(feature.get());
      if (package == nullptr) continue;
      package->resetComponents();
      for (SmartComparisonPointer<Feature> component = package->nextComponent(); component.isLive();
           component = package->nextComponent()) {
        text += "\n\t\tComponent: " + component->getName();
        text += " version=" + component->getVersion();
        text += " licenses=" + std::to_string(package->getLicenses());
        entryLines(text, package->getEntries(), "\n\t\t\t");
      }
    }
  }
  logger().debug(5, text);
}

// One debug-level-5 line per non-null entry. Unlike logProducts, each line is logged on its own.
void LicenseType::logEntries(const std::string& prefix, const EntryList& entries) {
  for (const SmartPointer<Entry>& entry : entries) {
    if (entry.isNull()) continue;
    logger().debug(5, "%sUser=\"%s\" Host=\"%s\" Used=%i",
                   LoggerUnit::params() << prefix << entry.get()->getUser()
                                        << entry.get()->getHost() << entry.get()->getLicenses());
  }
}

// The feature's generator is asked with this type's name.
std::string LicenseType::productNameOf(const Feature& feature) const {
  return feature.getNameGenerator().generate(typeName_);
}

}  // namespace Zorvat
