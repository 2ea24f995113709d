/*
 * Pins the text the Exception hierarchy builds from a code. Each subclass turns its code into
 * "Module: text (Code: module.code)" from its own table, and a code outside the table reads
 * Unknown error. The detailed message adds further lines: the description in parentheses and a
 * trail of throw sites, each shown as the file's base name without suffix and its line. Expected
 * detailed text passes through lines, so the same strings hold with Windows line ends.
 */
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <type_traits>

#include "common/Exception.h"

namespace {

using Zorvat::ConfigException;
using Zorvat::Exception;
using Zorvat::FileException;
using Zorvat::IPCException;
using Zorvat::JobException;
using Zorvat::SeatrakException;
using Zorvat::TimeException;

// The detailed message's lines end with the platform's line end: text written with '\n'.
std::string lines(std::string text) {
#ifdef _WIN32
  // Each '\r' is inserted before a '\n', and the next search starts two characters on so the
  // shifted '\n' is not found again; "a\nb" becomes "a\r\nb".
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
    text.insert(at, 1, '\r');
  }
#endif
  return text;
}

struct MessageCase {
  int code;
  const char* message;
};

// Codes 0 to 10 have rows. Codes 11 and -1 fall outside and read Unknown error, and the code is
// still printed as given, sign included.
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

// Code 27 reads Unknown error although 28 has text, so the table has a hole inside it; 29 and -5
// lie past its ends.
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

// Code 0 is a real failure here: the table has no "none" row.
const MessageCase kConfigMessages[] = {
    {0, "Configuration: Out of memory. (Code: 1.0)"},
    {1, "Configuration: Error in conf file. (Code: 1.1)"},
    {2, "Configuration: Unable to decompress buffer. (Code: 1.2)"},
    {3, "Configuration: Unknown error (Code: 1.3)"},
    {7, "Configuration: Unknown error (Code: 1.7)"},
    {-1, "Configuration: Unknown error (Code: 1.-1)"},
};

// IPC prints module 4, the same number as Time, so only the module name tells the two apart. Codes
// 0 to 7 have rows and 8 is unknown.
const MessageCase kIPCMessages[] = {
    {0, "IPC: No exception! (Code: 4.0)"},
    {1, "IPC: Cannot find message file for IPC. (Code: 4.1)"},
    {2, "IPC: Unable to create communication channel. (Code: 4.2)"},
    {3, "IPC: Receiver cannot send. (Code: 4.3)"},
    {4, "IPC: Sender cannot receive. (Code: 4.4)"},
    {5, "IPC: Unable to send message. (Code: 4.5)"},
    {6, "IPC: Unable to receive messages. (Code: 4.6)"},
    {7, "IPC: Out of memory. (Code: 4.7)"},
    {8, "IPC: Unknown error (Code: 4.8)"},
};

const MessageCase kJobMessages[] = {
    {0, "Job: No exception! (Code: 61.0)"},
    {1, "Job: The job was never started. execute() missing or failed (Code: 61.1)"},
    {2, "Job: Unable to start the job. Consult OS error code for more details. (Code: 61.2)"},
    {3, "Job: Unable to terminate the job. Consult OS error code for more details. (Code: 61.3)"},
    {4, "Job: The job is still running. This is not compatible with this method. (Code: 61.4)"},
    {5, "Job: An unknown error occured. Consult OS error code and contact developer. (Code: 61.5)"},
    {6, "Job: Out of memory. (Code: 61.6)"},
    {7, "Job: Unable to access external process. (Code: 61.7)"},
    {8, "Job: Unable to access thread in external process. (Code: 61.8)"},
    {9, "Job: Command name empty, cannot create process object. (Code: 61.9)"},
    {10, "Job: Unknown error (Code: 61.10)"},
};

