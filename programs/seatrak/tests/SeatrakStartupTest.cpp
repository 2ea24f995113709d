#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "logconf/LogCommons.h"
#include "seatrak/LicenseTypeRegistry.h"
#include "seatrak/datalog/Crypto.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::activeEntryKeys;
using SeatrakTest::configuration;
using SeatrakTest::endsWith;
using SeatrakTest::entry;
using SeatrakTest::SeatrakProbe;
using SeatrakTest::startsWith;
using SeatrakTest::withWorkingDir;

// A temporary installation named by ZORVAT_ENV, with probe licence types for Flex.
class SeatrakStartup : public testing::Test {
 protected:
  SeatrakStartup() : env_("ZORVAT_ENV", install_.settingsFile()) {
    SeatrakTest::ProbeRecord::reset();
    SeatrakTest::installProbe<"Flex">();
  }
  ~SeatrakStartup() override { Zorvat::LicenseTypeRegistry::reset(); }

  std::unique_ptr<SeatrakProbe> start(std::vector<std::string> words = {}) {
    SeatrakTest::CommandLine line(std::move(words));
    return std::make_unique<SeatrakProbe>(line.argc(), line.argv());
  }
  static std::string oneEntry() { return configuration(entry("main", "Flex", activeEntryKeys())); }

  SeatrakTest::Installation install_;
  ZorvatTest::ScopedEnv env_;
};

TEST_F(SeatrakStartup, GoodConfigurationStartsWithItsLicenseTypes) {
  install_.writeConfiguration(oneEntry());
  auto app = start();
  EXPECT_EQ("", app->getStartupError());
  ASSERT_EQ(1u, app->probes().size());
  EXPECT_EQ(install_.path("bin/fake-lmutil"), app->probes()[0]->statusCommand_);
}

TEST_F(SeatrakStartup, SyntaxErrorStopsStartUpWithFileLineAndMessage) {
  // The first entry is complete when the error comes: the run must still not start with it.
  std::string text = oneEntry() + "trailing (String) \"no equals sign\" { }\n";
  install_.writeConfiguration(text);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  auto app = start();
  EXPECT_EQ(
      install_.path("Configuration/seatrak.conf:") + std::to_string(lines) + ": Missing '='.\n",
      app->getStartupError());
  EXPECT_TRUE(app->getLicenseTypes().empty());
}

TEST_F(SeatrakStartup, UnreadableConfigurationFileStopsStartUp) {
  auto app = start();
  const std::string error = app->getStartupError();
  EXPECT_EQ(0u, error.find(install_.path("Configuration/seatrak.conf: ")));
  EXPECT_NE(std::string::npos, error.find("(Code: 60.2)"));
  // The file is the reason: no word of licence types, which were never looked for.
  EXPECT_EQ(std::string::npos, error.find("No valid license types defined.")) << error;
}

TEST_F(SeatrakStartup, MissingConfigurationFileOfTheCommandLineGivesItsLine) {
  install_.writeConfiguration(oneEntry());
  auto app = start({"-c", install_.path("missing.conf")});
  EXPECT_EQ("Configuration file given at command line could not be found.\n",
            app->getStartupError());
}

TEST_F(SeatrakStartup, ConfigurationFileOfTheCommandLineIsRead) {
  install_.writeConfiguration("");
  std::filesystem::create_directories(install_.path("other"));
  const std::string other = install_.path("other/test.conf");
  ASSERT_TRUE(ZorvatTest::writeFile(other, install_.resolve(oneEntry())));
  auto app = start({"-c", other});
  EXPECT_EQ("", app->getStartupError());
  EXPECT_EQ(1u, app->getLicenseTypes().size());
}

TEST_F(SeatrakStartup, WithoutInstallAndConfigurationDirTheWorkingDirectoryIsUsed) {
  install_.setSettings("StartupLogDir:string=" + install_.path("Log/") + "\n");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(install_.path("temp"));
  auto app = start();
  std::filesystem::current_path(before);
  // The working directory has no trailing separator of its own: one is put between.
  EXPECT_EQ(0u, app->getStartupError().find(install_.path("temp/Configuration/seatrak.conf: ")))
      << app->getStartupError();
}

