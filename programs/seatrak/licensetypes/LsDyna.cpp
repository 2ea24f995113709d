#include "seatrak/licensetypes/LsDyna.h"

#include <cstddef>
#include <set>
#include <string_view>

#include "common/DateTime.h"
#include "common/DateTimeT.h"
#include "common/StringTools.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ReportNumbers.h"
#include "seatrak/model/Entry.h"

namespace Zorvat {

namespace {

const std::string kServerMarker = "*LSTC SERVER INFORMATION*";
const std::string kTableText = "*PROGRAM          EXPIRATION CPUS  USED   FREE    MAX | QUEUE*";
const std::string kJobTableText =
    "*PROGRAM          EXPIRATION CPUS  USED   FREE    MAX | QUEUE JOBS  USED   FREE    MAX | "
    "QUEUE*";
const std::string kNoProgramsText = "*No programs running*";
const std::string kHeader = "PROGRAM*EXPIRATION*CPUS*USED*FREE*MAX*|*QUEUE";
const std::string kJobHeader =
    "PROGRAM*EXPIRATION*CPUS*USED*FREE*MAX*|*QUEUE*JOBS*USED*FREE*MAX*|*QUEUE";
const std::string kRule = "---------------- ----------      ----- ------ ------ | -----";
const std::string kJobRule =
    "---------------- ----------      ----- ------ ------ | -----      ----- ------ ------ | -----";
const std::string kGroupRow = "LICENSE GROUP*";
constexpr int kNoLimit = 2147483647;

// The lines of the usage report that name no program: the two titles set the section kind,
// the others are passed over.
enum class Title { kNone, kRunning, kQueued, kOther };
const std::string kRunningTitle = "Running Programs";
const std::string kQueuedTitle = "Queued Programs";
const std::string kNoRunning = "No programs running";
const std::string kNoQueued = "No programs queued";
const std::string kStartedColumns =
    "User             Host          Program              Started       # procs";
const std::string kQueuedColumns =
    "User             Host          Program              Queued        # procs";
const std::string kColumnRule(77, '-');
// The start of the line the tool prints above its reports when its command line names the
// server ("Using user specified server 31010@lic12"). It says nothing of the licences.
const std::string kServerLineStart = "Using user specified server";

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Whether a trimmed line is the tool's server line: its words, then the server as one word.
bool isServerLine(std::string_view line) {
  if (line.size() <= kServerLineStart.size() + 1 ||
      !equalIgnoringCase(line.substr(0, kServerLineStart.size()), kServerLineStart)) {
    return false;
  }
  std::string_view server = line.substr(kServerLineStart.size());
  const std::size_t start = server.find_first_not_of(" \t");
  if (start == 0 || start == std::string_view::npos) return false;
  server.remove_prefix(start);
  return server.find_first_of(" \t") == std::string_view::npos;
}

Title titleOf(std::string_view line) {
  if (equalIgnoringCase(line, kRunningTitle)) return Title::kRunning;
  if (equalIgnoringCase(line, kQueuedTitle)) return Title::kQueued;
  for (const std::string* other :
       {&kStartedColumns, &kQueuedColumns, &kColumnRule, &kNoQueued, &kNoRunning}) {
    if (equalIgnoringCase(line, *other)) return Title::kOther;
  }
  if (isServerLine(line)) return Title::kOther;
  return Title::kNone;
}

// Bytes the line reader trims (readLine): blanks only, so that a title is found as the line
// reader would read it.
bool isTrimmed(char c) { return StringTools::isSpace(c); }

// Whether output holds a line that only a usage report has: a section title or the line
// that says a section is empty.
bool isUsageReport(const std::string& output) {
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::size_t first = start;
    std::size_t last = end;
    while (first < last && isTrimmed(output[first])) ++first;
    while (last > first && isTrimmed(output[last - 1])) --last;
    const std::string_view line(output.data() + first, last - first);
    for (const std::string* title : {&kRunningTitle, &kQueuedTitle, &kNoRunning, &kNoQueued}) {
      if (equalIgnoringCase(line, *title)) return true;
    }
    start = end + 1;
  }
  return false;
}

// The next line of a report cut by the build reports' searcher, trimmed. complete tells
// whether a line feed ended it; false when the text has nothing left.
bool readLine(Tokenizer& report, std::string& line, bool& complete) {
  line.clear();
  Token token;
  bool any = false;
  while (report.next(token)) {
    any = true;
    if (token.isWord && token.text == "\n") {
      complete = true;
      StringTools::trimSpace(line);
      return true;
    }
    line += token.text;
  }
  complete = false;
  StringTools::trimSpace(line);
  return any;
}

// The text after the first label in line, trimmed.
std::string afterLabel(const std::string& line, const std::string& label) {
  std::string value = line.substr(line.find(label) + label.size());
  StringTools::trimSpace(value);
  return value;
}

const std::string& fieldAt(const std::vector<std::string>& fields, std::size_t index) {
  static const std::string kEmpty;
  return index < fields.size() ? fields[index] : kEmpty;
}

std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  StringTools::split(line, ' ', fields, kNoLimit, true);
  LsDyna::trimFields(fields);
  return fields;
}

