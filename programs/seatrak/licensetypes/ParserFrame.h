#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/Exception.h"
#include "common/StringSearcher.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetype/LicenseType.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"

namespace Zorvat {

// A feature of a report whose every record (or user line) is a feature of its own, also when
// an earlier record named the same feature: two of them that agree in every order key are
// ordered by their creation, so the product's set keeps both. Against any other feature the
// plain order holds, so the data structure's copy of such a feature matches all of them.
class RecordFeature : public Feature {
 public:
  using Feature::Feature;
  int lockDiffers(const Feature& other) const override {
    if (dynamic_cast<const RecordFeature*>(&other) == nullptr) return Feature::lockDiffers(other);
    return getId() < other.getId() ? -1 : (getId() > other.getId() ? 1 : 0);
  }
};

// The frame that every licence type reading a status report follows: construction and copy,
// the data structure built by a preliminary poll, the marker test at the start of a parse,
// and the guard that turns whatever a report parser throws into a SeatrakException.
//
// A report parser derives from ParserFrame, passes its type name and __FILE__ to the
// constructor and implements parseStatusOutput. The standard parse reads the report's marker
// in its own way and then calls parseAfterMarker:
//
//   void ClearCase::parseStatusOutput() {
//     logParsing();
//     const std::string marker = readMarker();
//     parseAfterMarker(marker == kMarker, "ClearCase", marker, quoteMarkers({kMarker}),
//                      [this](SmartPointer<Product>& product) { parseProduct(product); });
//   }
//
// A parser that departs from the standard form takes the pieces one by one: ensureProduct,
// rejectReport for output that is no report of its manager (the poll then fails with code 2
// and the data structure keeps the previous poll's state), runGuarded around the reading.
//
// buildDataStructure is the standard build; a class changes it through two hooks:
// prepareStatusArguments (put a configured licence server into the arguments) and
// completeBuild (what follows a successful build, such as naming the server). A feature that
// a later report lists first joins the data structure as the update finds it
// (LicenseType::makeStructureFeature), or, for a class whose build reads a listing rather than
// a report, as that listing read again gives it (LicenseType::hasListing, readListing).
//
// Features in a product are ordered by their keys (see Feature): a parser sets a feature's
// values before it adds it, and changes the keys of a stored feature only through rekey.
// addOrJoin adds a feature so that a second report line of an equal feature loses no entry.
//
// Everything runs in the poller's one thread, like the base class.
class ParserFrame : public LicenseType {
 public:
  ~ParserFrame() override;

  // The standard build: a preliminary poll whose products and features, without their
  // usage entries, become the data structure. False (catalogue message 25 logged) when the
  // poll fails or gives no feature. The run drops the type, unless the status could not be
  // read: a failed tool, output that is no report, a report the parser refuses or a report
  // without a feature (acceptBuildReport) has the build tried again at the next poll time.
  bool buildDataStructure() override;

 protected:
  // The default construction of every report parser: typeName becomes the type's name,
  // "LicenseType = <name>" is logged and the name attribute "type" is set. sourceFile
  // (the class's __FILE__) names the locations added to the exceptions that pass the frame.
  ParserFrame(const std::string& typeName, const char* sourceFile);
  // The base copy (settings, name attributes, type name) and the log line again; the class's
  // own members start afresh in the derived copy constructor.
  ParserFrame(const ParserFrame& other);

  // ---- Hooks of the standard build.
  // Runs before the preliminary poll; the default leaves the arguments alone.
  virtual void prepareStatusArguments() {}
  // Runs after a successful build; its answer is the build's.
  virtual bool completeBuild() { return true; }
  // Puts server in place of every "$license-server" in the status arguments.
  void insertLicenseServer(const std::string& server);

  // ---- Steps of the build.
  // The build from the preliminary poll on: poll, the latest status as the data structure,
  // its entries cleared. False (catalogue message 25) when the poll fails or gives no feature.
  bool pollAndAdopt();
  // poll(false) with its failures turned into catalogue message 25 (type name and the
  // exception's detailed code, or "Unknown") and false.
  bool preliminaryPoll();
  // The data structure becomes a deep copy of the latest status (nothing when they are one).
  void copyToDataStructure();
  // Makes a product, named by the configured servers, unless the latest status holds one.
  void ensureProduct();

