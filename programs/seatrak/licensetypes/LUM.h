#pragma once

#include <map>
#include <string>

#include "common/DateTime.h"
#include "common/SeatrakSearcher.h"
#include "common/Tokenizer.h"
#include "seatrak/licensetypes/ParserFrame.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/Product.h"

namespace Zorvat {

// The licence type "LUM". Its status tool prints two reports, both cut into blocks by lines
// of 75 '=' and made of labelled lines whose values may hold several columns:
//
//   ===========================================================================
//   Vendor Name:      Acme Inc              Vendor ID: 42
//   Product Name:     Solver
//   Product Version:  4.2
//
// - the licence listing (run by buildDataStructure with the licence arguments, "-ll" unless
//   configured), titled "L i c e n s e s": count, licence type, server or cluster and the
//   dates of every licence; it becomes the data structure. It is run again when a status
//   report names a product the structure lacks (a licence the server took in since);
// - the product status report (run at every poll with the status arguments), titled
//   "P r o d u c t  S t a t u s  R e p o r t": per product the licence type, the usage
//   table and the users. Output without that title is no report of this manager and fails
//   the poll.
//
// Every block is read from a copy of its own text, so no field is ever taken from the block
// behind it. Inside a field value a run of blanks is kept as the column mark, a carriage
// return.
//
// An entry with "<name>.offline-status" true and "<name>.offline-status.arguments" gets an
// offline companion: a copy of the configured object (this copy constructor copies the
// class's settings) with setOffline(), its own data log and those arguments as its status
// arguments. The companion reads the users of a product only when its offline count is
// above 0, the online object when its in-use count is.
class LUM : public ParserFrame {
 public:
  // Field labels, each mapped to the value read for it.
  using Fields = std::map<std::string, std::string>;

  // Separates the columns of a field value: a byte that no report text holds, since the poll
  // makes every carriage return a line end (unifyLineEnds). Any other byte, ESC as well, may
  // stand in a name, at its ends too, and must not be taken for a column's end.
  static constexpr char kColumnMark = '\r';
  // Lock types of the licence types "Concurrent Node-Locked License(s)" and "Concurrent
  // OffLine License(s)".
  static constexpr int kNodeLockedLock = 14;
  static constexpr int kOfflineLock = 15;

  LUM();
  // Copies the licence server, the licence arguments and the offline mark as well.
  LUM(const LUM& other);
  ~LUM() override;

  void setOffline() { offline_ = true; }
  bool isOffline() const { return offline_; }
  // Kept as given; trimmed when the data structure is built.
  void setLicenseServer(const std::string& server) { licenseServer_ = server; }
  void setLicenseArguments(const std::string& arguments) { licenseArguments_ = arguments; }
  const std::string& getLicenseArguments() const { return licenseArguments_; }
  // arguments followed by "-offline" for the companion, else by "-online". The poll does not
  // call it: it runs the status arguments as configured.
  std::string getStatusArguments(const std::string& arguments) const;

  // Runs the licence listing and reads it into the data structure; false when the run fails,
  // and after warning 25 when the output has no listing title or the listing no licence. All
  // three mark the status unreadable: the run builds the type again at its next poll time.
  // Puts the trimmed licence server in place of "$license-server" in both argument texts
  // first; without a licence server the option "-n" (a whole argument) is dropped from them.
  bool buildDataStructure() override;
  void parseStatusOutput() override;

  // Reads a date as "month day year hh:mm:ss [AM|PM]" (month as a number or an English,
  // French or Italian name, dots ignored) in local time; false, and time unchanged, for any
  // other form.
  static bool parseDate(const std::string& text, DateTime& time);
  // The text before the first column mark, and the text behind it.
  static std::string firstColumn(const std::string& value);
  static std::string restColumns(const std::string& value);
  // Drops every argument that is exactly "-n", with the blanks behind it; trailing blanks
  // go too.
  static void removeNodeOption(std::string& arguments);

 protected:
  // Reads labelled lines until one whose label is a key of fields; its value goes there.
  // False at the end of the text and at a line of 75 '=' (left unread for the caller).
  static bool readFields(Tokenizer& tokens, Fields& fields);
  // readFields for one label; value is changed only on success.
  static bool readField(Tokenizer& tokens, const std::string& label, std::string& value);

  // The data structure is the licences of the listing, which the status report cannot stand
  // in for (it names no server and no dates, and lists licences the build leaves out): a
  // product the structure lacks is looked up in the listing run again.
  bool hasListing() const override { return true; }
  // The licence counts are the listing's, each licence that the build keeps counted once.
  bool takesCountsFromReports() const override { return false; }
  // The licence listing run again as the build runs it; false when the run fails or prints no
  // listing.
  bool readListing(SmartPointer<Product>& listed) override;
  // The data structure becomes the licences of the listing.
  void readLicenseList(const std::string& listing);
  // The licences of the listing, in one product named after the servers.
  SmartPointer<Product> listLicenses(const std::string& listing);
  // One licence block: adds its feature to product or counts it into an equal one there.
  void readLicense(const std::string& block, Product& product);
  // One product block of the status report, added to product.
  void readProductStatus(const std::string& block, Product& product);

 private:
  // The usage counts of one product block.
  struct Usage {
    int total = 0;
    int inUse = 0;
    int offline = 0;
    int softStop = 0;
    int queued = 0;
  };

  void setUpSearchers();
  // Vendor, name and version of a block into feature; false when one of them is missing.
  bool readProductFields(Tokenizer& tokens, Feature& feature, bool logVersion);
  // The lock type of a licence type text; -1 for a text outside the table.
  static int lockTypeOf(const std::string& licenseType);
  static Usage readUsageTable(Tokenizer& tokens);
  void readUsers(Tokenizer& tokens, Feature& feature, int lockType);
  // Calls read with the text of each block that an opening line at the tokenizer's
  // position starts, until the text holds no further block.
  template <typename Reader>
  void forEachBlock(const std::string& text, Tokenizer& tokens, Reader&& read);

  SeatrakSearcher reportSearcher_;
  bool offline_ = false;
  std::string licenseServer_;
  std::string licenseArguments_ = "-ll";
};

}  // namespace Zorvat
