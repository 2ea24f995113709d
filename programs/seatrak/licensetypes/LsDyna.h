#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/CharSearcher.h"
#include "common/SeatrakSearcher.h"
#include "common/SmartPointer.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"
#include "seatrak/model/ProductNameGenerator.h"

namespace Zorvat {

// The licence type "LS-DYNA". One status command is run with three argument texts:
//
// - at the build, the server information (setServerArguments), which must say "LSTC SERVER
//   INFORMATION" and names the server's "HOSTNAME:" and "PORT:";
// - at the build, the licence information (setProductArguments): tables of programs closed
//   by a "LICENSE GROUP" row, which become the licence groups:
//
//       PROGRAM          EXPIRATION CPUS  USED   FREE    MAX | QUEUE
//       ---------------- ----------      ----- ------ ------ | -----
//       AB-CDEF_20       12/31/2030          4     12     16 |     0
//        user1            1234@hostA          4
//        LICENSE GROUP                       4     28     32 |     0
//
//   A program row has 7 fields (12 with the job columns); other rows, such as the users some
//   servers list under a program, are passed over.
// - at every poll (and the build's preliminary poll), the usage report with the status
//   arguments: "Running Programs" and "Queued Programs", one line per program run:
//
//       hna    84212@o0284 MPPDYNA          Tue Mar 17 16:18    28
//
// A tool whose command line names the server prints "Using user specified server 31011@lic1"
// above the licence information and the usage report; that line is passed over in both, as
// it is in the server information.
//
// Every usage line gives a feature for every program of every group (the program's count,
// expiry and version, the group as token pool) and, on the features of the programs it
// names, an entry with the handle "<id>-<program>"; each such entry is repeated on a feature
// of its group with the handle "<id>-<program>-<group>". Groups with nothing in use and
// programs idle at the build have features of their own in every poll. Features equal in
// every key are one feature holding all their entries.
//
// A usage line whose program no group holds (a licence file the server took in since the
// build) has the licence information read again, once for the poll: the programs it lists
// beyond the groups join them, in the group of a program they share a table with (which keeps
// its name) or in a new group numbered after the others, the programs and groups it lists
// already take over its totals (MAX), and the report is read again with them. A program the
// information does not list either is remembered for the run and costs no further run.
//
// The usage report gives no total: each feature of a parse gets that of its program or group
// as the licence information last gave it, and the update takes it over into the data
// structure, as it takes over the counts of the types whose reports give them.
//
// Output without a running or queued title and without "No programs ..." is no usage report
// and fails the poll. "$license-server" in all three argument texts becomes the trimmed
// licence server at the build.
class LsDyna : public ParserFrame {
 public:
  // One program row of the licence information.
  struct Program {
    std::string name;
    // The text after the first '_' of the name; "-1" without one.
    std::string version;
    // 00:00 local time of the EXPIRATION date, seconds since 1970.
    std::int64_t expiry = 0;
    std::string used;
    std::string max;
    std::string queue;
    // The row had the job columns (12 fields).
    bool jobColumns = false;
  };
  // One "LICENSE GROUP" row with the programs of its table.
  struct LicenseGroup {
    std::string name;
    std::string free;
    std::string max;
    // The earliest expiry of its programs.
    std::int64_t expiry = 0;
    std::vector<Program> programs;
    // FREE was MAX when the row was read: nothing of the group was in use then, and it has a
    // feature in every poll. Kept when the row is read again, whose totals are taken over.
    bool idle = false;
  };
  // What the build learns from the two build reports.
  struct ServerInfo {
    std::string serverHost;
    std::string serverPort;
    std::vector<LicenseGroup> licenseGroups;
  };
  // What one parse of a usage report works on.
  struct ParseContext {
    SmartPointer<Product> product;
    // The usage line at hand, as the report gave it.
    std::string lineText;
    // The feature made last.
    SmartComparisonPointer<Feature> currentFeature;
    // The stored feature of each program of each group, and of each group, once made: every
    // later line would only make an equal one again.
    std::vector<std::vector<SmartComparisonPointer<Feature>>> programFeatures;
    std::vector<SmartComparisonPointer<Feature>> groupFeatures;
    // The programs of usage lines that no group holds, each once, in the order met; those
    // remembered as unlisted are left out.
    std::vector<std::string> unknownPrograms;
    std::unordered_set<std::string> unknownSeen;
    // A new feature of kind 0 becomes currentFeature; false when none could be made.
    bool newFeature(ProductNameGenerator* parentNames);
  };
  // One usage line.
  struct UsageLine {
    std::string user;
    std::string host;
    std::string handleId;
    std::string program;
    std::int64_t startTime = 0;
    std::string procs;
    // 0 before any title, 1 running, 2 queued.
    int kind = 0;
  };

