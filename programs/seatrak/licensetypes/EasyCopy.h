#pragma once

#include <string>
#include <string_view>

#include "common/DateTime.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/model/Feature.h"

class TiXmlElement;

namespace Zorvat {

// The licence type "EasyCopy": runs the EasyCopy status tool, which prints one XML document
// about its licence server and then waits for a line on its standard input, and reads the
// document:
//
//   <SERVER name="lic1" port="7788" request_time_utc="1420070400" server_status="up">
//     <FEATURE id="scan" vendor="acme" total="10" license_type="floating"
//              exp_date_utc="1735689600">
//       <USER name="jdoe" workstation="pc7" number_of_lics="1" start_time_utc="1420070000"/>
//     </FEATURE>
//   </SERVER>
//
// Each FEATURE becomes a feature of the one product, each USER an entry of its feature.
// Element names are compared ignoring case, attribute names exactly. Times are seconds since
// 1970, or milliseconds when written with more than ten digits.
//
// A run whose output ends, or whose time-out passes, before the document's end tag fails the
// poll unparsed, as every type fails a cut session, with the time-out or the end named as its
// reason. Output without a SERVER element is no report of this manager: the poll fails with
// SeatrakException code 2 and the data structure keeps the previous poll's state. A document
// that cannot be read, or lacks an element or attribute it needs (the server's "name" and
// "port", a feature's "id" or "name", "vendor" and "license_type", a user's "name" and
// "workstation"), fails it with code 3 naming what is missing. A feature without "total" has
// no licence count; a user without "number_of_lics" holds one licence.
//
// The class has no settings of its own; a copy is the base copy with the type name.
class EasyCopy : public ParserFrame {
 public:
  EasyCopy();
  EasyCopy(const EasyCopy& other);
  ~EasyCopy() override;

  // Finds the end tag of the document in output that arrives in pieces, as the XML reader
  // takes it: "</SERVER" in any letter case, any blanks (space, tab, line feed, vertical tab,
  // form feed, carriage return, and the UTF-8 byte-order marks the reader passes over among
  // blanks), then ">". A tag may be cut anywhere between two pieces; each byte is looked at
  // once.
  class EndTagFinder {
   public:
    // Whether the end tag is complete in what was fed so far, piece included.
    bool feed(std::string_view piece);

   private:
    std::size_t matched_ = 0;  // bytes of "</server" matched
    std::string mark_;         // the bytes of a byte-order mark begun among the blanks
    bool found_ = false;
  };

  // Runs the tool with its standard input piped, reads until the document's end tag arrives
  // (EndTagFinder), the output ends or the time-out has passed, then sends it a line break
  // and gives it a second or two to end before it is stopped. True with what was read when
  // the end tag came; false when the tool could not be started, when the run was abandoned
  // (it is to stop, or the tool printed more than kMaxToolOutput bytes, what it printed after
  // its end tag included) and when the output ended or the time-out passed before the end
  // tag (failCutSession).
  bool runStatusCommand(std::string& output) override;
  void parseStatusOutput() override;

  // A time attribute: the leading digits as seconds since 1970, or as milliseconds when
  // there are more than ten of them; beyond DateTime::Max it is DateTime::Max. False (out
  // unchanged) for an empty text.
  static bool parseUtcTime(const std::string& text, DateTime& out);
  // Whether text holds the start tag of a SERVER element ("<server" in any case, followed by
  // a blank, '>' or '/').
  static bool holdsServerElement(const std::string& text);

 protected:
  // After the line break: reads and drops what the tool still prints until it ends, the run
  // is abandoned or a second or two have passed by the clock.
  void awaitEnd(SmartPointer<ProcessInstance>& process);
  void parseXml(const std::string& text);
  void parseFeature(const std::string& serverName, const std::string& serverPort,
                    const TiXmlElement& element);
  void parseUser(SmartComparisonPointer<Feature>& feature, const TiXmlElement& element,
                 bool floating);
  // Adds name to serverListText_ (items separated by ", ") and to the server-status list
  // unless the list holds that item already.
  void addServer(const std::string& name);
};

}  // namespace Zorvat
