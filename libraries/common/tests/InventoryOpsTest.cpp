/*
 * Checks the InventoryOps helpers against a FakeHostEnv. The fixture gives the node
 * "alpha.example.com" a system, release and machine, and makes the short name "alpha" resolve.
 * Each test changes variables, resolver entries, users, groups or the user id on host_, then
 * compares what the static helpers derive.
 */
#include <gtest/gtest.h>

#include "common/InventoryOps.h"
#include "common/tests/FakeHostEnv.h"

namespace {

using Strings = std::vector<std::string>;
using Zorvat::HostEnv;
using Zorvat::InventoryOps;

class InventoryOpsTest : public testing::Test {
 protected:
  InventoryOpsTest() {
    host_.identity =
        HostEnv::Identity{"alpha.example.com", "Linux", "2.6.32-431.el6.x86_64", "X86_64"};
    host_.hosts["alpha"] = {"alpha.example.com", {"10.0.0.5"}};
  }
  ZorvatTest::FakeHostEnv host_;
};

TEST_F(InventoryOpsTest, StaticInfoCutsHostAndOsAndTakesDomainFromResolver) {
  std::string domain, host, arch, os;
  // Domain is the resolver's official name after its first dot, and host is the node name before
  // it. The OS string is the system name followed by the release, cut at its first '-'.
  InventoryOps::getStaticInfo(domain, host, arch, os);
  EXPECT_EQ("example.com", domain);
  EXPECT_EQ("alpha", host);
  EXPECT_EQ("X86_64", arch);
  EXPECT_EQ("Linux2.6.32", os);
}

TEST_F(InventoryOpsTest, StaticInfoWithoutDomainGivesEmptyDomain) {
  host_.identity->nodeName = "alpha";
  host_.hosts["alpha"].officialName = "alpha";
  std::string domain = "old", host, arch, os;
  // With no dot in the official name, the domain becomes empty, replacing "old".
  InventoryOps::getStaticInfo(domain, host, arch, os);
  EXPECT_EQ("", domain);
  EXPECT_EQ("alpha", host);
}

TEST_F(InventoryOpsTest, StaticInfoWritesNothingWhenAFactIsMissing) {
  struct Case {
    const char* name;
    bool identity;
    bool resolves;
  };
  const Case kCases[] = {{"no identification", false, true}, {"no resolution", true, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case is built after host_ and gets only one fact, so the expectations hold only if the
    // calls see this later environment.
    ZorvatTest::FakeHostEnv host;
    if (c.identity) host.identity = host_.identity;
    if (c.resolves) host.hosts = host_.hosts;
    std::string domain = "d", name = "h", arch = "a", os = "o";
    InventoryOps::getStaticInfo(domain, name, arch, os);
    EXPECT_EQ("d", domain);
    EXPECT_EQ("h", name);
    EXPECT_EQ("a", arch);
    EXPECT_EQ("o", os);
  }
}

TEST_F(InventoryOpsTest, ArchTripleComesFromEnvironmentWhenSet) {
  struct Case {
    const char* value;
    bool ok;
    const char* machine;
    const char* vendor;
    const char* system;
  };
  const Case kCases[] = {
      {"x86_64-pc-linux", true, "x86_64", "pc", "linux"},
      {"x86_64--linux", true, "x86_64", "", "linux"},
      {"x86_64-pc", false, "m", "v", "s"},
      {"a-b-c-d", false, "m", "v", "s"},
      {"", false, "m", "v", "s"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    // The value needs exactly three '-'-separated fields, and the middle one may be empty.
    // Otherwise the call returns false and the outputs keep their sentinels.
    host_.env["ZORVAT_ARCH"] = c.value;
    std::string machine = "m", vendor = "v", system = "s";
    EXPECT_EQ(c.ok, InventoryOps::getZorvatArch(machine, vendor, system));
    EXPECT_EQ(c.machine, machine);
    EXPECT_EQ(c.vendor, vendor);
    EXPECT_EQ(c.system, system);
  }
}

TEST_F(InventoryOpsTest, ArchTripleWithoutEnvironmentIsLowerCasedHostFacts) {
  std::string machine, vendor, system;
  // With no variable set, machine and system are the host facts lower-cased, and the vendor is
  // "unknown".
  EXPECT_TRUE(InventoryOps::getZorvatArch(machine, vendor, system));
  EXPECT_EQ("x86_64", machine);
  EXPECT_EQ("unknown", vendor);
  EXPECT_EQ("linux2.6.32", system);
}

TEST_F(InventoryOpsTest, DisplayDefaultsWhenUnset) {
  EXPECT_EQ("0.0", InventoryOps::getDisplay());
  host_.env["DISPLAY"] = "beta:1.0";
  EXPECT_EQ("beta:1.0", InventoryOps::getDisplay());
}

TEST(InventoryOpsDisplay, OnlyLocalDisplaysAreRewritten) {
  struct Case {
    const char* display;
    const char* host;
    const char* newDisplay;
    const char* newHost;
  };
  const Case kCases[] = {
      {"localhost:10", "alpha.example.com", "alpha:10.0", "alpha"},
      {":0.1", "alpha.example.com", "alpha:0.1", "alpha"},
      {":0", "alpha", "alpha:0.0", "alpha"},
      {"otherhost:0.0", "alpha.example.com", "otherhost:0.0", "alpha.example.com"},
      {":0", "", ":0", ""},
      {"", "alpha.example.com", "", "alpha.example.com"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.display) + " on " + c.host);
    std::string display = c.display, host = c.host;
    // A display on "localhost" or with no host part gets the short host name. A missing screen
    // becomes ".0", and the host is cut at its first dot. Another host's display, an empty host or
    // an empty display are left unchanged.
    InventoryOps::makeGenuineDisplay(display, host);
    EXPECT_EQ(c.newDisplay, display);
    EXPECT_EQ(c.newHost, host);
  }
}

TEST_F(InventoryOpsTest, AddressesOfWholeNodeNameAreAppended) {
  host_.hosts["alpha.example.com"] = {"alpha.example.com", {"10.0.0.7", "192.168.1.7"}};
  Strings addresses = {"kept"};
  // The full node name is resolved, not the short one, whose address stays out. The new addresses
  // follow the entries already there.
  EXPECT_TRUE(InventoryOps::getIP(addresses));
  EXPECT_EQ((Strings{"kept", "10.0.0.7", "192.168.1.7"}), addresses);
}

TEST_F(InventoryOpsTest, UnresolvableNodeNameGivesNoAddresses) {
  Strings addresses = {"kept"};
  // The fixture resolves only the short name, so the call fails and the list stays.
  EXPECT_FALSE(InventoryOps::getIP(addresses));
  EXPECT_EQ(Strings{"kept"}, addresses);
}

// The shared tables are read once per process, so every question to them is in this test.
TEST_F(InventoryOpsTest, UserAndGroupsOfRunningProcess) {
  host_.users = {{"ann", 1000, 100}, {"bob", 1001, 100}};
  host_.groups = {{"staff", 100, {"bob"}}, {"dev", 200, {"ann", "ghost"}}};
  host_.uid = 1000;
  EXPECT_EQ("ann", InventoryOps::getUser());
  // ann's primary group comes first, then the groups that list her. bob's own group counts once.
  // "ghost" is a member of dev without a user entry: it has no groups, and getGroupUsers leaves it
  // out.
  EXPECT_EQ((Strings{"staff", "dev"}), InventoryOps::getGroups(""));
  EXPECT_EQ(Strings{"staff"}, InventoryOps::getGroups("bob"));
  EXPECT_EQ(Strings{}, InventoryOps::getGroups("ghost"));
  EXPECT_EQ((Strings{"dev", "staff"}), InventoryOps::getGroups());
  EXPECT_EQ(Strings{"ann"}, InventoryOps::getGroupUsers("dev"));
  EXPECT_EQ(Strings{}, InventoryOps::getGroupUsers(""));

  host_.uid = 4242;
  // An unknown user id is reported as its number and has no groups.
  EXPECT_EQ("4242", InventoryOps::getUser());
  EXPECT_EQ(Strings{}, InventoryOps::getGroups(""));
}

}  // namespace
