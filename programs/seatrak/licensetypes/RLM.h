#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/CharSearcher.h"
#include "common/DateTime.h"
#include "common/SmartPointer.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetypes/ReportHelpers.h"
#include "seatrak/model/Entry.h"
#include "seatrak/model/Feature.h"

namespace Zorvat {

// The licence type "RLM": reads the status report of an RLM licence server (the output of
// `rlmutil rlmstat -a` or a command like it) into one product whose features are the licence
// pools of the server's ISV servers, with counts, expiry dates and usage entries, and fills
// the type's daemon list, server list and server states.
//
// A report, as read line by line (indentation and blank lines do not matter):
//
//   rlm status on lic01 (port 5053), up 3d 20:11:13          server header (optional)
//   --------- ISV servers ----------
//      Name           Port Running Restarts
//   acme             49679   Yes      0                       -> daemon "acme UP"
//   ------------------------
//   acme ISV server status on lic01 (port 49679), up ...     ISV header
//   acme license pool status on lic01 (port 49679)           pool section
//   editor v2024.0331, pool: 3                               -> feature editor 2024.0331
//           count: 1, # reservations: 0, inuse: 1, exp: permanent
//   ------------------------
//   acme license usage status on lic01 (port 49679)          usage section
//   editor v2024.0331: alice@ws01 1/0 at 03/28 21:44  (handle: 36a5)
//
// A report must hold a server or an ISV header somewhere; other output (an error text, an
// empty output, another manager's report) fails the poll.
//
// The licence files registered for the type (RLMLicenseFile.cpp) are read once by the build.
// They give what the report lacks: the expiry of each licensed product version, the sharing
// option of a licence ("share=u", "share=h", "share=uh", with an optional ":<limit>") by
// which several checkouts of one user and/or host count as one, and the token lists of
// token-based licences.
//
// Everything runs in the poller's one thread.
class RLM : public ReportHelpers {
 public:
  // The sharing option of one licensed product version.
  struct ShareOption {
    std::string product;
    std::string version;
    std::string shareText;  // what follows "share=", e.g. "uh:2"
  };
  // One entry of the token list of a "token_unlocked" licence.
  struct TokenShare {
    std::string product;
    std::string version;
    int count = 0;
  };
  // A checkout of a shared licence already counted in the current usage section.
  struct SharedCheckout {
    std::string key;
    std::string product;
    std::string version;
    std::string host;
    std::string user;
    int limit = -1;  // the number after ':' in the share text; kept, not used
  };

  RLM();
  // The settings of other; the tables start empty and are filled by the copy's own build
  // from its own licence files.
  RLM(const RLM& other);
  ~RLM() override;

  // Reads the licence files, then the standard build. False rejects the type, unless the
  // status could not be read (ReportHelpers::buildDataStructure).
  bool buildDataStructure() override;
  // One report into a new current product; a report without a server or ISV header, or with
  // an ISV header alone (no server, pool or usage section), throws SeatrakException code 2.
  void parseStatusOutput() override;

 protected:
  // ---- The status report.
  // The server header and the ISV server table (tokenizer on the header).
  void parseServerSection();
  // The pool and usage sections from the tokenizer's position to the end; false when there
  // was none.
  bool parsePoolSections();
  // One pool section; tokenizer behind its header. Sets host and port from the header.
  void parsePoolSection(const std::string& header, std::string& host, int& port);
  // The usage lines of one ISV; tokenizer behind the usage header.
  void parseUsageSection(const std::string& host, int port);
  // The words of a table line, cut at blanks and tabs; a part in parentheses is one word
  // with its parentheses: "a (b c) d" gives "a", "(b c)", "d".
  static std::vector<std::string> splitColumns(const std::string& line);
  // The "key: value" pairs of an attribute line of a pool, separated by ','.
  static std::map<std::string, std::string> parseKeyValues(const std::string& line);
  // The name of an RLM version as the report writes it (without its 'v'). A version is a
  // major and a minor number, "1.10" being later than "1.9": only a minor part of zeros is
  // dropped ("3.0" -> "3", "3." -> "3"); any other text stays as it is ("1.10", "2024.0100").
  static std::string versionName(std::string text);
  // An "exp" value such as "31-dec-2020" at 00:00:00 local time; missing parts read as 0.
  static DateTime parsePoolDate(const std::string& text);
  // The entry of this parse already made for feature with this user, host and handle (an
  // entry without handle reads as "0"); null when there is none.
  SmartPointer<Entry> findUsageEntry(const Feature& feature, const std::string& user,
                                     const std::string& host, const std::string& handle) const;

  // ---- The licence files (RLMLicenseFile.cpp).
  // The licence-file step of the build; false (after catalogue messages) rejects the type.
  bool readLicenseFiles();
  // Finds the licence lines of the combined licence text and hands each to parseLicenseLine.
  void parseLicenseText(Tokenizer& tokens);
  // One licence line into the tables; a line too short to read is skipped with a warning.
  void parseLicenseLine(const std::string& line);
  // A day-month-year text such as "31-dec-2020" at 00:00:00 local time; false for a text of
  // fewer than three parts.
  static bool parseLicenseDate(const std::string& text, DateTime& date);
  // The token list of a "token_unlocked" licence line into tokenShares_.
  void readTokenList(const std::vector<std::string>& fields, const std::string& line);
  void addShareOption(const std::vector<std::string>& fields, const DateTime& expiry);
  // Whether this checkout shares a licence already counted in the current usage section;
  // a first checkout of a shared licence is recorded and answers false.
  bool isSharedCheckout(const std::string& product, const std::string& version,
                        const std::string& host, const std::string& user);

  // Cuts reports and licence texts into lines; a part in double quotes may span lines.
  CharSearcher licenseSearcher_;
  // Keyed by product, "_" and version as the licence line writes them; the first value of
  // a key stays.
  std::map<std::string, DateTime> expiries_;
  std::map<std::string, ShareOption> shareOptions_;
  std::vector<TokenShare> tokenShares_;
  // Of the current usage section only.
  std::vector<SharedCheckout> sharedCheckouts_;
  // The licence file being read by the build.
  std::string currentLicenseFile_;

 private:
  // The keys of the checkouts in sharedCheckouts_ as each share kind compares them
  // (letter case ignored), so that a usage section is read in linear time.
  std::unordered_set<std::string> sharedByUser_;
  std::unordered_set<std::string> sharedByHost_;
  std::unordered_set<std::string> sharedByBoth_;
  // The entries of the current parse by feature id, user, host and handle.
  std::unordered_map<std::string, SmartPointer<Entry>> usageEntries_;
};

}  // namespace Zorvat
