#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/Clock.h"
#include "corelib/crypto/Crypto.h"
#include "seatrak/datalog/Crypto.h"

namespace SeatrakTest {

// A closed data log cut into the bytes its check line covers and the check line itself.
struct SignedLog {
  std::string body;       // everything before the check line, its last line feed included
  std::string checkLine;  // the last line, without its line feed
};

// False when the text does not end in a line feed or has no line before the last one.
inline bool splitSignedLog(const std::string& text, SignedLog& log) {
  if (text.size() < 2 || text.back() != '\n') return false;
  const std::size_t lastStart = text.rfind('\n', text.size() - 2);
  if (lastStart == std::string::npos) return false;
  log.body = text.substr(0, lastStart + 1);
  log.checkLine = text.substr(lastStart + 1, text.size() - lastStart - 2);
  return true;
}

// The check line that body deserves, in the form of like: what a reader computes to verify a
// log.
inline std::string signatureLike(const std::string& body, const std::string& like) {
  Zorvat::Crypto::Signature* digest = nullptr;
  Zorvat::Crypto::createDigest(digest, true);
  Zorvat::Crypto::addToDigest(digest, body);
  std::string signature = Zorvat::Crypto::getSignatureLike(digest, like);
  Zorvat::Crypto::deleteDigest(digest);
  return signature;
}

// A signature key file with keys of its own, none of them the built-in ones.
inline constexpr char kKeyFileText[] =
    "aes = 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n"
    "des = 0123456789abcdef23456789abcdef01456789abcdef0123\n"
    "des16 = 133457799bbcdff1\n"
    "md5 = 0123456789abcdeffedcba9876543210\n";

// The check line that body deserves under the keys of a signature key file, in the form of
// like; the built-in keys are in force again afterwards.
inline std::string signatureWithKeyFile(const std::string& body, const std::string& like,
                                        const std::string& keyFile) {
  ZorvatCorelib::Crypto::setKeyMaterial(Zorvat::Crypto::readKeyFile(keyFile));
  std::string signature = signatureLike(body, like);
  ZorvatCorelib::Crypto::setKeyMaterial(ZorvatCorelib::Crypto::builtInKeys());
  return signature;
}

// The check line with header that the poller's keys give body, as a writer closes a log.
inline std::string checkLineOf(const std::string& body) {
  Zorvat::Crypto::Signature* digest = nullptr;
  Zorvat::Crypto::createDigest(digest, true);
  Zorvat::Crypto::addToDigest(digest, body);
  std::string checkLine = Zorvat::Crypto::getSignatureAES(digest, true);
  Zorvat::Crypto::deleteDigest(digest);
  return checkLine;
}

// A calendar clock that stands still at a time the test sets; installed for the object's
// lifetime.
class FixedClock : public Zorvat::Clock {
 public:
  explicit FixedClock(std::int64_t now) : now_(now) { previous_ = Zorvat::Clock::install(this); }
  ~FixedClock() override { Zorvat::Clock::install(previous_); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

  void set(std::int64_t now) { now_ = now; }
  std::int64_t time() override { return now_; }
  void sleep(std::uint64_t) override {}

 private:
  std::int64_t now_;
  Zorvat::Clock* previous_ = nullptr;
};

}  // namespace SeatrakTest
