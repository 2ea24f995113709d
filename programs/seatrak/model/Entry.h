#pragma once

#include <cstdint>
#include <string>

#include "common/DateTime.h"
#include "common/SmartPointer.h"

namespace Zorvat {

// One usage record of a feature: a checkout (or a queued request) of licences by a user on a
// host, as a status report lists it. Parsers create entries and add them to a feature; the
// licence-type base copies them into the data structure and the data-log generator compares
// the entries of one poll with those of the previous poll.
//
// Entries are always held through SmartPointer<Entry> and shared between the current and
// previous entry lists of features, so a change through one list shows in every list that
// holds the same entry. The setters store values as given (user, host, display and server
// host with ':' turned into '_', the separator of the data log) and track no changes.
class Entry {
 public:
  // Licence count of a queued request.
  static constexpr int kQueuedRequest = -1;

  // Start time is the time of construction.
  Entry() = default;
  Entry(const Entry& other) = default;
  Entry& operator=(const Entry& other) = default;
  virtual ~Entry();

  // A new entry with this entry's values for one checkout reported under a second feature:
  // the handle is handlePrefix followed by this entry's handle as stored (also when empty);
  // queued is 0 and the lock value empty.
  SmartPointer<Entry> duplicate(const std::string& handlePrefix) const;

  const std::string& getFeatureName() const { return featureName_; }
  const std::string& getPack() const { return pack_; }
  const std::string& getUser() const { return user_; }
  const std::string& getHost() const { return host_; }
  const std::string& getDisplay() const { return display_; }
  const std::string& getServerHost() const { return serverHost_; }
  const std::string& getVersion() const { return version_; }
  int getServerPort() const { return serverPort_; }
  int getLicenses() const { return licenses_; }
  int getQueued() const { return queued_; }
  int getPrimeTime() const { return primeTime_; }
  std::int64_t getLinger() const { return linger_; }
  const DateTime& getStartTime() const { return startTime_; }
  bool isAlive() const { return alive_; }
  int getLockType() const { return lockType_; }
  const std::string& getLockValue() const { return lockValue_; }

  // The handle, or "0" when the licence manager reported none.
  std::string getHandle() const;
  // Whether getHandle() equals handle, without building the copy.
  bool hasHandle(const std::string& handle) const;
  // The handle as stored: "" when the licence manager reported none.
  const std::string& getStoredHandle() const { return handle_; }
  // "<lock type>" or "<lock type>=<lock value>", e.g. "99" (no lock) or "6=alpha".
  std::string getLockString() const;

  void setFeatureName(const std::string& name) { featureName_ = name; }
  void setPack(const std::string& pack) { pack_ = pack; }
  void setHandle(const std::string& handle) { handle_ = handle; }
  void setVersion(const std::string& version) { version_ = version; }
  void setUser(const std::string& user);
  void setHost(const std::string& host);
  void setDisplay(const std::string& display);
  void setServerHost(const std::string& serverHost);
  void setServerPort(int port) { serverPort_ = port; }
  void setLicenses(int licenses) { licenses_ = licenses; }
  void setQueued(int queued) { queued_ = queued; }
  void setPrimeTime(int primeTime) { primeTime_ = primeTime; }
  void setLinger(std::int64_t seconds) { linger_ = seconds; }
  void setAlive(bool alive) { alive_ = alive; }
  void setStartTime(const DateTime& start) { startTime_.set(start); }
  void setLock(int lockType, const std::string& value) {
    lockType_ = lockType;
    lockValue_ = value;
  }

 private:
  std::string featureName_;
  std::string pack_;
  std::string user_;
  std::string host_;
  std::string display_;
  std::string serverHost_;
  int serverPort_ = 0;
  std::string handle_;
  std::string version_;
  DateTime startTime_;
  int licenses_ = 0;
  int queued_ = 0;
  int primeTime_ = 0;
  std::int64_t linger_ = 0;
  bool alive_ = false;
  int lockType_ = 0;
  std::string lockValue_;
};

}  // namespace Zorvat
