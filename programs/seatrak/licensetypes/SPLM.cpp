/*
 * Reads an SPLM seat report in three parts, the seat table, the usage summary and the key section,
 * through a tokenizer that splits the status output at newlines. The line loop gathers seat rows,
 * summary lines and key lines into per-parse vectors. mergeReserved then pairs each summary line
 * with a key line of the same tag. makeSeatRecords turns each pair into one unused record or one
 * record per seat row. buildFeatures turns the records into features with entries, joining
 * features of one tag through addOrJoin. Server node, address and key expiry carry over between
 * parses, and each stage clears the vector it has consumed.
 */
#include "seatrak/licensetypes/SPLM.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <unordered_map>

#include "common/DateTimeT.h"
#include "common/Exception.h"
#include "common/StringTools.h"
#include "common/TimeSpan.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ReportNumbers.h"

namespace Zorvat {

namespace {

// "   1 15-Mar-20 13:02:47 No  4711 NX100 No  alice      10.1.2.3        ws-alice"
const std::string kSeatRow = "* *-*-* *:* * * * * * *.*.*.* *";
// The separator of the seat table, compared against the whole trimmed line.
const std::string kDashLine(80, '-');

std::string lowered(const std::string& text) { return StringTools::getLower(text); }

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return StringTools::iCompare(a, b) == 0;
}

}  // namespace

// The tokenizer keeps a pointer to lineSearcher_, so every object must point it at its own
// searcher.
SPLM::SPLM() : ReportHelpers("SPLM", __FILE__), lineSearcher_('\n') {
  tokenizer_.setSearcher(&lineSearcher_);
}

// The searcher is pointed at this object's own member again. serverNode_, serverAddress_,
// licenseExpiry_ and the vectors are not listed, so they start default-constructed.
SPLM::SPLM(const SPLM& other) : ReportHelpers(other), lineSearcher_('\n') {
  typeName_ = "SPLM";
  tokenizer_.setSearcher(&lineSearcher_);
}

SPLM::~SPLM() = default;

void SPLM::parseStatusOutput() {
  logParsing();
  // The check ignores case. A report without "SPLM" is refused before any product is made, and
  // rejectReport does not return.
  if (!containsIgnoringCase(statusOutput_, "SPLM")) {
    logger().error(46);
    rejectReport("SPLM: Got output \"%s\", expected something matching this pattern: \"%s\".",
                 firstReportLine(), "*SPLM*", __LINE__);
  }
  ensureCurrentProduct();
  // This guards the parse in case no product could be made.
  if (latestStatus_.isNull()) return;
  parseReport<ParseState>([this](ParseState& state) { parseLines(state); });
}

void SPLM::parseLines(ParseState& state) {
  logProductStart(*state.product.get());
  // The old list is saved so that a rejected report can restore it.
  const std::string previousServers = serverListText_;
  serverListText_.clear();
  // A parse that failed (a count that does not fit) leaves what it had gathered.
  seatRows_.clear();
  reservedRecords_.clear();
  seatsRecords_.clear();
  seatRecords_.clear();
  // Each parse reads the output from its first byte.
  tokenizer_.setPosition(0);
  enum class Part { kSeats, kSummary, kKeys };
  Part part = Part::kSeats;
  // Only the first unrecognised non-empty line is kept, for the rejection message.
  bool unreadLine = false;
  std::string unreadText;
  const auto unread = [&unreadLine, &unreadText](const std::string& line) {
    if (line.empty() || unreadLine) return;
    unreadLine = true;
    unreadText = line;
  };
  Token token;
  while (tokenizer_.nextWord(token)) {
    state.line = token.text;
    state.trimmedLine = StringTools::getSpaceTrimmed(token.text);
    const std::string& line = state.trimmedLine;
    // part only moves forward, from the seats part to the summary to the keys; a later heading
    // never sends it back.
    if (part == Part::kSeats) {
      // Blank lines, the dash line and the table headings carry no data and are skipped.
      if (line.empty() || line == kDashLine ||
          StringTools::patternIMatch("SPLM: Displaying*", line) ||
          equalIgnoringCase(line, "SPLM             Seat Grade") ||
          equalIgnoringCase(line,
                            "Seat Checkout      /Daily       Prod.         Client     Client"
                            "          Client") ||
          equalIgnoringCase(line,
                            "No.  Time          Expires Pid  Tag   Batch   Name       "
                            "Address         Node")) {
        continue;
      }
      // The summary heading is tested before the seat-row pattern, so it is never read as a row.
      if (StringTools::patternIMatch("*Seat Usage Summary*", line)) {
        part = Part::kSummary;
      } else if (StringTools::patternIMatch(kSeatRow, line)) {
        readSeatRow(state);
      } else {
        unread(line);
      }
    } else if (part == Part::kSummary) {
      if (StringTools::patternIMatch("->*Tag:*", line)) {
        readReservedLine(state);
      } else if (StringTools::patternIMatch("Node:*", line) ||
                 StringTools::patternIMatch("Address:*", line)) {
        readServerLine(state);
      } else if (StringTools::patternIMatch("Key Type*", line)) {
        part = Part::kKeys;
      } else {
        unread(line);
      }
    } else if (StringTools::patternIMatch("->*Tag:*", line)) {
      readSeatsLine(state);
    } else if (StringTools::patternIMatch("Expires After*", line)) {
      readExpiryLine(state);
      // The loop stops at the expiry line, so nothing after it is read or counted as unread.
      break;
    } else {
      unread(line);
    }
  }
  // The order matters: merging needs both summary and key lines, records need the merged pairs and
  // the seat rows, and features need the records.
  mergeReserved();
  makeSeatRecords();
  buildFeatures(state);
  // No feature is believed only from a report read in full: one whose lines could not be
  // read must not pass for a server whose licences are all gone.
  if (unreadLine && !state.product.get()->hasFeatures()) {
    serverListText_ = previousServers;
    rejectReport("SPLM: Got output \"%s\", expected a seat report; line \"%s\" is none of it.",
                 firstReportLine(), unreadText, __LINE__);
  }
}