  // ---- Steps of the parse.
  // "Parsing <type> status output..." at debug level 2.
  void logParsing();
  // "Parsing product <name>..." at debug level 1: the start of a product parser.
  void logProductStart(const Product& product);
  // The standard parse after the marker was read. A matched marker logs "<label> LM status
  // output verified.", moves the tokenizer past the first line, makes the product and runs
  // parser (callable with SmartPointer<Product>&) in the guard; otherwise rejectReport.
  template <typename Parser>
  void parseAfterMarker(bool matched, const std::string& label, const std::string& marker,
                        const std::string& expected, Parser&& parser);
  // The answer to output that is no report of this manager: "<label>: Got output "<got>",
  // expected <expected>." at debug level 1, then SeatrakException code 2 (empty description).
  [[noreturn]] void rejectReport(const std::string& label, const std::string& got,
                                 const std::string& expected, int line) const;
  // Runs body; a SeatrakException gets the class's location and goes on, any other
  // exception becomes SeatrakException code 1 "Parsing".
  template <typename Body>
  void runGuarded(Body&& body) const;

  // ---- Helpers of the report parsers.
  // Each marker in double quotes, joined by " or ".
  static std::string quoteMarkers(const std::vector<std::string>& markers);
  // A number as reports print it: blanks skipped, an optional sign, the digits up to the
  // first other byte; 0 without digits. Values beyond an int are held at its limits.
  static int toInt(const std::string& text);
  // Appends item to serverListText_ (after a "," when it is not empty) unless the list holds
  // an equal item already. Items are compared whole: "srv1" is not part of "srv10". The items
  // are indexed, so a report naming many servers costs no more than its length. The index is
  // read again from serverListText_ when its length is not the one this call left (a parse
  // that empties or sets the list itself); REQUIRES: no other change keeps the length.
  void appendServerListItem(const std::string& item);
  // The first line of the status output, trimmed: what a rejected report is shown as.
  std::string firstLine() const;
  // The text to hand the XML reader for a report's xml: xml up to its first zero byte, with
  // zero bytes behind it. SeatrakException code 3 "XML output nested too deeply." when the
  // reader would descend so deep into it that its stack might run out, and "XML element with
  // more than 64 attributes." when it would read so many on one element (its time grows with
  // their square; report elements carry a dozen or two). Both are counted as the reader reads
  // the text, in the encoding its declaration names: what a value holds counts for nothing.
  std::string xmlReaderText(std::string_view xml) const;
  // Adds feature to product; when product holds an equal feature already, the entries of
  // feature move to that one. Returns the feature that is in product afterwards.
  static SmartComparisonPointer<Feature> addOrJoin(Product& product,
                                                   const SmartComparisonPointer<Feature>& feature);
  // Changes the order keys (name, version, kind ...) of a feature product holds: takes it
  // out, calls change(feature), puts it back through addOrJoin. Returns the stored feature.
  template <typename Change>
  static SmartComparisonPointer<Feature> rekey(Product& product,
                                               const SmartComparisonPointer<Feature>& stored,
                                               Change&& change);

  // Lends a searcher to a tokenizer for one scope; the previous searcher comes back on every
  // way out of the scope. REQUIRES: the tokenizer owns neither searcher (the base's
  // tokenizer_ never does) and both outlive the loan.
  class SearcherLoan {
   public:
    SearcherLoan(Tokenizer& tokenizer, StringSearcher* searcher)
        : tokenizer_(tokenizer), previous_(tokenizer.getSearcher()) {
      tokenizer_.setSearcher(searcher);
    }
    ~SearcherLoan() { tokenizer_.setSearcher(previous_); }
    SearcherLoan(const SearcherLoan&) = delete;
    SearcherLoan& operator=(const SearcherLoan&) = delete;

   private:
    Tokenizer& tokenizer_;
    StringSearcher* previous_;
  };

  const char* sourceFile_;

 private:
  // Adds the class's location to a SeatrakException and throws it on; any other exception in
  // flight becomes code 1 "Parsing". REQUIRES: called inside a catch block.
  [[noreturn]] void rethrowGuarded() const;
  static void takeOut(Product& product, const SmartComparisonPointer<Feature>& stored);

  // The items of serverListText_ as appendServerListItem last left it.
  std::unordered_set<std::string> serverItems_;
  std::string::size_type indexedLength_ = 0;
};

template <typename Parser>
void ParserFrame::parseAfterMarker(bool matched, const std::string& label,
                                   const std::string& marker, const std::string& expected,
                                   Parser&& parser) {
  if (!matched) rejectReport(label, marker, expected, __LINE__);
  logger().debug(2, label + " LM status output verified.");
  tokenizer_.skipPast('\n');
  ensureProduct();
  runGuarded([this, &parser] { parser(latestStatus_); });
}

template <typename Body>
void ParserFrame::runGuarded(Body&& body) const {
  try {
    body();
  } catch (...) {
    rethrowGuarded();
  }
}

template <typename Change>
SmartComparisonPointer<Feature> ParserFrame::rekey(Product& product,
                                                   const SmartComparisonPointer<Feature>& stored,
                                                   Change&& change) {
  SmartComparisonPointer<Feature> feature = stored;
  takeOut(product, feature);
  change(*feature);
  return addOrJoin(product, feature);
}

}  // namespace Zorvat
