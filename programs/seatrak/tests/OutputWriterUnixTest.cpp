// The data-log writer in a data folder that others may write, where the open log's name can be
// taken over between two polls (unlinked and planted anew): POSIX only, as Windows lets nobody
// delete or move a log while the writer holds it open.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/Exception.h"
#include "seatrak/datalog/OutputWriter.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileException;
using Zorvat::OutputWriter;
using Zorvat::SeatrakException;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;

const std::string kPollA = "@seatrak.log.version=2.5\n\n@polling.start=1700000000\n0\n";

class OutputWriterNameTest : public testing::Test {
 protected:
  ZorvatTest::TempDir dir_;
  const std::string make_ = dir_.file("Seatrak.1700000000.Flex.4242.1.make");
  const std::string data_ = dir_.file("Seatrak.1700000000.Flex.4242.1.data");
  const std::string victim_ = dir_.file("victim.txt");
};

// finalize used to rename whatever stood at the log's name: a link made a file of someone
// else's pass for a closed log, a FIFO or another file took the ".data" name with none of the
// run's polls.
TEST_F(OutputWriterNameTest, NameTakenOverBetweenPollsIsNeverRenamed) {
  struct Case {
    const char* name;
    const char* reason;  // as the exception gives it
    void (*plant)(const std::string& at, const std::string& victim);
  };
  const Case kCases[] = {
      {"symbolic link", "(a symbolic link stands there)",
       [](const std::string& at, const std::string& victim) {
         ASSERT_EQ(0, ::symlink(victim.c_str(), at.c_str()));
       }},
      {"FIFO", "(a FIFO stands there)",
       [](const std::string& at, const std::string&) { ASSERT_EQ(0, ::mkfifo(at.c_str(), 0600)); }},
      {"another file", "(another file stands there)",
       [](const std::string& at, const std::string&) {
         ASSERT_TRUE(ZorvatTest::writeFile(at, "not the log\n"));
       }},
      {"nothing", "(No such file or directory)", [](const std::string&, const std::string&) {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ::unlink(make_.c_str());
    ASSERT_TRUE(ZorvatTest::writeFile(victim_, "someone else's file\n"));
    OutputWriter writer(make_);
    writer.write(kPollA);
    ASSERT_EQ(0, ::unlink(make_.c_str()));
    c.plant(make_, victim_);
    try {
      writer.finalize(true);
      ADD_FAILURE() << "the planted file was taken for the log";
    } catch (const FileException& caught) {
      EXPECT_EQ(Zorvat::FL_RENAME, caught.getCode());
      EXPECT_EQ(make_ + " - its name no longer stands for the file this run wrote " + c.reason +
                    ", so it was not renamed to \"" + data_ + "\"",
                caught.getDescription());
    }
    EXPECT_FALSE(pathExists(data_));
    EXPECT_EQ("someone else's file\n", readFile(victim_));
    // The writer is closed: nothing more goes anywhere.
    EXPECT_THROW(writer.finalize(true), SeatrakException);
  }
}

}  // namespace