namespace {

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  StringTools::split(line, ' ', words, INT_MAX, true);
  return words;
}

}  // namespace

void SPLM::readSeatRow(ParseState& state) {
  std::vector<std::string> words = wordsOf(state.trimmedLine);
  trimFields(words);
  // Without a client name the address stands in the eighth column.
  const bool noName = words.size() >= 8 && StringTools::patternMatch("*.*.*.*", words[7]);
  if (words.size() < (noName ? 9u : 10u)) {
    logger().debug(1, "Skipping short SPLM seat row: \"%s\"",
                   LoggerUnit::params() << state.trimmedLine);
    return;
  }
  std::vector<std::string> date;
  StringTools::split(words[1], '-', date, INT_MAX, true);
  trimFields(date);
  // A date without three parts, or with an unknown month, leaves month empty.
  const std::string month = date.size() == 3 ? monthNumberText(date[1]) : std::string();
  if (month.empty()) {
    logger().debug(1, "Skipping SPLM seat row with unreadable date: \"%s\"",
                   LoggerUnit::params() << state.trimmedLine);
    return;
  }
  SeatRow row;
  row.seat = words[0];
  // The year has two digits: 15-Mar-20 at 13:02:47 is 2020-3-15 13:02:47.
  row.checkoutText = "20" + date[2] + "-" + month + "-" + date[0] + " " + words[2];
  // The fields start from the current local time and fromString overwrites them. A TimeException
  // skips the row without failing the parse.
  DateTimeT fields = DateTime().getDateTimeLocal();
  try {
    fields.fromString(row.checkoutText);
  } catch (const TimeException&) {
    logger().debug(1, "Skipping SPLM seat row with unreadable date: \"%s\"",
                   LoggerUnit::params() << state.trimmedLine);
    return;
  }
  row.checkout.set(fields);
  row.tag = words[3];
  row.pid = words[4];
  row.productTag = words[5];
  row.batch = words[6];
  if (noName) {
    row.clientAddress = words[7];
    row.clientNode = words[8];
  } else {
    row.clientName = words[7];
    row.clientAddress = words[8];
    row.clientNode = words[9];
  }
  seatRows_.push_back(std::move(row));
}

void SPLM::readServerLine(ParseState& state) {
  std::vector<std::string> words = wordsOf(state.trimmedLine);
  trimFields(words);
  if (words.size() < 2) {
    logger().debug(1, "Skipping SPLM server line without value: \"%s\"",
                   LoggerUnit::params() << state.trimmedLine);
    return;
  }
  // Only "Node:" and "Address:" lines reach this method, so anything that is not a node line sets
  // the address. A later line of the same kind overwrites the earlier one.
  if (StringTools::patternIMatch("Node:*", state.trimmedLine)) {
    serverNode_ = words[1];
  } else {
    serverAddress_ = words[1];
  }
}

