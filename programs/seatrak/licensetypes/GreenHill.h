#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "common/CharSearcher.h"
#include "common/DateTime.h"
#include "common/SmartPointer.h"
#include "common/TimeSpan.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"

namespace Zorvat {

// The licence type "GreenHill": reads the status report of the GreenHill licence manager,
// one line per licensed feature, each behind the tag of its server:
//
//   [G srv1] feat: 5 installed, 1 in use << joe@pc1 1h 5m{77}, ann@pc2 30s{78} >>
//   [G lic1] lm (7.1), host, License Server (3 products), featurebits ff: ...
//
// The users between "<<" and ">>" give user, host, the time since the checkout (counted
// back from the poll time) and the handle. The "lm" line names the licence file instead of a
// feature. A negative count, or one beyond 2147483647, fails the poll (SeatrakException code
// 3); a later line without counts carries the counts of the line before it. A feature equal to
// one already read joins it with its users. Non-empty lines that are no server-tagged lines
// give catalogue message 42.
//
// The report is recognised by a server-tagged line among its first ten tokens (five lines);
// without one the poll fails with SeatrakException code 2. No settings of its own.
class GreenHill : public ParserFrame {
 public:
  // What one parse carries from line to line.
  struct ParseContext {
    // The users' start times are counted back from it.
    DateTime referenceTime;
    SmartPointer<Product> product;
    // The line as read, and what is left of it while its parts are cut off.
    std::string rawLine;
    std::string line;
    std::string server;
    std::string featureName;
    // The latest counts a line gave; kept from line to line.
    std::int64_t installed = 0;
    std::int64_t inUse = 0;
    SmartComparisonPointer<Feature> feature;
  };

  GreenHill();
  // A copy verifies and reads reports like other; it starts with no servers seen.
  GreenHill(const GreenHill& other);
  ~GreenHill() override;

  void parseStatusOutput() override;

  // The time of an elapsed text such as "1d 2h 30m": digits followed by a unit letter (d, h,
  // m, s); blanks are passed over, a later value of one unit replaces an earlier one, other
  // letters and trailing digits count for nothing.
  static TimeSpan parseElapsed(const std::string& text);

 protected:
  // Throws SeatrakException code 2 unless one of the first ten tokens is a tagged line.
  void verifyOutput();
  void parseProduct(SmartPointer<Product>& product);
  void parseFeatureLine(ParseContext& context);
  void parseCounts(ParseContext& context);
  void parseUsers(ParseContext& context);
  void parseUser(ParseContext& context, const std::string& item);

 private:
  bool isTaggedLine(const std::string& text) const;

  CharSearcher lineSearcher_;
  std::string linePattern_;
  // The servers of the report being parsed, as serverListText_ names them.
  std::set<std::string> seenServers_;
};

}  // namespace Zorvat