// Whether output is the licence information: a program table, or the line that says there is
// none.
bool isLicenseReport(const std::string& output) {
  return StringTools::patternMatch(kTableText, output) ||
         StringTools::patternMatch(kJobTableText, output) ||
         StringTools::patternMatch(kNoProgramsText, output);
}

bool listsProgram(const std::vector<LsDyna::LicenseGroup>& groups) {
  for (const LsDyna::LicenseGroup& group : groups) {
    if (!group.programs.empty()) return true;
  }
  return false;
}

}  // namespace

bool LsDyna::ParseContext::newFeature(ProductNameGenerator* parentNames) {
  currentFeature = createPlainFeature(parentNames);
  if (!currentFeature.isLive()) return false;
  currentFeature->setKind(Feature::kKindFeature);
  return true;
}

LsDyna::LsDyna() : ParserFrame("LS-DYNA", __FILE__) { setUpSearchers(); }

LsDyna::LsDyna(const LsDyna& other) : ParserFrame(other) { setUpSearchers(); }

LsDyna::~LsDyna() = default;

void LsDyna::setUpSearchers() {
  reportSearcher_.setSeparators("\n");
  searcher_.setQuoteCharacter(reportSearcher_.getQuoteCharacter());
  searcher_.setSeparators(reportSearcher_.getSeparators());
  lineSearcher_.setSeparator('\n');
  tokenizer_.setSearcher(&lineSearcher_);
}

std::string LsDyna::serverText() const {
  return serverInfo_.serverPort + "@" + serverInfo_.serverHost;
}

bool LsDyna::buildDataStructure() {
  logger().debug(1, "Building %s data structure...", LoggerUnit::params() << typeName_);
  logger().debug(3, "Performing preliminary polling to build datastructure...");
  beginBuildFromReport();
  StringTools::trim(licenseServer_);
  StringTools::searchAndReplace(serverArguments_, "$license-server", licenseServer_);
  StringTools::searchAndReplace(productArguments_, "$license-server", licenseServer_);
  StringTools::searchAndReplace(statusArguments_, "$license-server", licenseServer_);

  // A tool run that fails, or prints no report, says the server could not be asked.
  std::string serverReport;
  if (!runCommand(statusCommand_, serverArguments_, timeout_, serverReport)) {
    markStatusUnreadable();
    return false;
  }
  unifyLineEnds(serverReport);
  if (!StringTools::patternMatch(kServerMarker, StringTools::getSpaceTrimmed(serverReport))) {
    logger().error(46);
    markStatusUnreadable();
    return false;
  }
  logCompleteInput("License list: ", serverReport);
  // A build tried again must not add the groups of its licence report to the last try's.
  serverInfo_ = ServerInfo();
  Tokenizer serverTokens(serverReport, &reportSearcher_);
  parseServerInformation(serverTokens);

  std::string licenseReport;
  if (!runCommand(statusCommand_, productArguments_, timeout_, licenseReport)) {
    markStatusUnreadable();
    return false;
  }
  unifyLineEnds(licenseReport);
  if (!isLicenseReport(licenseReport)) {
    logger().error(46);
    markStatusUnreadable();
    return false;
  }
  logCompleteInput("usage list: ", licenseReport);
  Tokenizer licenseTokens(licenseReport, &reportSearcher_);
  parseLicenseInformation(licenseTokens);
  unlistedPrograms_.clear();
  // A table of group rows alone (a server whose licences are not loaded yet) names nothing a
  // usage line could be matched with: its groups would drop every user of the run. It lists
  // no feature, like a usage report that gives none.
  const std::vector<LicenseGroup>& groups = serverInfo_.licenseGroups;
  if (!listsProgram(groups)) return acceptBuildReport(SmartPointer<Product>(new Product()));
  groupsFresh_ = true;
  return pollAndAdopt();
}

