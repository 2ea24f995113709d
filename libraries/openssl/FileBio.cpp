#include "openssl/FileBio.h"

#include <cstdio>
#include <cstring>

namespace ZorvatOpenSSL {

BIO* openFileBio(const std::string& fileName, const char* mode) {
#ifdef _WIN32
  std::FILE* file = std::fopen(fileName.c_str(), mode);
  if (file == nullptr) return nullptr;
  // Without 'b' the file is read and written as text (CR LF line ends), as BIO_new_file does.
  const int text = std::strchr(mode, 'b') == nullptr ? BIO_FP_TEXT : 0;
  BIO* bio = BIO_new_fp(file, BIO_CLOSE | text);
  if (bio == nullptr) std::fclose(file);
  return bio;
#else
  return BIO_new_file(fileName.c_str(), mode);
#endif
}

}  // namespace ZorvatOpenSSL
