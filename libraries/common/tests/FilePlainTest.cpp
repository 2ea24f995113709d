// The plain text file with its lock and work file, as both platforms have it; writers killed
// or cut short by a file-size limit are tested in FilePlainUnixTest.cpp.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Exception.h"
#include "common/FilePlain.h"
#include "common/SmartPointer.h"
#include "common/TimeSpan.h"
#include "common/tests/FileTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using Zorvat::FileBase;
using Zorvat::FileException;
using Zorvat::FilePlain;
using ZorvatTest::InstantClock;
using ZorvatTest::kDataLogMode;
using ZorvatTest::pathExists;
using ZorvatTest::readFile;
using ZorvatTest::thrownCode;
using ZorvatTest::writeFile;

// Tests FilePlain on the file name_ that the TextFileTest fixture sets up from "F", using hasLock
// and hasTemp to tell whether the lock and work file sit beside it. A locked writer works in
// name_.tmp while name_.lock keeps other writers out; the named file changes only when close moves
// the work file onto it, and abort or a failure must leave the old content and no companions
// behind. The tests also cover refused modes, lock takeover after expiry, the data-log and direct
// modes that write the name in place, reading and seeking, time-outs and name parts.
// kDirectNoLockMode truncates and writes the name itself with no lock.
constexpr std::int16_t kDirectNoLockMode = Zorvat::FM_WRITE | Zorvat::FM_CREATE |
                                           Zorvat::FM_TRUNCATE | Zorvat::FM_DIRECT |
                                           Zorvat::FM_NO_LOCK;  // 0x6e

class FilePlainTest : public ZorvatTest::TextFileTest {
 protected:
  FilePlainTest() : TextFileTest("F") {}
};

TEST_F(FilePlainTest, OpenRefusesIllegalModes) {
  writeFile(name_, "x\n");
  const struct {
    const char* name;
    std::int16_t mode;
  } kCases[] = {
      {"nothing", 0},
      {"create only", Zorvat::FM_CREATE},
      {"read with append", Zorvat::FM_READ | Zorvat::FM_APPEND},
      {"read with create", Zorvat::FM_READ | Zorvat::FM_CREATE},
      {"read with truncate", Zorvat::FM_READ | Zorvat::FM_TRUNCATE},
      {"truncate with append", Zorvat::FM_WRITE | Zorvat::FM_TRUNCATE | Zorvat::FM_APPEND},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FilePlain file(name_);
    // Each illegal combination is refused with FL_ACCESS_COMB before any lock or work file is
    // made.
    EXPECT_EQ(FileException::FL_ACCESS_COMB, thrownCode([&] { file.open(c.mode); }));
    EXPECT_FALSE(hasLock());
    EXPECT_FALSE(hasTemp());
  }

  FilePlain missing(dir_.file("missing"));
  std::string description;
  EXPECT_EQ(FileException::FL_EXISTS_NOT,
            thrownCode([&] { missing.open(Zorvat::FM_READ); }, &description));
  // The description is the path followed by "-->File does not exist.".
  EXPECT_EQ(dir_.file("missing") + "-->File does not exist.", description);

  FilePlain file(name_);
  file.open(Zorvat::FM_READ);
  EXPECT_EQ(FileException::FL_IS_OPEN, thrownCode([&] { file.open(Zorvat::FM_READ); }));
}

TEST_F(FilePlainTest, ReplacingWriteKeepsOldFileUntilCloseAndLocksOutOthers) {
  writeFile(name_, "old\n");
  FilePlain writer(name_);
  // A truncating write creates both companions at open, yet readers still see the old content
  // until close.
  writer.open(Zorvat::FM_WRITE | Zorvat::FM_TRUNCATE);
  EXPECT_TRUE(hasLock());
  EXPECT_TRUE(hasTemp());
  writer.writeLine("new");
  EXPECT_EQ("old\n", readFile(name_));

  FilePlain second(name_);
  // The refused second writer leaves the first writer's lock in place.
  EXPECT_EQ(FileException::FL_IS_LOCKED, thrownCode([&] { second.open(Zorvat::FM_WRITE); }));
  EXPECT_TRUE(hasLock());

  writer.close();
  EXPECT_EQ("new\n", readFile(name_));
  EXPECT_FALSE(hasLock());
  EXPECT_FALSE(hasTemp());
  writer.close();  // closing twice does nothing

  // Once the lock is gone, an appending writer starts after the committed content.
  second.open(Zorvat::FM_WRITE | Zorvat::FM_APPEND);
  second.writeLine("more");
  second.close();
  EXPECT_EQ("new\nmore\n", readFile(name_));
}

