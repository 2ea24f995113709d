// The lock of a saved result, in the process: turns between writers, and the lock of a writer
// that died. The program tests show the work file and the runs that use both.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "tasklint/ResultFile.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::ResultFile;

class ResultFileTest : public ::testing::Test {
 protected:
  // The names in the test's folder, links included.
  std::set<std::string> names() const { return ZorvatTest::namesIn(dir_.path()); }

  ZorvatTest::TempDir dir_;
  const std::string json_ = dir_.file("h.json");
};

TEST_F(ResultFileTest, LockOfAnotherWriterIsWaitedForUntilItLetsGo) {
  ResultFile first(json_);
  ASSERT_TRUE(first.lock(std::chrono::milliseconds(0)));
  ResultFile second(json_);
  EXPECT_FALSE(second.lock(std::chrono::milliseconds(50)));
  EXPECT_EQ((std::set<std::string>{"h.json.lock"}), names());

  // Let go while the second writer waits; how soon does not matter, only that it comes within
  // the wait.
  std::thread holder([&first] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    first.unlock();
  });
  const bool replaced = second.replace("whole\n");
  holder.join();
  EXPECT_TRUE(replaced);
  EXPECT_EQ("whole\n", ZorvatTest::readFile(json_));
  EXPECT_EQ((std::set<std::string>{"h.json"}), names());
}

// A folder of a fixed name, emptied first and removed at the end: a death test on Windows runs
// the test once more in a new process, which must find the files of the same folder.
class FixedFolder {
 public:
  explicit FixedFolder(const std::string& name)
      : path_((std::filesystem::path(testing::TempDir()) / name).string()) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~FixedFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::set<std::string> names() const { return ZorvatTest::namesIn(path_); }

 private:
  std::string path_;
};

TEST(ResultFileDeath, LockOfAWriterThatDiedIsFreeAtOnce) {
  const FixedFolder folder("tasklint-result-file-died");
  const std::string json = folder.file("h.json");
  ASSERT_TRUE(ZorvatTest::writeFile(json, "earlier\n"));
  // A writer that ends abruptly, its lock held and its work file half written.
  EXPECT_EXIT(
      {
        ResultFile writer(json);
        if (writer.lock(std::chrono::milliseconds(0)) &&
            ZorvatTest::writeFile(writer.workPath(), "{ \"cut")) {
          std::_Exit(9);
        }
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(9), "");

  ResultFile next(json);
  EXPECT_TRUE(next.lock(std::chrono::milliseconds(0)));
  next.unlock();
  next.removeLeftovers();
  EXPECT_EQ((std::set<std::string>{"h.json"}), folder.names());
  EXPECT_EQ("earlier\n", ZorvatTest::readFile(json));
}

}  // namespace
