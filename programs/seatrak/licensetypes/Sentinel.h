#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/CharSearcher.h"
#include "common/DateTime.h"
#include "common/TimeSpan.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/licensetypes/SentinelProcess.h"
#include "seatrak/model/Entry.h"
#include "seatrak/model/Feature.h"

namespace Zorvat {

// The licence type of a Sentinel LM or Sentinel RMS licence server. Its status tool prints
// "Enter to continue" and waits for a key before it ends, so the type runs the tool itself
// with both standard streams piped, answers the prompt once with a line feed and reads until
// the tool ends or its time-out passes (Sentinel.cpp); a run that ends before the prompt came
// fails the poll. The report is a tree of
// "label : value" lines under "Feature Information" and "Client Information" headings; each
// feature block becomes one feature of a single product named after the configuration
// entry, each user block one usage entry, and the users of one shared token one entry
// together (SentinelReport.cpp).
//
// The data structure is the first poll's parsed status without its entries (the frame's
// build). The parser keeps the host of the last report, the user block being read and the
// held-back blocks of shared tokens in the object; it belongs to the one polling thread.
class Sentinel : public ParserFrame {
 public:
  // One user block of a report.
  struct ClientRecord {
    std::string user;
    std::string host;
    std::string display;
    DateTime start{std::int64_t{0}};
    int tokens = -1;       // -1: not given
    int sharers = 0;       // other users of the same token
    int sharersSeen = -1;  // further users of the token met; 0 after "Token shared by"
    std::string shareId;

    // The values of a block not read yet (a start of 1970).
    void clear() { *this = ClientRecord(); }
  };

  Sentinel();
  // The settings of other; nothing of its parsing state.
  Sentinel(const Sentinel& other);
  Sentinel& operator=(const Sentinel&) = delete;
  ~Sentinel() override;

  // ---- Virtual operations.
  // The interactive run of the status command with its arguments and time-out.
  bool runStatusCommand(std::string& output) override;
  // Reads statusOutput_ into a product of one feature per feature block. A text without
  // any of the tool's contact lines throws SeatrakException ST_WRONG_LM before anything of
  // the licence type is changed.
  void parseStatusOutput() override;

  // Runs the tool, answers its prompt once, reads its output into output until the output
  // is read to its end, or the time-out has passed; a tool still running then is terminated.
  // True when the tool printed its prompt, which ends its report, also when it then lingered
  // until the time-out. False when the time-out or the tool's end (its exit, or its output
  // closed) came before the prompt (failCutSession: the report may stop at any line), when
  // the tool could not be started or stopped (catalogue message 15), when it printed more
  // than kMaxToolOutput bytes (takeOutput: it is terminated at the cap and output left empty)
  // and when the run is to stop (stopRequested): the tool is then killed at once and output
  // left empty.
  bool runInteractiveCommand(const std::string& command, const std::string& arguments,
                             const TimeSpan& timeout, std::string& output);

  // "Tue Nov 03 11:34:40 2020" (runs of blanks separate the fields, so "Dec  3" reads day
  // 3) as local time; DateTime::Max for a text not of that form and for dates from
  // 2038-01-19 on.
  static DateTime parseDate(const std::string& text);

 protected:
  // The tool's process of one run; tests put a fake in its place.
  virtual std::unique_ptr<SentinelProcess> createStatusProcess(const std::string& command,
                                                               const std::string& arguments);

  // ---- The report (SentinelReport.cpp).
  void parseBlocks();
  void parseFeatureBlock();
  void parseUserBlock(SmartComparisonPointer<Feature>& feature, int lockType);
  // Ends a user block: its entry (or its share of a token), the line that ended it given
  // back (lineStart; npos gives nothing back), and with flush the held-back shares made
  // entries of feature.
  void finishUserBlock(SmartComparisonPointer<Feature>& feature, SmartPointer<Entry>& entry,
                       const std::string& line, std::size_t lineStart, bool flush);
  // Every held-back share of a token becomes an entry of feature, in share-id order.
  void flushSharedTokens(SmartComparisonPointer<Feature>& feature, int lockType);
  // Adds entry to feature unless it holds one of the same user, display, host and start.
  void addEntryIfNew(SmartComparisonPointer<Feature>& feature, const SmartPointer<Entry>& entry);

  std::string currentServer_;
  std::map<std::string, ClientRecord> sharedTokens_;
  ClientRecord client_;

 private:
  // Lines of the report; a double quote joins lines up to the next one.
  CharSearcher lineSearcher_{'\n'};
  // The usage keys (user, display, host, start) of every feature of the current parse, so
  // that addEntryIfNew need not walk a feature's entries.
  std::unordered_map<const Feature*, std::unordered_set<std::string>> entryKeys_;
};

}  // namespace Zorvat
