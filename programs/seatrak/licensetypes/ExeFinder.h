#pragma once

#include <map>
#include <string>

#include "common/SmartPointer.h"
#include "logconf/LoggerUnit.h"
#include "seatrak/licensetypes/AppMappings.h"

namespace Zorvat {

// Names the application an executable belongs to, from the version resource of the file
// (file description, else product name), steered by the application mappings, and caches
// what it read per path (letter case ignored) for its whole life:
//
//   ExeFinder finder(logger);
//   finder.setMappings(table);
//   finder.getApplicationName("C:\\Program Files\\Acme\\ACMEEDIT.EXE");   // "Acme Editor"
//
// Version resources exist only on Windows; elsewhere every file is named by its file name.
// One thread at a time.
class ExeFinder {
 public:
  // What is known of one executable.
  struct FileRecord {
    // With its extension.
    std::string fileName;
    std::string productName;
    std::string fileDescription;
    std::string fileVersion;
    std::string applicationName;
  };

  // The application name of an empty path.
  static const char* const kUndefined;
  // The application name of an executable of the ignore section.
  static const char* const kIgnored;

  explicit ExeFinder(const SmartPointer<LoggerUnit>& logger);
  virtual ~ExeFinder();
  ExeFinder(const ExeFinder&) = delete;
  ExeFinder& operator=(const ExeFinder&) = delete;

  // Replaces the mapping table with a copy of table.
  void setMappings(const AppMappingTable& table);
  // The logger unit of the version reader's messages (null: none).
  static void setVersionLogger(const SmartPointer<LoggerUnit>& logger);

  // The application name of the executable at path; kUndefined for an empty path, kIgnored
  // for an executable of the ignore section.
  std::string getApplicationName(const std::string& path);
  // Fills product name, file description and file version of record from the version
  // resource of the file; false when it has none (or cannot be read).
  static bool readVersionInfo(FileRecord& record, const std::string& path);

  // ---- The steps of the naming, for the tests.
  // Sets record.applicationName from the record's texts and the mapping table.
  void resolveApplicationName(FileRecord& record) const;
  // A description without a trailing "application" or "application file" (and the blanks
  // before it); "" for a text without any ASCII letter.
  static std::string cleanDescription(const std::string& text);
  // Removes the prefixes of NT object paths that the file functions do not take.
  static std::string normalisePath(const std::string& path);
  // The last component of a path with '\' or '/' separators.
  static std::string baseNameOf(const std::string& path);
  // How many files were read since construction (cache misses).
  int getFilesRead() const { return filesRead_; }

 private:
  void log(int level, const char* format, ParamStream params) const;

  // ---- Platform part: the file-system redirection of a 32-bit process on 64-bit Windows,
  // which would show it another system folder than the one the path names.
  static void* openPlatform();
  static void closePlatform(void* module);
  // true when the redirection was switched off and must be reverted with previous.
  static bool disableRedirection(void*& previous);
  static void revertRedirection(void* previous);

  std::map<std::string, FileRecord> cache_;
  AppMappingTable mappings_;
  void* kernel32_ = nullptr;
  SmartPointer<LoggerUnit> logger_;
  int filesRead_ = 0;

  static SmartPointer<LoggerUnit> versionLogger_;
};

}  // namespace Zorvat