void LsDyna::parseServerInformation(Tokenizer& report) {
  std::string line;
  bool complete = false;
  // A last line without a line feed is read too: the status run trims the end of what the
  // tool printed, so the report's last line never has one.
  while (readLine(report, line, complete)) {
    if (StringTools::patternMatch("HOSTNAME:*", line)) {
      serverInfo_.serverHost = afterLabel(line, "HOSTNAME:");
    } else if (StringTools::patternMatch("PORT:*", line)) {
      serverInfo_.serverPort = afterLabel(line, "PORT:");
    }
  }
}

void LsDyna::parseLicenseInformation(Tokenizer& report) {
  readLicenseGroups(report, serverInfo_.licenseGroups);
}

void LsDyna::readLicenseGroups(Tokenizer& report, std::vector<LicenseGroup>& groups) {
  const auto giveUp = [this](const char* why) {
    logger().warning(46, LoggerUnit::params() << typeName_ << "Unknown");
    logger().debug(5, why);
  };
  bool headerFound = false;
  bool inTable = false;
  bool firstRow = true;
  std::int64_t tableExpiry = 0;
  std::vector<Program> pending;
  std::string line;
  bool complete = false;
  while (readLine(report, line, complete)) {
    if (!inTable) {
      if (!complete) break;
      if (line.empty() || StringTools::iCompare(line, "LICENSE INFORMATION") == 0) continue;
      if (StringTools::patternMatch(kHeader, line) || StringTools::patternMatch(kJobHeader, line)) {
        headerFound = true;
        inTable = true;
        firstRow = true;
        tableExpiry = DateTime().getInternalTime();
        pending.clear();
      }
      continue;
    }
    if (StringTools::iCompare(line, kRule) == 0 || StringTools::iCompare(line, kJobRule) == 0) {
      continue;
    }
    if (StringTools::patternMatch(kGroupRow, line)) {
      const std::vector<std::string> fields = splitFields(line);
      LicenseGroup group;
      group.free = fieldAt(fields, 3);
      group.max = fieldAt(fields, 4);
      group.idle = toInt(group.free) == toInt(group.max);
      group.expiry = tableExpiry;
      group.programs = std::move(pending);
      pending.clear();
      group.name = makeGroupPrefix(group) + "GROUP_" +
                   StringTools::toString(static_cast<long>(groups.size() + 1));
      groups.push_back(std::move(group));
      inTable = false;
      continue;
    }
    const std::vector<std::string> fields = splitFields(line);
    // Only rows of 7 or 12 fields are programs. A server may list the users of a program
    // under its row ("dvds3g  59005@n-c13.com  80"), and a table may hold blank lines:
    // such rows are passed over, so that the programs and the group row after them count.
    if (fields.size() != 7 && fields.size() != 12) {
      if (!line.empty()) {
        logger().debug(5, "Row of no program passed over: \"%s\"", LoggerUnit::params() << line);
      }
      continue;
    }
    Program program;
    program.name = fields[0];
    const std::size_t underscore = program.name.find('_');
    program.version = underscore == std::string::npos ? std::string(Feature::kNoVersion)
                                                      : program.name.substr(underscore + 1);
    std::vector<std::string> date;
    if (StringTools::patternIMatch("*/*/*", fields[1])) {
      StringTools::split(fields[1], '/', date, kNoLimit, true);
      trimFields(date);
    }
    if (date.size() < 3) {
      giveUp("This is new Date Format.");
      return;
    }
    DateTimeT midnight = DateTime().getDateTimeLocal();
    midnight.date.month = toInt(date[0]);
    midnight.date.day = toInt(date[1]);
    midnight.date.year = toInt(date[2]);
    midnight.time.hour = 0;
    midnight.time.minute = 0;
    midnight.time.second = 0;
    program.expiry = DateTime(midnight).getInternalTime();
    program.used = fields[2];
    program.max = fields[4];
    program.jobColumns = fields.size() == 12;
    program.queue = fields.back();
    if (firstRow || program.expiry < tableExpiry) tableExpiry = program.expiry;
    firstRow = false;
    pending.push_back(std::move(program));
  }
  if (!headerFound) giveUp("No data header found.");
}

