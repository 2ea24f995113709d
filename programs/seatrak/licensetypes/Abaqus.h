#pragma once

#include <map>
#include <string>

#include "common/SmartPointer.h"
#include "common/Token.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/model/Entry.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"

namespace Zorvat {

// The licence type "Abaqus" (selection name "elan"): reads the reports of the Elan licence
// manager and of the managers related to it. The first line names the manager, and so the
// vendor; then come server lines, users tables and feature lines. Users are listed before
// the feature line they belong to, so their entries wait in a pending feature until the next
// feature line takes them:
//
//   Elan License Manager - status of lic01
//   Server lic01:
//     CID   PID   User@Host,TTY   Feature   Version   Start
//     ---------------------------------------------------
//     S 12  4711  jdoe@pc7,pts/1  cae  6.5  Jul 15 10:20  (v6.5)
//   cae: 10 licenses available
//     Expires Dec-31-25.
//
// Feature names may be numbers; the map file that setMapFile registers (one "number=name" a
// line, '#' comments) turns them into names such as "cae [12]". The map and its file name
// are shared by every Abaqus object of the process: setMapFile is called once at start-up,
// before any Abaqus object exists, and the first object constructed reads the file.
class Abaqus : public ParserFrame {
 public:
  Abaqus();
  // Own members start afresh (server name, vendor, pending feature); the map is shared.
  Abaqus(const Abaqus& other);
  ~Abaqus() override;

  // Registers the map file when it exists (else catalogue warning 1 with the path).
  static void setMapFile(const std::string& path);
  // "<name> [<number>]" for a mapped number, else the number in decimal.
  static std::string mapFeatureNumber(int number);

  void parseStatusOutput() override;

 protected:
  // Fills product from the rest of the report.
  void parseProduct(SmartPointer<Product>& product);
  // The word after "Server": the server's name followed by ':'.
  void readServer();
  // One entry line, from the tokenizer's position; leaves the tokenizer on the line feed
  // that ends the entry's last line.
  void readEntry(Entry& entry);
  // Licences and expiry of a new feature, from the rest of its feature line on.
  void readFeature(Feature& feature);

  static std::string mapFile_;
  static std::map<int, std::string> featureNames_;

 private:
  // Reads the map file into featureNames_ while it holds no mapping.
  static void readMap();
  // A new pending feature that carries the current server's name attributes.
  SmartComparisonPointer<Feature> newPendingFeature();
  // One feature line whose first word is first.
  void parseFeatureLine(Product& product, const std::string& first, std::string& version);
  // The name part of a feature line (name, pack, version); leaves the tokenizer after it.
  std::string readFeatureName(const std::string& first, std::string& version);
  // The users-table heading after "CID", and the entry that follows it.
  void readTableHeading();
  // Moves the tokenizer onto the line feed that ends the current line (or to the end).
  void toLineEnd();
  // The next word of the line: false at a line feed (which stays unread) or at the end.
  bool nextWordOnLine(Token& token);

  std::string serverName_;
  std::string vendor_;
  SmartComparisonPointer<Feature> pendingFeature_;
  bool tableHasPack_ = false;
  bool featureHasPack_ = false;
};

}  // namespace Zorvat
