#pragma once

#include <string>

namespace Zorvat {

// Whether a signature key file is kept from other users. Anyone who can read the keys can
// forge check lines, and anyone who can change them chooses the keys the logs are signed
// with, so the poller refuses a key file that others may read or change. Each system answers
// from its own permissions: POSIX systems from the mode bits (group and others may do nothing
// at all), Windows from the access list (Everyone, Users and Authenticated Users may not read,
// write or delete it, change its access list or take ownership of it; a file without an
// access list is open to all).
//
// The answer is why the file is not kept to its owner and what to change, in words that
// follow the file's quoted name ("is open to group or others (mode 0644); allow its owner
// only (chmod 600)"); "" when it is kept to its owner. It names the file's path itself where
// a command to change it needs one.
// REQUIRES: path names an existing regular file.
std::string keyFileExposure(const std::string& path);

#ifdef _WIN32
// The Windows rule on a security descriptor (a SECURITY_DESCRIPTOR, self-relative or not) of
// the file at path: what keyFileExposure answers for a file with this descriptor.
std::string keyFileExposure(const void* descriptor, const std::string& path);
#endif

}  // namespace Zorvat
