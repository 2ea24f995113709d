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

}  // namespace Zorvat
