/*
 * Runs the handle validator program: the constructor declares the options and parses the command
 * line, then run collects handle names from one folder, validates the --file handle or every
 * "*.conf" file of a --dir folder, and turns each file's errors into JSON. The order inside run
 * matters: names are collected before any file is validated, so validateName can find duplicates,
 * and every result becomes text before it is saved through ResultFile or printed. Unreadable files
 * are gathered in unreadableFiles_ and reported by one exception after the results are out; any
 * other failure ends the run with an exception at once.
 */
#include "tasklint/Tasklint.h"

#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "common/FileOps.h"
#include "common/StringTools.h"
#include "corelib/file/FileTools.h"
#include "services/SystemBase.h"
#include "tasklint/ResultFile.h"
#include "tasklint/SystemName.h"

namespace Zorvat {

namespace {

// One "Error: Invalid file path" line for each path.
Tasklint::Source_BadDir invalidFilePaths(const std::vector<std::string>& paths) {
  std::string lines;
  ZorvatCorelib::ParamStream values;
  // Each path adds one line with its own "%" and one value, in the same order: two paths give two
  // lines and two values.
  for (const std::string& path : paths) {
    if (!lines.empty()) lines += '\n';
    lines += "Error: Invalid file path: \"%\"";
    values << path;
  }
  return Tasklint::Source_BadDir("@tasklint.invalid-paths{" + lines + "};", std::move(values));
}

// On Windows either slash counts as a trailing separator; elsewhere only '/' does.
bool endsWithSeparator(const std::string& path) {
#ifdef _WIN32
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
#else
  return !path.empty() && path.back() == '/';
#endif
}

}  // namespace

#ifdef _WIN32
const char Tasklint::Separator = '\\';
#else
const char Tasklint::Separator = '/';
#endif

Tasklint::Source_BadDir::Source_BadDir(const std::string& message,
                                       ZorvatCorelib::ParamStream values)
    : Exception(message, std::move(values)) {
  name_ = "Source_BadDir";
}
Tasklint::Source_BadDir::~Source_BadDir() = default;

Tasklint::Source_ValidationErr::Source_ValidationErr(const std::string& message)
    : Exception(message) {
  name_ = "Source_ValidationErr";
}
Tasklint::Source_ValidationErr::~Source_ValidationErr() = default;

Tasklint::Tasklint(int argc, char** argv)
    : AppFrame("Tasklint", "Tasklint", "1", "", true, "Zorvat, Inc.") {
  CommandLineC = argc;
  CommandLineV = argv;
  setup();
  if (!construct()) runState_ = kConstructFailed;
  // An option the program does not know must not be passed over: the run would validate
  // something other than what was asked for.
  if (!parseCmd()) runState_ = kConstructFailed;
}

Tasklint::~Tasklint() { destruct(); }

// Declares the five options that parseCmd, called after this in the constructor, checks the
// command line against, along with their help lines. It never fails.
bool Tasklint::construct() {
  appLog_.setName("main");
  appLog_.info("Constructing application");
  ZorvatCorelib::CmdParser& p = cmdParser_;
  p.specifyOptionWithValueArg("File directory", 'f', "file", {});
  p.specifyOptionWithValueArg("Directory", 'd', "dir", {});
  p.specifyOptionWithValueArg("Include duplicate name checking", 'h', "handle-dir", {});
  p.specifyOptionOnlyArg("Save output as a .json file", 's', "save-output");
  p.specifyOptionOnlyArg("Enable file checking", 'e', "enable-file-checking");
  const char* const dirExample =
      "  - E.g. --dir C:\\Program Files\\Zorvat\\Client\\Configuration\\seatpruner\\tasks";
  p.addDocLine("--file <args>");
  p.addDocLine("  - Accepts single argument. Path of the handle file.");
  p.addDocLine(
      "  - E.g. --file "
      "C:\\Program Files\\Zorvat\\Client\\Configuration\\seatpruner\\tasks\\sample_handle.conf");
  p.addDocLine("--dir <args>");
  p.addDocLine(
      "  - Accepts single argument. Directory where handle files are stored to be validated");
  p.addDocLine(dirExample);
  p.addDocLine("--handle-dir <args>");
  p.addDocLine(
      "  - Accepts single argument. Directory where handle files are stored to be checked for "
      "duplicate name");
  p.addDocLine(dirExample);
  p.addDocLine("--save-output");
  p.addDocLine(
      "  - Used for saving a .json output file. The .json file will be saved in the same "
      "directory of the handle file");
  p.addDocLine("  - If not defined, the result will be shown in the console");
  p.addDocLine("--enable-file-checking");
  p.addDocLine(
      "  - If defined, it will validate if the files stated in the handle configuration exists");
  return true;
}

bool Tasklint::destruct() {
  appLog_.info("Ending run");
  return true;
}

int Tasklint::run() {
  const ZorvatCorelib::CmdParser& p = cmdParser_;
  // Starts as the default tasks folder, which is empty without a configuration folder; --dir and
  // then --handle-dir may replace it.
  std::string directory = defaultTasksDir(ZorvatCorelib::SystemBase::getConfDir());
  dirMode_ = false;
  saveOutput_ = p.haveOption("save-output") || p.haveOption('s');
  if (!p.haveOption("enable-file-checking")) validator_.setFilechecking();

  // The names are scanned in --handle-dir, else --dir, else the default tasks folder.
  if (p.haveOption("dir") && !p.getOptionValue("dir", directory)) p.getOptionValue('d', directory);
  if (p.haveOption("handle-dir") && !p.getOptionValue("handle-dir", directory)) {
    p.getOptionValue('h', directory);
  }
  // A folder named for the scan alone must be read: without it the duplicate check would
  // silently not be done. A --dir that is validated as well reports its own failure below, and
  // the default folder may well be absent.
  const bool scanOnly = p.haveOption("handle-dir") || (p.haveOption("dir") && p.haveOption("file"));
  if (!scanHandleNames(directory) && scanOnly) {
    throw Source_BadDir("@tasklint.invalid-dir{Error: Invalid directory path: \"%\"};",
                        ZorvatCorelib::ParamStream() << directory);
  }

  // --file takes precedence; with both options, the --dir folder serves only the name scan.
  if (p.haveOption("file")) {
    if (p.getOptionValue("file", filePath_) || p.getOptionValue('f', filePath_)) validateFile();
  } else if (p.haveOption("dir")) {
    std::string dir;
    if (p.getOptionValue("dir", dir) || p.getOptionValue('d', dir)) validateHandleDir(dir);
  }

  parseResultsToJsonFormat();
  if (saveOutput_) {
    createJsonFiles();
    showSummary();
  } else {
    showResultInConsole();
  }
  // Unreadable files are reported only after every result has been printed or saved, so one bad
  // file costs no other file its result.
  if (!unreadableFiles_.empty()) throw invalidFilePaths(unreadableFiles_);
  return 0;
}

std::string Tasklint::joinPath(const std::string& directory, const std::string& name) {
  if (endsWithSeparator(directory)) return directory + name;
  return directory + Separator + name;
}

std::string Tasklint::defaultTasksDir(const std::string& confDir) {
  if (confDir.empty()) return std::string();
  const std::string conf = endsWithSeparator(confDir) ? confDir : confDir + Separator;
  const std::string dist = conf + "dist" + Separator + "seatpruner" + Separator + "tasks";
  std::error_code ec;
  // The error_code overload treats a missing or unreadable dist folder as absent instead of
  // throwing, so the folder without dist is chosen.
  if (std::filesystem::is_directory(FileOps::systemPath(dist), ec)) return dist;
  return conf + "seatpruner" + Separator + "tasks";
}

bool Tasklint::scanHandleNames(std::string directory) {
  // A validator of its own, so loading the scanned files leaves validator_ alone.
  HandleValidator scanner;
  std::set<std::string> names;
  if (!ZorvatCorelib::FileTools::readDir(directory, "*.conf", &names, nullptr)) return false;
  for (const std::string& name : names) {
    const std::string path = joinPath(directory, name);
    // Passed over, the file would hide a duplicate of its name and the run would end as if
    // there were none.
    if (!scanner.loadHandle(path)) {
      noteUnreadable(path);
      continue;
    }
    std::string handleName;
    scanner.nameScanner(handleName);
    // The multimap keeps every file of a name: three files declaring one name are three entries,
    // and validateName finds each of them.
    handleNames_.emplace(handleName, path);
  }
  return true;
}

void Tasklint::validateHandleDir(const std::string& directory) {
  dirMode_ = true;
  std::set<std::string> names;
  // The listing's result is not checked: a folder that cannot be listed leaves names empty and is
  // reported as having no handle files.
  ZorvatCorelib::FileTools::readDir(directory, "*.conf", &names, nullptr);
  if (names.empty()) {
    throw Source_BadDir(
        "@tasklint.no-handle-files{Error: No configuration files found in source directory: "
        "\"%\"};",
        ZorvatCorelib::ParamStream() << directory);
  }
  for (const std::string& name : names) {
    // filePath_ names the current file for validateLoadedFile, validateName and the result they
    // record.
    filePath_ = joinPath(directory, name);
    // A file that cannot be read (a dangling link, one removed since the listing, one without
    // read permission) must not cost the others their results: the run names it at its end.
    if (validator_.loadHandle(filePath_)) {
      validateLoadedFile();
    } else {
      noteUnreadable(filePath_);
    }
  }
}

void Tasklint::validateFile() {
  if (!validator_.loadHandle(filePath_)) {
    // The run ends here: what the name scan could not read is named with it.
    noteUnreadable(filePath_);
    throw invalidFilePaths(unreadableFiles_);
  }
  validateLoadedFile();
}

void Tasklint::noteUnreadable(const std::string& path) {
  if (std::find(unreadableFiles_.begin(), unreadableFiles_.end(), path) == unreadableFiles_.end()) {
    unreadableFiles_.push_back(path);
  }
}

void Tasklint::validateLoadedFile() {
  try {
    // Any exception from the validator ends the whole run as Source_ValidationErr. run has not
    // reached its output steps, so no result of this run is printed or saved.
    validator_.validate();
  } catch (...) {
    throw Source_ValidationErr("@tasklint.validation-failed{Error: File Validation Failed};");
  }
  validateName();
  results_.push_back(ValidationResult{filePath_, validator_.getErrorList()});
}

bool Tasklint::sameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  // The error_code overload reports failure instead of throwing; when neither path exists, ec is
  // set and the answer is false.
  const bool same = std::filesystem::equivalent(FileOps::systemPath(a), FileOps::systemPath(b), ec);
  return !ec && same;
}