TEST_F(SeatrakStartup, MissingWorkingDirectoryStopsStartUp) {
  install_.writeConfiguration("seatrak () = \"\" { license-types () = \"\" {\n" +
                              entry("main", "Flex", activeEntryKeys()) + "} }\n");
  auto app = start();
  const std::string error = app->getStartupError();
  EXPECT_TRUE(startsWith(
      error, "Seatrak: Working dir does not exist or cannot be accessed. (Code: 12.9)" +
                 SeatrakTest::kDetailLineEnd + "  >  (dir=UNDEF)" + SeatrakTest::kDetailLineEnd))
      << error;
  EXPECT_EQ(std::string::npos, error.find("No valid license types defined.")) << error;
  EXPECT_TRUE(app->getLicenseTypes().empty());
}

TEST_F(SeatrakStartup, WorkingDirectoryThatCannotBeMadeStopsStartUp) {
  // A plain file stands where a folder of the path would have to be made.
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("blocker"), "a file\n"));
  install_.writeConfiguration(withWorkingDir(oneEntry(), "@ROOT@blocker/Data"));
  auto app = start();
  const std::string error = app->getStartupError();
  EXPECT_TRUE(
      startsWith(error, "Seatrak: Working dir does not exist or cannot be accessed. (Code: 12.9)" +
                            SeatrakTest::kDetailLineEnd + "  >  (" +
                            install_.path("blocker/Data/") + ")" + SeatrakTest::kDetailLineEnd))
      << error;
}

// An empty or blank working-dir, or one that names a file, used to let the run start: it
// wrote its logs into the folder it ran in or into "/", or none at all.
TEST_F(SeatrakStartup, WorkingDirectoryThatIsEmptyBlankOrAFileStopsStartUp) {
  ASSERT_TRUE(ZorvatTest::writeFile(install_.path("afile"), "a file\n"));
  struct Case {
    const char* value;
    std::string reason;
  };
  const Case cases[] = {
      {"", "seatrak.working-dir is empty"},
      {"   ", "seatrak.working-dir is blank"},
      {"\t", "seatrak.working-dir is blank"},
      {"@ROOT@afile", "seatrak.working-dir \"" + install_.path("afile") + "\" is not a folder"},
      {"@ROOT@afile/", "seatrak.working-dir \"" + install_.path("afile") + "\" is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.value + "\"");
    install_.writeConfiguration(withWorkingDir(oneEntry(), c.value));
    auto app = start();
    const std::string error = app->getStartupError();
    EXPECT_TRUE(startsWith(
        error, "Seatrak: Working dir does not exist or cannot be accessed. (Code: 12.9)" +
                   SeatrakTest::kDetailLineEnd + "  >  (" + c.reason + ")" +
                   SeatrakTest::kDetailLineEnd))
        << error;
    EXPECT_TRUE(app->getLicenseTypes().empty());
  }
}

// The check for a folder must let the root of the disk pass, which the file layer of Linux
// does not count as an existing path.
TEST_F(SeatrakStartup, WorkingDirectoryAtTheRootOfTheDiskIsAccepted) {
#ifdef _WIN32
  const std::string root = install_.root().substr(0, 3);  // the drive, "C:/"
#else
  const std::string root = "/";
#endif
  install_.writeConfiguration(withWorkingDir(oneEntry(), root));
  auto app = start();
  EXPECT_EQ("", app->getStartupError());
  EXPECT_EQ(root, Zorvat::LicenseType::getWorkingDir());
  Zorvat::LicenseType::setWorkingDir("");
}

