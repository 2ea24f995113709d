#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"
#include "common/SeatrakSearcher.h"
#include "common/SmartPointer.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"

namespace Zorvat {

// The licence type "GNS": reads the report of the GNS licence server's status tool, which
// names "Animator" and has one block per licence server with the licences available and one
// line per licence in use:
//
//   Status of license server lic1 for Animator
//   Total # of licenses available: 5
//   USER user1@ws1 (rev7 77, started "FeatX 2.0) a b c d 60
//   Total # of licenses in use: 1
//
// A user line gives the user and host (before '('), the handle and the feature word (inside
// the parentheses) and, as fifth word behind ')', the seconds the licence has been in use.
// Every user line becomes a feature of its own with one entry, also when another line names
// the same feature, and carries the latest count of licences available, which holds from
// block to block and from poll to poll. Lines are cut at every line feed: a stray double
// quote does not join two lines. The features of the data structure are those of the users
// of the start-up report; it takes in the feature of every later user line that names one
// it lacks.
//
// A report without "Animator" (in any letter case) fails the poll: catalogue message 46 and
// SeatrakException code 2; so does one without a "Status of license server" block, of which
// nothing could be read. The licence server (key "<name>.license-server") replaces
// "$license-server" in the arguments at the build and is the server of every entry.
class GNS : public ParserFrame {
 public:
  // One user line.
  struct UserRecord {
    std::string server;
    std::string feature;
    int licenses = 0;
    std::string user;
    std::string host;
    std::string handle;
    DateTime startTime;
  };
  // What one parse carries.
  struct ParseContext {
    SmartPointer<Product> product;
    SmartComparisonPointer<Feature> currentFeature;
  };

  GNS();
  // The licence server, the user records and the licence count are not copied.
  GNS(const GNS& other);
  ~GNS() override;

  // Kept as given; trimmed when the data structure is built.
  void setLicenseServer(const std::string& server) { licenseServer_ = server; }

  void parseStatusOutput() override;

 protected:
  void prepareStatusArguments() override;
  // Runs parseProduct over the latest status in the frame's guard.
  void parseReport();
  // Reads the blocks, collects the user lines, then makes their features.
  void parseProduct(ParseContext& context);
  // Appends the record of one user line to userRecords_; a line without a text between '('
  // and the next ')' names no user and is passed over.
  void parseUserLine(std::string_view line);
  // One feature with one entry per user record; userRecords_ is emptied.
  void makeFeatures(ParseContext& context);

  std::string licenseServer_;
  std::vector<UserRecord> userRecords_;
  // The count of the latest "Total # of licenses available:" line; -1 before the first.
  int availableLicenses_ = -1;

 private:
  void setUpSearchers();

  // Hands its settings (separators "\n") to the base searcher at construction.
  SeatrakSearcher ownSearcher_;
};

}  // namespace Zorvat
