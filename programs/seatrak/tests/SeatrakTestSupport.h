#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/Exception.h"
#include "seatrak/LicenseTypeRegistry.h"
#include "seatrak/Seatrak.h"
#include "testsupport/TestSupport.h"
#ifdef _WIN32
#include "testsupport/win32/TestRegistry.h"
#endif

namespace SeatrakTest {

// The root of the source tree.
inline std::string sourceDir() {
  if (const char* source = std::getenv("ZORVAT_SOURCE_DIR")) return source;
  const std::string here = __FILE__;
  return here.substr(0, here.rfind("/programs/seatrak/tests/"));
}

// The tests folder of the source tree, as an absolute path: the poller runs in its
// installation, so every path it is given must be absolute. Written with '/' on Windows too,
// as it goes into configuration text, whose quoted values take '\\' as an escape.
inline std::string testsDir() {
  std::string path = std::filesystem::absolute(sourceDir() + "/programs/seatrak/tests")
                         .lexically_normal()
                         .string();
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}
// A report fixture of tests/data/reports/<folder>/.
inline std::string reportPath(const std::string& folder, const std::string& name) {
  return testsDir() + "/data/reports/" + folder + "/" + name;
}

// A seatrak installation in a temporary folder, laid out as an administrator would set one
// up: the settings store (zorvat.conf, named by ZORVAT_ENV), Configuration/ with seatrak.conf
// and the message catalogue, Log/, Data/ (the working directory), temp/, bin/ with the fake
// licence server of examples/, and licenses/. "@ROOT@" in configuration text stands for the
// root folder with its trailing '/'.
class Installation {
 public:
  // The root is written with '/' on Windows too: it goes into configuration text, whose
  // quoted values take '\\' as an escape.
  Installation() : root_(withSlashes(dir_.path()) + "/") {
    for (const char* folder : {"Configuration", "Log", "Data", "temp", "bin", "licenses"}) {
      std::filesystem::create_directories(root_ + folder);
    }
    std::filesystem::copy(sourceDir() + "/programs/seatrak/LogMessages",
                          root_ + "Configuration/LogMessages",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(sourceDir() + "/examples/fake-lmutil", root_ + "bin/fake-lmutil");
    settings_ = "InstallDir:string=" + root_ + "\nConfigurationDir:string=" + root_ +
                "Configuration/\nStartupLogDir:string=" + root_ + "Log/\n";
    writeSettings();
  }

  static std::string withSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + relative; }
  // Where the settings store is, the value of ZORVAT_ENV: the file zorvat.conf on Linux; on
  // Windows, whose store is the registry, a key of the installation's own below
  // HKEY_LOCAL_MACHINE.
  std::string settingsFile() const {
#ifdef _WIN32
    return settingsKey_.path();
#else
    return root_ + "zorvat.conf";
#endif
  }

