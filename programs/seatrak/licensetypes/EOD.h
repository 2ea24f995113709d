#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/CharSearcher.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/model/Feature.h"

namespace Zorvat {

// The licence type "EOD": reads the report of the "ecsinfo" tool, which names the licensed
// product and version, lists the sessions below a rule of '=' and ends with the totals:
//
//   ecsinfo: My Product 12.5
//   ===========================
//   jdoe@pc7 Jul15 10:20 R 1 2
//   Licenses: total: 10, in use: 1
//
// One product with one feature is made at every parse, with one entry per user and host
// that runs a session ("R" in the fourth field). A report without the product line, or one
// that says the server cannot be reached, fails the poll. The server is the machine the
// poller runs on: the build names it in the server list and the name attributes.
class EOD : public ParserFrame {
 public:
  EOD();
  EOD(const EOD& other);
  ~EOD() override;

  void parseStatusOutput() override;

  using LicenseType::trimFields;
  // "total: 10, in use: 1" as key and value pairs: a ':' ends a key, a ',' a value; keys
  // and values trimmed. A key without ':' is stored with an empty value.
  static std::map<std::string, std::string> parseKeyValues(const std::string& text);

 protected:
  bool completeBuild() override;
  // The session lines and the licence line, from the tokenizer's position, into feature.
  void parseUsage(Feature& feature);

 private:
  // Attached to the tokenizer at every parse.
  CharSearcher lineSearcher_;
};

}  // namespace Zorvat
