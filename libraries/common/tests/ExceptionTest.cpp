#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <type_traits>

#include "common/Exception.h"

namespace {

using Zorvat::Exception;
using Zorvat::FileException;
using Zorvat::TimeException;

struct MessageCase {
  int code;
  const char* message;
};

const MessageCase kTimeMessages[] = {
    {0, "Time: No exception! (Code: 4.0)"},
    {1, "Time: Days out of range: (0 - 24,855). (Code: 4.1)"},
    {2, "Time: Hours out of range: (0-23). (Code: 4.2)"},
    {3, "Time: Minutes out of range: (0-59). (Code: 4.3)"},
    {4, "Time: Seconds out of range: (0-59). (Code: 4.4)"},
    {5, "Time: Year out of range: (1970 - 2037). (Code: 4.5)"},
    {6, "Time: Month out of range: (1 - 12). (Code: 4.6)"},
    {7, "Time: Day out of range: (1 - days of the month in question). (Code: 4.7)"},
    {8, "Time: Illegal date and/or time. (Code: 4.8)"},
    {9, "Time: Illegal date/time. Cannot have date before 01.01.1970 0:00:00! (Code: 4.9)"},
    {10, "Time: Illegal input format. (Code: 4.10)"},
    {11, "Time: Unknown error (Code: 4.11)"},
    {-1, "Time: Unknown error (Code: 4.-1)"},
};

const MessageCase kFileMessages[] = {
    {0, "File: No exception! (Code: 60.0)"},
    {1, "File: Insufficient memory available. (Code: 60.1)"},
    {2, "File: File does not exist. (Code: 60.2)"},
    {3, "File: File already exists. (Code: 60.3)"},
    {4, "File: File is open. (Code: 60.4)"},
    {5, "File: File cannot be opened. (Code: 60.5)"},
    {6, "File: File is closed. (Code: 60.6)"},
    {7, "File: Unable to close file. (Code: 60.7)"},
    {8, "File: Illegal combination of access flaggs. (Code: 60.8)"},
    {9, "File: File is not opened for reading. (Code: 60.9)"},
    {10, "File: Unable to read. (Code: 60.10)"},
    {11, "File: File is not opened for writing. (Code: 60.11)"},
    {12, "File: Unable to write. (Code: 60.12)"},
    {13, "File: Unable to flush buffer. (Code: 60.13)"},
    {14, "File: End of file. (Code: 60.14)"},
    {15, "File: Illegal position. (Code: 60.15)"},
    {16, "File: Unable to unlock file. (Code: 60.16)"},
    {17, "File: Unable to lock file. (Code: 60.17)"},
    {18, "File: Someone else has locked the file. (Code: 60.18)"},
    {19, "File: Unable to copy file. (Code: 60.19)"},
    {20, "File: Failed to rename. (Code: 60.20)"},
    {21, "File: Failed to remove. (Code: 60.21)"},
    {22, "File: Failed to create directory. (Code: 60.22)"},
    {23, "File: Failed to get current directory. (Code: 60.23)"},
    {24, "File: Not a directory. (Code: 60.24)"},
    {25, "File: Unable to obtain free disk space. (Code: 60.25)"},
    {26, "File: Unable to access file. (Code: 60.26)"},
    {27, "File: Unknown error (Code: 60.27)"},
    {28, "File: An error occured. (No changes made.) (Code: 60.28)"},
    {29, "File: Unknown error (Code: 60.29)"},
    {-5, "File: Unknown error (Code: 60.-5)"},
};

const MessageCase kPlainMessages[] = {
    {0, "Exception: Unknown error (Code: 63.0)"},
    {3, "Exception: Unknown error (Code: 63.3)"},
    {-2, "Exception: Unknown error (Code: 63.-2)"},
};

// The message is read through a base reference, as the programs' entry points read it.
std::string messageOf(const Exception& e) { return e.getMessage(); }

TEST(ExceptionMessage, TimeCodesReadTheirTableRowOrUnknownError) {
  for (const auto& c : kTimeMessages) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.message, messageOf(TimeException(c.code)));
  }
}

TEST(ExceptionMessage, FileCodesReadTheirTableRowAndCode27HasNone) {
  for (const auto& c : kFileMessages) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.message, messageOf(FileException(c.code)));
  }
}

TEST(ExceptionMessage, PlainExceptionHasNoTable) {
  for (const auto& c : kPlainMessages) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.message, messageOf(Exception(c.code)));
  }
}

TEST(ExceptionMessage, DetailedCodeUsesTheSubclassModule) {
  const FileException file(Zorvat::FL_CANNOT_OPEN);
  const TimeException time(TimeException::TM_YEAR);
  const Exception& fileBase = file;
  const Exception& timeBase = time;
  EXPECT_EQ("60.5", fileBase.getDetailedCode());
  EXPECT_EQ("4.5", timeBase.getDetailedCode());
  EXPECT_EQ("63.0", Exception().getDetailedCode());
  EXPECT_EQ(60, fileBase.getModule());
  EXPECT_EQ(4, timeBase.getModule());
}