// The configuration's own notes used to come before the refusal of the command line, which
// was then hard to find among them.
TEST_F(SeatrakStartup, InvalidOptionStopsBeforeTheConfigurationIsRead) {
  install_.writeConfiguration(configuration(entry("main", "Flex", activeEntryKeys()) +
                                            entry("typo", "Rlm", activeEntryKeys())));
  auto app = start({"-q"});
  EXPECT_EQ("Invalid command line option 'q'.\n", app->getStartupError());
  EXPECT_TRUE(app->getLicenseTypes().empty());
  EXPECT_TRUE(app->takeNotes().empty());
}

TEST_F(SeatrakStartup, NoActiveLicenseTypeIsAFailedStart) {
  install_.writeConfiguration(configuration(
      entry("main", "Flex", "      status-command (FileName) = \"@ROOT@bin/fake-lmutil\" { }\n")));
  auto app = start();
  EXPECT_EQ("No valid license types defined.\n", app->getStartupError());
  app.reset();
  const std::string log = install_.logText();
  EXPECT_NE(std::string::npos, log.find("(10.12.20)")) << log;
  EXPECT_NE(std::string::npos,
            log.find("Seatrak could not start: No valid license types defined."));
  EXPECT_EQ(std::string::npos, log.find("Seatrak started."));
}

TEST_F(SeatrakStartup, GoodStartIsLoggedOnceWithTheCatalogueText) {
  install_.writeConfiguration(oneEntry());
  auto app = start();
  ASSERT_EQ("", app->getStartupError());
  app.reset();
  const std::string log = install_.logText();
  const std::size_t first = log.find("(10.12.21)");
  ASSERT_NE(std::string::npos, first) << log;
  EXPECT_EQ(std::string::npos, log.find("(10.12.21)", first + 1));
  EXPECT_NE(std::string::npos, log.find("Seatrak started.", first));
}

// Without the catalogue key, the catalogue beside the configuration file gives the texts;
// without a catalogue anywhere, messages keep their codes.
TEST_F(SeatrakStartup, WithoutCatalogueKeyTheConfigurationFolderGivesTheTexts) {
  std::string text = oneEntry();
  const std::string key = "    conf (DirName) = \"@ROOT@Configuration\" { }\n";
  text.erase(text.find(key), key.size());
  install_.writeConfiguration(text);
  auto app = start();
  ASSERT_EQ("", app->getStartupError());
  app.reset();
  std::string log = install_.logText();
  const std::size_t code = log.find("(10.12.07) ");
  ASSERT_NE(std::string::npos, code) << log;
  EXPECT_NE(std::string::npos,
            log.find(": Configuration key \"Zorvat.directories.conf\" is missing", code))
      << log;
  EXPECT_NE(std::string::npos, log.find("Seatrak started."));

  std::filesystem::remove_all(install_.path("Configuration/LogMessages"));
  std::filesystem::remove_all(install_.path("Log"));
  std::filesystem::create_directories(install_.path("Log"));
  app = start();
  ASSERT_EQ("", app->getStartupError());
  app.reset();
  log = install_.logText();
  EXPECT_NE(std::string::npos, log.find("(Message not found.) Parameters: Zorvat.directories.conf"))
      << log;
  EXPECT_EQ(std::string::npos, log.find("Seatrak started."));
}

// A configuration that cannot be read is reported before the configuration could name the
// catalogue: the messages still have their texts.
TEST_F(SeatrakStartup, MessagesBeforeTheConfigurationIsReadHaveTheirTexts) {
  install_.writeConfiguration(oneEntry() + "}\n");
  auto app = start();
  EXPECT_NE("", app->getStartupError());
  app.reset();
  const std::string log = install_.logText();
  EXPECT_NE(std::string::npos, log.find("Syntax error in configuration file")) << log;
  EXPECT_NE(std::string::npos, log.find("Seatrak could not start: ")) << log;
  EXPECT_EQ(std::string::npos, log.find("(Message not found.)")) << log;
}

// The installation's signing keys: a key file that cannot be used must stop the run before
// any licence type exists, with the reason and no data log.
struct KeyFault {
  const char* name;
  // Makes the fault at path.
  void (*make)(const std::string& path);
};

