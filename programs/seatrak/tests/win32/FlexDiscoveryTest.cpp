// The licence-type factory of the Windows build with FlexNet servers read from the registry:
// the servers' key is a test key of its own below HKEY_LOCAL_MACHINE, the licence types are
// probes in place of the real classes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "seatrak/LicenseTypeRegistry.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"
#include "testsupport/win32/TestRegistry.h"

namespace {

using SeatrakTest::NamedProbe;
using SeatrakTest::Probe;
using SeatrakTest::SeatrakProbe;

const char kUnreadable[] = "The licence servers cannot be read from the registry.";
const char kWithoutLicense[] = "names no licence file; it is skipped.";

// A SelectiveFlex that is a Flex, as the real class is, so that the Flex copy of it is sound.
class SelectiveProbe : public NamedProbe<"Flex"> {
 public:
  SelectiveProbe() { typeName_ = "SelectiveFlex"; }
};
Zorvat::LicenseType* makeSelective() { return new SelectiveProbe(); }

std::string entryKeys(const std::string& more = "") {
  return SeatrakTest::activeEntryKeys() + more;
}
const std::string kRegistryKey = "      registry (Bool) = \"true\" { }\n";

class FlexDiscovery : public testing::Test {
 protected:
  FlexDiscovery() : env_("ZORVAT_ENV", install_.settingsFile()) {
    SeatrakTest::ProbeRecord::reset();
    SeatrakTest::installProbe<"Flex">();
    SeatrakTest::installProbe<"SimpleFlex">();
    SeatrakTest::installProbe<"RLM">();
    const Zorvat::LicenseTypeClass* row = Zorvat::LicenseTypeRegistry::find("SelectiveFlex");
    Zorvat::LicenseTypeRegistry::install({"SelectiveFlex", row->key, &makeSelective,
                                          &SeatrakTest::copyProbe<"Flex">, nullptr, nullptr});
    Zorvat::Seatrak::flexServersKey = servers_.path();
  }
  ~FlexDiscovery() override {
    Zorvat::LicenseTypeRegistry::reset();
    Zorvat::Seatrak::flexServersKey = kRealKey;
  }

  std::unique_ptr<SeatrakProbe> start(const std::string& entries,
                                      std::vector<std::string> words = {}) {
    install_.writeConfiguration(SeatrakTest::configuration(entries));
    SeatrakTest::CommandLine line(std::move(words));
    return std::make_unique<SeatrakProbe>(line.argc(), line.argv());
  }
  std::string logAfter(std::unique_ptr<SeatrakProbe>& app) {
    app.reset();
    return install_.logText();
  }
  static std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++found;
    }
    return found;
  }

  const std::string kRealKey = Zorvat::Seatrak::flexServersKey;
  SeatrakTest::Installation install_;
  ZorvatTest::ScopedEnv env_;
  ZorvatTest::TestRegistryKey servers_{"HKEY_LOCAL_MACHINE"};
};

