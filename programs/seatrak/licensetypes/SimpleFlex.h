#pragma once

#include <string>

#include "common/SeatrakSearcher.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetypes/FlexReportBase.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"

namespace Zorvat {

// The licence type of a FlexNet licence server that is polled through lmutil lmstat without
// reading its licence files. Its products and features come from the report itself: the
// data structure is the parsed status of one preliminary poll, without its usage entries,
// and each report feature lands in the product named after the vendor daemon of its
// description line ("<<unknown>>" when no description names one). Report features carry no
// licence-file data; only token features get a version.
//
// The code lives in two files: SimpleFlex.cpp (construction, settings, the build, the status
// command line) and SimpleFlexLmstat.cpp (the report); what Flex reads alike (the server
// block, the version run, the common parts of "Users of" blocks and user lines) is in
// FlexReportBase.
//
// Like every licence type, an object belongs to the one polling thread; the report reader
// keeps its position in the object and is not re-entrant.
class SimpleFlex : public FlexReportBase {
 public:
  // The product of report features whose vendor daemon nobody names.
  static const char* const kUnknownProduct;

  SimpleFlex();
  // A copy for another licence file of the same configuration entry: the settings of other
  // (licence server, version arguments, host facts, word separators).
  SimpleFlex(const SimpleFlex& other);
  SimpleFlex& operator=(const SimpleFlex&) = delete;
  ~SimpleFlex() override;

  // ---- Settings made by the licence-type factory (and setVersionArguments, setUseFqdnNames).
  // A licence server ("27000@lic01") polled in place of the registered licence files.
  void setLicenseServer(const std::string& server) { licenseServer_ = server; }
  void setDomainName(const std::string& domain) { domainName_ = domain; }
  void setHostName(const std::string& host) { hostName_ = host; }

  // ---- Virtual operations.
  // The version run, then one preliminary poll whose features (without entries) become the
  // data structure. False rejects the type when it has no licence server and no licence
  // file. A build without a usable report (the tool failed, printed no lmstat report, one the
  // parser refuses, or one without any feature while the vendor daemons are not yet up) fails
  // as one whose status could not be read: the run builds it again at the next poll time.
  bool buildDataStructure() override;
  // The lmutil command line: "-c $license" and "-a" are added unless present, and the
  // licence server, else the quoted licence files, take the place of "$license-server" (when
  // the arguments name it) or of "$license"; "-v" is left alone.
  SmartPointer<ProcessInstance> createProcessInstance(const std::string& command,
                                                      const std::string& arguments) override;
  // Reads statusOutput_ (through tokenizer_) as an lmstat report into latestStatus_. A text
  // without the lmstat marker throws SeatrakException ST_WRONG_LM before anything of the
  // licence type is changed.
  void parseStatusOutput() override;

  // ---- The lmstat report (SimpleFlexLmstat.cpp).
  void parseReport();
  // Each server block replaces what an earlier one (of this report or the last) said of the
  // servers, the server list and the daemons, then reads as FlexReportBase does.
  void parseServerStatus();
  void readFeature();
  void readNodeLock(FeatureRef& feature);
  void readEntry(FeatureRef& current, FeatureSet& features, int lockType);
  // Puts feature into the product of that name in latestStatus_ (an empty name looks the
  // feature's name up in the data structure, "<<unknown>>" when it is not there). When the
  // product holds an equal feature already, feature's entries move there and feature
  // becomes that stored feature.
  void addFeature(FeatureRef& feature, const std::string& productName) override;

 protected:
  SeatrakSearcher reportSearcher_;
  std::string licenseServer_;
};

}  // namespace Zorvat
