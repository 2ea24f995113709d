#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/DateTime.h"
#include "common/SeatrakSearcher.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetypes/FlexReportBase.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"

namespace Zorvat {

namespace FlexText {
class LineCursor;
}

// The licence type of a FlexNet licence server. Its data structure comes from the licence
// files registered for it (read once, by buildDataStructure); every poll runs lmutil lmstat
// and reads the report into the parsed status, which the base matches against that structure.
//
// The code is spread over a few files, one concern each:
//   FlexReportBase.cpp   what SimpleFlex reads alike: the server block of a report, the
//                        version run, the common parts of "Users of" blocks and user lines
//   Flex.cpp             construction, settings, the build, the status command line
//   FlexLicenseFile.cpp  gathering licence files into one text, SERVER, VENDOR, PACKAGE lines,
//                        the server list and the licence-file snapshots
//   FlexLine.cpp         the fields of FEATURE, INCREMENT and UPGRADE lines
//   FlexFeatures.cpp     turning those lines into the product features (increments,
//                        supersedes, upgrades, token pools)
//   FlexLmstat.cpp       the lmstat report: servers, daemons, "Users of" blocks
//   FlexEntry.cpp        the user lines of a report and the placing of report features
//
// The tables filled from the licence files (ID records, token lines, token bases) live as
// long as the object and are read at every poll. Like every licence type, an object belongs
// to the one polling thread; its parsers keep their position in the object and are not
// re-entrant.
class Flex : public FlexReportBase {
 public:
  // A licence line bound to an asset ID (asset_info) that the usage of a report is counted
  // against. matched and used belong to the report being read.
  struct IdRecord {
    std::string name;  // the feature name as read, without the " (ID=...)" suffix
    std::string version;
    int licenses = 0;
    bool floating = true;
    std::string id;
    std::string ei;
    bool matched = false;
    // Wide enough for the checkouts of a report to add up without overflow.
    std::int64_t used = 0;
  };
  // Feature name -> asset ID -> record, IDs in text order.
  using IdTable = std::map<std::string, std::map<std::string, IdRecord>>;

  // Issue date -> version text -> the lines of that date and version in reading order.
  using DateMap = std::map<DateTime, std::map<std::string, FeatureList>>;

  Flex();
  // A copy for another licence file of the same configuration entry: the settings of other
  // (word separators, domain and host names, the fully-qualified-names flag and the version
  // arguments), with none of its licence-file tables.
  Flex(const Flex& other);
  Flex& operator=(const Flex&) = delete;
  ~Flex() override;

  // ---- Settings made by the licence-type factory (and setVersionArguments, setUseFqdnNames).
  void setDomainName(const std::string& domain);
  void setHostName(const std::string& host);
  // Whether every build keeps a snapshot of each licence file it reads in the working
  // directory; one setting for all Flex objects.
  static void setCollectLicenseFiles(bool collect) { collectLicenseFiles_ = collect; }
  static bool getCollectLicenseFiles() { return collectLicenseFiles_; }

  // ---- Virtual operations.
  // The licence-file directory when one is set, else the registered licence files.
  std::string getServerList(bool semicolon) override;
  // Reads the registered licence files into products_; false rejects the type.
  bool buildDataStructure() override;
  // Runs the status command; a report printed in UTF-16 (with its byte-order mark) comes
  // back as UTF-8, so that the carriage-return removal of the poll cannot tear it apart.
  bool runStatusCommand(std::string& output) override;
  // The lmutil command line: "-c $license" and "-a" are added unless present, and
  // "$license" becomes the quoted licence-file list; "-v" is left alone.
  SmartPointer<ProcessInstance> createProcessInstance(const std::string& command,
                                                      const std::string& arguments) override;
  // Reads statusOutput_ (through tokenizer_) as an lmstat report into latestStatus_. A text
  // without the lmstat marker on its second line throws SeatrakException ST_WRONG_LM before
  // anything of the licence type is changed.
  void parseStatusOutput() override;

  // Turns a report that starts with a UTF-16 byte-order mark into UTF-8 (a unit that is no
  // character, an unpaired surrogate, becomes '?' and the rest is read as usual); drops a
  // UTF-8 byte-order mark; leaves other text alone.
  static void decodeUnicodeOutput(std::string& text);

  // ---- Licence files (FlexLicenseFile.cpp).
  // The separator line that stands between the texts of two licence files.
  static const char* const kFileSeparator;
  // Appends one licence file's bytes to the content text: a UTF-8 byte-order mark at its
  // start passed over, continued lines joined, comment and empty lines dropped, a logical
  // line seen before in the same file dropped, bytes outside TAB and printable ASCII dropped,
  // and a separator line first unless content is still empty.
  static void appendLicenseText(const std::string& raw, std::string& content);
  // Normalises the gathered content before it is parsed (PACKAGE lines first and unquoted
  // vendor strings of the "vi=...:ei=...:" form quoted).
  void prepareLicenseContent(std::string& content);
  static bool packagesFirst(const std::string& content);
  void rearrangeLicenseContent(std::string& content);
  static void removeContinuationMarks(std::string& content);
  static void quoteVendorStrings(std::string& content);
  // Walks prepared licence text: the line handlers, then the passes over the gathered lines,
  // then the server list.
  void parseLicenses(Tokenizer& tokenizer);
  void parseServer(Tokenizer& tokenizer, ServerMap& servers);
  void parseDaemon(Tokenizer& tokenizer);
  void parsePackage(Tokenizer& tokenizer);
  void parseComponents(const FeatureRef& package, Tokenizer& tokenizer);
  // Keeps a byte copy of the licence file in the working directory, and a ".data" twin with
  // header lines; false when a file cannot be written.
  bool saveLicenseSnapshot(const std::string& path);

