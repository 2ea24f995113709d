#pragma once

#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Exception.h"
#include "common/SmartPointer.h"
#include "seatrak/licensetype/LicenseType.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"
#include "seatrak/model/SmartComparisonPointer.h"

namespace Zorvat {

// What one parse of a status report works on: the poll time that relative times in the
// report are read against, the product being filled, the line at hand (as read and trimmed)
// and the feature under construction. A parser that needs more derives its own record from
// this one. The record holds shared references only and lives for one parse.
struct ParseState {
  DateTime pollTime;
  SmartPointer<Product> product;
  std::string line;
  std::string trimmedLine;
  SmartComparisonPointer<Feature> feature;
};

// The build-and-parse frame of the RLM, SPLM, STI, SlickEdit and Vector licence types.
//
// Build: a preliminary poll whose products and features, without their usage entries,
// become the data structure (buildDataStructure; a class adds its own preparation through
// prepareBuild); a feature that a later report lists first joins it as the update finds it
// (LicenseType::makeStructureFeature). A preliminary report without a feature fails the build
// as a status that could not be read (acceptBuildReport), unless the class's licences may all
// be away at the start (growsWithReports_). Parse: the class checks that the report comes from its
// manager, makes sure a current product exists (ensureCurrentProduct) and runs its line loop
// through parseReport, which turns whatever the loop throws into a SeatrakException:
//
//   void STI::parseStatusOutput() {
//     logParsing();
//     checkStatusOutput();                       // rejectReport() on a foreign report
//     ensureCurrentProduct();
//     if (latestStatus_.isNull()) return;
//     parseReport<StiState>([this](StiState& state) { parseLines(state); });
//   }
//
// A report that is not one of the manager's (rejectReport) fails the poll with code 2: the
// poll is marked failed, so the data structure keeps what the previous poll gave it.
//
// Features in a product's ordered set are ordered by their keys (name, version, vendor ...,
// see Feature): parsers set those values before they add a feature and never change them
// while it is in the set. addOrJoin adds a feature so that a second report line of an equal
// feature loses none of its usage entries.
//
// Everything runs in the poller's one thread, like the base class.
class ReportHelpers : public LicenseType {
 public:
  ~ReportHelpers() override;

  // The standard build (see the class comment). False, with catalogue warning 25, when the
  // preliminary poll fails or leaves no feature; the run then drops the type, or builds it
  // again at the next poll time when the status could not be read (a failed tool, a report
  // the parser refuses, no feature).
  bool buildDataStructure() override;

 protected:
  // typeName becomes the type's name and its name attribute "type"; sourceFile (the class's
  // __FILE__) names the locations added to the exceptions that leave the parser.
  ReportHelpers(const std::string& typeName, const char* sourceFile);
  // The base copy (settings, name attributes) under the same type name; the derived copy
  // constructor sets up the class's own members afresh.
  ReportHelpers(const ReportHelpers& other);

  // The class's own step of the standard build, run before the preliminary poll.
  virtual void prepareBuild() {}

  // ---- Steps of the build.
  // The part of the build from the preliminary poll on: poll, adopt, clear the entries.
  // With forgetPollOnFailedBuild_ a failure also clears the polled mark, so that no data
  // log is finalised for a rejected type.
  bool pollAndAdopt();
  // Whether the latest status of the preliminary poll may become the data structure: one
  // with a feature (acceptBuildReport), or with growsWithReports_ any product.
  bool acceptPreliminaryStatus();
  // poll(false), its failures turned into catalogue warning 25 (type name and the detailed
  // code, or "Unknown") and false.
  bool preliminaryPoll();
  // The data structure becomes a deep copy of the current product chain.
  void adoptDataStructure();

  // ---- Steps of the parse.
  void logParsing() const;
  void logProductStart(const Product& product) const;
  // Makes a product named after the registered servers unless one exists already.
  void ensureCurrentProduct();
  // Runs loop (callable with State&) with a fresh State whose common fields are set; a
  // SeatrakException leaving it gets the class's location, any other failure becomes
  // SeatrakException code 1 "Parsing".
  // REQUIRES: State derives from ParseState.
  template <typename State, typename Loop>
  void parseReport(Loop&& loop);
  // The answer to output that is no report of this manager: format (with two "%s": the
  // text got and the text expected) at debug level 1, then SeatrakException code 2 with an
  // empty description.
  [[noreturn]] void rejectReport(const char* format, const std::string& got,
                                 const std::string& expected, int line) const;

  // ---- Helpers of the parsers.
  // A number as reports print it (strtol rules: blanks, a sign, the leading digits; 0
  // without digits), held within the range of an int.
  static int toInt(const std::string& text);
  static long long toInt64(const std::string& text);
  // Whether text contains part, letter case ignored. Linear in the text.
  static bool containsIgnoringCase(const std::string& text, const std::string& part);
  // Whether the ","-separated list holds item as one whole item ("srv1" is not in "srv10").
  static bool hasListItem(const std::string& list, const std::string& item);
  // Appends item to serverListText_ (after a "," when it is not empty) unless it is there.
  void appendServerListItem(const std::string& item);
  // This machine's name: the node name up to its first '.'; "" when it cannot be read.
  static std::string localHostName();
  // The first line of the status output that is not blank, trimmed: what a rejected report
  // is shown as.
  std::string firstReportLine() const;
  // Adds feature to product; when product holds an equal feature already, the entries of
  // feature move to that one. Returns the feature that stands in product afterwards.
  static SmartComparisonPointer<Feature> addOrJoin(Product& product,
                                                   const SmartComparisonPointer<Feature>& feature);

  const char* sourceFile_;
  bool forgetPollOnFailedBuild_ = false;
  // The licences come and go with a dongle (Vector): a build from a report without any is
  // complete, and the features join the data structure as later reports name them.
  bool growsWithReports_ = false;

 private:
  // Adds the class's location to a SeatrakException and throws it on; any other exception
  // in flight becomes code 1 "Parsing". REQUIRES: called inside a catch block.
  [[noreturn]] void rethrowFromParse() const;
};

template <typename State, typename Loop>
void ReportHelpers::parseReport(Loop&& loop) {
  State state;
  state.pollTime.set(pollTime_.getInternalTime());
  state.product = latestStatus_;
  try {
    loop(state);
  } catch (...) {
    rethrowFromParse();
  }
}

}  // namespace Zorvat