namespace {

// The word after the first word that passes test; false when there is none.
template <typename Test>
bool wordAfter(const std::vector<std::string>& words, Test test, std::string& found) {
  // Takes the first word that passes test. When that word is the last one, there is no value and
  // the result is false.
  const auto at = std::find_if(words.begin(), words.end(), test);
  if (at == words.end() || at + 1 == words.end()) return false;
  found = *(at + 1);
  return true;
}

// "-> Prod. Tag: NX100  Reserved: 1": the product tag (after the word isTag accepts) and
// the value after valueWord.
template <typename TagTest>
bool readTagLine(const std::vector<std::string>& words, TagTest isTag, const std::string& valueWord,
                 std::string& tag, std::string& value) {
  // For the words "->", "Prod.", "Tag:", "NX100", "Reserved:", "1", hasTag accepts "Tag:", so tag
  // becomes "NX100" and value becomes "1".
  if (!wordAfter(words, isTag, tag)) return false;
  if (!wordAfter(
          words, [&valueWord](const std::string& word) { return word == valueWord; }, value)) {
    return false;
  }
  // One product is tagged both ways.
  if (equalIgnoringCase(tag, "SPPD")) tag = "SPP";
  return true;
}

}  // namespace

void SPLM::readReservedLine(ParseState& state) {
  std::vector<std::string> words = wordsOf(state.trimmedLine);
  trimFields(words);
  std::string tag;
  std::string reserved;
  // hasTag is static, so its address serves directly as the test.
  if (!readTagLine(words, &SPLM::hasTag, "Reserved:", tag, reserved)) {
    logger().debug(1, "Skipping incomplete SPLM summary line: \"%s\"",
                   LoggerUnit::params() << state.trimmedLine);
    return;
  }
  // The count stays text here and is read when the records are made.
  reservedRecords_.emplace_back(tag, reserved);
}

void SPLM::readSeatsLine(ParseState& state) {
  std::vector<std::string> words = wordsOf(state.trimmedLine);
  trimFields(words);
  std::string tag;
  std::string seats;
  if (!readTagLine(words, &SPLM::hasTag, "Seats:", tag, seats)) {
    logger().debug(1, "Skipping incomplete SPLM key line: \"%s\"",
                   LoggerUnit::params() << state.trimmedLine);
    return;
  }
  // reserved is left empty and filled in by mergeReserved.
  seatsRecords_.push_back({tag, seats, std::string()});
}

void SPLM::readExpiryLine(ParseState& state) {
  // "Expires After -> 31-Dec-25": the key ends with that day.
  const std::size_t arrow = state.trimmedLine.find("->");
  if (arrow == std::string::npos) return;
  std::vector<std::string> date;
  StringTools::split(StringTools::getSpaceTrimmed(state.trimmedLine.substr(arrow + 2)), '-', date,
                     INT_MAX, true);
  trimFields(date);
  const std::string month = date.size() == 3 ? monthNumberText(date[1]) : std::string();
  if (month.empty()) {
    logger().debug(1, "Ignoring SPLM expiry line with unreadable date: \"%s\"",
                   LoggerUnit::params() << state.trimmedLine);
    return;
  }
  // A two-digit year is read the way the seat rows read theirs.
  const std::string year = date[2].size() == 2 ? "20" + date[2] : date[2];
  DateTime expiry(std::int64_t{0});
  // The expiry is set to midnight of that day and then moved one day on, so 31-Dec-25 ends at
  // 2026-01-01 00:00.
  expiry.set(toInt(year), toInt(month), toInt(date[0]), 0, 0, 0, false);
  expiry += TimeSpan(1, 0, 0, 0);
  licenseExpiry_ = expiry;
}

void SPLM::mergeReserved() {
  // The key lines of each product tag, in report order, not yet claimed by a summary line.
  std::unordered_map<std::string, std::deque<std::size_t>> unclaimed;
  for (std::size_t i = 0; i < seatsRecords_.size(); ++i) {
    unclaimed[lowered(seatsRecords_[i].productTag)].push_back(i);
  }
  std::vector<SeatsRecord> merged;
  // A summary line with no key line left for its tag is dropped, and so is a key line that no
  // summary line claims. For example, key lines NX100 Seats 5 and NX100 Seats 3 with a single
  // summary line NX100 Reserved 1 give one pair: NX100, 5, 1.
  for (const auto& [tag, reserved] : reservedRecords_) {
    const auto found = unclaimed.find(lowered(tag));
    if (found == unclaimed.end() || found->second.empty()) continue;
    const SeatsRecord& key = seatsRecords_[found->second.front()];
    found->second.pop_front();
    merged.push_back({key.productTag, key.seats, reserved});
  }
  seatsRecords_ = std::move(merged);
  reservedRecords_.clear();
}

