#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/CharSearcher.h"
#include "common/StringSearcher.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetype/LicenseType.h"
#include "seatrak/licensetypes/FlexText.h"
#include "seatrak/model/Entry.h"
#include "seatrak/model/Feature.h"

namespace Zorvat {

// What the two licence types that poll a FlexNet server through lmutil lmstat share: Flex,
// which also reads the licence files, and SimpleFlex, which knows only the reports. It reads
// the server block of a report (servers, licence file, vendor daemons), the version run, and
// the parts of a "Users of" block that both read alike: its head line, lines without a
// description, lock kinds and the common fields of a user line. The descriptions, token
// licences and the placing of features (addFeature) stay with each type.
//
// The state here belongs to the report being read, as in every licence type: one polling
// thread, and the readers are not re-entrant.
class FlexReportBase : public LicenseType {
 public:
  // One licence server, from the server block of a report (or a SERVER line of a licence
  // file, which also gives the polling host's domain and host names).
  struct ServerRecord {
    std::int64_t port = 0;  // 0: not known
    bool up = false;
    bool master = false;
    std::string version;
    std::string domain;
    std::string host;
  };
  // Host name -> server, in host-name order.
  using ServerMap = std::map<std::string, ServerRecord>;
  using FeatureRef = SmartComparisonPointer<Feature>;
  // The features made for one "Users of" block.
  using FeatureSet = std::set<FeatureRef>;

  FlexReportBase& operator=(const FlexReportBase&) = delete;
  ~FlexReportBase() override;

  // Arguments of the version run at build time; "" runs none.
  void setVersionArguments(const std::string& arguments) { versionArguments_ = arguments; }
  void setUseFqdnNames(bool use) { useFqdnNames_ = use; }

  // Whether the first line of the text that is not blank holds the lmstat marker.
  static bool isStatusOutput(Tokenizer& tokenizer);
  // The server block, from after its "License" word to "Feature usage info:".
  void parseServerStatus();
  ServerMap parseServerStatusLine(std::string line);
  void parseServerLine(ServerMap& servers, std::string line);
  void parseLicenseFileLine(std::string line);
  void parseVendorDaemonLine(std::string line);
  // Name attributes "cluster" and "cluster+", and the entries "<port>@<host>" appended to
  // serverListText_ (an entry already there as a whole item is not added twice).
  void buildServerList(const ServerMap& servers);
  // Puts a report feature into a product of latestStatus_; each type places features its
  // own way. feature may come back as the feature stored in its place.
  virtual void addFeature(FeatureRef& feature, const std::string& productName) = 0;

 protected:
  // masterNamesCluster: whether the master server's line sets "cluster" and "cluster+" too
  // (the server list of the block sets them in any case).
  explicit FlexReportBase(bool masterNamesCluster);
  // The settings of other (host names, fully-qualified-names flag, version arguments); none
  // of its report state.
  FlexReportBase(const FlexReportBase& other);

  // The version run of the build, read with words cut by searcher; sets lmstatVersion_.
  void readLmutilVersion(StringSearcher* searcher);
  // The version text of an lmutil version run: "vX.Y build Z", "" when the text does not
  // start like lmutil's banner, "N/A" when it never names lmutil.
  void parseLmutilVersion(Tokenizer& tokenizer);
  // Leaves the tokenizer at the line that must hold the status line: the report's first line
  // that is not blank when that holds it (a wrapper's output, a capture without the tool's
  // banner), else the line after the first.
  void skipToStatusLine();
  // Throws SeatrakException ST_WRONG_LM unless the four collected words of the status line
  // are the lmstat marker.
  void verifyStatusMarker(const std::string& collected);
  // Fails the poll (LicenseType::rejectUnreachableServer) for a report in which lmstat says
  // it could not get the status ("Error getting status: ...") or could not reach the server
  // (no server up, no usage, and a line that says why). Reads statusOutput_ only, so that a
  // report it rejects leaves the server state of the last one.
  void checkServerReached() const;
  // Adds "-c $license" and "-a" to lmutil arguments that lack them; false (and line left
  // alone) for a bare "-v".
  static bool addLmstatArguments(std::string& line);

  // ---- The parts of a "Users of" block that both types read alike.
  // The head line of a block, from after its "Users" word: the feature name and the issued
  // count ("(Uncounted" counts 1). The tokenizer is left after the empty line that follows.
  // False (logged) when the line names no feature or no count, or says that the count
  // "Cannot" be had. continuations as for FlexText::LineCursor.
  bool readUsageHead(bool continuations, std::string& name, int& issued);
  // The lines of a block without a description of its feature, up to the next block or
  // description: a "vendor: status" line among them still tells of a daemon, and enters
  // feature (under its vendor) before it is read. True when "Feature usage info:" ends the
  // block (the line consumed); consumed says whether any line was passed.
  bool passUndescribedLines(FeatureRef& feature, bool& consumed);
  // The lock type of the kind word that follows "to" in the rest of a "nodelocked ... locked
  // to" line; 0 when there is none or it is unknown. "disk" takes the words "serial number"
  // after it. withIds: the kind may be quoted, and "id=<value>" is lock type 16 with its
  // value put in value.
  int readLockKind(FlexText::LineCursor& line, bool withIds, std::string& value);
  // The value of a host, user or disk lock: the first word of the rest of line that is no
  // "(...)" remark and no '=', without its quotes or a closing ')'; "" when there is none.
  static std::string lockValueWord(FlexText::LineCursor& line);

  // ---- The fields of a user line that both types read alike.
  // The blank-separated words of line, a closing "),"'s comma dropped; false (logged) for a
  // reservation and for fewer than minWords words.
  bool userLineWords(const std::string& line, std::size_t minWords,
                     std::vector<std::string>& words);
  // User and host (an "ACTIVATED LICENSE(S)" line has a two-word user); drops a process
  // number standing right before the version or server word. Returns the index of the
  // first display word. REQUIRES: words.size() >= 3.
  std::size_t readUserAndHost(Entry& entry, std::vector<std::string>& words, bool activated);
  // The "(v2.0)" and "(lmhost/27000" words from index i on, and the linger time of line.
  // Returns whether the server word is there; i is left at the server word, else one before
  // the first word not read.
  bool readVersionAndServer(Entry& entry, const std::vector<std::string>& words, std::size_t& i,
                            const std::string& line);
  // The start time from the words "3/4" and "9:15"; an empty word stands for one that is
  // missing.
  void readStartTime(Entry& entry, const std::string& date, const std::string& time);

  std::string domainName_;
  std::string hostName_;
  bool useFqdnNames_ = false;
  std::string versionArguments_;
  // The vendor daemon named last in the report (or licence file).
  std::string lastDaemon_;
  // Line readers of the report: one that joins lines at double quotes, one that does not
  // (user lines of a block, where a stray quote must not swallow the next user).
  CharSearcher quotedLines_{'\n'};
  CharSearcher plainLines_{'\n'};
  // The prime-time status of the report being read, taken once per report.
  int reportPrimeTime_ = 0;

 private:
  const bool masterNamesCluster_;
};

}  // namespace Zorvat