TEST(ExceptionMessage, CreateMessageReplacesEmptyTextOnly) {
  const FileException e(12);
  EXPECT_EQ("Gzip: Bad header. (Code: 60.12)", e.createMessage("Gzip", "Bad header."));
  EXPECT_EQ("Gzip: Unknown error (Code: 60.12)", e.createMessage("Gzip", ""));
}

TEST(ExceptionMessage, IsNotAStandardException) {
  static_assert(!std::is_base_of_v<std::exception, Exception>);
  bool caughtAsStandard = false;
  bool caughtAsOurs = false;
  try {
    try {
      throw FileException(Zorvat::FL_READ, "a.txt", __FILE__, __LINE__);
    } catch (const std::exception&) {
      caughtAsStandard = true;
    }
  } catch (const Exception& e) {
    caughtAsOurs = true;
    EXPECT_EQ("File: Unable to read. (Code: 60.10)", e.getMessage());
  }
  EXPECT_FALSE(caughtAsStandard);
  EXPECT_TRUE(caughtAsOurs);
}

TEST(ExceptionDetails, DefaultHasCodeZeroAndNothingElse) {
  const Exception e;
  EXPECT_EQ(0, e.getCode());
  EXPECT_EQ("", e.getDescription());
  EXPECT_EQ(e.getMessage(), e.getDetailedMessage());
}

TEST(ExceptionDetails, WithoutDescriptionOrLocationsEqualsMessageWithoutLineEnd) {
  const TimeException e(TimeException::TM_INPUT);
  EXPECT_EQ("Time: Illegal input format. (Code: 4.10)", e.getDetailedMessage());
}

TEST(ExceptionDetails, DescriptionLineFollowsMessage) {
  const FileException e(Zorvat::FL_EXISTS_NOT, "/tmp/x.conf");
  EXPECT_EQ("/tmp/x.conf", e.getDescription());
  EXPECT_EQ("File: File does not exist. (Code: 60.2)\n  >  (/tmp/x.conf)", e.getDetailedMessage());
}

TEST(ExceptionDetails, TrailListsThrowSiteFirstAndKeepsTheDot) {
  // A layer that passes the exception on adds itself to a copy and throws the copy.
  try {
    try {
      throw FileException(Zorvat::FL_WRITE, "data.log", "/src/common/FilePlain.cpp", 177);
    } catch (const FileException& caught) {
      FileException e(caught);
      e.addLocation("/src/common/FilePlain.cpp", 107);
      throw e;
    }
  } catch (const Exception& e) {
    EXPECT_EQ(
        "File: Unable to write. (Code: 60.12)\n  >  (data.log)\n"
        "  >  FilePlain.(177) - FilePlain.(107)",
        e.getDetailedMessage());
  }
}

TEST(ExceptionDetails, TrailWithoutDescription) {
  TimeException e(TimeException::TM_MONTH, "", "DateTime.cpp", 1190);
  EXPECT_EQ("Time: Month out of range: (1 - 12). (Code: 4.6)\n  >  DateTime.(1190)",
            e.getDetailedMessage());
}

struct ModuleCase {
  const char* source;
  const char* shown;
};

const ModuleCase kModules[] = {
    {"/a/b/DateTime.cpp", "DateTime.(7)"}, {"C:\\src\\common\\Lock.cc", "Lock.(7)"},
    {"mixed/dir\\Name.h", "Name.(7)"},     {"/a/Makefile", "Makefile(7)"},
    {"/a.b/Makefile", "Makefile(7)"},      {"/a/Trailing.", "Trailing.(7)"},
    {"archive.tar.gz", "archive.tar.(7)"}, {"/a/.hidden", ".(7)"},
};

TEST(ExceptionDetails, LocationModuleIsBaseNameWithoutSuffix) {
  for (const auto& c : kModules) {
    SCOPED_TRACE(c.source);
    Exception e(1);
    e.addLocation(c.source, 7);
    EXPECT_EQ(std::string("Exception: Unknown error (Code: 63.1)\n  >  ") + c.shown,
              e.getDetailedMessage());
  }
}

TEST(ExceptionDetails, EmptySourceFileAddsNoLocation) {
  Exception e(2, "why", "", 5);
  e.addLocation("", 9);
  EXPECT_EQ("Exception: Unknown error (Code: 63.2)\n  >  (why)", e.getDetailedMessage());
}

TEST(ExceptionDetails, CopyHasItsOwnTrail) {
  const FileException first(Zorvat::FL_RENAME, "x", "Lock.cpp", 10);
  FileException copy(first);
  copy.addLocation("Other.cpp", 20);
  EXPECT_EQ("File: Failed to rename. (Code: 60.20)\n  >  (x)\n  >  Lock.(10)",
            first.getDetailedMessage());
  EXPECT_EQ("File: Failed to rename. (Code: 60.20)\n  >  (x)\n  >  Lock.(10) - Other.(20)",
            copy.getDetailedMessage());
  EXPECT_EQ(first.getCode(), copy.getCode());
  EXPECT_EQ(first.getDescription(), copy.getDescription());
}

}  // namespace