void SPLM::makeSeatRecords() {
  std::unordered_map<std::string, std::vector<std::size_t>> rowsByTag;
  for (std::size_t i = 0; i < seatRows_.size(); ++i) {
    rowsByTag[lowered(seatRows_[i].productTag)].push_back(i);
  }
  for (const SeatsRecord& merged : seatsRecords_) {
    // A negative or oversized seat count throws ST_BAD_OUTPUT here. parseReport passes that on,
    // and the poll fails.
    const std::int64_t seats = ReportNumbers::count(merged.seats, "Seats");
    // A reserved text of "0", or one without digits, gives an unused record carrying the seat
    // count.
    if (toInt64(merged.reserved) == 0) {
      SeatRecord record;
      record.serverAddress = serverAddress_;
      record.serverNode = serverNode_;
      record.productTag = merged.productTag;
      record.seats = seats;
      seatRecords_.push_back(std::move(record));
      continue;
    }
    // A seat row is one seat in use: it goes to the first record of its tag only.
    const auto rows = rowsByTag.find(lowered(merged.productTag));
    // A tag with reserved seats but no seat rows gives no record at all.
    if (rows == rowsByTag.end()) continue;
    for (const std::size_t i : rows->second) {
      const SeatRow& row = seatRows_[i];
      SeatRecord record;
      record.serverAddress = serverAddress_;
      record.serverNode = serverNode_;
      record.productTag = merged.productTag;
      record.seats = seats;
      record.used = true;
      record.clientName = row.clientName;
      record.clientNode = row.clientNode;
      record.clientAddress = row.clientAddress;
      record.pid = row.pid;
      record.checkout = row.checkout;
      seatRecords_.push_back(std::move(record));
    }
    // Erasing the tag makes sure a later pair of the same tag finds no rows.
    rowsByTag.erase(rows);
  }
  seatRows_.clear();
  seatsRecords_.clear();
}

void SPLM::buildFeatures(ParseState& state) {
  Product& product = *state.product.get();
  for (const SeatRecord& record : seatRecords_) {
    state.feature = createFeature(&productNames_);
    Feature& feature = *state.feature;
    feature.setKind(Feature::kKindFeature);
    const std::string server = record.serverNode + "@" + record.serverAddress;
    feature.getNameGenerator().setAttribute("server", server);
    feature.setName(record.productTag);
    // The seats come from count, so they already fit an int; the clamp keeps the narrowing cast
    // well-defined.
    feature.setLicenses(static_cast<int>(std::clamp<std::int64_t>(record.seats, INT_MIN, INT_MAX)));
    feature.setExpiry(licenseExpiry_);
    // Every record carries the same serverNode_ and serverAddress_, so the list ends up as that
    // one server.
    serverListText_ = server;
    if (record.used) {
      SmartPointer<Entry> entry(new Entry());
      entry.get()->setFeatureName(record.productTag);
      entry.get()->setServerHost(record.serverAddress);
      entry.get()->setServerPort(0);
      entry.get()->setUser(record.clientName);
      entry.get()->setHost(record.clientNode);
      // Each seat row is one licence in use. No port is read, so the port is 0.
      entry.get()->setLicenses(1);
      entry.get()->setStartTime(record.checkout);
      feature.addEntry(entry);
    }
    // Seats of one product tag are one feature: its entries gather there.
    addOrJoin(product, state.feature);
  }
  // Once the loop ends, the state holds no reference to the last feature.
  state.feature.setNull();
  seatRecords_.clear();
}

std::string SPLM::monthNumberText(const std::string& month) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i) {
    // The index plus one gives the month's number: "mar" gives "3".
    if (equalIgnoringCase(month, kMonths[i])) return std::to_string(i + 1);
  }
  return std::string();
}

// The match is case-sensitive: "Tag:" passes, "tag:" does not.
bool SPLM::hasTag(const std::string& word) { return StringTools::patternMatch("*Tag:*", word); }

}  // namespace Zorvat