  // Replaces the settings store's lines.
  void setSettings(const std::string& lines) {
    settings_ = lines;
    writeSettings();
  }
  // Appends one settings-store line ("key:string=value").
  void addSetting(const std::string& line) {
    settings_ += line + "\n";
    writeSettings();
  }
  // The text with "@ROOT@" replaced by the root.
  std::string resolve(const std::string& text) const {
    std::string resolved = text;
    for (std::size_t at = resolved.find("@ROOT@"); at != std::string::npos;
         at = resolved.find("@ROOT@", at + root_.size())) {
      resolved.replace(at, 6, root_);
    }
    return resolved;
  }
  void writeConfiguration(const std::string& text) const {
    ASSERT_TRUE(ZorvatTest::writeFile(root_ + "Configuration/seatrak.conf", resolve(text)));
  }
  // Copies the example licence file to licenses/<folder>/license.dat and gives its path.
  std::string addLicenseFile(const std::string& folder) const {
    std::filesystem::create_directories(root_ + "licenses/" + folder);
    const std::string target = root_ + "licenses/" + folder + "/license.dat";
    std::filesystem::copy_file(sourceDir() + "/examples/license.dat", target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
  }

  // The files of a folder of the installation whose names end in suffix, in name order.
  std::vector<std::string> files(const std::string& folder, const std::string& suffix) const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(root_ + folder)) {
      const std::string name = entry.path().filename().string();
      if (name.size() >= suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        found.push_back(entry.path().string());
      }
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  // The closed data log in Data/ whose name holds ".<type>."; "" when there is none, and a
  // test failure when there are two.
  std::string dataLogOf(const std::string& type) const {
    std::string found;
    for (const std::string& log : files("Data", ".data")) {
      if (std::filesystem::path(log).filename().string().find("." + type + ".") ==
          std::string::npos) {
        continue;
      }
      EXPECT_TRUE(found.empty()) << "two data logs of " << type;
      found = ZorvatTest::readFile(log);
    }
    return found;
  }
  // Everything the run logged.
  std::string logText() const {
    std::string text;
    for (const std::string& file : files("Log", ".log")) text += ZorvatTest::readFile(file);
    return text;
  }

 private:
#ifdef _WIN32
  void writeSettings() const { ASSERT_TRUE(settingsKey_.setEntries(settings_)); }
#else
  void writeSettings() const { ASSERT_TRUE(ZorvatTest::writeFile(settingsFile(), settings_)); }
#endif

  ZorvatTest::TempDir dir_;
  std::string root_;
  std::string settings_;
#ifdef _WIN32
  ZorvatTest::TestRegistryKey settingsKey_{"HKEY_LOCAL_MACHINE"};
#endif
};

// The line terminator between the parts of an exception's detailed message: the platform's.
#ifdef _WIN32
inline const std::string kDetailLineEnd = "\r\n";
#else
inline const std::string kDetailLineEnd = "\n";
#endif

// The exit status of a run of the built seatrak that did not start, the same on both systems.
constexpr int kRunNotStarted = 255;

inline bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}
inline bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The text with every line feed made the line end given: "\r" or "\r\n".
inline std::string withLineEnds(const std::string& text, const std::string& end) {
  std::string result;
  for (const char c : text) {
    if (c == '\n') {
      result += end;
    } else {
      result += c;
    }
  }
  return result;
}

// One entry under seatrak.license-types; body holds its further keys.
inline std::string entry(const std::string& name, const std::string& type,
                         const std::string& body) {
  return "    " + name + " () = \"\" {\n      type (String) = \"" + type + "\" { }\n" + body +
         "    }\n";
}

// The keys of an active entry that runs the fake licence server of the installation.
inline std::string activeEntryKeys(const std::string& arguments = "lmstat -a") {
  return "      active (Bool) = \"true\" { }\n"
         "      status-command (FileName) = \"@ROOT@bin/fake-lmutil\" {\n"
         "        arguments (String) = \"" +
         arguments + "\" { }\n      }\n";
}

// A whole seatrak.conf: the installation's folders, the working directory, further
// "seatrak." keys and the entries.
inline std::string configuration(const std::string& entries, const std::string& seatrakKeys = "") {
  return "Zorvat () = \"\" {\n"
         "  directories () = \"\" {\n"
         "    conf (DirName) = \"@ROOT@Configuration\" { }\n"
         "    log (DirName) = \"@ROOT@Log\" { }\n"
         "  }\n"
         "}\n"
         "seatrak () = \"\" {\n"
         "  working-dir (DirName) = \"@ROOT@Data\" { }\n"
         "  temp-file (FileName) = \"@ROOT@temp/Seatrak.tmp\" { }\n" +
         seatrakKeys + "  license-types () = \"\" {\n" + entries + "  }\n}\n";
}

// A configuration made by configuration() with another working-dir value.
inline std::string withWorkingDir(std::string text, const std::string& dir) {
  const std::string usual = "\"@ROOT@Data\"";
  text.replace(text.find(usual), usual.size(), "\"" + dir + "\"");
  return text;
}

// A command line as argc/argv; the words stay alive with the object.
class CommandLine {
 public:
  explicit CommandLine(std::vector<std::string> words) : words_(std::move(words)) {
    words_.insert(words_.begin(), "seatrak");
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// A calendar clock that stands still until something sleeps on it.
class FakeClock : public Zorvat::Clock {
 public:
  explicit FakeClock(std::int64_t seconds) : milliseconds_(seconds * 1000) {
    previous_ = Zorvat::Clock::install(this);
  }
  ~FakeClock() override { Zorvat::Clock::install(previous_); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  std::int64_t time() override { return milliseconds_ / 1000; }
  void sleep(std::uint64_t milliseconds) override {
    milliseconds_ += static_cast<std::int64_t>(milliseconds);
  }

 private:
  std::int64_t milliseconds_;
  Zorvat::Clock* previous_ = nullptr;
};

// What the probe licence types did, for every probe of the process.
struct ProbeRecord {
  struct Poll {
    std::string type;
    std::int64_t time;
  };
  static inline std::vector<Poll> polls;
  static inline int destroyed = 0;
  // Behaviour of the next probes.
  static inline bool buildFails = false;
  // 1: the build throws a standard exception, 2: a poller exception.
  static inline int buildThrows = 0;
  static inline bool parseFails = false;
  // After each update the probe's next poll lies a day ahead.
  static inline bool neverDueAgain = false;
  // The build reads a status, as the report parsers' builds do, and fails when that fails.
  static inline bool buildPolls = false;
  // This many status runs fail before the next one succeeds.
  static inline int failingStatusRuns = 0;
  // Called at each status run of a probe, after the run is added to polls.
  static inline std::function<void()> atStatusRun;

  static void reset() {
    polls.clear();
    destroyed = 0;
    buildFails = false;
    buildThrows = 0;
    parseFails = false;
    neverDueAgain = false;
    buildPolls = false;
    failingStatusRuns = 0;
    atStatusRun = nullptr;
  }
};

// A licence type of the tests, installed in the type table in place of a real class: it runs
// no status tool, builds an empty data structure and opens its settings to the tests.
class Probe : public Zorvat::LicenseType {
 public:
  explicit Probe(const std::string& name) { typeName_ = name; }
  Probe(const Probe& other) : LicenseType(other), offline(other.offline) {}
  ~Probe() override { ++ProbeRecord::destroyed; }

  bool buildDataStructure() override {
    if (ProbeRecord::buildThrows == 1) throw std::runtime_error("probe");
    if (ProbeRecord::buildThrows == 2) {
      throw Zorvat::SeatrakException(Zorvat::ST_UNKNOWN, "probe build", "ProbeType.cpp", 7);
    }
    if (ProbeRecord::buildFails) return false;
    if (ProbeRecord::buildPolls) {
      poll(false);
      return !statusFailed_;
    }
    return true;
  }
  bool runStatusCommand(std::string& output) override {
    ProbeRecord::polls.push_back({typeName_, Zorvat::DateTime().getInternalTime()});
    if (ProbeRecord::atStatusRun) ProbeRecord::atStatusRun();
    if (ProbeRecord::failingStatusRuns > 0) {
      --ProbeRecord::failingStatusRuns;
      return false;
    }
    output = "probe report";
    return true;
  }
  void parseStatusOutput() override {
    if (ProbeRecord::parseFails) {
      throw Zorvat::SeatrakException(Zorvat::ST_WRONG_LM, "", __FILE__, __LINE__);
    }
  }
  void update() override {
    LicenseType::update();
    if (ProbeRecord::neverDueAgain) {
      nextPollTime_ = Zorvat::DateTime() + Zorvat::TimeSpan(std::int64_t{86400});
    }
  }

  using LicenseType::completeLogDir_;
  using LicenseType::featuresAsIncrements_;
  using LicenseType::inputDataMode_;
  using LicenseType::interval_;
  using LicenseType::maxLicensesTokenBased_;
  using LicenseType::offset_;
  using LicenseType::servers_;
  using LicenseType::statusArguments_;
  using LicenseType::statusCommand_;
  using LicenseType::statusLogBase_;
  using LicenseType::testRun_;
  using LicenseType::timeout_;
  using LicenseType::tokenBased_;
  using LicenseType::writer_;
  bool offline = false;
};

template <std::size_t N>
struct TypeName {
  constexpr TypeName(const char (&text)[N]) { std::copy_n(text, N, value); }
  char value[N];
};

template <TypeName kName>
class NamedProbe : public Probe {
 public:
  NamedProbe() : Probe(kName.value) {}
};

template <TypeName kName>
Zorvat::LicenseType* makeProbe() {
  return new NamedProbe<kName>();
}
template <TypeName kName>
Zorvat::LicenseType* copyProbe(const Zorvat::LicenseType& other) {
  return new NamedProbe<kName>(static_cast<const NamedProbe<kName>&>(other));
}
inline void setProbeOffline(Zorvat::LicenseType& object) {
  static_cast<Probe&>(object).offline = true;
}

// Puts a probe in place of the class of a type name of the table.
template <TypeName kName>
void installProbe(bool withOfflineVariant = false) {
  const Zorvat::LicenseTypeClass* row = Zorvat::LicenseTypeRegistry::find(kName.value);
  ASSERT_NE(nullptr, row) << kName.value;
  Zorvat::LicenseTypeRegistry::install({kName.value, row->key, &makeProbe<kName>, &copyProbe<kName>,
                                        nullptr, withOfflineVariant ? &setProbeOffline : nullptr});
}

// An application whose state is open to the tests.
class SeatrakProbe : public Zorvat::Seatrak {
 public:
  using Seatrak::fastTest_;
  using Seatrak::offset_;
  using Seatrak::period_;
  using Seatrak::periodEnd_;
  using Seatrak::periodStart_;
  using Seatrak::Seatrak;
  using Seatrak::testInterval_;
  using Seatrak::testPolls_;

  // The licence types as probes; fails the test for another class.
  std::vector<Probe*> probes() const {
    std::vector<Probe*> found;
    for (const auto& type : getLicenseTypes()) {
      auto* probe = dynamic_cast<Probe*>(type.get());
      EXPECT_NE(nullptr, probe) << type.get()->getType();
      if (probe != nullptr) found.push_back(probe);
    }
    return found;
  }
};

}  // namespace SeatrakTest