// Code 11 has no full stop, and 12 reads Unknown error although 13 has text.
const MessageCase kSeatrakMessages[] = {
    {0, "Seatrak: No exception! (Code: 12.0)"},
    {1, "Seatrak: Unknown exception. (Code: 12.1)"},
    {2, "Seatrak: Didn't get expected output from license manager. (Code: 12.2)"},
    {3, "Seatrak: The output from the license manager is not correct. (Code: 12.3)"},
    {4, "Seatrak: Read entries does not belong to the first feature listed below. (Code: 12.4)"},
    {5, "Seatrak: In output from license manager: Entries are listed without server. (Code: 12.5)"},
    {6, "Seatrak: StatCommand not found. (Code: 12.6)"},
    {7, "Seatrak: No output writer has been created. (Code: 12.7)"},
    {8, "Seatrak: The license file is corrupt. (Code: 12.8)"},
    {9, "Seatrak: Working dir does not exist or cannot be accessed. (Code: 12.9)"},
    {10, "Seatrak: The finalize method was called before any data were logged. (Code: 12.10)"},
    {11, "Seatrak: Out of memory (Code: 12.11)"},
    {12, "Seatrak: Unknown error (Code: 12.12)"},
    {13, "Seatrak: Path is too long for the system. (Code: 12.13)"},
};

// The base class has no table, so each code here, 0 included, reads Unknown error under module 63.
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

TEST(ExceptionMessage, ConfigCodesReadTheirTableRowStartingAtZero) {
  for (const auto& c : kConfigMessages) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.message, messageOf(ConfigException(c.code)));
  }
}

TEST(ExceptionMessage, IPCCodesReadTheirTableRow) {
  for (const auto& c : kIPCMessages) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.message, messageOf(IPCException(c.code)));
  }
}

TEST(ExceptionMessage, JobCodesReadTheirTableRow) {
  for (const auto& c : kJobMessages) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.message, messageOf(JobException(c.code)));
  }
}

TEST(ExceptionMessage, SeatrakCodesReadTheirTableRowAndOutOfMemoryHasNoFullStop) {
  for (const auto& c : kSeatrakMessages) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.message, messageOf(SeatrakException(c.code)));
  }
}

// The named constants match the rows above: CF_CONF is 1, IC_MEM is 7, JB_NO_COMMAND_NAME is 9 and
// ST_OUT_OF_MEMORY is 11.
TEST(ExceptionMessage, NamedCodesMatchTheirRows) {
  EXPECT_EQ("Configuration: Error in conf file. (Code: 1.1)",
            messageOf(ConfigException(ConfigException::CF_CONF)));
  EXPECT_EQ("IPC: Out of memory. (Code: 4.7)", messageOf(IPCException(Zorvat::IC_MEM)));
  EXPECT_EQ("Job: Command name empty, cannot create process object. (Code: 61.9)",
            messageOf(JobException(JobException::JB_NO_COMMAND_NAME)));
  EXPECT_EQ("Seatrak: Out of memory (Code: 12.11)",
            messageOf(SeatrakException(SeatrakException::ST_OUT_OF_MEMORY)));
}

TEST(ExceptionDetails, ThrowSiteTextOfAJobFailureShowsOnlyInTheDetailedMessage) {
  const JobException e(JobException::JB_UNABLE_TO_START, "Failed to fork: Resource busy",
                       "/src/common/unix/ProcessInstance.cpp", 88);
  const Exception& base = e;
  EXPECT_EQ("Job: Unable to start the job. Consult OS error code for more details. (Code: 61.2)",
            base.getMessage());
  EXPECT_EQ(
      lines("Job: Unable to start the job. Consult OS error code for more details. (Code: 61.2)\n"
            "  >  (Failed to fork: Resource busy)\n  >  ProcessInstance.(88)"),
      base.getDetailedMessage());
}

// Module and detailed code are read through Exception pointers, so each subclass's module must
// reach the base. The codes also show that CF_MEM and IC_NONE are 0, JB_MEM is 6 and ST_UNKNOWN is
// 1.
TEST(ExceptionDetails, PollerModulesAreDistinctFromTheirNeighbours) {
  const ConfigException config(Zorvat::CF_MEM);
  const IPCException ipc(Zorvat::IC_NONE);
  const JobException job(Zorvat::JB_MEM);
  const SeatrakException seatrak(Zorvat::ST_UNKNOWN);
  const Exception* all[] = {&config, &ipc, &job, &seatrak};
  const int modules[] = {1, 4, 61, 12};
  const char* detailed[] = {"1.0", "4.0", "61.6", "12.1"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(modules[i], all[i]->getModule());
    EXPECT_EQ(detailed[i], all[i]->getDetailedCode());
  }
}

TEST(ExceptionMessage, PlainExceptionHasNoTable) {
  for (const auto& c : kPlainMessages) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.message, messageOf(Exception(c.code)));
  }
}