std::string LsDyna::makeGroupPrefix(const LicenseGroup& group) {
  std::string prefix;
  std::set<std::string> seen;
  for (const Program& program : group.programs) {
    const std::string& name = program.name;
    if (!StringTools::patternMatch("*-*_*", name) && !StringTools::patternMatch("*-*?", name) &&
        !StringTools::patternMatch("*_*?", name)) {
      continue;
    }
    // A name too short to reach its fourth character has no code.
    if (name.size() <= 3) continue;
    const std::string code = name.substr(3, 4);
    if (!seen.insert(code).second) continue;
    prefix += code;
    prefix += '_';
  }
  return prefix;
}

void LsDyna::parseStatusOutput() {
  logParsing();
  const bool groupsFresh = groupsFresh_;
  groupsFresh_ = false;
  if (!isUsageReport(statusOutput_)) {
    rejectReport("LS-DYNA", firstLine(),
                 quoteMarkers({kRunningTitle, kQueuedTitle, kNoRunning, kNoQueued}), __LINE__);
  }
  ensureProduct();
  if (latestStatus_.isNull()) return;
  const std::vector<std::string> unknown = parseReport();
  if (unknown.empty()) return;
  if (groupsFresh) {
    for (const std::string& program : unknown) {
      logger().debug(1,
                     "Program %s of the usage report is in no licence group: its usage is not "
                     "logged.",
                     LoggerUnit::params() << program);
      unlistedPrograms_.insert(program);
    }
    return;
  }
  if (!takeInNewPrograms(unknown)) return;
  // The report read again with the new programs and totals: their usage is this poll's.
  latestStatus_.setNull();
  ensureProduct();
  parseReport();
}

std::vector<std::string> LsDyna::parseReport() {
  ParseContext context{
      latestStatus_, std::string(), SmartComparisonPointer<Feature>(), {}, {}, {}, {}};
  context.groupFeatures.resize(serverInfo_.licenseGroups.size());
  context.programFeatures.resize(serverInfo_.licenseGroups.size());
  for (std::size_t g = 0; g < serverInfo_.licenseGroups.size(); ++g) {
    context.programFeatures[g].resize(serverInfo_.licenseGroups[g].programs.size());
  }
  runGuarded([this, &context] { parseProduct(context); });
  return context.unknownPrograms;
}