TEST_F(FilePlainTest, ExpiredLockOfADeadWriterIsTakenOver) {
  writeFile(name_, "old\n");
  writeFile(name_ + ".tmp", "half-written junk");
  // A time 60 seconds back is past the 30-second time-out that a named FilePlain gets, so the lock
  // counts as expired; the stale junk in the work file must not end up in the result either.
  const Zorvat::DateTime past = Zorvat::DateTime() - Zorvat::TimeSpan(std::int64_t{60});
  writeFile(name_ + ".lock", past.toStringGmt(true, false) + "\n" + past.toStringGmt(true, false) +
                                 "\n20240101T000000Zdeadwriter\noriginal\n");
  FilePlain file(name_);
  file.open(Zorvat::FM_WRITE | Zorvat::FM_APPEND);
  file.writeLine("next");
  file.close();
  EXPECT_EQ("old\nnext\n", readFile(name_));
  EXPECT_FALSE(hasLock());
  EXPECT_FALSE(hasTemp());
}

TEST_F(FilePlainTest, WorkFileOfADeadWriterNeverReachesANewFile) {
  writeFile(name_ + ".tmp", "junk of a writer that was killed\n");
  FilePlain file(name_);
  file.open(Zorvat::FM_WRITE | Zorvat::FM_APPEND);
  // Position 0 shows the work file was started empty, not from the dead writer's junk.
  EXPECT_EQ(0, file.getPos());
  file.writeLine("fresh");
  file.close();
  EXPECT_EQ("fresh\n", readFile(name_));
}

TEST_F(FilePlainTest, AbortRestoresTheOldFileOrRemovesANewOne) {
  writeFile(name_, "old\n");
  FilePlain file(name_);
  file.open(Zorvat::FM_WRITE | Zorvat::FM_TRUNCATE);
  file.writeLine("new");
  // Aborting a truncating write puts back the old content and removes both companions.
  file.abort();
  EXPECT_EQ("old\n", readFile(name_));
  EXPECT_FALSE(hasLock());
  EXPECT_FALSE(hasTemp());

  const std::string fresh = dir_.file("fresh");
  FilePlain created(fresh);
  created.open(Zorvat::FM_WRITE | Zorvat::FM_CREATE);
  created.writeLine("new");
  // Aborting a write that created the file removes the file itself.
  created.abort();
  EXPECT_FALSE(pathExists(fresh));
  EXPECT_FALSE(pathExists(fresh + ".lock"));
  EXPECT_FALSE(pathExists(fresh + ".tmp"));
  created.abort();  // closed: nothing happens
}

TEST_F(FilePlainTest, DataLogModeAppendsInPlaceWithoutCompanions) {
  writeFile(name_, "a\n");
  FilePlain log(name_);
  log.open(kDataLogMode);
  EXPECT_FALSE(hasLock());
  EXPECT_FALSE(hasTemp());
  // Position 2 is the size of "a\n": data-log mode appends to the file itself, and flush makes the
  // line visible before close.
  EXPECT_EQ(2, log.getPos());
  log.writeLine("b");
  log.flush();
  EXPECT_EQ("a\nb\n", readFile(name_));
  log.close();
  EXPECT_EQ("a\nb\n", readFile(name_));

  const std::string fresh = dir_.file("new.make");
  FilePlain created(fresh);
  // Data-log mode also creates a missing file.
  created.open(kDataLogMode);
  created.write("x");
  created.close();
  EXPECT_EQ("x", readFile(fresh));
}

TEST_F(FilePlainTest, DirectUnlockedModeWritesTheNameItself) {
  const std::string temp = dir_.file("store.temp");
  writeFile(temp, "stale content\n");
  Zorvat::SmartPointer<FileBase> file(new FilePlain(temp));
  // Opened through the FileBase pointer, the stale content is truncated and the name written
  // directly, with no lock or work file.
  file.get()->open(kDirectNoLockMode);
  file.get()->writeLine("key:string=value");
  EXPECT_FALSE(pathExists(temp + ".lock"));
  EXPECT_FALSE(pathExists(temp + ".tmp"));
  file.get()->close();
  EXPECT_EQ("key:string=value\n", readFile(temp));
}

