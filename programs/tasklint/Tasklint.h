#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "appframe/AppFrame.h"
#include "corelib/base/Exception.h"
#include "corelib/base/ParamStream.h"
#include "tasklint/HandleValidator.h"

namespace Zorvat {

// The handle-file validator program: checks the handle file named by --file, or every "*.conf"
// file of the --dir folder, with one HandleValidator; reports handle names that another handle
// file of the scanned folder declares too; and prints each file's errors as JSON, or with
// --save-output writes them into a ".json" file beside each handle file that has errors and
// prints a summary. Errors found in handle files are results; only a failure to read or write
// ends the run with an exception (exit code 4 through AppFrame::runApp). A file of the --dir
// folder that cannot be read ends it so only once the other files are reported.
//
// One object per program run, built by the entry from the command line, then configured and run
// once through the framework.
class Tasklint : public ZorvatCorelib::AppFrame {
 public:
  // A path that cannot be read or written, or a folder without handle files.
  class Source_BadDir : public ZorvatCorelib::Exception {
   public:
    Source_BadDir(const std::string& message, ZorvatCorelib::ParamStream values);
    ~Source_BadDir() override;
  };
  // The validator itself failed on a file.
  class Source_ValidationErr : public ZorvatCorelib::Exception {
   public:
    explicit Source_ValidationErr(const std::string& message);
    ~Source_ValidationErr() override;
  };

  struct ValidationResult {
    std::string path;
    std::vector<HandleValidator::Error> errors;
  };

  // Joins a folder and a file name.
  static const char Separator;

  // Declares the options and parses the command line. A command line that does not parse, or a
  // failed set-up, leaves the run state kConstructFailed; help, version and revision leave
  // kInfoShown.
  Tasklint(int argc, char** argv);
  ~Tasklint() override;

  bool construct() override;
  bool destruct() override;
  // The whole validation; returns 0, every failure leaves as an exception.
  int run() override;

  void validateFile();
  void validateHandleDir(const std::string& directory);
  // Collects the handle name of every "*.conf" file of the folder, and notes each one that
  // cannot be read; false, with none collected, when the folder cannot be listed (missing, no
  // folder, unreadable).
  bool scanHandleNames(std::string directory);
  void validateName();
  void parseResultsToJsonFormat();
  void createJsonFiles();
  void showSummary();
  void showResultInConsole();

  // Where the result of a handle file is saved: its name's ".conf" suffix becomes ".json";
  // a name without it gets ".json" appended. "/t/p.conf/h.conf" gives "/t/p.conf/h.json".
  static std::string jsonPathFor(const std::string& handlePath);
  // The tasks folder below the configuration folder: "<conf>/dist/seatpruner/tasks" when that
  // folder exists, else "<conf>/seatpruner/tasks"; "" without a configuration folder.
  static std::string defaultTasksDir(const std::string& confDir);
  // Whether two paths name the same file, however they are written.
  static bool sameFile(const std::string& a, const std::string& b);

 private:
  // The folder, the separator (unless the folder ends with one) and the name.
  static std::string joinPath(const std::string& directory, const std::string& name);
  // validateFile once the validator has loaded filePath_.
  void validateLoadedFile();
  // Adds the path to unreadableFiles_ unless it is there: a --dir folder is scanned as well.
  void noteUnreadable(const std::string& path);

  std::multimap<std::string, std::string> handleNames_;  // handle name -> file path
  std::map<std::string, std::uint64_t> errorCounts_;
  std::map<std::string, std::string> jsonTexts_;
  bool dirMode_ = false;
  bool saveOutput_ = false;
  std::string filePath_;
  HandleValidator validator_;
  std::list<ValidationResult> results_;
  std::vector<std::string> createdFiles_;
  // Handle files that could not be read (of the scanned folder, the --dir folder, --file), in
  // the order met, each once; named when the run ends.
  std::vector<std::string> unreadableFiles_;
};

}  // namespace Zorvat
