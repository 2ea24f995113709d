#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "common/CharSearcher.h"
#include "common/SeatrakSearcher.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetype/LicenseType.h"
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
// command line, the version run) and SimpleFlexLmstat.cpp (the report).
//
// Like every licence type, an object belongs to the one polling thread; the report reader
// keeps its position in the object and is not re-entrant.
class SimpleFlex : public LicenseType {
 public:
  // One licence server of a report's server block.
  struct ServerRecord {
    std::int64_t port = 0;  // 0: not given
    bool up = false;
    bool master = false;
    std::string version;
  };
  // Host name -> server, in host-name order.
  using ServerMap = std::map<std::string, ServerRecord>;
  using FeatureRef = SmartComparisonPointer<Feature>;
  // The features made for one "Users of" block.
  using FeatureSet = std::set<FeatureRef>;

  // The product of report features whose vendor daemon nobody names.
  static const char* const kUnknownProduct;

  SimpleFlex();
  // A copy for another licence file of the same configuration entry: the settings of other
  // (licence server, version arguments, host facts, word separators).
  SimpleFlex(const SimpleFlex& other);
  SimpleFlex& operator=(const SimpleFlex&) = delete;
  ~SimpleFlex() override;

  // ---- Settings made by the licence-type factory.
  // A licence server ("27000@lic01") polled in place of the registered licence files.
  void setLicenseServer(const std::string& server) { licenseServer_ = server; }
  // Arguments of the version run at build time; "" runs none.
  void setVersionArguments(const std::string& arguments) { versionArguments_ = arguments; }
  void setDomainName(const std::string& domain) { domainName_ = domain; }
  void setHostName(const std::string& host) { hostName_ = host; }
  void setUseFqdnNames(bool use) { useFqdnNames_ = use; }

  // ---- Virtual operations.
  // The version run, then one preliminary poll whose features (without entries) become the
  // data structure. False rejects the type: no licence server and no licence file, a report
  // that is no lmstat report, or one without any feature.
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
  // Whether the first line of the text that is not blank holds the lmstat marker.
  static bool isStatusOutput(Tokenizer& tokenizer);
  void parseReport();
  void parseServerStatus();
  ServerMap parseServerStatusLine(std::string line);
  void parseServerLine(ServerMap& servers, std::string line);
  void parseLicenseFileLine(std::string line);
  void parseVendorDaemonLine(std::string line);
  // Name attributes "cluster" and "cluster+", and the servers "<port>@<host>" of the block
  // in serverListText_.
  void buildServerList(const ServerMap& servers);
  void readFeature();
  void readNodeLock(FeatureRef& feature);
  void readEntry(FeatureRef& current, FeatureSet& features, int lockType);
  // Puts feature into the product of that name in latestStatus_ (an empty name looks the
  // feature's name up in the data structure, "<<unknown>>" when it is not there). When the
  // product holds an equal feature already, feature's entries move there and feature
  // becomes that stored feature.
  void addFeature(FeatureRef& feature, const std::string& productName);

 protected:
  // The version text of an lmutil version run: "vX.Y build Z", "" when the text does not
  // start like lmutil's banner, "N/A" when it never names lmutil.
  void parseLmutilVersion(Tokenizer& tokenizer);

  SeatrakSearcher reportSearcher_;
  std::string licenseServer_;
  std::string versionArguments_;
  std::string domainName_;
  std::string hostName_;
  std::string lastDaemon_;
  bool useFqdnNames_ = false;

 private:
  // Line readers of the report: one that joins lines at double quotes, one that does not
  // (user lines of a block, where a stray quote must not swallow the next user).
  CharSearcher quotedLines_{'\n'};
  CharSearcher plainLines_{'\n'};
  // The prime-time status of the report being read, taken once per report.
  int reportPrimeTime_ = 0;
};

}  // namespace Zorvat
