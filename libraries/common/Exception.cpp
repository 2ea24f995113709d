/*
 * Turns a coded exception into readable text. Each subclass's getMessage looks its code up in its
 * own table with lookUp and hands the row to createMessage, which adds the module name and the
 * detailed code from the virtual getModule. getDetailedMessage builds on getMessage and appends
 * the description and the location trail that addLocation gathers as the exception is passed on.
 * It joins the parts with the platform's line terminator.
 */
#include "common/Exception.h"

#include <cstddef>
#include <utility>

namespace Zorvat {

namespace {

#ifdef _WIN32
// Line terminator between the parts of getDetailedMessage; each platform uses its own.
const char kLineEnd[] = "\r\n";
#else
const char kLineEnd[] = "\n";
#endif

// Rows are indexed by code, so their order must follow TimeExceptionCode: row 5 is the text of
// TM_YEAR, and a new code needs its row at the matching index.
const char* const kTimeTexts[] = {
    "No exception!",
    "Days out of range: (0 - 24,855).",
    "Hours out of range: (0-23).",
    "Minutes out of range: (0-59).",
    "Seconds out of range: (0-59).",
    "Year out of range: (1970 - 2037).",
    "Month out of range: (1 - 12).",
    "Day out of range: (1 - days of the month in question).",
    "Illegal date and/or time.",
    "Illegal date/time. Cannot have date before 01.01.1970 0:00:00!",
    "Illegal input format.",
};

// Index 27 is empty: that code has no text of its own.
const char* const kFileTexts[] = {
    "No exception!",
    "Insufficient memory available.",
    "File does not exist.",
    "File already exists.",
    "File is open.",
    "File cannot be opened.",
    "File is closed.",
    "Unable to close file.",
    "Illegal combination of access flaggs.",
    "File is not opened for reading.",
    "Unable to read.",
    "File is not opened for writing.",
    "Unable to write.",
    "Unable to flush buffer.",
    "End of file.",
    "Illegal position.",
    "Unable to unlock file.",
    "Unable to lock file.",
    "Someone else has locked the file.",
    "Unable to copy file.",
    "Failed to rename.",
    "Failed to remove.",
    "Failed to create directory.",
    "Failed to get current directory.",
    "Not a directory.",
    "Unable to obtain free disk space.",
    "Unable to access file.",
    "",
    "An error occured. (No changes made.)",
};

const char* const kConfigTexts[] = {
    "Out of memory.",
    "Error in conf file.",
    "Unable to decompress buffer.",
};

const char* const kIPCTexts[] = {
    "No exception!",
    "Cannot find message file for IPC.",
    "Unable to create communication channel.",
    "Receiver cannot send.",
    "Sender cannot receive.",
    "Unable to send message.",
    "Unable to receive messages.",
    "Out of memory.",
};

const char* const kJobTexts[] = {
    "No exception!",
    "The job was never started. execute() missing or failed",
    "Unable to start the job. Consult OS error code for more details.",
    "Unable to terminate the job. Consult OS error code for more details.",
    "The job is still running. This is not compatible with this method.",
    "An unknown error occured. Consult OS error code and contact developer.",
    "Out of memory.",
    "Unable to access external process.",
    "Unable to access thread in external process.",
    "Command name empty, cannot create process object.",
};

// The last row has no full stop, unlike the other tables' memory rows.
const char* const kSeatrakTexts[] = {
    "No exception!",
    "Unknown exception.",
    "Didn't get expected output from license manager.",
    "The output from the license manager is not correct.",
    "Read entries does not belong to the first feature listed below.",
    "In output from license manager: Entries are listed without server.",
    "StatCommand not found.",
    "No output writer has been created.",
    "The license file is corrupt.",
    "Working dir does not exist or cannot be accessed.",
    "The finalize method was called before any data were logged.",
    "Out of memory",
    "",
    "Path is too long for the system.",
};

// The row of a code, or "" for a code the table does not cover (negative codes included).
template <std::size_t N>
const char* lookUp(const char* const (&table)[N], int code) {
  // The negative check comes first, so the cast to size_t never turns a negative code into a huge
  // index. N is deduced from the table, so adding a row widens the range by itself. FileException
  // code 27 passes the check and gets its empty row, the same text an out-of-range code gets.
  if (code < 0 || static_cast<std::size_t>(code) >= N) return "";
  return table[code];
}

}  // namespace

// Code 0 with no description. The base getMessage passes an empty text, so it reads "Exception:
// Unknown error (Code: 63.0)".
Exception::Exception() : code_(0) {}

Exception::Exception(int code) : code_(code) {}

Exception::Exception(int code, const std::string& description)
    : code_(code), description_(description) {}

Exception::Exception(int code, const std::string& description, const std::string& sourceFile,
                     int line)
    : code_(code), description_(description) {
  // The throw site becomes the first entry of the trail, and each layer that passes the exception
  // on appends its own after it.
  addLocation(sourceFile, line);
}

Exception::~Exception() = default;

std::string Exception::getDetailedCode() const {
  // getModule is virtual, so the subclass's number leads: a TimeException with TM_YEAR (5) gives
  // "4.5".
  return std::to_string(getModule()) + "." + std::to_string(code_);
}

std::string Exception::getMessage() const { return createMessage("Exception", ""); }

int Exception::getModule() const { return 63; }

std::string Exception::getDetailedMessage() const {
  std::string message = getMessage();
  // Both extras are optional; with no description and no locations the result equals getMessage.
  if (!description_.empty()) {
    message += kLineEnd;
    message += "  >  (";
    message += description_;
    message += ")";
  }
  if (!locations_.empty()) {
    message += kLineEnd;
    message += "  >  ";
    // Entries come out in the order they were added, the throw site first and the outermost layer
    // last.
    for (std::size_t i = 0; i < locations_.size(); ++i) {
      if (i > 0) message += " - ";
      message += locations_[i].module;
      message += "(";
      message += std::to_string(locations_[i].line);
      message += ")";
    }
  }
  return message;
}

void Exception::addLocation(const std::string& sourceFile, int line) {
  // An empty name adds nothing; no placeholder entry is stored.
  if (sourceFile.empty()) return;
  // Both separators are searched, so a path such as "a\b/Job.cpp" keeps "Job.cpp". A name with
  // neither separator stays whole.
  const std::size_t slash = sourceFile.find_last_of("/\\");
  std::string module = slash == std::string::npos ? sourceFile : sourceFile.substr(slash + 1);
  // Only the suffix goes; the '.' in front of it stays in the trail.
  const std::size_t dot = module.rfind('.');
  // rfind takes the last dot, so "a.b.cpp" becomes "a.b.". A name with no dot, such as "Makefile",
  // is kept whole.
  if (dot != std::string::npos) module.erase(dot + 1);
  locations_.push_back(LocationDataT{std::move(module), line});
}

std::string Exception::createMessage(const std::string& moduleName, const std::string& text) const {
  return moduleName + ": " + (text.empty() ? std::string("Unknown error") : text) +
         " (Code: " + getDetailedCode() + ")";
}

std::string TimeException::getMessage() const {
  // E.g. TM_YEAR yields "Time: Year out of range: (1970 - 2037). (Code: 4.5)".
  return createMessage("Time", lookUp(kTimeTexts, getCode()));
}

int TimeException::getModule() const { return 4; }

std::string FileException::getMessage() const {
  return createMessage("File", lookUp(kFileTexts, getCode()));
}

int FileException::getModule() const { return 60; }

std::string ConfigException::getMessage() const {
  return createMessage("Configuration", lookUp(kConfigTexts, getCode()));
}

int ConfigException::getModule() const { return 1; }

std::string IPCException::getMessage() const {
  return createMessage("IPC", lookUp(kIPCTexts, getCode()));
}

int IPCException::getModule() const { return 4; }

std::string JobException::getMessage() const {
  return createMessage("Job", lookUp(kJobTexts, getCode()));
}

int JobException::getModule() const { return 61; }

std::string SeatrakException::getMessage() const {
  return createMessage("Seatrak", lookUp(kSeatrakTexts, getCode()));
}

int SeatrakException::getModule() const { return 12; }

}  // namespace Zorvat
