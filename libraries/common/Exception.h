#pragma once

#include <string>
#include <vector>

namespace Zorvat {

// One step of an exception's trail: the base name of a source file with its suffix cut off
// (the '.' stays, so "DateTime.cpp" shows as "DateTime.") and a line in that file.
struct LocationDataT {
  std::string module;
  int line;
};

// Root of the common library's coded exceptions. An exception carries a numeric code, names
// its module by number and name, and collects the source locations it passes on its way out:
// a layer that passes an exception on catches it by value, calls addLocation with its own
// file and line, and throws the copy. Each subclass turns its codes into texts with its own
// table and overrides only getMessage and getModule. Deliberately not derived from
// std::exception, so handlers for standard exceptions let it pass. A plain value: copies own
// all their data.
class Exception {
 public:
  Exception();
  explicit Exception(int code);
  Exception(int code, const std::string& description);
  // An empty sourceFile adds no location. Throw sites pass __FILE__ and __LINE__.
  Exception(int code, const std::string& description, const std::string& sourceFile, int line);
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  virtual ~Exception();

  int getCode() const { return code_; }
  const std::string& getDescription() const { return description_; }
  // Module number and code joined by '.', e.g. "60.5".
  std::string getDetailedCode() const;
  // One line, e.g. "File: File cannot be opened. (Code: 60.5)".
  virtual std::string getMessage() const;
  virtual int getModule() const;
  // The message, then "  >  (description)" and "  >  Mod.(12) - Mod.(34)" on lines of their
  // own when present. No line terminator at the end.
  std::string getDetailedMessage() const;
  void addLocation(const std::string& sourceFile, int line);
  // Builds the message from a module name and the text of the code's table row; an empty
  // text (a code without a row) reads "Unknown error".
  std::string createMessage(const std::string& moduleName, const std::string& text) const;

 private:
  int code_;
  std::vector<LocationDataT> locations_;
  std::string description_;
};

// Codes of TimeException. Reachable as Zorvat::TM_YEAR and as Zorvat::TimeException::TM_YEAR.
enum TimeExceptionCode {
  TM_NONE = 0,
  TM_DAYS = 1,
  TM_HOURS = 2,
  TM_MINUTES = 3,
  TM_SECONDS = 4,
  TM_YEAR = 5,
  TM_MONTH = 6,
  TM_DAY = 7,
  TM_DATETIME = 8,
  TM_ANCIENT = 9,
  TM_INPUT = 10,
};

// Failures of the date and time classes (module 4, "Time").
class TimeException : public Exception {
 public:
  using Exception::Exception;
  using enum TimeExceptionCode;

  std::string getMessage() const override;
  int getModule() const override;
};

// Codes of FileException. 27 has no constant and no text on purpose: the text files throw it
// for a line that fails their line check, and it reads "Unknown error".
enum FileExceptionCode {
  FL_NONE = 0,
  FL_MEM = 1,
  FL_EXISTS_NOT = 2,
  FL_EXISTS = 3,
  FL_IS_OPEN = 4,
  FL_CANNOT_OPEN = 5,
  FL_IS_CLOSED = 6,
  FL_CANNOT_CLOSE = 7,
  FL_ACCESS_COMB = 8,
  FL_CANNOT_READ = 9,
  FL_READ = 10,
  FL_CANNOT_WRITE = 11,
  FL_WRITE = 12,
  FL_FLUSH = 13,
  FL_EOF = 14,
  FL_POSITION = 15,
  FL_CANNOT_UNLOCK = 16,
  FL_CANNOT_LOCK = 17,
  FL_IS_LOCKED = 18,
  FL_CANNOT_COPY = 19,
  FL_RENAME = 20,
  FL_REMOVE = 21,
  FL_CREATE_DIR = 22,
  FL_GET_DIR = 23,
  FL_NO_DIR = 24,
  FL_SPACE = 25,
  FL_ACCESS = 26,
  FL_ERROR = 28,
};

// Failures of the text files and lock files (module 60, "File").
class FileException : public Exception {
 public:
  using Exception::Exception;
  using enum FileExceptionCode;

  std::string getMessage() const override;
  int getModule() const override;
};

// Codes of ConfigException. The table starts at 0 with a real failure: there is no "none" row.
enum ConfigExceptionCode {
  CF_MEM = 0,
  CF_CONF = 1,
  CF_CANNOT_UNCOMPRESS = 2,
};

// Failures of the configuration reader (module 1, "Configuration").
class ConfigException : public Exception {
 public:
  using Exception::Exception;
  using enum ConfigExceptionCode;

  std::string getMessage() const override;
  int getModule() const override;
};

// Codes of IPCException.
enum IPCExceptionCode {
  IC_NONE = 0,
  IC_NO_MESSAGE_FILE = 1,
  IC_CANNOT_CREATE_COMM = 2,
  IC_NOT_SENDER = 3,
  IC_NOT_RECEIVER = 4,
  IC_CANNOT_SEND = 5,
  IC_CANNOT_RECEIVE = 6,
  IC_MEM = 7,
};

// Failures of inter-process messages (module 4, "IPC"). Only a platform layer with mailslot
// messaging throws it.
class IPCException : public Exception {
 public:
  using Exception::Exception;
  using enum IPCExceptionCode;

  std::string getMessage() const override;
  int getModule() const override;
};

// Codes of JobException.
enum JobExceptionCode {
  JB_NONE = 0,
  JB_NEVER_STARTED = 1,
  JB_UNABLE_TO_START = 2,
  JB_UNABLE_TO_TERMINATE = 3,
  JB_STILL_RUNNING = 4,
  JB_UNKNOWN_ERROR = 5,
  JB_MEM = 6,
  JB_PROCESS = 7,
  JB_THREAD = 8,
  JB_NO_COMMAND_NAME = 9,
};

// Failures of external processes (module 61, "Job"). The throw site's own text, e.g. the
// reason a fork failed, is the description and shows only in the detailed message.
class JobException : public Exception {
 public:
  using Exception::Exception;
  using enum JobExceptionCode;

  std::string getMessage() const override;
  int getModule() const override;
};

// Codes of SeatrakException. 12 has no constant and no text: the data-log writer throws it
// when the digest refuses data, and it reads "Unknown error". 13 names a path that the system
// would answer as missing because it is longer than the system takes.
enum SeatrakExceptionCode {
  ST_NONE = 0,
  ST_UNKNOWN = 1,
  ST_WRONG_LM = 2,
  ST_BAD_OUTPUT = 3,
  ST_FEATURE_ENTRY_MISMATCH = 4,
  ST_NO_SERVER = 5,
  ST_STAT_NOT_FOUND = 6,
  ST_OUTPUTWRITER = 7,
  ST_CORRUPT_LICENSE_FILE = 8,
  ST_WORKING_DIR = 9,
  ST_PREMATURE_FINALIZE = 10,
  ST_OUT_OF_MEMORY = 11,
  ST_PATH_TOO_LONG = 13,
};

// The poller's own failures (module 12, "Seatrak"): report parsers, licence types and the
// data-log writer.
class SeatrakException : public Exception {
 public:
  using Exception::Exception;
  using enum SeatrakExceptionCode;

  std::string getMessage() const override;
  int getModule() const override;
};

}  // namespace Zorvat