bool LsDyna::takeInNewPrograms(const std::vector<std::string>& programs) {
  logger().debug(2,
                 "Program %s of the usage report is in no licence group: the licence "
                 "information is read again.",
                 LoggerUnit::params() << programs.front());
  // The poll succeeded so far: why the information could not be read must not stand as its
  // failure.
  const std::string pollFailure = statusFailure_;
  statusFailure_.clear();
  std::string licenseReport;
  std::vector<LicenseGroup> read;
  bool readable = false;
  {
    ListingReadAgain again(*this);
    readable = runCommand(statusCommand_, productArguments_, timeout_, licenseReport);
  }
  if (readable) unifyLineEnds(licenseReport);
  if (readable && !isLicenseReport(licenseReport)) {
    statusFailure_ = "its output holds no licence information";
    readable = false;
  }
  if (readable) {
    logCompleteInput("usage list: ", licenseReport);
    Tokenizer licenseTokens(licenseReport, &reportSearcher_);
    readLicenseGroups(licenseTokens, read);
    // A table without a program (a server whose licences are not loaded yet) tells no more
    // than one that could not be read: as the build refuses it, it must not have the
    // programs of the report remembered as ones it does not list.
    if (!listsProgram(read)) {
      statusFailure_ = "it lists no program";
      readable = false;
    }
  }
  if (readable) {
    // Its totals become those of the features of every later parse: one that is no count
    // would fail each of them, where the build that met it was tried again.
    try {
      for (const LicenseGroup& group : read) {
        ReportNumbers::count(group.max, "MAX");
        for (const Program& program : group.programs) ReportNumbers::count(program.max, "MAX");
      }
    } catch (const SeatrakException& caught) {
      statusFailure_ =
          "its licence information could not be read (" + caught.getDescription() + ")";
      readable = false;
    }
  }
  std::string reason = statusFailure_;
  statusFailure_ = pollFailure;
  if (!readable) {
    // The stop ended the run of the licence information: the parse ends as a stop ends any,
    // and the poll it cut short is not recorded.
    if (stopRequested()) {
      throw SeatrakException(ST_UNKNOWN, "The run is stopping.", __FILE__, __LINE__);
    }
    if (reason.empty()) reason = "see the log";
    logger().warning(58, LoggerUnit::params() << typeName_ << reason << programs.front());
    problemDetected_ = true;
    return false;
  }
  const bool changed = mergeLicenseGroups(read);
  for (const std::string& program : programs) {
    if (holdsProgram(program)) continue;
    logger().debug(1,
                   "Program %s of the usage report is in no licence group: its usage is not "
                   "logged.",
                   LoggerUnit::params() << program);
    unlistedPrograms_.insert(program);
  }
  return changed;
}

bool LsDyna::mergeLicenseGroups(std::vector<LicenseGroup>& read) {
  std::vector<LicenseGroup>& groups = serverInfo_.licenseGroups;
  bool changed = false;
  // A total that the licence information gives now replaces the one it gave before; the
  // features of every later parse carry it.
  const auto takeOver = [&changed](std::string& known, const std::string& now,
                                   const std::string& name) {
    if (toInt(known) == toInt(now)) return;
    logger().debug(3, "   %s has %s licence(s) in the licence information read again, %s before.",
                   LoggerUnit::params() << name << now << known);
    known = now;
    changed = true;
  };
  for (LicenseGroup& group : read) {
    // The group of the build that shares a program with this table takes its new programs:
    // they draw on the same pool.
    std::size_t into = groups.size();
    std::vector<Program> added;
    for (Program& program : group.programs) {
      if (!holdsProgram(program.name)) {
        added.push_back(std::move(program));
        continue;
      }
      for (std::size_t g = 0; g < groups.size(); ++g) {
        for (Program& held : groups[g].programs) {
          if (held.name != program.name) continue;
          takeOver(held.max, program.max, held.name);
          if (into == groups.size()) into = g;
        }
      }
    }
    if (into < groups.size()) takeOver(groups[into].max, group.max, groups[into].name);
    if (added.empty()) continue;
    changed = true;
    for (const Program& program : added) {
      logger().debug(3, "   Program %s of the licence information taken into the licence groups.",
                     LoggerUnit::params() << program.name);
    }
    if (into < groups.size()) {
      for (Program& program : added) groups[into].programs.push_back(std::move(program));
      continue;
    }
    group.programs = std::move(added);
    group.name = makeGroupPrefix(group) + "GROUP_" +
                 StringTools::toString(static_cast<long>(groups.size() + 1));
    groups.push_back(std::move(group));
  }
  return changed;
}

