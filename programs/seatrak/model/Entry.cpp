/*
 * Implements the Entry operations that do more than store a field. These are the setters that turn
 * ':' into '_', the handle that reads "0" when none was stored, the lock string, and duplicate,
 * which copies one checkout for a second feature under a handle prefix.
 */
#include "seatrak/model/Entry.h"

#include "common/StringTools.h"

namespace Zorvat {

namespace {

// ':' separates the fields of a data-log record, so names that end up there never hold one.
void storeWithoutColons(std::string& field, const std::string& value) {
  field = value;
  StringTools::searchAndReplace(field, ':', '_');
}

}  // namespace

Entry::~Entry() = default;

SmartPointer<Entry> Entry::duplicate(const std::string& handlePrefix) const {
  SmartPointer<Entry> copy(new Entry);
  Entry& e = *copy.get();
  e.featureName_ = featureName_;
  e.pack_ = pack_;
  // The setters run the colon replacement again, which leaves values already stored without colons
  // unchanged.
  e.setUser(user_);
  e.setHost(host_);
  e.setDisplay(display_);
  e.setServerHost(serverHost_);
  e.serverPort_ = serverPort_;
  e.version_ = version_;
  e.startTime_.set(startTime_);
  e.licenses_ = licenses_;
  e.primeTime_ = primeTime_;
  e.alive_ = alive_;
  e.lockType_ = lockType_;
  e.linger_ = linger_;
  // With prefix "x" and no stored handle, the copy's handle is "x", so it no longer answers to
  // "0".
  e.handle_ = handlePrefix + handle_;
  return copy;
}

std::string Entry::getHandle() const { return handle_.empty() ? std::string("0") : handle_; }

bool Entry::hasHandle(const std::string& handle) const {
  return handle_.empty() ? handle == "0" : handle_ == handle;
}

// For example, lock type 6 with value "alpha" gives "6=alpha", and lock type 99 without a value
// gives "99".
std::string Entry::getLockString() const {
  std::string text = std::to_string(lockType_);
  if (!lockValue_.empty()) {
    text += '=';
    text += lockValue_;
  }
  return text;
}

void Entry::setUser(const std::string& user) { storeWithoutColons(user_, user); }
void Entry::setHost(const std::string& host) { storeWithoutColons(host_, host); }
void Entry::setDisplay(const std::string& display) { storeWithoutColons(display_, display); }
void Entry::setServerHost(const std::string& serverHost) {
  storeWithoutColons(serverHost_, serverHost);
}

}  // namespace Zorvat
