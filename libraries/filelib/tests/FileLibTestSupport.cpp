/*
 * Supports the filelib tests with process, permission and file helpers. runAsOtherUser forks a
 * child that, when root, drops to kOtherUid/kOtherGid before running a callback, and it reports
 * back only an exit status; openForOthers uses it to check that a folder can be reached. A
 * recursive scan lists entries that group or others can write, the scoped classes restore the
 * umask and the working directory, thrown flattens a core-library exception into strings, the gzip
 * helpers write one member per piece, and RecordingReporter turns each progress call into a text
 * line.
 */
#include "FileLibTestSupport.h"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace FileLibTest {

bool runningAsRoot() { return ::geteuid() == 0; }

int runAsOtherUser(const std::function<int()>& body) {
  // Flushes all stdio buffers before forking, so output still buffered is not written a second
  // time by the child.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (runningAsRoot()) {
      // Groups and gid must be dropped before setuid, since a process that is no longer root
      // cannot change them; any failure exits with 98, so body never runs as root.
      if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGid) != 0 || ::setuid(kOtherUid) != 0) {
        ::_exit(98);
      }
    }
    int result = 99;
    try {
      result = body();
    } catch (...) {
      result = 99;
    }
    ::_exit(result);
  }
  int status = 0;
  // A failed wait and a child ended by a signal both give -1; otherwise only the low eight bits of
  // body's result reach the parent, so body should return 0 to 255.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool openForOthers(const std::string& dir) {
  struct stat st;
  // Keeps every existing bit and adds only search for group and others (0011); for example 0700
  // becomes 0711.
  if (::stat(dir.c_str(), &st) != 0 || ::chmod(dir.c_str(), (st.st_mode & 07777) | 0011) != 0) {
    return false;
  }
  // The check runs as the other user, so it fails when any folder above dir blocks that user.
  return runAsOtherUser([&] { return ::access(dir.c_str(), X_OK) == 0 ? 0 : 1; }) == 0;
}

void giveToOtherUser(const std::string& path) {
  if (runningAsRoot()) {
    // lchown changes a link itself rather than its target; a failure is only printed and the test
    // goes on.
    if (::lchown(path.c_str(), kOtherUid, kOtherGid) != 0) std::perror("lchown");
  }
}

unsigned int modeOf(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return static_cast<unsigned int>(st.st_mode & 07777);
}

namespace {

void collectWritable(const std::string& path, std::vector<std::string>& found) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  // Links are skipped because their own mode bits play no part in access; 0022 selects group write
  // and others write.
  if (!S_ISLNK(st.st_mode) && (st.st_mode & 0022) != 0) {
    std::ostringstream line;
    line << path << " 0" << std::oct << (st.st_mode & 07777);
    found.push_back(line.str());
  }
  // lstat keeps links to directories from being followed, so the walk cannot loop; directories
  // that cannot be opened are left out without notice.
  if (!S_ISDIR(st.st_mode)) return;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return;
  while (const struct dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    collectWritable(path + "/" + entry->d_name, found);
  }
  ::closedir(dir);
}

}  // namespace

std::vector<std::string> groupOrWorldWritable(const std::string& root) {
  std::vector<std::string> found;
  collectWritable(root, found);
  return found;
}

ScopedUmask::ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
ScopedUmask::~ScopedUmask() { ::umask(old_); }

ScopedCurrentDir::ScopedCurrentDir(const std::string& dir) {
  char buffer[4096];
  // When getcwd fails, old_ stays empty and the destructor leaves the directory as it is.
  if (::getcwd(buffer, sizeof buffer) != nullptr) old_ = buffer;
  if (::chdir(dir.c_str()) != 0) std::perror("chdir");
}

ScopedCurrentDir::~ScopedCurrentDir() {
  if (!old_.empty() && ::chdir(old_.c_str()) != 0) std::perror("chdir");
}

Thrown thrown(const std::function<void()>& call) {
  Thrown result;
  try {
    call();
  } catch (ZorvatCorelib::Exception& e) {
    result.name = e.getName();
    // The first line is the exception's own text; contained exceptions follow on further lines.
    result.text = e.getFullMessage(false);
    // find gives npos for single-line text, and min turns that into size, so erase then removes
    // nothing.
    result.text.erase(std::min(result.text.find('\n'), result.text.size()));
    for (const ZorvatCorelib::Exception& cause : e.getContainedExceptions()) {
      result.contained.push_back(cause.getName());
    }
  }
  return result;
}

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  // Each value is cut to a char and zeros are kept, so bytes({0, 255}) has size 2.
  for (const int value : values) out += static_cast<char>(value);
  return out;
}

bool writeGzip(const std::string& path, const std::vector<std::string>& pieces) {
  gzFile file = gzopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = true;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Empty pieces skip gzwrite, whose zero result for no data would otherwise count as a failure.
    if (!pieces[i].empty() &&
        gzwrite(file, pieces[i].data(), static_cast<unsigned int>(pieces[i].size())) <= 0) {
      ok = false;
    }
    // Z_FINISH closes the current gzip member so that the next write starts a new one; gzclose
    // finishes the last member. For pieces {"ab", "c"} the file holds two members, which readGzip
    // returns as "abc".
    if (i + 1 < pieces.size()) gzflush(file, Z_FINISH);
  }
  return gzclose(file) == Z_OK && ok;
}

std::string readGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  // A file that cannot be opened and an empty one both give an empty string; a read error just
  // ends the loop.
  if (file == nullptr) return std::string();
  std::string out;
  char buffer[4096];
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) out.append(buffer, got);
  gzclose(file);
  return out;
}

RecordingReporter::RecordingReporter(std::vector<std::int32_t> answers)
    : answers_(std::move(answers)) {}

void RecordingReporter::reportOperationStart(const std::string& operation, std::uint32_t total) {
  lines.push_back("start " + operation + " " + std::to_string(total));
}

void RecordingReporter::reportOperationEnd(const std::string& operation,
                                           ZorvatFilelib::OperationStatus status,
                                           const std::string& message) {
  std::string line = "end " + operation + " " + std::to_string(static_cast<int>(status));
  // The message is appended only when there is one, giving lines such as "end copyfile(src) 0" or
  // "end copyfile(src) 1 target exists".
  if (!message.empty()) line += " " + message;
  lines.push_back(line);
}

void RecordingReporter::reportOperationUpdate(const std::string& operation, std::uint32_t done) {
  lines.push_back("update " + operation + " " + std::to_string(done));
}

std::int32_t RecordingReporter::askQuestion(const std::string& id, const std::string& question,
                                            const std::vector<std::string>& answers) {
  std::string line = "ask " + id + " " + question;
  for (const std::string& answer : answers) line += " " + answer;
  lines.push_back(line);
  // Each question uses up the next prepared answer, in order.
  return next_ < answers_.size() ? answers_[next_++] : -1;
}

}  // namespace FileLibTest