bool LsDyna::holdsProgram(const std::string& name) const {
  for (const LicenseGroup& group : serverInfo_.licenseGroups) {
    for (const Program& program : group.programs) {
      if (program.name == name) return true;
    }
  }
  return false;
}

void LsDyna::parseProduct(ParseContext& context) {
  logProductStart(*context.product.get());
  int kind = 0;
  serverListText_.clear();
  tokenizer_.setPosition(0);
  addIdleFeatures(context);
  Token token;
  while (tokenizer_.next(token)) {
    if (!token.isWord) continue;
    const std::string line = StringTools::getSpaceTrimmed(token.text);
    if (line.empty()) continue;
    const Title title = titleOf(line);
    if (title == Title::kRunning) {
      kind = 1;
    } else if (title == Title::kQueued) {
      kind = 2;
    }
    if (title != Title::kNone) continue;
    context.lineText = std::move(token.text);
    parseUsageLine(context, kind);
  }
  context.currentFeature.setNull();
}

void LsDyna::addIdleFeatures(ParseContext& context) {
  const std::vector<LicenseGroup>& groups = serverInfo_.licenseGroups;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].idle) storeGroupFeature(context, g);
    for (std::size_t p = 0; p < groups[g].programs.size(); ++p) {
      if (groups[g].programs[p].used == "0") storeProgramFeature(context, g, p, 1);
    }
  }
}

void LsDyna::parseUsageLine(ParseContext& context, int kind) {
  const std::vector<std::string> fields =
      splitFields(StringTools::getSpaceTrimmed(context.lineText));
  if (fields.size() != 8) {
    logger().warning(46, LoggerUnit::params() << typeName_ << "Unknown");
    logger().debug(5, "This is new Usage Format.");
    return;
  }
  UsageLine usage;
  usage.user = fields[0];
  std::string where = fields[1];
  usage.handleId = StringTools::split(where, '@');
  usage.host = where;
  usage.program = fields[2];
  usage.procs = fields[7];
  usage.kind = kind;

  // The report gives no year: the year comes from the weekday, or else the date is taken as
  // the latest one not after today.
  DateTimeT local = DateTime().getDateTimeLocal();
  const int month = getMonthNumber(fields[4]);
  const int day = toInt(fields[5]);
  int hour = local.time.hour;
  int minute = local.time.minute;
  if (StringTools::patternMatch("??:??", fields[6])) {
    const std::size_t colon = fields[6].find(':');
    hour = toInt(fields[6].substr(0, colon));
    minute = toInt(fields[6].substr(colon + 1));
  }
  const int year = guessYear(fields[5], fields[4], fields[3], local.date.year);
  if (year < 0) {
    usage.startTime = makeStartTime(month, day, hour, minute).getInternalTime();
  } else {
    local.date.year = year;
    local.date.month = month;
    local.date.day = day;
    local.time.hour = hour;
    local.time.minute = minute;
    local.time.second = 0;
    usage.startTime = DateTime(local).getInternalTime();
  }
  addUsage(context, usage);
}

