#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corelib/base/Exception.h"
#include "filelib/CopyParams.h"
#include "testsupport/TestSupport.h"

namespace FileLibTest {

// The uid and gid that runAsOtherUser takes on when the tests run as root.
constexpr uid_t kOtherUid = 65534;
constexpr gid_t kOtherGid = 65534;

bool runningAsRoot();

// Runs body in a child process and returns its result (-1 when the child did not exit
// normally, 99 when body threw). When the tests run as root, the child first becomes
// kOtherUid/kOtherGid, so that the system's permission checks apply to it; root passes every
// such check. Otherwise the child stays the current user. Paths the child uses must be
// reachable by it: see openForOthers.
int runAsOtherUser(const std::function<int()>& body);

// Lets everybody enter dir, the test's own folder, so that the other user can reach entries
// below it; only search rights are added. The folders above it are not the test's to change:
// answers whether the other user can get through them to dir (not below a private home).
[[nodiscard]] bool openForOthers(const std::string& dir);

// Hands the entry to the other user (when root; else it already belongs to the current user).
void giveToOtherUser(const std::string& path);

// The permission bits and special bits of the entry itself; 0 when it cannot be examined.
unsigned int modeOf(const std::string& path);

// Every entry below root (root included, links not followed) whose mode lets the group or
// others write, as "path 0mode" lines; empty when there is none.
std::vector<std::string> groupOrWorldWritable(const std::string& root);

// Sets the process's file-creation mask for its lifetime and puts the old one back.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask);
  ~ScopedUmask();
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// Changes the working directory for its lifetime.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::string& dir);
  ~ScopedCurrentDir();
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::string old_;
};

// What a call threw: the core-library exception's name and its own text (without its name and
// without its contained exceptions), or an empty name when nothing was thrown.
struct Thrown {
  std::string name;
  std::string text;
  std::vector<std::string> contained;  // names of the contained exceptions
};
Thrown thrown(const std::function<void()>& call);

std::string bytes(std::initializer_list<int> values);

// Writes content gzip-compressed (as gzip writes it), one member per piece.
bool writeGzip(const std::string& path, const std::vector<std::string>& pieces);
std::string readGzip(const std::string& path);

// Records every report as one line: "start op total", "update op done", "end op status
// message", "ask id question answers..." and answers each question with the next of answers
// (-1 when they run out).
class RecordingReporter : public ZorvatFilelib::ProgressReporter {
 public:
  explicit RecordingReporter(std::vector<std::int32_t> answers = {});
  void reportOperationStart(const std::string& operation, std::uint32_t total) override;
  void reportOperationEnd(const std::string& operation, ZorvatFilelib::OperationStatus status,
                          const std::string& message) override;
  void reportOperationUpdate(const std::string& operation, std::uint32_t done) override;
  std::int32_t askQuestion(const std::string& id, const std::string& question,
                           const std::vector<std::string>& answers) override;

  std::vector<std::string> lines;

 private:
  std::vector<std::int32_t> answers_;
  std::size_t next_ = 0;
};

// A test with a folder of its own.
class FolderTest : public ::testing::Test {
 protected:
  // Writes a file of the folder; returns its path.
  std::string make(const std::string& name, const std::string& content) {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(ZorvatTest::writeFile(path, content));
    return path;
  }

  ZorvatTest::TempDir dir_;
};

// A folder test under the file-creation mask 022 whose files must never end up writable by the
// group or others (the file tools set modes of their own). The folder itself is made 0700
// whatever the mask.
class PrivateFolderTest : public FolderTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(std::vector<std::string>(), groupOrWorldWritable(dir_.path()));
  }

  ScopedUmask umask_{022};
};

}  // namespace FileLibTest