// On Windows the access list plays the mode: Everyone may read when the mode lets group or
// others in.
void writeKeyFile(const std::string& path, const std::string& text, mode_t mode) {
  ASSERT_TRUE(ZorvatTest::writeFile(path, text));
  ASSERT_EQ(0, ::chmod(path.c_str(), mode));
#ifdef _WIN32
  ASSERT_TRUE(ZorvatTest::setFileAccess(path, (mode & 077) != 0 ? "(A;;FR;;;WD)" : ""));
#endif
}

const std::string kGoodKeys =
    "aes = 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n"
    "des = 0123456789abcdef23456789abcdef01456789abcdef0123\n"
    "des16 = 133457799bbcdff1\n"
    "md5 = 67452301efcdab8998badcfe10325476\n";

const KeyFault kKeyFaults[] = {
    {"missing", [](const std::string&) {}},
    {"malformed", [](const std::string& path) { writeKeyFile(path, "aes = 0011\n", 0600); }},
    {"not a regular file",
     [](const std::string& path) { std::filesystem::create_directories(path); }},
    {"open to group and others",
     [](const std::string& path) { writeKeyFile(path, kGoodKeys, 0644); }},
};

TEST_F(SeatrakStartup, UnusableInstallationKeyFileStopsStartUp) {
  install_.writeConfiguration(oneEntry());
  int index = 0;
  for (const KeyFault& fault : kKeyFaults) {
    SCOPED_TRACE(fault.name);
    const std::string path = install_.path("keys" + std::to_string(index++));
    fault.make(path);
    install_.setSettings("InstallDir:string=" + install_.root() + "\nStartupLogDir:string=" +
                         install_.path("Log/") + "\nSignatureKeyFile:string=" + path + "\n");
    std::string description;
    try {
      Zorvat::Crypto::loadInstallationKeys();
      ADD_FAILURE() << "the key file was accepted";
    } catch (Zorvat::Exception& caught) {
      description = caught.getDescription();
    }
    ASSERT_NE(std::string::npos, description.find(path)) << description;
    auto app = start();
    EXPECT_EQ(description + "\n", app->getStartupError());
    EXPECT_TRUE(app->getLicenseTypes().empty());
    app.reset();
    EXPECT_TRUE(install_.files("Data", "").empty());
  }
}

// Every code the poller logs, by module; a code without a text leaves a log line that says
// only "(Message not found.)".
const int kPollerCodes[] = {1,  2,  3,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17, 18,
                            19, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30, 32, 33, 34, 35, 36,
                            37, 38, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};
const int kConfigurationCodes[] = {1, 2, 3, 14, 15, 16, 17, 18};

TEST(SeatrakCatalogue, ShippedFilesHoldATextForEveryCodeLogged) {
  Zorvat::LogCommons catalogue;
  const Zorvat::LogCommons::LoadReport report = catalogue.loadMessages(
      SeatrakTest::sourceDir() + "/programs/seatrak/", "seatrak,configuration");
  ASSERT_TRUE(report.success) << report.error;
  EXPECT_EQ(2u, report.loadedModules.size());
  EXPECT_TRUE(report.rejectedModules.empty());
  const auto check = [&catalogue](int module, int code) {
    SCOPED_TRACE(std::to_string(module) + "." + std::to_string(code));
    std::string text;
    ASSERT_TRUE(catalogue.getMessage(module, code, text));
    EXPECT_FALSE(text.empty());
    // Only placeholders the parameters of the poller can fill.
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 2)) {
      ASSERT_LT(at + 1, text.size()) << text;
      EXPECT_NE(std::string::npos, std::string("si%").find(text[at + 1])) << text;
    }
  };
  for (int code : kPollerCodes) check(Zorvat::LogCommons::kModuleSeatrak, code);
  for (int code : kConfigurationCodes) check(Zorvat::LogCommons::kModuleConfiguration, code);
}

}  // namespace