// The detailed code is module.code: 60.5 for a file that cannot be opened, 4.5 for a Time year
// error and 63.0 for a default base exception.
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

// createMessage uses the given module name and text but the exception's own module number and
// code, and empty text falls back to Unknown error.
TEST(ExceptionMessage, CreateMessageReplacesEmptyTextOnly) {
  const FileException e(12);
  EXPECT_EQ("Gzip: Bad header. (Code: 60.12)", e.createMessage("Gzip", "Bad header."));
  EXPECT_EQ("Gzip: Unknown error (Code: 60.12)", e.createMessage("Gzip", ""));
}

// The hierarchy does not derive from std::exception, so a catch of std::exception lets it pass and
// only a catch of Exception sees it.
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

// With neither a description nor locations, the detailed message is the message itself.
TEST(ExceptionDetails, DefaultHasCodeZeroAndNothingElse) {
  const Exception e;
  EXPECT_EQ(0, e.getCode());
  EXPECT_EQ("", e.getDescription());
  EXPECT_EQ(e.getMessage(), e.getDetailedMessage());
}

// No line end follows the message when there is nothing to add below it.
TEST(ExceptionDetails, WithoutDescriptionOrLocationsEqualsMessageWithoutLineEnd) {
  const TimeException e(TimeException::TM_INPUT);
  EXPECT_EQ("Time: Illegal input format. (Code: 4.10)", e.getDetailedMessage());
}

TEST(ExceptionDetails, DescriptionLineFollowsMessage) {
  const FileException e(Zorvat::FL_EXISTS_NOT, "/tmp/x.conf");
  EXPECT_EQ("/tmp/x.conf", e.getDescription());
  EXPECT_EQ(lines("File: File does not exist. (Code: 60.2)\n  >  (/tmp/x.conf)"),
            e.getDetailedMessage());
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
    // The throw site comes first, and each later layer's location follows after " - " on the same
    // line; the base name keeps its dot before the parenthesised line.
    EXPECT_EQ(lines("File: Unable to write. (Code: 60.12)\n  >  (data.log)\n"
                    "  >  FilePlain.(177) - FilePlain.(107)"),
              e.getDetailedMessage());
  }
}

// An empty description adds no parenthesised line, so the trail follows the message directly.
TEST(ExceptionDetails, TrailWithoutDescription) {
  TimeException e(TimeException::TM_MONTH, "", "DateTime.cpp", 1190);
  EXPECT_EQ(lines("Time: Month out of range: (1 - 12). (Code: 4.6)\n  >  DateTime.(1190)"),
            e.getDetailedMessage());
}

struct ModuleCase {
  const char* source;
  const char* shown;
};

// The name is cut after the last '/' or '\\', then after its last dot, keeping the dot.
// archive.tar.gz shows archive.tar., Makefile stays whole even under a dotted directory, and
// .hidden shrinks to the dot.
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
    EXPECT_EQ(lines(std::string("Exception: Unknown error (Code: 63.1)\n  >  ") + c.shown),
              e.getDetailedMessage());
  }
}

// An empty file name is skipped both in the constructor and in addLocation, while the description
// line still appears.
TEST(ExceptionDetails, EmptySourceFileAddsNoLocation) {
  Exception e(2, "why", "", 5);
  e.addLocation("", 9);
  EXPECT_EQ(lines("Exception: Unknown error (Code: 63.2)\n  >  (why)"), e.getDetailedMessage());
}

// The copy's addLocation leaves the original's trail untouched, while code and description carry
// over.
TEST(ExceptionDetails, CopyHasItsOwnTrail) {
  const FileException first(Zorvat::FL_RENAME, "x", "Lock.cpp", 10);
  FileException copy(first);
  copy.addLocation("Other.cpp", 20);
  EXPECT_EQ(lines("File: Failed to rename. (Code: 60.20)\n  >  (x)\n  >  Lock.(10)"),
            first.getDetailedMessage());
  EXPECT_EQ(lines("File: Failed to rename. (Code: 60.20)\n  >  (x)\n  >  Lock.(10) - Other.(20)"),
            copy.getDetailedMessage());
  EXPECT_EQ(first.getCode(), copy.getCode());
  EXPECT_EQ(first.getDescription(), copy.getDescription());
}

}  // namespace
