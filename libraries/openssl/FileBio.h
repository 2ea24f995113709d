#pragma once

#include <openssl/bio.h>

#include <string>

namespace ZorvatOpenSSL {

// A file BIO on the named file, opened as std::fopen opens it in that mode ("r", "wb" ...), which
// the BIO closes when it is freed; null when the file cannot be opened. The name is read as the
// programs' other file calls read it: on Windows in the ANSI code page. OpenSSL's BIO_new_file
// reads it as UTF-8 first there, so that a name in the code page whose bytes also read as UTF-8
// ("Ã©" in code page 1252 reads as "é") opened, or made, that other file.
BIO* openFileBio(const std::string& fileName, const char* mode);

}  // namespace ZorvatOpenSSL
