#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

// The logs that a run of the built poller must leave on every platform, kept as fixtures in
// tests/data/runlogs/ and compared by the end-to-end tests of each platform: a change of the
// output on one platform fails there and on the other alike. A scenario <name> has three files:
//   <name>.conf    seatrak.conf, with "@TOOL@" for the fake status tool's path, "@REPORTS@" for
//                  tests/data/reports and "@ROOT@" for the installation's root (see
//                  Installation::resolve)
//   <name>.data    the data log's body (without its check line), masked
//   <name>.status  the status log, masked
// The fixtures are compared byte for byte, so git keeps their line feeds (see the folder's
// .gitattributes).
namespace SeatrakTest {

// A file of tests/data/runlogs/, as it stands.
inline std::string runLogFixture(const std::string& name) {
  return ZorvatTest::readFile(testsDir() + "/data/runlogs/" + name);
}

// The configuration of a scenario for a run whose status tool is tool; "@ROOT@" is left for
// the installation.
inline std::string runConfiguration(const std::string& scenario, const std::string& tool) {
  std::string reports = testsDir() + "/data/reports";
  // Configuration text takes '\\' as an escape.
  std::replace(reports.begin(), reports.end(), '\\', '/');
  std::string text = runLogFixture(scenario + ".conf");
  const struct {
    const char* placeholder;
    const std::string& value;
  } fills[] = {{"@TOOL@", tool}, {"@REPORTS@", reports}};
  for (const auto& fill : fills) {
    const std::string placeholder = fill.placeholder;
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + fill.value.size())) {
      text.replace(at, placeholder.size(), fill.value);
    }
  }
  return text;
}

// Scenarios whose configuration names things beyond ASCII, in UTF-8: a product name that takes
// in the folder of the licence file, a server name, the folder of the status tool. Each keeps
// to the letters of some code pages, so that a Windows system of such a code page can run it
// from a configuration saved in the code page as well.
struct NamesScenario {
  const char* scenario;
  const char* toolFolder;     // below the installation's root; the tool is "lmstat" in it
  const char* licenseFolder;  // below the root; the licence file is "site.lic" in it
  const char* serverName;     // seatrak.server-name
  const char* statusLog;      // the status log's name in Data/
};

inline const NamesScenario kNamesScenarios[] = {
    {"flex-utf8-names",
     "Lizenz\xc3\xbc"
     "berwachung",
     "Lizenzen_M\xc3\xbcnchen", "K\xc3\xb6ln",
     "status-site-CAD_M\xc3\xbcller_Lizenzen_M\xc3\xbcnchen_K\xc3\xb6ln.log"},
    // Shift-JIS writes none of these letters with the byte of '\' as its second.
    {"flex-utf8-names-japanese",
     "\xe3\x83\xa9\xe3\x82\xa4\xe3\x82\xbb\xe3\x83\xb3\xe3\x82\xb9\xe7\xae\xa1\xe7\x90\x86",
     "\xe3\x83\xa9\xe3\x82\xa4\xe3\x82\xbb\xe3\x83\xb3\xe3\x82\xb9", "\xe6\x9d\xb1\xe4\xba\xac",
     "status-site-CAD_\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf_\xe3\x83\xa9\xe3\x82\xa4\xe3\x82\xbb"
     "\xe3\x83\xb3\xe3\x82\xb9_\xe6\x9d\xb1\xe4\xba\xac.log"},
};

// The value of a header line of a log (key "\n@poller.lmstat=" or "\npoller-lmstat="), or
// "<none>".
inline std::string headerValue(const std::string& log, const std::string& key) {
  const std::size_t at = log.find(key);
  if (at == std::string::npos) return "<none>";
  const std::size_t start = at + key.size();
  return log.substr(start, log.find('\n', start) - start);
}

namespace RunLogMask {

// Header lines of data logs and status logs whose values name this machine, this run, the
// tool's path or a time: they differ from run to run and from machine to machine, the rest of
// a log does not.
inline const char* const kVaryingKeys[] = {
    "@seatrak.log.time=", "@polling.start=", "@server.ip=", "@client.name=",
    "@poller.lmstat=",    "@poller.cc=",     "time=",       "server-ip=",
    "client-name=",       "poller-lmstat=",  "expires="};

inline std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

inline std::string joined(const std::vector<std::string>& parts, char separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) text += separator;
    text += parts[i];
  }
  return text;
}

}  // namespace RunLogMask

// Each line of text with its varying value replaced by "#": header lines by their key, entry
// records (22 fields) in their start-time field, status-log entries in theirs. Line ends are
// kept as they are, so that a carriage return still shows.
inline std::string masked(const std::string& text) {
  std::string result;
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    lineEnd = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    std::string line = text.substr(lineStart, lineEnd - lineStart);
    const std::string ending = line.back() == '\n' ? "\n" : "";
    if (!ending.empty()) line.pop_back();
    bool done = false;
    for (const char* key : RunLogMask::kVaryingKeys) {
      if (!done && startsWith(line, key)) {
        line = std::string(key) + "#";
        done = true;
      }
    }
    if (!done && startsWith(line, "1:")) {
      std::vector<std::string> fields = RunLogMask::split(line, ':');
      if (fields.size() == 22) fields[18] = "#";
      line = RunLogMask::joined(fields, ':');
    } else if (!done && startsWith(line, "entry=")) {
      std::vector<std::string> fields = RunLogMask::split(line, ':');
      if (fields.size() == 8) fields[6] = "#";
      line = RunLogMask::joined(fields, ':');
    }
    result += line + ending;
    lineStart = lineEnd;
  }
  return result;
}

}  // namespace SeatrakTest