// A server left out used to be named in the log alone, or, when its licence file did not
// exist, taken for the whole entry ("Entry servers is not polled") while the others were
// polled: each is named on standard error for what it is.
TEST_F(FlexDiscovery, OneObjectPerServerWithALicenseValueAndANoteForTheOthers) {
  const std::string first = install_.addLicenseFile("first");
  const std::string third = install_.addLicenseFile("third");
  const std::string absent = install_.path("licenses/absent/license.dat");
  ASSERT_TRUE(servers_.setString("alpha", "license", first));
  ASSERT_TRUE(servers_.setString("beta", "port", "27000"));
  ASSERT_TRUE(servers_.setString("delta", "license", absent));
  ASSERT_TRUE(servers_.setString("gamma", "license", third));
  const std::string listed = " listed in the registry key HKEY_LOCAL_MACHINE\\" + servers_.path();

  struct Case {
    const char* name;
    std::string type;
    std::string keys;
    std::vector<std::string> words;
    // The class of the discovered objects.
    const std::type_info& made;
  };
  const Case cases[] = {
      {"-L registry", "Flex", entryKeys(), {"-L", "registry"}, typeid(NamedProbe<"Flex">)},
      {"registry key", "Flex", entryKeys(kRegistryKey), {}, typeid(NamedProbe<"Flex">)},
      {"SelectiveFlex gives Flex objects",
       "SelectiveFlex",
       entryKeys(kRegistryKey),
       {},
       typeid(NamedProbe<"Flex">)},
      {"SimpleFlex stays SimpleFlex",
       "SimpleFlex",
       entryKeys(kRegistryKey),
       {},
       typeid(NamedProbe<"SimpleFlex">)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t warnedBefore = count(install_.logText(), kWithoutLicense);
    auto app = start(SeatrakTest::entry("servers", c.type, c.keys), c.words);
    EXPECT_EQ("", app->getStartupError());
    const std::vector<Probe*> probes = app->probes();
    // The configured object is only the pattern of the discovered ones.
    ASSERT_EQ(c.type == "SimpleFlex" ? 3u : 2u, probes.size());
    std::vector<std::vector<std::string>> files;
    for (Probe* probe : probes) {
      EXPECT_EQ(c.made, typeid(*probe));
      EXPECT_FALSE(probe->writer_.isNull());
      EXPECT_EQ("lmstat -a", probe->statusArguments_);
      files.push_back(probe->servers_);
    }
    std::sort(files.begin(), files.end());
    // A SimpleFlex keeps its entry's name at the head of its list, as every SimpleFlex does.
    std::vector<std::vector<std::string>> expected{{first}, {third}};
    if (c.type == "SimpleFlex") expected = {{"servers"}, {"servers", first}, {"servers", third}};
    EXPECT_EQ(expected, files);
    std::vector<std::string> notes = {"Entry servers is skipped for the licence server beta" +
                                      listed + ": it names no licence file."};
    // A SimpleFlex also polls the server its entry names: it does without the file.
    if (c.type != "SimpleFlex") {
      notes.push_back("Entry servers is skipped for the licence server delta" + listed +
                      ": none of its licence files \"" + absent + "\" exists.");
    }
    EXPECT_EQ(notes, app->takeNotes());
    const std::string log = logAfter(app);
    // The log of the installation holds the runs of the cases before.
    EXPECT_EQ(warnedBefore + 1, count(log, kWithoutLicense)) << log;
    EXPECT_NE(std::string::npos,
              log.find("Registry entry \"beta\" " + std::string(kWithoutLicense)));
    EXPECT_EQ(std::string::npos, log.find(kUnreadable));
  }
}

TEST_F(FlexDiscovery, NoServersGiveNoObjectsAndNoMessage) {
  auto app = start(SeatrakTest::entry("servers", "Flex", entryKeys(kRegistryKey)) +
                   SeatrakTest::entry("other", "RLM", entryKeys()));
  const std::vector<Probe*> probes = app->probes();
  ASSERT_EQ(1u, probes.size());
  EXPECT_EQ("RLM", probes[0]->getType());
  const std::string log = logAfter(app);
  EXPECT_EQ(std::string::npos, log.find(kUnreadable)) << log;
  EXPECT_EQ(std::string::npos, log.find(kWithoutLicense)) << log;
}

TEST_F(FlexDiscovery, AnUnreadableServersKeyIsAnErrorAndGivesNoObjects) {
  Zorvat::Seatrak::flexServersKey = servers_.pathOf("missing");
  auto app = start(SeatrakTest::entry("servers", "Flex", entryKeys()) +
                       SeatrakTest::entry("other", "RLM", entryKeys()),
                   {"-L", "registry"});
  EXPECT_TRUE(app->probes().empty());
  // The reason used to be in the log alone: standard error said only that no licence type
  // was left.
  EXPECT_EQ(std::vector<std::string>{"Entry servers is skipped: the registry key "
                                     "HKEY_LOCAL_MACHINE\\" +
                                     servers_.pathOf("missing") +
                                     ", which lists the FlexNet licence servers, cannot be read."},
            app->takeNotes());
  const std::string log = logAfter(app);
  EXPECT_EQ(1u, count(log, kUnreadable)) << log;
}

// Requests that are no registry discovery, with the servers' key missing: a look there would
// log its error.
TEST_F(FlexDiscovery, OtherTypesAndOtherSpellingsLeaveTheRegistryAlone) {
  Zorvat::Seatrak::flexServersKey = servers_.pathOf("missing");
  const std::string license = install_.addLicenseFile("own");
  const std::string fileKey = "      license-file (FileName) = \"" + license + "\" { }\n";
  struct Case {
    const char* name;
    std::string type;
    std::string keys;
    std::vector<std::string> words;
    std::vector<std::string> servers;
  };
  const Case cases[] = {
      // Other types keep their own licence keys. (-L selects Flex entries alone, so the key
      // is the one way a registry request reaches another type.)
      {"registry key for RLM", "RLM", entryKeys(kRegistryKey + fileKey), {}, {"servers", license}},
      // Any other spelling is a list of licence files, here of one that does not exist: the
      // entry is skipped as for any such -L.
      {"-L Registry", "Flex", entryKeys(), {"-L", "Registry"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = start(SeatrakTest::entry("servers", c.type, c.keys), c.words);
    const std::vector<Probe*> probes = app->probes();
    if (c.servers.empty()) {
      EXPECT_TRUE(probes.empty());
      EXPECT_EQ(std::vector<std::string>{"Entry servers is skipped: none of the licence files "
                                         "\"Registry\" of -L exists."},
                app->takeNotes());
    } else {
      ASSERT_EQ(1u, probes.size()) << app->getStartupError() << logAfter(app);
      EXPECT_EQ(c.type, probes[0]->getType());
      EXPECT_EQ(c.servers, probes[0]->servers_);
    }
    const std::string log = logAfter(app);
    EXPECT_EQ(std::string::npos, log.find(kUnreadable)) << log;
  }
}

}  // namespace
