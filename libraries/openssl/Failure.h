#pragma once

#include <string>

namespace ZorvatOpenSSL {

// Throws ZorvatCorelib::Exception with the message after dropping what OpenSSL queued about the
// failure on this thread, so that a later OpenSSL call does not find a stale cause.
[[noreturn]] void fail(const std::string& message);

// Drops the queued OpenSSL errors of this thread.
void clearErrors();

}  // namespace ZorvatOpenSSL