int LsDyna::guessYear(const std::string& day, const std::string& month, const std::string& weekday,
                      int fromYear) {
  static const char* const kWeekdays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
  static const int kMonthTerm[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int m = getMonthNumber(month);
  if (m < 1 || m > 12) return -1;
  const long long d = toInt(day);
  const std::string wanted = StringTools::getLower(weekday);
  // The weekdays of the calendar repeat every 400 years: a year that fits lies within the
  // 400 years tried first, or nowhere.
  const int lowest = fromYear > 399 ? fromYear - 399 : 0;
  for (int y = fromYear; y >= lowest; --y) {
    const long long shifted = m <= 2 ? y - 1 : y;
    const long long sum =
        shifted + shifted / 4 - shifted / 100 + shifted / 400 + kMonthTerm[m - 1] + d;
    const int index = static_cast<int>(((sum % 7) + 7) % 7);
    if (wanted == kWeekdays[index]) return y;
  }
  return -1;
}

void LsDyna::storeProgramFeature(ParseContext& context, std::size_t group, std::size_t program,
                                 std::int64_t tokenCost) {
  const LicenseGroup& owner = serverInfo_.licenseGroups[group];
  const Program& row = owner.programs[program];
  const std::string server = serverText();
  serverListText_ = server;
  SmartComparisonPointer<Feature>& stored = context.programFeatures[group][program];
  if (stored.isLive()) {
    context.currentFeature = stored;
    return;
  }
  if (!context.newFeature(&productNames_)) return;
  Feature& feature = *context.currentFeature;
  feature.getNameGenerator().setAttribute("server", server);
  feature.setName(row.name);
  feature.setLicenses(ReportNumbers::count(row.max, "MAX"));
  feature.setExpiry(DateTime(row.expiry));
  std::string version = row.version;
  feature.setVersion(version);
  feature.setTokenCost(tokenCost);
  feature.setTokenPool(owner.name);
  feature.setTokenBased(1);
  // Stored once its keys are set; an equal feature already there takes its place.
  context.currentFeature = addOrJoin(*context.product.get(), context.currentFeature);
  stored = context.currentFeature;
}

void LsDyna::storeGroupFeature(ParseContext& context, std::size_t group) {
  const LicenseGroup& owner = serverInfo_.licenseGroups[group];
  SmartComparisonPointer<Feature>& stored = context.groupFeatures[group];
  if (stored.isLive()) {
    context.currentFeature = stored;
    return;
  }
  if (!context.newFeature(&productNames_)) return;
  Feature& feature = *context.currentFeature;
  feature.getNameGenerator().setAttribute("server", serverText());
  feature.setName(owner.name);
  feature.setLicenses(ReportNumbers::count(owner.max, "MAX"));
  feature.setExpiry(DateTime(owner.expiry));
  context.currentFeature = addOrJoin(*context.product.get(), context.currentFeature);
  stored = context.currentFeature;
}

void LsDyna::addUsage(ParseContext& context, const UsageLine& usage) {
  const std::vector<LicenseGroup>& groups = serverInfo_.licenseGroups;
  bool held = false;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t p = 0; p < groups[g].programs.size(); ++p) {
      const Program& program = groups[g].programs[p];
      storeProgramFeature(context, g, p,
                          program.jobColumns ? ReportNumbers::count(usage.procs, "# procs") : 1);
      if (usage.program != program.name) continue;
      held = true;
      if (!context.currentFeature.isLive()) continue;
      addEntry(context, usage, usage.handleId + "-" + usage.program);
      addGroupUsage(context, groups[g], usage);
    }
  }
  if (held || unlistedPrograms_.count(usage.program) != 0) return;
  if (context.unknownSeen.insert(usage.program).second) {
    context.unknownPrograms.push_back(usage.program);
  }
}

void LsDyna::addGroupUsage(ParseContext& context, const LicenseGroup& group,
                           const UsageLine& usage) {
  storeGroupFeature(context, static_cast<std::size_t>(&group - serverInfo_.licenseGroups.data()));
  if (!context.currentFeature.isLive()) return;
  addEntry(context, usage, usage.handleId + "-" + usage.program + "-" + group.name);
}

void LsDyna::addEntry(ParseContext& context, const UsageLine& usage, const std::string& handle) {
  SmartPointer<Entry> entry(new Entry());
  Entry& e = *entry.get();
  e.setFeatureName(usage.program);
  e.setServerHost(serverInfo_.serverHost);
  e.setServerPort(toInt(serverInfo_.serverPort));
  e.setUser(usage.user);
  e.setHost(usage.host);
  if (usage.kind == 1) {
    e.setLicenses(ReportNumbers::count(usage.procs, "# procs"));
    e.setQueued(0);
  } else if (usage.kind == 2) {
    e.setLicenses(-1);
    e.setQueued(ReportNumbers::count(usage.procs, "# procs"));
  }
  e.setHandle(handle);
  e.setStartTime(DateTime(usage.startTime));
  context.currentFeature->addEntry(entry);
}

}  // namespace Zorvat
