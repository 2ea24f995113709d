#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/DateTime.h"
#include "common/SmartPointer.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"

class TiXmlElement;

namespace Zorvat {

// The licence type "LM-X": reads the XML status document of an LM-X licence server, printed
// after an optional banner line. The document comes in two layouts, told apart by the first
// child of the root: with a "TYPE" attribute every child is a server element holding feature
// elements (server-element layout), otherwise every child is a feature (flat layout):
//
//   LM-X End-user Utility v4.9
//   <?xml version="1.0"?>
//   <LM-X STAT_VERSION="3.2">
//     <LICENSE_PATH TYPE="NETWORK" HOST="6200@lic1" SERVER_VERSION="4.9">
//       <FEATURE NAME="solver" VERSION="2.0" VENDOR="acme" END="2030-12-31"
//                TOTAL_LICENSES="10">
//         <USER NAME="joe" HOST="pc1" USED_LICENSES="1" CHECKOUT_TIME="2024-05-02 08:15"/>
//       </FEATURE>
//     </LICENSE_PATH>
//   </LM-X>
//
// A feature's users are the children of its first "USED" child, else its own children; a
// user repeated under one feature (same name and host ignoring case, and the same
// "SHARE_CUSTOM" when it has one) counts once. A feature equal to one already read joins it
// with its users. In the flat layout the server is the configured licence server
// (setLicenseServer) and its port the "-port" option of the status arguments.
//
// Output that is no LM-X document fails the poll with SeatrakException code 2; a document
// that cannot be read, or lacks an attribute it needs ("STAT_VERSION", a server's "HOST", a
// feature's "NAME", the "SERVER_VERSION" that its features name), fails it with code 3.
class LMX : public ParserFrame {
 public:
  // The server of the features being read.
  struct ServerContext {
    std::string serverHost;
    std::string serverPort;
    std::optional<std::string> serverVersion;
    std::string serverText;
    // The root's vendor in the flat layout, for features without one.
    std::optional<std::string> vendor;
  };

  LMX();
  // Copies the licence server and the port as they stand.
  LMX(const LMX& other);
  ~LMX() override;

  void setLicenseServer(const std::string& server) { licenseServer_ = server; }

  void parseStatusOutput() override;

  // An LM-X date-time text ("2015-06-30 14:05", "2015-06-30T14:05:59", "2015-06-30") as a
  // local time with the seconds dropped; a date alone is the start of that day. Throws
  // TimeException for a text that is no date. Always true.
  static bool parseTime(const std::string& text, DateTime& out);

 protected:
  // Puts the licence server into the arguments and reads the port from them.
  void prepareStatusArguments() override;
  // The XML part of output: from "<?xml" up to and with "</LM-X>" (or to the end). Throws
  // SeatrakException code 2 for output that is no LM-X report.
  std::string_view verifyOutput(const std::string& output) const;
  void readPortArgument();
  void parseXml(const std::string& xml);
  void parseServerElement(ServerContext& context, const TiXmlElement* element);
  void parseFeature(ServerContext& context, const TiXmlElement* element);
  void parseUser(SmartComparisonPointer<Feature>& feature, const TiXmlElement* element);

  std::string licenseServer_;
  std::string port_;

 private:
  // Appends a server to serverListText_ (", " between items) and to the server-status list
  // unless the list holds that item already, compared whole.
  void addServer(const std::string& server);

  // The users already taken for the feature being read, lower case: name and host, and
  // name, host and share text.
  std::unordered_set<std::string> seenUsers_;
  std::unordered_set<std::string> seenShares_;
  // The feature and user elements of the parse so far, for the stop query.
  std::size_t elements_ = 0;
};

}  // namespace Zorvat