  LsDyna();
  // Settings and build results start empty in the copy.
  LsDyna(const LsDyna& other);
  ~LsDyna() override;

  // Kept as given; trimmed when the data structure is built.
  void setLicenseServer(const std::string& server) { licenseServer_ = server; }
  void setServerArguments(const std::string& arguments) { serverArguments_ = arguments; }
  void setProductArguments(const std::string& arguments) { productArguments_ = arguments; }
  const ServerInfo& getServerInfo() const { return serverInfo_; }

  // The two build runs, then the frame's preliminary poll; false rejects the type, unless
  // the status could not be read (a run failed, a report of another form or one the parser
  // refuses, no feature, a licence table without a program): the run then builds it again at
  // the next poll time, from both reports read afresh.
  bool buildDataStructure() override;
  void parseStatusOutput() override;

  // The latest year from fromYear down to 0 in which that day of that month falls on that
  // weekday (a three-letter English name in any case); -1 when there is none.
  static int guessYear(const std::string& day, const std::string& month, const std::string& weekday,
                       int fromYear);
  // The codes of the group's programs, each once and followed by '_'.
  static std::string makeGroupPrefix(const LicenseGroup& group);
  // Public here for the line helpers of the parser.
  using LicenseType::trimFields;

 protected:
  void parseServerInformation(Tokenizer& report);
  // Appends the groups of the licence information to those of serverInfo_.
  void parseLicenseInformation(Tokenizer& report);
  // Reads the usage report into the latest status; gives the programs of context's
  // unknownPrograms.
  std::vector<std::string> parseReport();
  void parseProduct(ParseContext& context);
  void addIdleFeatures(ParseContext& context);
  void parseUsageLine(ParseContext& context, int kind);
  void addUsage(ParseContext& context, const UsageLine& usage);
  void addGroupUsage(ParseContext& context, const LicenseGroup& group, const UsageLine& usage);

  ServerInfo serverInfo_;

 private:
  void setUpSearchers();
  // The groups of the licence information appended to groups, each named by its place there.
  void readLicenseGroups(Tokenizer& report, std::vector<LicenseGroup>& groups);
  // For the programs of a usage report that no group holds: the licence information read
  // again, its new programs taken into the groups and its totals over (mergeLicenseGroups).
  // Gives whether the groups changed; the programs still in no group are remembered. A run
  // that fails, a table without a program or one with a total that is no count is logged
  // (warning 58) and changes and remembers nothing; a run that the stop of the run ended ends
  // the parse (SeatrakException code 1), so that the poll is not recorded.
  bool takeInNewPrograms(const std::vector<std::string>& programs);
  // The programs of read that no group of serverInfo_ holds, added to the group that holds a
  // program of their table, or as a new group behind the others, named by its place. The
  // groups there keep their names; a program they hold takes over the MAX of its row in read,
  // and the group that takes a table's programs (the one that holds its first known program)
  // the MAX of its group row. Gives whether a program was added or a total changed.
  bool mergeLicenseGroups(std::vector<LicenseGroup>& read);
  // Whether a program of a group has that name.
  bool holdsProgram(const std::string& name) const;
  // serverPort_ "@" serverHost_.
  std::string serverText() const;
  // Makes the current feature the one of a program of a group (by their positions): its
  // values are set before it is stored.
  void storeProgramFeature(ParseContext& context, std::size_t group, std::size_t program,
                           std::int64_t tokenCost);
  // The same for the feature of a group.
  void storeGroupFeature(ParseContext& context, std::size_t group);
  // The entry of a usage line with that handle, on the current feature.
  void addEntry(ParseContext& context, const UsageLine& usage, const std::string& handle);

  SeatrakSearcher reportSearcher_;
  CharSearcher lineSearcher_;
  std::string licenseServer_;
  std::string serverArguments_;
  std::string productArguments_;
  // Programs of usage reports that the licence information did not list, read for them.
  std::set<std::string> unlistedPrograms_;
  // The licence information was read for the poll being parsed (the build's): a program it
  // lacks needs no further run.
  bool groupsFresh_ = false;
};

}  // namespace Zorvat
