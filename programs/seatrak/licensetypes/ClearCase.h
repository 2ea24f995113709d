#pragma once

#include <string>

#include "common/SmartPointer.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"

namespace Zorvat {

// The licence type "ClearCase": reads the licence report of the ClearCase licence server, one
// section per licensed product, each beginning "Licensing information for <name>" and ending
// at "License Usage Statistics:"; the report's first three words are the marker:
//
//   Licensing information for ClearCase
//   License server on host "alpha".
//   LICENSES:
//   Max-Users  Expires   Password [status]
//   25         12/31/15  3a7b9c... [Valid]
//   Maximum active users allowed: 25
//   ACTIVE users:
//   User  Priority  Time-out in  ...
//   jdoe  1         35 minutes (at 10:20:30)
//
//   License Usage Statistics:
//
// Each section becomes one feature of the one product (named by the configured servers)
// with its licence count, expiry, key and one entry per active user. The class has no
// settings of its own; the standard build and the frame's marker test apply.
class ClearCase : public ParserFrame {
 public:
  ClearCase();
  ClearCase(const ClearCase& other);
  ~ClearCase() override;

  void parseStatusOutput() override;

 protected:
  // Fills product from the whole report, which it reads again from its start line by line.
  void parseProduct(SmartPointer<Product>& product);

 private:
  // The line after the column heading of "LICENSES:": expiry date and key. False when the
  // report ends before it.
  bool readLicenseLine(Feature& feature);
  // The users after the column heading of "ACTIVE users:". False when the product parse must
  // end (a clock time that cannot be read).
  bool readUsers(Feature& feature, const std::string& server);
  // The first three words of the report that are not empty after trimming, joined.
  std::string readMarker();
};

}  // namespace Zorvat
