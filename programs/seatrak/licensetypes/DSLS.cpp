/*
 * Runs one session with the DSLS licence administration tool per poll. The session starts the
 * tool, waits for the prompt after its banner, and connects to the configured licence server,
 * answering a password prompt if one comes. It then sends "gli" or "glu" depending on mode_, and
 * finally "exit". getProcOutput reads each answer until checkPrompt finds the closing " >", and
 * files it in the Session under its command name. connectServer then looks for "Ready: yes" in the
 * connect answer and takes the date order from the build date. buildDataStructure runs one table
 * session and then switches mode_ to usage for every later poll. readListing runs a table session
 * between polls and restores the mode, tokenizer text and server list afterwards.
 */
#include "seatrak/licensetypes/DSLS.h"

#include <vector>

#include "common/Clock.h"
#include "common/StringTools.h"
#include "common/Timer.h"

namespace Zorvat {

namespace {

constexpr const char* kBannerPattern = "License Administration Tool Version *";
constexpr const char* kPasswordPrompt = "Enter password";
constexpr const char* kBuildDatePattern = "Build date: *";
constexpr std::size_t kBuildDateLabel = 12;  // "Build date: "
constexpr const char* kHidden = "<password>";
// Pause between two reads that brought nothing, and before the answer to "exit" is read.
constexpr std::uint64_t kIdlePauseMs = 100;

// Whole seconds; compared with Session::deadline, which runStatusCommand sets to the session's
// start plus the time-out.
std::time_t now() { return static_cast<std::time_t>(Clock::current().time()); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The lines of an answer of the tool, each trimmed, empty ones dropped; its lines end as those
// of every report do (LicenseType::unifyLineEnds).
std::vector<std::string> trimmedLines(const std::string& text) {
  std::string unified = text;
  LicenseType::unifyLineEnds(unified);
  std::vector<std::string> lines;
  StringTools::split(unified, '\n', lines, 2147483647, true);
  std::vector<std::string> kept;
  kept.reserve(lines.size());
  for (std::string& line : lines) {
    StringTools::trim(line);
    // Blank lines are dropped, so the indexes 1 and 2 that readBuildDate checks count only lines
    // with text.
    if (!line.empty()) kept.push_back(std::move(line));
  }
  return kept;
}

}  // namespace

DSLS::DSLS() : ParserFrame("DSLS", __FILE__) { setUp(); }

DSLS::DSLS(const DSLS& other)
    : ParserFrame(other), licenseServer_(other.licenseServer_), password_(other.password_) {
  // lineSearcher_ is built anew here, not copied, and setUp points the copy's tokenizer at it; the
  // date-order flags keep their member defaults.
  setUp();
}

DSLS::~DSLS() = default;

void DSLS::setUp() {
  // The tokenizer splits at '\n' alone, which is why readListing unifies line ends before it hands
  // over a table.
  lineSearcher_.setSeparator('\n');
  tokenizer_.setSearcher(&lineSearcher_);
  // tablePattern_ matches the table's header line; usagePattern_ matches a line such as "ACME
  // Software (CUST-000123)".
  tablePattern_ = "Status*Editor*Model*Feature*Quantity*StartDate*";
  usagePattern_ = "?* (?*)";
  mode_ = kModeNone;
  // Every poll asks the tool anew: a session is no report that could be reused.
  mayReuseStructure_ = false;
}

// Each value is sent to the tool as one input line, so a CR or LF would begin a further command.
// The server is checked before the password, and only the first reason is returned.
std::string DSLS::unsafeSetting() const {
  if (licenseServer_.find_first_of("\r\n") != std::string::npos) {
    return "Line break in license server";
  }
  if (password_.find_first_of("\r\n") != std::string::npos) return "Line break in password";
  return "";
}

bool DSLS::buildDataStructure() {
  logger().debug(1, "Building %s data structure...", LoggerUnit::params() << typeName_);
  logger().debug(3, "Performing preliminary polling to build datastructure...");
  const std::string unsafe = unsafeSetting();
  // Refused before any process is started.
  if (!unsafe.empty()) {
    logger().warning(25, LoggerUnit::params() << typeName_ << unsafe);
    return false;
  }
  beginBuildFromReport();
  mode_ = kModeLicenseInfo;
  if (!preliminaryPoll() || !acceptBuildReport(latestStatus_)) return false;
  // The licence table lists no users, so there are no preliminary entries to drop.
  copyToDataStructure();
  logger().debug(1, "%s datastructure built.%s", LoggerUnit::params() << typeName_ << kLineEnd);
  // Only a successful build reaches here; after a failure mode_ stays kModeLicenseInfo, so a
  // repeated build asks for the table again.
  mode_ = kModeUsage;
  return true;
}

bool DSLS::readListing(SmartPointer<Product>& listed) {
  // The caller's mode is restored on every path out, so the next poll asks for "glu" again.
  const int mode = mode_;
  mode_ = kModeLicenseInfo;
  std::string table;
  const bool ran = runStatusCommand(table);
  if (!ran) {
    mode_ = mode;
    return false;
  }
  // The lines of the table end as those of the build's table did.
  unifyLineEnds(table);
  logCompleteInput("License table", table);
  // The table goes through the build's parser, which reads the type's tokenizer and empties
  // the server list; both are this poll's again afterwards.
  const std::string servers = serverListText_;
  // A fresh product keeps the listing apart from latestStatus_, although it carries the same name.
  ParseContext context;
  context.product = SmartPointer<Product>(new Product());
  context.product.get()->setName(productName());
  tokenizer_.setText(table);
  bool read = true;
  try {
    // verifyOutput checks the answer in table mode, since mode_ is still kModeLicenseInfo at this
    // point.
    verifyOutput();
    runGuarded([this, &context] { parseLicenseInfo(context); });
  } catch (const SeatrakException& caught) {
    statusFailure_ = "its licence table could not be read (" + caught.getMessage() + ")";
    read = false;
  }
  // Rows read before a throw would otherwise be left over for the next parse.
  tableRows_.clear();
  // The tokenizer goes back to the poll's own report.
  tokenizer_.setText(statusOutput_);
  serverListText_ = servers;
  mode_ = mode;
  if (read) listed = context.product;
  return read;
}

bool DSLS::runStatusCommand(std::string& output) {
  logger().debug(2, "Timeout \"%s\"", LoggerUnit::params() << timeout_.toString());
  if (!unsafeSetting().empty()) return false;
  Session session;
  session.process = startProcess(statusCommand_, statusArguments_, true);
  // One deadline covers the whole session, so a slow banner leaves less time for the report.
  session.deadline = now() + static_cast<std::time_t>(timeout_.getSeconds());
  if (session.process.isNull()) return false;

  getProcOutput(session, "init");
  if (!session.promptSeen) return failCutAnswer(session, "the prompt after its banner");
  // The buffer is trimmed of blanks, so the banner must open the answer.
  if (!StringTools::patternMatch(kBannerPattern, session.outputs["init"])) {
    logger().debug(1, "   Didn't get initial license administration tool output - aborting poll");
    killIfRunning(session.process, statusCommand_);
    return false;
  }
  if (!setProcInput(session.process, "connect " + licenseServer_, false)) return false;
  getProcOutput(session, "connect");
  if (!session.promptSeen) return failCutAnswer(session, "the prompt after \"connect\"");
  // session.prompt is the trimmed text before " >", e.g. "Enter password >" gives "Enter
  // password". The answer to the password is appended to "connect".
  if (session.prompt == kPasswordPrompt) {
    if (!setProcInput(session.process, password_, true)) return false;
    getProcOutput(session, "connect");
    if (!session.promptSeen) return failCutAnswer(session, "the prompt after the password");
  }
  std::string command;
  if (mode_ == kModeLicenseInfo) {
    command = "gli";
  } else if (mode_ == kModeUsage) {
    command = "glu";
  } else {
    logger().debug(1, "   INTERNAL ERROR: UNKNOWN MODE = " + std::to_string(mode_));
    killIfRunning(session.process, statusCommand_);
    return false;
  }
  if (!setProcInput(session.process, command, false)) return false;
  getProcOutput(session, "status");
  if (!session.promptSeen) {
    return failCutAnswer(session, "the prompt after \"" + command + "\"");
  }
  if (!setProcInput(session.process, "exit", false)) return false;
  getProcOutput(session, "exit");
  // The tool is stopped even after "exit". The poll fails when killIfRunning gives false or the
  // run was abandoned meanwhile, even if the report was complete.
  if (!killIfRunning(session.process, statusCommand_) || toolRunAbandoned()) return false;
  // The connect answer is judged only after the whole session; the report of an unconnected server
  // is read and then discarded.
  return connectServer(session, output);
}

bool DSLS::failCutAnswer(Session& session, const std::string& awaited) {
  // An abandoned session (the run stopping, too much output) has its tool killed and its
  // reason given already.
  if (toolRunAbandoned()) return false;
  // The answer stops only at the prompt, at the end of the tool's output or at the deadline.
  const bool timedOut = !session.process.get()->isEof();
  killIfRunning(session.process, statusCommand_);
  // The partial answer is passed on with the password hidden.
  failCutSession(statusCommand_, timeout_, timedOut, awaited, hidePassword(session.buffer));
  return false;
}

bool DSLS::setProcInput(SmartPointer<ProcessInstance>& process, const std::string& text,
                        bool hide) {
  // Only the highest debug level logs input; continuation lines are indented with a tab.
  if (LoggerUnit::getDebugLevel() == 5) {
    std::string shown = hide ? std::string(kHidden) : text;
    StringTools::removeChar(shown, '\r');
    StringTools::searchAndReplace(shown, "\n", "\t\n");
    logger().debug(5, "DSLS::setProcInput: Setting input:\n\t%s", LoggerUnit::params() << shown);
  }
  const bool written = writeProcessInput(process, text, hide);
  if (!written) killIfRunning(process, statusCommand_);
  return written;
}

void DSLS::getProcOutput(Session& session, const std::string& command) {
  const bool exiting = command == "exit";
  session.buffer.clear();
  session.promptSeen = false;
  // The answer to "exit" is read once, after a pause, and not waited for: the loop breaks after
  // its first pass.
  if (exiting) Timer::sleep(kIdlePauseMs);
  // An abandoned session (too much output, or the run stopping) has its tool killed already.
  while (!session.promptSeen && !toolRunAbandoned()) {
    if (session.process.get()->isEof()) {
      logger().debug(2, "Pipe EOF detected.");
      break;
    }
    // readProcessOutput is given the length before this read, so that the unchanged length can
    // show that nothing came.
    readProcessOutput(session.process, session.buffer, session.deadline, session.startLength,
                      false);
    // A read that brought nothing ends the answer once the deadline has passed; before that it is
    // followed by a 100 ms pause.
    if (session.startLength == session.buffer.size()) {
      if (now() > session.deadline) {
        logger().debug(5, "Loop Detected: Unable to read output from pipe.");
        break;
      }
      Timer::sleep(kIdlePauseMs);
    }
    checkPrompt(session);
    if (exiting) break;
  }
  const auto filed = session.outputs.find(command);
  // A second answer under the same command, such as the one after the password, is joined with
  // '\n', so connectServer sees both.
  if (filed == session.outputs.end()) {
    session.outputs.emplace(command, session.buffer);
  } else {
    filed->second += '\n';
    filed->second += session.buffer;
  }
  if (!session.buffer.empty() && LoggerUnit::getDebugLevel() == 5) {
    std::string shown = hidePassword(session.buffer);
    StringTools::removeChar(shown, '\r');
    StringTools::searchAndReplace(shown, "\n", "\n\t");
    logger().debug(5, "DSLS::getProcOutput: Got output:\n\t%s", LoggerUnit::params() << shown);
  }
}

void DSLS::checkPrompt(Session& session) {
  std::string& buffer = session.buffer;
  const std::size_t size = buffer.size();
  // An answer is complete only when it ends in " >". Example: "Ready: yes\r\nAdmin >" (19 bytes)
  // gives cut 11, prompt "Admin", and buffer "Ready: yes\r".
  session.promptSeen = size >= 2 && buffer[size - 2] == ' ' && buffer[size - 1] == '>';
  if (!session.promptSeen) return;
  // The prompt stands behind the answer's last line end, of whichever kind.
  std::size_t cut = 0;
  if (size >= 3) {
    const std::size_t lineEnd = buffer.find_last_of("\r\n", size - 3);
    // With no line end, the whole buffer is the prompt and the answer becomes empty.
    if (lineEnd != std::string::npos) cut = lineEnd;
  }
  session.prompt = StringTools::getTrimmed(buffer.substr(cut, size - 2 - cut));
  buffer.erase(cut);
  // The answer before the prompt may be the report: blanks only, so that a name on its last
  // line keeps a control byte at its end.
  StringTools::trimSpace(buffer);
}

bool DSLS::connectServer(Session& session, std::string& output) {
  // Holds the password's answer too when one was asked.
  const std::string& answer = session.outputs["connect"];
  logCompleteInput("Connect output", hidePassword(answer));
  if (!isConnected(answer)) {
    logger().debug(1, "   Failed to connect to server");
    return false;
  }
  // The "glu" or "gli" answer, without its prompt line.
  output = session.outputs["status"];
  readBuildDate(session);
  return true;
}

bool DSLS::isConnected(const std::string& connectAnswer) {
  for (std::string& line : trimmedLines(connectAnswer)) {
    const std::size_t colon = line.find(':');
    std::string key = line.substr(0, colon);
    StringTools::makeLower(key);
    // A line without a colon yields the whole line as key and is skipped.
    if (key != "ready" || colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    StringTools::trimLeft(value);
    StringTools::makeLower(value);
    // Accepts "yes" alone, or any value containing "yes," in any case.
    if (value == "yes" || StringTools::patternIMatch("*yes,*", value)) return true;
  }
  return false;
}

void DSLS::readBuildDate(Session& session) {
  const std::vector<std::string> lines = trimmedLines(session.outputs["connect"]);
  std::string date;
  // Only the second and third non-empty lines are searched, and the first match wins.
  for (std::size_t index = 1; index <= 2 && index < lines.size() && date.empty(); ++index) {
    if (StringTools::patternIMatch(kBuildDatePattern, lines[index])) {
      date = StringTools::getTrimmed(lines[index].substr(kBuildDateLabel));
    }
  }
  if (date.empty()) {
    logger().debug(1,
                   "   No build date in the connect answer; dates are read in the order used "
                   "before.");
    return;
  }
  // Example: "Mar 12, 2015" gives month first. "12 Mar 2015" has no digit at [3], so it gives day
  // first. "2015-03-12" has '5' there, so it gives year first.
  monthFirst_ = !isDigit(date[0]);
  dayFirst_ = !monthFirst_ && (date.size() < 4 || !isDigit(date[3]));
  yearFirst_ = !monthFirst_ && !dayFirst_;
}

std::string DSLS::hidePassword(const std::string& text) const {
  std::string shown = text;
  // With no password set, the text is returned unchanged.
  if (!password_.empty()) StringTools::searchAndReplace(shown, password_, kHidden);
  return shown;
}

}  // namespace Zorvat
