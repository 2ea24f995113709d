/*
 * Turns OpenSSL failures into library exceptions after emptying this thread's OpenSSL error queue.
 */
#include "openssl/Failure.h"

#include <openssl/err.h>

#include "corelib/base/Exception.h"

namespace ZorvatOpenSSL {

void fail(const std::string& message) {
  ERR_clear_error();
  throw ZorvatCorelib::Exception(message);
}

void clearErrors() { ERR_clear_error(); }

}  // namespace ZorvatOpenSSL