void Tasklint::validateName() {
  const std::string& name = validator_.getHandleName();
  // A file without a handle name is never checked, so it cannot clash.
  if (name.empty()) return;
  const auto range = handleNames_.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) {
    // The scanned entry for this very file is skipped, and every other file with the name adds one
    // error at the name's line. If a.conf and b.conf both declare x, each gets a "Duplicate name
    // with" error naming the other.
    if (sameFile(it->second, filePath_)) continue;
    validator_.addToErrorList("Duplicate name with " + SystemName::toUtf8(it->second),
                              validator_.getNameLine());
  }
}

void Tasklint::parseResultsToJsonFormat() {
  for (const ValidationResult& result : results_) {
    // errorCounts_ and jsonTexts_ are maps keyed by path, so output follows path order, not the
    // order of validation.
    errorCounts_[result.path] = result.errors.size();
    if (result.errors.empty()) {
      // "{}\n" is the text for a file without errors; createJsonFiles compares against it and
      // writes nothing for such a file.
      jsonTexts_[result.path] = "{}\n";
      continue;
    }
    Json::Value errors(Json::arrayValue);
    for (const HandleValidator::Error& error : result.errors) {
      Json::Value entry(Json::objectValue);
      entry["line"] = error.line;
      entry["message"] = error.message;
      errors.append(entry);
    }
    Json::Value document(Json::objectValue);
    // A single file, or any saved file, gets {"Error": [...]}. Console output of a --dir run wraps
    // each list as {"Data": {"Path", "Error"}}, so each printed block names its file.
    if (!dirMode_ || saveOutput_) {
      document["Error"] = errors;
    } else {
      document["Data"]["Path"] = SystemName::toUtf8(result.path);
      document["Data"]["Error"] = errors;
    }
    Json::StyledWriter writer;
    jsonTexts_[result.path] = writer.write(document);
  }
}