  // ---- Licence lines (FlexLine.cpp).
  // The fields of one FEATURE, INCREMENT (withOldVersion false) or UPGRADE line, read up to
  // and including the line's end; the tokenizer stands after the keyword.
  FeatureRef parseFeatureFields(Tokenizer& tokenizer, bool withOldVersion);
  static bool isZeroYear(const std::string& date);
  static bool hasPpuItem(const std::vector<std::string>& items);
  std::string getPpuCustomer() const;

  // ---- Licence-line handlers and passes (FlexFeatures.cpp).
  void parseFeature(Tokenizer& tokenizer);
  void parseIncrement(Tokenizer& tokenizer);
  void parseUpgrade(Tokenizer& tokenizer);
  void applyToPackage(const FeatureRef& line);
  void processFeaturesAndIncrements();
  void processSupersedes(const std::string& name, DateMap& dates);
  void processIncrements(const std::string& name, DateMap& dates);
  void processUpgrades();
  void processTokenFeatures();
  // Dotted version texts compared number by number ("9.5" < "10.0", "2" == "2.0"); a part's
  // text after its digits decides when the numbers agree. Negative, 0 or positive.
  static int compareVersions(const std::string& a, const std::string& b);

  // ---- The lmstat report (FlexLmstat.cpp, FlexEntry.cpp; its server block in FlexReportBase).
  void parseReport();
  void readFeature();
  void readNodeLock(int& lockType, std::string& lockValue);
  bool registerUnusedIds(const std::string& name);
  void readEntry(FeatureRef& current, FeatureSet& features, int lockType,
                 const std::string& lockValue);
  void addFeature(FeatureRef& feature, const std::string& productName) override;

 protected:
  // Null: the data structure is the features of the licence files. A feature the report lists
  // beyond them is one of a licence file the entry does not name (lmstat lists every licence
  // of the server), which another entry tracks.
  SmartComparisonPointer<Feature> makeStructureFeature(const Feature& status) override;
  // The licence counts are those of the licence files (a report counts what the server holds
  // of every file, which other entries may name).
  bool takesCountsFromReports() const override { return false; }
  // Reads one licence file into content; throws what the file classes throw.
  void gatherLicenseFile(const std::string& path, std::string& content);

  // The process-wide client customer id that vendor strings set.
  static std::string& clientCustomerId() { return customerId_; }

  SeatrakSearcher licenseSearcher_;
  bool ppuCustomerSeen_ = false;
  std::string ppuCustomer_;
  std::vector<std::pair<std::string, std::string>> ppuCustomers_;
  bool newLicenseFile_ = false;
  std::map<std::string, DateMap> featureLines_;
  FeatureList upgradeLines_;
  std::map<std::string, FeatureList> tokenLines_;
  std::map<std::string, std::string> authVendors_;
  std::map<FeatureRef, std::set<std::string>> featureKeys_;
  std::map<std::string, FeatureRef> tokenBases_;
  IdTable floatingIds_;
  IdTable lockedIds_;

  static bool collectLicenseFiles_;

 private:
  // The line product of a licence line: the product of its daemon, else the first product;
  // throws SeatrakException ST_CORRUPT_LICENSE_FILE when there is no product at all.
  SmartPointer<Product> lineProduct(const Feature& line);
  // The first product of the chain from first with exactly this name (':' read as '_').
  static SmartPointer<Product> productNamed(const SmartPointer<Product>& first,
                                            const std::string& name);
  // The name=value fields of a licence line that take more than one word; each starts after
  // its keyword.
  void parseVendorString(FlexText::LineCursor& line, const FeatureRef& feature);
  void parseVendorInfo(FlexText::LineCursor& line, const FeatureRef& feature);
  void parseNotice(FlexText::LineCursor& line, const FeatureRef& feature);
  void parseAuth(FlexText::LineCursor& line, const FeatureRef& feature);
  void parseAssetInfo(FlexText::LineCursor& line, const FeatureRef& feature, IdRecord& record);
  void parseHostId(FlexText::LineCursor& line, const FeatureRef& feature, IdRecord& record);
  // Enters a line as a token base when its value marks it so.
  void markTokenBase(const FeatureRef& feature);
  // The customer-id and PPU rules that close a vendor string.
  void applyCustomer(const FeatureRef& feature, const std::string& localCustomer, int ppuCount,
                     const std::string& ei);

  // The product search of addFeature over the chain from first; see FlexEntry.cpp.
  bool searchProducts(const SmartPointer<Product>& first, FeatureRef& feature, bool merge,
                      std::string& productName, FeatureRef& packageCopy);
  // The packages of a product in set order, gathered once per report.
  const FeatureList& packagesOf(Product& product);
  // Folds other into stored, the feature at the product's found position, keeping the
  // product's order intact.
  static void mergeInto(Product& product, const FeatureRef& stored, const Feature& other);

  // packagesOf's answers; emptied at the start of every report.
  std::map<const Product*, FeatureList> packageCache_;
  // The snapshot names of this build: licence files that share a directory are told apart
  // by their own names.
  std::map<std::string, int> filesPerDirectory_;
};

}  // namespace Zorvat
