#include "common/FileOps.h"

#include <cerrno>
#include <cstdio>
#include <vector>

namespace Zorvat {

std::int64_t LastError = 0;

namespace {

constexpr std::size_t kCopyChunk = 131072;
constexpr int kWriteAttempts = 11;

}  // namespace

std::int64_t FileOps::getLastError() { return LastError; }

bool FileOps::exists(std::string path) {
  if (path.empty()) return false;
  if (path.back() == '/') path.pop_back();
  FileInfoT info;
  return getFileInfo(path, info) && info.exists;
}

bool FileOps::copy(const std::string& source, const std::string& target, bool overwrite) {
  const bool targetExists = exists(target);
  if (targetExists && !overwrite) return false;
  // The source is opened before the target goes: a copy that cannot start keeps the target.
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (in == nullptr) return false;
  if (targetExists) {
    // Removing the target first would destroy the source when both name one file.
    FileInfoT sourceInfo;
    FileInfoT targetInfo;
    if ((getFileInfo(source, sourceInfo) && getFileInfo(target, targetInfo) &&
         sourceInfo.fullPath == targetInfo.fullPath) ||
        !remove(target)) {
      std::fclose(in);
      return false;
    }
  }
  std::FILE* out = std::fopen(target.c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  std::vector<char> chunk(kCopyChunk);
  bool ok = true;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in);
    if (got == 0) {
      ok = !std::ferror(in);
      break;
    }
    std::size_t done = 0;
    for (int attempt = 0; attempt < kWriteAttempts && done < got; ++attempt) {
      done += std::fwrite(chunk.data() + done, 1, got - done, out);
    }
    if (done < got) {
      ok = false;
      break;
    }
  }
  int failure = ok ? 0 : errno;
  std::fclose(in);
  // Buffered bytes reach the disk only here; a failure (a full disk) means an incomplete copy.
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    std::remove(target.c_str());
    errno = failure;  // the caller may keep it as LastError
  }
  return ok;
}

bool FileOps::rename(const std::string& source, const std::string& target, bool overwrite) {
  if (!overwrite && exists(target)) return false;
  if (std::rename(source.c_str(), target.c_str()) != 0) {
    if (!copy(source, target, overwrite)) {
      LastError = errno;
      return false;
    }
    if (!remove(source)) {
      LastError = errno;
      return false;
    }
  }
  LastError = 0;
  return true;
}

}  // namespace Zorvat
