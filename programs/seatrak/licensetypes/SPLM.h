#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/CharSearcher.h"
#include "common/DateTime.h"
#include "seatrak/licensetypes/ReportHelpers.h"

namespace Zorvat {

// The licence type "SPLM": reads the seat report of an SPLM licence server. The report has
// a table of the seats in use, a usage summary with the seats reserved per product tag and
// a key section with the seats licensed per product tag and the expiry of the key:
//
//   SPLM: Displaying seat usage ...
//   Seat Checkout      /Daily       Prod.         Client     Client          Client
//   No.  Time          Expires Pid  Tag   Batch   Name       Address         Node
//   ---------------------------------------------------------------- (80 dashes)
//      1 15-Mar-20 13:02:47 No  4711 NX100 No  alice      10.1.2.3        ws-alice
//   Seat Usage Summary
//   -> Prod. Tag: NX100  Reserved: 1           summary line
//   Node: splm01                               the server
//   Address: 10.1.2.1
//   Key Type ...
//   -> Prod. Tag: NX100  Seats: 5              key line
//   Expires After -> 31-Dec-25
//
// A product tag whose summary reserves no seat gives one feature without usage; one with
// reserved seats gives its seat rows as usage entries (one licence each). Every feature gets
// the key's expiry. Output that does not say "SPLM" anywhere is no report and fails the poll;
// so does a report that gives no feature and holds a line of none of these kinds: a server
// without licences is believed only from a report read in full.
//
// Everything runs in the poller's one thread.
class SPLM : public ReportHelpers {
 public:
  // One row of the seat table.
  struct SeatRow {
    std::string seat;
    std::string checkoutText;  // "2020-3-15 13:02:47"
    DateTime checkout;
    std::string tag;  // the column after the checkout time
    std::string pid;
    std::string productTag;
    std::string batch;
    std::string clientName;
    std::string clientAddress;
    std::string clientNode;
  };
  // One feature to make.
  struct SeatRecord {
    std::string serverAddress;
    std::string serverNode;
    std::string productTag;
    std::int64_t seats = 0;
    bool used = false;
    std::string clientName;
    std::string clientNode;
    std::string clientAddress;
    std::string pid;
    DateTime checkout{std::int64_t{0}};
  };
  // A key line merged with its summary line: product tag, seats, reserved.
  struct SeatsRecord {
    std::string productTag;
    std::string seats;
    std::string reserved;
  };

  SPLM();
  // The settings of other; the server, the expiry and the lists start afresh.
  SPLM(const SPLM& other);
  ~SPLM() override;

  void parseStatusOutput() override;

 protected:
  // The line loop of one parse.
  void parseLines(ParseState& state);
  void readSeatRow(ParseState& state);
  void readServerLine(ParseState& state);
  void readReservedLine(ParseState& state);
  void readSeatsLine(ParseState& state);
  // The "Expires After -> dd-Mon-yy" line.
  void readExpiryLine(ParseState& state);
  // Pairs each summary line with the first unclaimed key line of its product tag.
  void mergeReserved();
  void makeSeatRecords();
  void buildFeatures(ParseState& state);
  // "Jan" .. "Dec" (any case) to "1" .. "12"; "" for any other text.
  static std::string monthNumberText(const std::string& month);
  // Whether word matches "*Tag:*" (case counts).
  static bool hasTag(const std::string& word);

  CharSearcher lineSearcher_;
  // Kept from parse to parse.
  std::string serverNode_;
  std::string serverAddress_;
  DateTime licenseExpiry_;
  // Of one parse.
  std::vector<SeatRow> seatRows_;
  std::vector<std::pair<std::string, std::string>> reservedRecords_;
  std::vector<SeatsRecord> seatsRecords_;
  std::vector<SeatRecord> seatRecords_;
};

}  // namespace Zorvat