TEST_F(FilePlainTest, LockedAppendStartsAtTheOldSize) {
  writeFile(name_, "12345");
  FilePlain file(name_);
  file.open(Zorvat::FM_WRITE | Zorvat::FM_APPEND);
  EXPECT_EQ(5, file.getPos());
  const char bytes[] = "678";
  // Append starts at 5, the old size; three written bytes move the position to 8.
  EXPECT_EQ(3u, file.write(bytes, 3));
  EXPECT_EQ(8, file.getPos());
  file.close();
  EXPECT_EQ("12345678", readFile(name_));
}

TEST_F(FilePlainTest, LinesEndWithEndOfFileNotWithAnEmptyLine) {
  const struct {
    const char* name;
    const char* content;
    std::vector<std::string> lines;
  } kCases[] = {{"last line ends in line feed", "l1\nl2\n", {"l1", "l2"}},
                {"last line without line feed", "l1\nlast", {"l1", "last"}},
                {"empty file", "", {}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    writeFile(name_, c.content);
    FilePlain file(name_);
    file.open(Zorvat::FM_READ);
    // A final line feed yields no extra empty line, and an empty file yields no line at all;
    // afterwards atEOF holds and one more readLine throws FL_EOF.
    for (const auto& expected : c.lines) EXPECT_EQ(expected, file.readLine());
    EXPECT_TRUE(file.atEOF());
    EXPECT_EQ(FileException::FL_EOF, thrownCode([&] { file.readLine(); }));
    EXPECT_FALSE(hasLock());
  }
}

TEST_F(FilePlainTest, OperationsCheckStateAndMode) {
  writeFile(name_, "abcdef\n");
  FilePlain file(name_);
  // Each operation on a closed file throws FL_IS_CLOSED.
  EXPECT_EQ(FileException::FL_IS_CLOSED, thrownCode([&] { file.readLine(); }));
  EXPECT_EQ(FileException::FL_IS_CLOSED, thrownCode([&] { file.writeLine("x"); }));
  EXPECT_EQ(FileException::FL_IS_CLOSED, thrownCode([&] { file.flush(); }));
  EXPECT_EQ(FileException::FL_IS_CLOSED, thrownCode([&] { file.seek(0, Zorvat::FOT_BEGIN); }));

  file.open(Zorvat::FM_READ);
  EXPECT_EQ(FileException::FL_CANNOT_WRITE, thrownCode([&] { file.writeLine("x"); }));
  EXPECT_EQ(FileException::FL_CANNOT_WRITE, thrownCode([&] { file.flush(); }));
  char buffer[4] = {};
  EXPECT_EQ(2u, file.read(buffer, 2));
  EXPECT_EQ("ab", std::string(buffer, 2));
  // After two bytes are read the position is 2, and a seek of 2 from there gives 4; readLine then
  // returns "ef" without its line feed.
  EXPECT_EQ(4, file.seek(2, Zorvat::FOT_CURRENT));
  EXPECT_EQ("ef", file.readLine());
  // The file "abcdef\n" has 7 bytes, so 6 back from the end is position 1.
  EXPECT_EQ(1, file.seek(-6, Zorvat::FOT_END));
  std::string out;
  EXPECT_TRUE(file.read(out, 3));
  EXPECT_EQ("bcd", out);
  // Asking for 10 bytes with 3 left returns false but still fills out with "ef\n".
  EXPECT_FALSE(file.read(out, 10));
  EXPECT_EQ("ef\n", out);
  EXPECT_EQ(FileException::FL_POSITION, thrownCode([&] { file.seek(-100, Zorvat::FOT_BEGIN); }));
  file.close();

  file.open(Zorvat::FM_WRITE | Zorvat::FM_APPEND);
  // Write-and-append mode grants write only.
  EXPECT_TRUE(file.hasAccess(Zorvat::FM_WRITE));
  EXPECT_FALSE(file.hasAccess(Zorvat::FM_READ));
  EXPECT_EQ(FileException::FL_CANNOT_READ, thrownCode([&] { file.readLine(); }));
  // Read refusal gives different codes: FL_CANNOT_READ for readLine, FL_READ for a raw read.
  EXPECT_EQ(FileException::FL_READ, thrownCode([&] { file.read(buffer, 1); }));
  file.close();

  file.open(Zorvat::FM_READ | Zorvat::FM_WRITE);
  EXPECT_TRUE(file.hasAccess(Zorvat::FM_READ));
  // READ|APPEND is refused even though READ was opened, because APPEND was not.
  EXPECT_FALSE(file.hasAccess(Zorvat::FM_READ | Zorvat::FM_APPEND));
  // Abort ends the read-write session without committing it.
  file.abort();
}

TEST_F(FilePlainTest, FailedOpenLeavesNothingBehind) {
  FilePlain file(name_);
  std::string description;
  EXPECT_EQ(FileException::FL_CANNOT_OPEN,
            thrownCode([&] { file.open(Zorvat::FM_READ | Zorvat::FM_WRITE); }, &description));
  EXPECT_EQ(name_ + ".tmp (#4)", description);
  EXPECT_FALSE(pathExists(name_));
  EXPECT_FALSE(hasLock());
  EXPECT_FALSE(hasTemp());
}

TEST_F(FilePlainTest, UnlockedFailedOpenLeavesAnotherWritersWorkFileAlone) {
  writeFile(name_ + ".tmp", "another writer's work\n");
  FilePlain file(name_);
  EXPECT_EQ(FileException::FL_CANNOT_OPEN, thrownCode([&] {
              // Without the lock this writer does not own name_.tmp, so its failure must not
              // delete it.
              file.open(Zorvat::FM_READ | Zorvat::FM_WRITE | Zorvat::FM_NO_LOCK);
            }));
  EXPECT_EQ("another writer's work\n", readFile(name_ + ".tmp"));
}

TEST_F(FilePlainTest, FailedCopyNeverReplacesTheFile) {
  writeFile(name_, "precious\n");
  // A work-file name that cannot be replaced makes the copy fail.
  ASSERT_TRUE(std::filesystem::create_directory(name_ + ".tmp"));
  writeFile(name_ + ".tmp/occupant", "");
  FilePlain file(name_);
  EXPECT_EQ(FileException::FL_CANNOT_COPY, thrownCode([&] { file.open(Zorvat::FM_WRITE); }));
  EXPECT_EQ("precious\n", readFile(name_));
  EXPECT_FALSE(hasLock());
  // The failed open left the file closed, so this close does nothing.
  file.close();  // still closed: nothing to do
  EXPECT_EQ("precious\n", readFile(name_));
}

TEST_F(FilePlainTest, FailedMoveKeepsTheWorkFileAndDestructorDoesNotThrow) {
  InstantClock clock;
  ZorvatTest::Obstacle obstacle;
  writeFile(name_, "old\n");
  {
    FilePlain file(name_);
    file.open(Zorvat::FM_WRITE | Zorvat::FM_TRUNCATE);
    file.writeLine("new");
    // Something the rename cannot replace stands in the way.
    ASSERT_NO_FATAL_FAILURE(obstacle.placeAt(name_));
    std::string description;
    // The failed move throws FL_RENAME, yet the lock is released and the new content survives in
    // the work file.
    EXPECT_EQ(FileException::FL_RENAME, thrownCode([&] { file.close(); }, &description));
    EXPECT_EQ("Failed to update the file \"" + name_ + "\"", description);
    EXPECT_EQ("new\n", readFile(name_ + ".tmp"));
    EXPECT_FALSE(hasLock());
  }
  obstacle.clear();
  std::filesystem::remove(name_ + ".tmp");

  writeFile(name_, "old\n");
  {
    FilePlain file(name_);
    file.open(Zorvat::FM_WRITE | Zorvat::FM_TRUNCATE);
    file.writeLine("new");
    ASSERT_NO_FATAL_FAILURE(obstacle.placeAt(name_));
  }  // the destructor's close fails and must not end the program
  EXPECT_EQ("new\n", readFile(name_ + ".tmp"));
  EXPECT_FALSE(hasLock());
}

TEST_F(FilePlainTest, WorkFileIsMovedWhileTheLockIsStillHeld) {
  // Released before the move, the lock would let a second writer copy the old file in the gap
  // and replace this writer's content with it on its own close.
  InstantClock clock;
  writeFile(name_, "old\n");
  FilePlain first(name_);
  first.open(Zorvat::FM_WRITE | Zorvat::FM_TRUNCATE);
  first.writeLine("new");
  FilePlain second(name_);
  ASSERT_NO_FATAL_FAILURE(ZorvatTest::expectMoveRetriedUnderTheLock(first, second, name_, clock));
  // The first writer's content survived the second writer's attempt.
  EXPECT_EQ("new\n", readFile(name_));
}

TEST_F(FilePlainTest, DestroyingAnOpenFileCommitsIt) {
  writeFile(name_, "old\n");
  {
    FilePlain file(name_);
    file.open(Zorvat::FM_WRITE | Zorvat::FM_TRUNCATE);
    file.writeLine("new");
  }
  // The destructor commits an open write just as close does.
  EXPECT_EQ("new\n", readFile(name_));
  EXPECT_FALSE(hasLock());
  EXPECT_FALSE(hasTemp());
}

TEST_F(FilePlainTest, WriterWhoseLockWasTakenOverLeavesTheNewWriterAlone) {
  // A writer that holds its lock past the expiry may find it taken over; "F.tmp" is then the
  // new writer's work file, which the first must neither move onto the name nor remove.
  const struct {
    const char* name;
    bool abort;
  } kCases[] = {{"close", false}, {"abort", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    InstantClock clock;
    writeFile(name_, "old\n");
    FilePlain slow(name_);
    slow.open(Zorvat::FM_WRITE | Zorvat::FM_TRUNCATE);
    slow.writeLine("slow");
    // After 60 seconds the slow writer's lock has expired, so taker takes it over and owns
    // name_.tmp from then on.
    clock.sleep(60 * 1000);  // past the lock's 30 seconds
    FilePlain taker(name_);
    taker.open(Zorvat::FM_WRITE | Zorvat::FM_APPEND);
    taker.writeLine("taker");

    if (c.abort) {
      slow.abort();
    } else {
      // Close reports the lost lock with FL_CANNOT_UNLOCK, whereas abort stays silent; either way
      // the name keeps "old" and taker's companions remain.
      EXPECT_EQ(FileException::FL_CANNOT_UNLOCK, thrownCode([&] { slow.close(); }));
    }
    EXPECT_EQ("old\n", readFile(name_));
    EXPECT_TRUE(hasLock());
    EXPECT_TRUE(hasTemp());
    slow.close();  // closed: nothing to do

    EXPECT_EQ(-1, thrownCode([&] { taker.close(); }));
    // Taker commits normally: the old content plus its own line.
    EXPECT_EQ("old\ntaker\n", readFile(name_));
    EXPECT_FALSE(hasLock());
    EXPECT_FALSE(hasTemp());
  }
}

TEST_F(FilePlainTest, TimeOutsDependOnNameAndDefault) {
  struct DefaultReset {
    // Resets the default to an empty TimeSpan at scope end so that later tests do not inherit the
    // 10 seconds.
    ~DefaultReset() { FileBase::setDefaultTimeOut(Zorvat::TimeSpan()); }
  } reset;
  // Without a default, an unnamed file waits 15 seconds and a named one 30; once a default is set,
  // both use it.
  EXPECT_EQ(15, FilePlain().getTimeOut().getSeconds());
  EXPECT_EQ(30, FilePlain(name_).getTimeOut().getSeconds());
  FileBase::setDefaultTimeOut(Zorvat::TimeSpan(std::int64_t{10}));
  EXPECT_EQ(10, FilePlain().getTimeOut().getSeconds());
  EXPECT_EQ(10, FilePlain(name_).getTimeOut().getSeconds());
}

TEST_F(FilePlainTest, NamePartsAndLineCheck) {
  FilePlain file(dir_.file("run.log"));
  // Both the folder and the path end with '/', and the suffix has no dot; a missing file has size
  // 0 and type 0.
  EXPECT_EQ(dir_.path() + "/", file.getDirName());
  EXPECT_EQ(dir_.path() + "/", file.getPath());
  EXPECT_EQ("run.log", file.getBaseName());
  EXPECT_EQ("log", file.getSuffix());
  EXPECT_EQ(0, file.getType());
  EXPECT_FALSE(file.exists());
  EXPECT_EQ(0, file.getFileSize());

  // A tab passes, but a control byte throws code 27; the lambda returns -1 if nothing is thrown.
  EXPECT_TRUE(file.validateLine("tab\tok"));
  EXPECT_EQ(27, [&] {
    try {
      file.validateLine("bad\x01");
    } catch (const FileException& e) {
      return e.getCode();
    }
    return -1;
  }());
  const FileBase& base = file;
  // Called through a FileBase reference, "\r\n" passes and an embedded NUL byte throws the same
  // 27.
  EXPECT_TRUE(base.validateLine("fine\r\n"));
  EXPECT_EQ(27, [&] {
    try {
      base.validateLine(std::string("nul\0", 4));
    } catch (const FileException& e) {
      return e.getCode();
    }
    return -1;
  }());
}

}  // namespace
