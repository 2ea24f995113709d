#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/CharSearcher.h"
#include "common/SeatrakSearcher.h"
#include "common/SmartPointer.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"
#include "seatrak/model/ProductNameGenerator.h"

namespace Zorvat {

// The licence type "GenericLicense": reads the system's own usage report, which a licence
// manager without a parser of its own (or a script in front of its tool) prints. Every line
// that holds "product:", "feature:" or "usage:" is a record of key=value fields ending in ';':
//
//   product: license-type=floating; host=lichost1; port=7070;
//   feature: name=Solver; version=3.1; licenses=20; vendor=vendorA; expires=12/31/2030;
//   usage: id=101; user=user1; host=ws12; licenses=1; start=2024-05-02T08:15:00;
//
// A product record names the server of the records after it; a feature record followed by
// usage records describes the feature of each of them; every usage record, and every feature
// record that no usage record follows, becomes a feature of its own in the one product: the
// product may hold several features of one name, each with the entry of its record. Feature
// records of one name and version are pools of one feature: each such feature gets the
// licences of all of them, each pool counted once. Other lines are ignored.
//
// A value may be quoted ('...' or "..."); inside it \" stands for a double quote. A double
// quote that is not paired runs the record on over the following lines up to the next double
// quote.
//
// Output without a single record line (an error text of the tool, another manager's report)
// fails the poll with SeatrakException code 2. The type has no settings of its own.
class GenericLicense : public ParserFrame {
 public:
  // What one parse carries from record to record.
  struct ParseContext {
    SmartPointer<Product> product;
    // The product record being read.
    std::string recordText;
    // The values of the latest product record ("license-type", "host", "port").
    std::string licenseType;
    std::string host;
    std::string port;
    // The feature made last.
    SmartComparisonPointer<Feature> currentFeature;
    // The licences of the pools read so far: one plain feature for all the features that
    // the data structure holds as one (the features of one name and version), counting
    // each feature record once however many usage records make its feature again.
    Product pools;
    // The pairs (feature record, id of its feature in pools) already counted.
    std::set<std::pair<std::size_t, std::int64_t>> counted;

    // A new feature of kind 0 with the defaults of a new feature becomes currentFeature;
    // false only when none could be made.
    bool newFeature(ProductNameGenerator* parentNames);
  };
  // The values of a feature record by key name ("name", "expires" ...); absent keys are
  // absent. "expires" holds the date text ready to read ("2030-12-31T00:00:00").
  using Attributes = std::map<std::string, std::string>;

  GenericLicense();
  // A copy reads reports like other; it carries no record lines.
  GenericLicense(const GenericLicense& other);
  ~GenericLicense() override;

  void parseStatusOutput() override;

 protected:
  // Runs parseProduct over the latest status in the frame's guard.
  void parseReport();
  // Walks recordLines_ in report order.
  void parseProduct(ParseContext& context);
  // Reads context.recordText into the context's server values.
  void parseServerRecord(ParseContext& context);
  Attributes parseFeatureRecord(const std::string& line);
  // Makes the record's feature from attributes and, when the record holds licences, its entry.
  void parseUsageRecord(ParseContext& context, const std::string& line,
                        const Attributes& attributes, std::size_t record);
  // The fields of a record line: cut at ';', trimmed, empty ones dropped, a leading kind word
  // ("usage:") removed.
  static std::vector<std::string> splitFields(const std::string& line);
  // Outer quotes removed; \" becomes " (and every other backslash goes), else every " goes.
  static std::string unescapeValue(std::string value);
  // The values of the fields of a record line under the first of keys (in their order) whose
  // "<key>=" the field holds; the last field of a key wins.
  static Attributes readFields(const std::string& line, std::span<const char* const> keys);

 private:
  void setUpSearchers();
  // Fills recordLines_ from the status output; false when there is no record line.
  bool collectRecordLines();
  // The feature of one record, set up from attributes and stored in the product. record
  // is the position in recordLines_ of the feature record that attributes come from.
  void makeFeature(ParseContext& context, const Attributes& attributes, std::size_t record);
  // Adds the licences of the feature just made to its pool total, once per feature record.
  static void countPool(ParseContext& context, std::size_t record);
  // Gives every feature of the product the licences of all pools of its name and version.
  static void applyPoolTotals(ParseContext& context);

  CharSearcher lineSearcher_;
  // Hands its settings (separators "\n") to the base searcher at construction.
  SeatrakSearcher ownSearcher_;
  // The record lines of the report being parsed, in report order; empty between parses.
  std::vector<std::string> recordLines_;
};

}  // namespace Zorvat