std::string Tasklint::jsonPathFor(const std::string& handlePath) {
  static const std::string kSuffix = ".conf";
  const std::size_t nameStart = [&handlePath] {
#ifdef _WIN32
    const std::size_t sep = handlePath.find_last_of("/\\");
#else
    const std::size_t sep = handlePath.rfind('/');
#endif
    return sep == std::string::npos ? 0 : sep + 1;
  }();
  // The length check runs first, so a path shorter than the suffix, such as "a", never reaches
  // compare, which throws out_of_range for a start past the end; "a" gives "a.json".
  if (handlePath.size() - nameStart >= kSuffix.size() &&
      handlePath.compare(handlePath.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0) {
    return handlePath.substr(0, handlePath.size() - kSuffix.size()) + ".json";
  }
  return handlePath + ".json";
}

void Tasklint::createJsonFiles() {
  for (const auto& [path, text] : jsonTexts_) {
    ResultFile json(jsonPathFor(path));
    if (text == "{}\n") {
      // The earlier result stays, but not what a run killed while writing it left beside it.
      json.removeLeftovers();
      continue;
    }
    const std::string& jsonPath = json.path();
    // A failed replace throws at once: files later in path order are not written and no summary is
    // shown.
    if (!json.replace(text)) {
      throw Source_BadDir("@tasklint.create-failed{Error: Failed to create file %};",
                          ZorvatCorelib::ParamStream() << jsonPath);
    }
    createdFiles_.push_back(jsonPath);
  }
}

void Tasklint::showSummary() {
  std::string valid = "Valid Handles: \n";
  std::string invalid = "Invalid Handles: \n";
  std::string created = "Files Created: \n";
  // One error reads "1 error found", three read "3 errors found".
  for (const auto& [path, count] : errorCounts_) {
    if (count == 0) {
      valid += "\t" + path + "\n";
    } else {
      invalid += "\t" + path + " - " +
                 StringTools::toString(static_cast<unsigned long long>(count)) + " error" +
                 (count == 1 ? "" : "s") + " found\n";
    }
  }
  for (const std::string& path : createdFiles_) created += "\t" + path + "\n";
  output(valid + "\n" + invalid + "\n" + created);
}

void Tasklint::showResultInConsole() {
  // Files without errors print as "{}", in path order with the rest.
  for (const auto& [path, text] : jsonTexts_) output(text);
}

}  // namespace Zorvat
