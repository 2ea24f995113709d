// Reports no licence server should print, and status tools that misbehave: every licence
// type must read them to an end, fail the poll at worst, and read the next good report as if
// nothing had happened; the poller as a whole must stay within its time-out and a bounded
// memory, with its data logs intact.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Exception.h"
#include "common/TimeSpan.h"
#include "seatrak/licensetypes/Abaqus.h"
#include "seatrak/licensetypes/Altair.h"
#include "seatrak/licensetypes/Beta.h"
#include "seatrak/licensetypes/ClearCase.h"
#include "seatrak/licensetypes/DSLS.h"
#include "seatrak/licensetypes/EOD.h"
#include "seatrak/licensetypes/EasyCopy.h"
#include "seatrak/licensetypes/Flex.h"
#include "seatrak/licensetypes/GNS.h"
#include "seatrak/licensetypes/GenericLicense.h"
#include "seatrak/licensetypes/GreenHill.h"
#include "seatrak/licensetypes/LMX.h"
#include "seatrak/licensetypes/LUM.h"
#include "seatrak/licensetypes/LsDyna.h"
#include "seatrak/licensetypes/MathLM.h"
#include "seatrak/licensetypes/RLM.h"
#include "seatrak/licensetypes/SPLM.h"
#include "seatrak/licensetypes/STI.h"
#include "seatrak/licensetypes/SelectiveFlex.h"
#include "seatrak/licensetypes/Sentinel.h"
#include "seatrak/licensetypes/SimpleFlex.h"
#include "seatrak/licensetypes/SlickEdit.h"
#include "seatrak/licensetypes/Vector.h"
#include "seatrak/tests/DataLogTestSupport.h"
#include "seatrak/tests/ParserTestSupport.h"
#include "seatrak/tests/SeatrakRun.h"
#include "seatrak/tests/SeatrakTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using SeatrakTest::Fed;
using SeatrakTest::report;
using SeatrakTest::reportsDir;
using SeatrakTest::SeatrakRun;

// ---- Hostile variants of a report

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// Every line with bytes put into its middle.
std::string intoEveryLine(const std::string& text, const std::string& bytes) {
  std::string result;
  for (const std::string& line : linesOf(text)) {
    const std::size_t middle = line.size() / 2;
    result += line.substr(0, middle) + bytes + line.substr(middle);
  }
  return result;
}

// The bytes as UTF-16LE units behind a byte-order mark, as Windows tools print when their
// output is redirected.
std::string asUtf16(const std::string& text) {
  std::string result = "\xFF\xFE";
  for (const char c : text) {
    result += c;
    result += '\0';
  }
  return result;
}

// The user's block (the lines from before above the line holding marker to after below it)
// repeated count times, each copy with the user named afresh.
std::string withUsers(const std::string& text, const std::string& marker, const std::string& user,
                      int before, int after, std::size_t count) {
  const std::vector<std::string> lines = linesOf(text);
  std::size_t at = 0;
  while (at < lines.size() && lines[at].find(marker) == std::string::npos) ++at;
  if (at == lines.size()) return "";
  const std::size_t first = at - static_cast<std::size_t>(before);
  const std::size_t last = at + static_cast<std::size_t>(after);
  std::string block;
  for (std::size_t i = first; i <= last; ++i) block += lines[i];
  const std::size_t name = block.find(user);
  std::string result;
  for (std::size_t i = 0; i < first; ++i) result += lines[i];
  result.reserve(text.size() + count * (block.size() + 8));
  for (std::size_t n = 0; n < count; ++n) {
    result.append(block, 0, name).append("u" + std::to_string(n)).append(block, name + user.size());
  }
  for (std::size_t i = last + 1; i < lines.size(); ++i) result += lines[i];
  return result;
}

// The long line of the variants that every type reads: long enough to show work that grows
// with the square of a line's length (the program's own test reads lines of 10 MB).
constexpr std::size_t kLongLine = std::size_t{1} << 20;

struct Variant {
  std::string name;
  std::string text;
};

// The block of one user is repeated this often in the load variant of every type: a crowd
// on one feature, small enough for a quick test (the program's own test below is given a
// million).
constexpr std::size_t kManyUsers = 3000;

// What a broken, foreign or overloaded tool may print instead of a report: the report with a
// line of longLine bytes in its middle, with NUL bytes or invalid UTF-8 in every line, as
// UTF-16 (valid or not), with carriage returns for line ends, cut off inside a line, and with
// users more than any server has (when the report has user lines).
std::vector<Variant> hostileVariants(const std::string& report, std::size_t longLine,
                                     std::size_t users, const std::string& userMarker = "",
                                     const std::string& user = "", int before = 0, int after = 0) {
  std::vector<Variant> variants;
  const std::vector<std::string> lines = linesOf(report);
  std::string withLongLine;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    withLongLine += lines[i];
    if (i == lines.size() / 2) withLongLine += std::string(longLine, 'x') + "\n";
  }
  variants.push_back({"a line of " + std::to_string(longLine) + " bytes", withLongLine});
  variants.push_back({"NUL bytes", intoEveryLine(report, std::string("\0a\0", 3))});
  variants.push_back(
      {"invalid UTF-8", intoEveryLine(report, "\xC3\x28\xFF\xFE\xED\xA0\x80\xF8\x88")});
  variants.push_back({"UTF-16LE", asUtf16(report)});
  std::string broken = asUtf16(report);
  // Unpaired surrogates, and an odd last byte.
  broken.insert(broken.size() / 2 & ~std::size_t{1}, "\x00\xD8\x00\xDC\x00\xDC", 6);
  broken += 'Z';
  variants.push_back({"invalid UTF-16", broken});
  std::string carriage = report;
  for (char& c : carriage) {
    if (c == '\n') c = '\r';
  }
  variants.push_back({"CR-only line ends", carriage});
  variants.push_back({"cut inside a line", report.substr(0, report.size() / 2 + 3)});
  if (!userMarker.empty()) {
    const std::string many = withUsers(report, userMarker, user, before, after, users);
    EXPECT_FALSE(many.empty()) << "no line with " << userMarker;
    variants.push_back({std::to_string(users) + " users", many});
  }
  return variants;
}

// ---- The licence types, each fed as its polls would feed it

// One licence type of the table: built from a report, then polled.
class Subject {
 public:
  virtual ~Subject() = default;
  // False when the type refuses to build from the text.
  virtual bool build(const std::string& text) = 0;
  // One poll of the text with the update and output after it; the code of the
  // SeatrakException the poll ended with, 0 when it read the report.
  virtual int poll(const std::string& text) = 0;
};

template <typename T>
class FedSubject : public Subject {
 public:
  bool build(const std::string& text) override {
    try {
      return type_.build(text);
    } catch (const Zorvat::SeatrakException&) {
      return false;
    }
  }
  int poll(const std::string& text) override {
    type_.outputs.clear();
    const int code = type_.pollCode(text);
    type_.update();
    type_.generateOutput();
    return code;
  }

 protected:
  T type_;
};

template <typename T>
using Plain = FedSubject<Fed<T>>;

// The FlexNet types build from their licence file and decode what the tool prints.
template <typename T>
class FedFlex : public Fed<T> {
 public:
  FedFlex() { this->setLicenseFiles(reportsDir("flex") + "/site.lic"); }
  bool runStatusCommand(std::string& output) override {
    const bool ran = Fed<T>::runStatusCommand(output);
    Zorvat::Flex::decodeUnicodeOutput(output);
    return ran;
  }
};

class FedDSLS : public Fed<Zorvat::DSLS> {
 public:
  FedDSLS() { setLicenseServer("lic1 4085"); }
};

class FedSimpleFlex : public Fed<Zorvat::SimpleFlex> {
 public:
  FedSimpleFlex() { setLicenseServer("27000@lic2"); }
};

class FedRLM : public Fed<Zorvat::RLM> {
 public:
  FedRLM() { setLicenseFiles(reportsDir("rlm") + "/acme.lic"); }
};

// LUM builds from its licence listing, LS-DYNA from its server and licence reports.
class FedLUM : public Fed<Zorvat::LUM> {
 public:
  using LUM::readLicenseList;
};

class LUMSubject : public FedSubject<FedLUM> {
 public:
  bool build(const std::string& text) override {
    type_.readLicenseList(text);
    return !type_.products_.isNull();
  }
};

class FedLsDyna : public Fed<Zorvat::LsDyna> {
 public:
  using LsDyna::parseLicenseInformation;
  using LsDyna::parseServerInformation;
};

class LsDynaSubject : public FedSubject<FedLsDyna> {
 public:
  bool build(const std::string& text) override {
    Zorvat::SeatrakSearcher lines(std::string("\n"));
    Zorvat::Tokenizer server(text, &lines);
    type_.parseServerInformation(server);
    Zorvat::Tokenizer licenses(text, &lines);
    type_.parseLicenseInformation(licenses);
    return true;
  }
};

struct TypeCase {
  const char* name;
  const char* folder;
  const char* buildReport;
  const char* pollReport;
  // The line of one user, the user's name in it, and the lines of the user's block above and
  // below it; "" for a report without user lines.
  const char* userMarker;
  const char* user;
  int before;
  int after;
  std::function<std::unique_ptr<Subject>()> make;
};

// Names the row in test listings (instead of its bytes).
void PrintTo(const TypeCase& row, std::ostream* out) { *out << row.name; }

template <typename S>
std::function<std::unique_ptr<Subject>()> maker() {
  return [] { return std::make_unique<S>(); };
}

const TypeCase kTypes[] = {
    {"Abaqus", "abaqus", "users-and-features.txt", "users-and-features.txt", "asmith@pc9", "asmith",
     0, 0, maker<Plain<Zorvat::Abaqus>>()},
    {"Altair", "altair", "two-users.txt", "two-users.txt", "used by asmith", "asmith", 0, 2,
     maker<Plain<Zorvat::Altair>>()},
    {"Beta", "beta", "users-and-packages.txt", "users-and-packages.txt", "asmith@pc9", "asmith", 0,
     0, maker<Plain<Zorvat::Beta>>()},
    {"ClearCase", "clearcase", "two-sections.txt", "two-sections.txt", "asmith", "asmith", 0, 0,
     maker<Plain<Zorvat::ClearCase>>()},
    {"DSLS", "dsls", "licenses.txt", "usage.txt", "by user: asmith", "asmith", 0, 0,
     maker<FedSubject<FedDSLS>>()},
    {"EOD", "eod", "sessions.txt", "sessions.txt", "asmith@pc9", "asmith", 0, 0,
     maker<Plain<Zorvat::EOD>>()},
    {"EasyCopy", "easycopy", "two-features.xml", "two-features.xml", "name=\"asmith\"", "asmith", 0,
     0, maker<Plain<Zorvat::EasyCopy>>()},
    {"Flex", "flex", "busy.txt", "busy.txt", "asmith ws2", "asmith", 0, 0,
     maker<FedSubject<FedFlex<Zorvat::Flex>>>()},
    {"SelectiveFlex", "flex", "busy.txt", "busy.txt", "asmith ws2", "asmith", 0, 0,
     maker<FedSubject<FedFlex<Zorvat::SelectiveFlex>>>()},
    {"SimpleFlex", "simpleflex", "two-vendors.txt", "two-vendors.txt", "asmith ws2", "asmith", 0, 0,
     maker<FedSubject<FedSimpleFlex>>()},
    {"Sentinel", "sentinel", "shared-tokens.txt", "shared-tokens.txt", ": dee", "dee", 1, 3,
     maker<Plain<Zorvat::Sentinel>>()},
    {"GenericLicense", "genericlicense", "example.txt", "example.txt", "user=user2", "user2", 0, 0,
     maker<Plain<Zorvat::GenericLicense>>()},
    {"GNS", "gns", "two-users.txt", "two-users.txt", "USER user2", "user2", 0, 0,
     maker<Plain<Zorvat::GNS>>()},
    {"GreenHill", "greenhill", "features.txt", "features.txt", "", "", 0, 0,
     maker<Plain<Zorvat::GreenHill>>()},
    {"LMX", "lmx", "flat.txt", "flat.txt", "NAME=\"joe\"", "joe", 0, 0,
     maker<Plain<Zorvat::LMX>>()},
    {"LUM", "lum", "listing.txt", "status.txt", "User:       asmith", "asmith", 0, 2,
     maker<LUMSubject>()},
    {"LsDyna", "lsdyna", "licenses.txt", "usage.txt", "   user2 ", "user2", 0, 0,
     maker<LsDynaSubject>()},
    {"MathLM", "mathlm", "report.txt", "report.txt", "asmith", "asmith", 0, 0,
     maker<Plain<Zorvat::MathLM>>()},
    {"RLM", "rlm", "pools.txt", "pools.txt", "bob@ws02", "bob", 0, 0, maker<FedSubject<FedRLM>>()},
    {"SPLM", "splm", "seats.txt", "seats.txt", "bob ", "bob", 0, 0, maker<Plain<Zorvat::SPLM>>()},
    {"STI", "sti", "status.txt", "status.txt", "user: bob", "bob", 0, 0,
     maker<Plain<Zorvat::STI>>()},
    {"SlickEdit", "slickedit", "status.txt", "status.txt", "User=bob", "bob", 0, 1,
     maker<Plain<Zorvat::SlickEdit>>()},
    {"Vector", "vector", "status.txt", "status.txt", "", "", 0, 0, maker<Plain<Zorvat::Vector>>()},
};

class HostileReport : public SeatrakTest::ParserFixture,
                      public testing::WithParamInterface<TypeCase> {};

// A type that meets a hostile report fails that poll at worst (only with the poller's own
// exception) and reads the next good report as usual; a type built from one builds or is
// refused. Nothing else may escape, and nothing may take forever.
TEST_P(HostileReport, FailsThePollAtWorstAndReadsTheNextGoodReport) {
  const TypeCase& c = GetParam();
  // A little log: the types would otherwise write every line of the load to the recorder.
  Zorvat::LoggerUnit::setDebugLevel(0);
  const std::string good = report(c.folder, c.pollReport);
  const std::string goodBuild = report(c.folder, c.buildReport);
  const auto variants =
      hostileVariants(good, kLongLine, kManyUsers, c.userMarker, c.user, c.before, c.after);
  const auto buildVariants = hostileVariants(goodBuild, kLongLine, 0);
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const Variant& variant = variants[i];
    SCOPED_TRACE(variant.name);
    try {
      std::unique_ptr<Subject> type = c.make();
      ASSERT_TRUE(type->build(goodBuild));
      type->poll(variant.text);
      EXPECT_EQ(0, type->poll(good)) << "the good report after the hostile one";
      if (i < buildVariants.size()) {
        std::unique_ptr<Subject> fresh = c.make();
        if (fresh->build(buildVariants[i].text)) fresh->poll(good);
      }
    } catch (const Zorvat::Exception& caught) {
      ADD_FAILURE() << "escaped: " << caught.getDetailedMessage();
    } catch (const std::exception& caught) {
      ADD_FAILURE() << "escaped: " << caught.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryType, HostileReport, testing::ValuesIn(kTypes),
                         [](const testing::TestParamInfo<TypeCase>& row) {
                           return std::string(row.param.name);
                         });

// ---- Status tools that print without end, and runs that stop

// A type that hands its tool's output to the base piece by piece, as a dialogue does.
class Reader : public SeatrakTest::TestType {
 public:
  using LicenseType::beginToolRun;
  using LicenseType::takeOutput;
};

class ToolOutput : public SeatrakTest::LicenseTypeFixture {};

// A tool that prints without end must not take the server's memory: one run of a tool takes
// kMaxToolOutput bytes at most, however they come, and gives up after them with one warning.
TEST_F(ToolOutput, RunTakesNoMoreThanTheCapAndWarnsOnce) {
  Reader type;
  constexpr std::size_t kCap = Zorvat::LicenseType::kMaxToolOutput;
  const std::string chunk(65000, 'y');
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "next run");
    messenger_->records.clear();
    type.beginToolRun();
    std::string output;
    output.reserve(kCap);
    while (output.size() + chunk.size() <= kCap) ASSERT_TRUE(type.takeOutput(output, chunk));
    const std::string rest(kCap - output.size(), 'z');
    EXPECT_TRUE(type.takeOutput(output, rest));
    EXPECT_EQ(kCap, output.size());
    EXPECT_FALSE(type.toolRunAbandoned());
    EXPECT_FALSE(type.takeOutput(output, "!"));
    EXPECT_FALSE(type.takeOutput(output, ""));
    EXPECT_EQ(kCap, output.size());
    EXPECT_TRUE(type.toolRunAbandoned());
    const auto warnings = messages(11);
    ASSERT_EQ(1u, warnings.size());
    ASSERT_EQ(2u, warnings[0].params.size());
    EXPECT_EQ("Test", warnings[0].params[0]);
    EXPECT_NE(std::string::npos, warnings[0].params[1].find("more than 67108864 bytes"))
        << warnings[0].params[1];
  }
}

int stopQueries = 0;
// The query from which on the stop query answers that the run is to stop.
int stopFromQuery = 1;
bool stopNow(int& code) {
  code = SIGTERM;
  return ++stopQueries >= stopFromQuery;
}

struct StopGuard {
  explicit StopGuard(int fromQuery) {
    stopQueries = 0;
    stopFromQuery = fromQuery;
    Zorvat::LicenseType::setStopQuery(stopNow);
  }
  ~StopGuard() { Zorvat::LicenseType::setStopQuery(nullptr); }
};

// The plain status command and the two types that hold a dialogue with their tool.
void forEachToolType(const std::function<void(Zorvat::LicenseType&)>& check) {
  {
    SCOPED_TRACE("status command");
    SeatrakTest::TestType type;
    check(type);
    EXPECT_EQ(0, type.parses);
  }
  {
    SCOPED_TRACE("EasyCopy");
    Zorvat::EasyCopy type;
    check(type);
  }
  {
    SCOPED_TRACE("DSLS");
    Zorvat::DSLS type;
    check(type);
  }
}

// A run that is to stop waits for no status tool: the plain status command and the two types
// that hold a dialogue with their tool end it at once, and their poll fails. The tool would
// take half a minute, the time-out a minute.
TEST_F(ToolOutput, StoppingRunEndsTheToolAtOnceAndFailsThePoll) {
  forEachToolType([](Zorvat::LicenseType& type) {
    // The first query lets the tool start.
    const StopGuard guard(2);
    type.setStatusCommand("/bin/sleep");
    type.setStatusArguments("30");
    type.setTimeout(Zorvat::TimeSpan(std::int64_t{60}));
    const auto started = std::chrono::steady_clock::now();
    try {
      type.poll(false);
    } catch (const Zorvat::SeatrakException&) {
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    EXPECT_GT(stopQueries, 1);
    EXPECT_TRUE(type.hasStatusFailed());
    EXPECT_TRUE(type.toolRunAbandoned());
  });
}

// A stop that came before a tool run (during another type's poll, or between two runs of one
// poll) let the tool start, only to kill it at its first read: the run started the status tool
// once more after the stop. A stopping run starts no tool; the poll fails as one the stop
// ended, and nothing takes the tool for one that cannot be started.
TEST_F(ToolOutput, StoppingRunStartsNoTool) {
  const std::string mark = dir_.file("ran");
  forEachToolType([&mark](Zorvat::LicenseType& type) {
    const StopGuard guard(1);
    type.setStatusCommand(SeatrakTest::toolsDir() + "/count_runs.sh");
    type.setStatusArguments(mark + " report");
    try {
      type.poll(false);
    } catch (const Zorvat::SeatrakException&) {
    }
    EXPECT_FALSE(ZorvatTest::pathExists(mark));
    EXPECT_TRUE(type.hasStatusFailed());
    EXPECT_TRUE(type.toolRunAbandoned());
    EXPECT_EQ("", type.getToolStartFailure());
  });
}

// ---- The program as a whole

// The poller runs in its installation: the paths it is given are absolute.
std::string absolute(const std::string& path) {
  return std::filesystem::absolute(path).lexically_normal().string();
}

// A fake status tool for any type: at its n-th run "tool NAME" prints the file NAME.n of its
// folder, or NAME.last once there is none. It widens its pipe to a megabyte, so that the
// poller's reads seldom find it empty and the tests do not wait on their pauses.
const char* const kPrintingTool =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "runs=$(cat \"$here/$1.runs\" 2>/dev/null || echo 0)\n"
    "echo $((runs + 1)) > \"$here/$1.runs\"\n"
    "file=\"$here/$1.$runs\"\n"
    "[ -f \"$file\" ] || file=\"$here/$1.last\"\n"
    "exec perl -e 'fcntl(STDOUT, 1031, 1 << 20); binmode STDOUT; open(my $f, \"<\", $ARGV[0])"
    " or exit 1; binmode $f; print $b while read($f, $b, 1 << 16)' \"$file\"\n";

class HostileRun : public testing::Test {
 protected:
  HostileRun() {
    const std::string tool = install_.path("bin/print-report");
    EXPECT_TRUE(ZorvatTest::writeFile(tool, kPrintingTool));
    EXPECT_EQ(0, ::chmod(tool.c_str(), 0755));
  }
  // Puts text into a file of the installation; gives its path.
  std::string addFile(const std::string& name, const std::string& text) {
    const std::string path = install_.path(name);
    EXPECT_TRUE(ZorvatTest::writeFile(path, text));
    return path;
  }
  // addFile for a script that may be run.
  std::string addTool(const std::string& name, const std::string& script) {
    const std::string path = addFile(name, script);
    EXPECT_EQ(0, ::chmod(path.c_str(), 0755)) << name;
    return path;
  }
  // An entry whose status tool prints the reports in turn, the last one again once they are
  // used up.
  std::string sequenceEntry(const std::string& name, const std::string& type,
                            const std::vector<std::string>& reports, const std::string& keys = "") {
    for (std::size_t i = 0; i < reports.size(); ++i) {
      const std::string suffix = i + 1 == reports.size() ? "last" : std::to_string(i);
      addFile("bin/" + name + "." + suffix, reports[i]);
    }
    return SeatrakTest::entry(name, type,
                              "      active (Bool) = \"true\" { }\n"
                              "      status-command (FileName) = \"@ROOT@bin/print-report\" {\n"
                              "        arguments (String) = \"" +
                                  name + "\" { }\n      }\n" + keys);
  }
  // The one data log of the type, closed; fails the test unless its check line verifies.
  SeatrakTest::SignedLog dataLog(const std::string& type) {
    SeatrakTest::SignedLog log;
    std::vector<std::string> found;
    for (const std::string& path : install_.files("Data", ".data")) {
      const std::string name = std::filesystem::path(path).filename().string();
      if (name.find("." + type + ".") != std::string::npos) found.push_back(path);
    }
    EXPECT_EQ(1u, found.size()) << type;
    if (found.empty()) return log;
    const std::string text = ZorvatTest::readFile(found[0]);
    EXPECT_TRUE(SeatrakTest::splitSignedLog(text, log)) << found[0];
    EXPECT_EQ(SeatrakTest::signatureLike(log.body, log.checkLine), log.checkLine) << found[0];
    return log;
  }
  // Every poll block from its "@polling.start=" line, each ending with its line feed.
  static std::vector<std::string> blocks(const std::string& body) {
    std::vector<std::string> result;
    std::size_t at = body.find("@polling.start=");
    while (at != std::string::npos) {
      const std::size_t next = body.find("\n\n@polling.start=", at);
      result.push_back(body.substr(at, next == std::string::npos ? next : next + 1 - at));
      at = next == std::string::npos ? next : next + 2;
    }
    return result;
  }

  SeatrakTest::Installation install_;
};

// Two types whose tools print every hostile variant of their report in turn, lines of 10 MB
// included, and then the report itself: the run ends by itself with both logs closed, and
// the last poll of each reads its report as usual.
TEST_F(HostileRun, TwoTypesReadEveryHostileReportAndThenTheirOwn) {
  const std::string reports = absolute(SeatrakTest::reportsDir(""));
  const std::string flexReport = ZorvatTest::readFile(reports + "/flex/busy.txt");
  const std::string rlmReport = ZorvatTest::readFile(reports + "/rlm/pools.txt");
  ASSERT_FALSE(flexReport.empty());
  ASSERT_FALSE(rlmReport.empty());
  constexpr std::size_t kTenMegabytes = std::size_t{10} << 20;
  // Flex builds from its licence file; the build of RLM polls once, and gets its report.
  std::vector<std::string> flexReports;
  std::vector<std::string> rlmReports = {rlmReport};
  const auto flexVariants =
      hostileVariants(flexReport, kTenMegabytes, kManyUsers, "asmith ws2", "asmith");
  const auto rlmVariants = hostileVariants(rlmReport, kTenMegabytes, kManyUsers, "bob@ws02", "bob");
  ASSERT_EQ(flexVariants.size(), rlmVariants.size());
  for (std::size_t i = 0; i < flexVariants.size(); ++i) {
    flexReports.push_back(flexVariants[i].text);
    rlmReports.push_back(rlmVariants[i].text);
  }
  flexReports.push_back(flexReport);
  rlmReports.push_back(rlmReport);
  install_.writeConfiguration(SeatrakTest::configuration(
      sequenceEntry("flex", "Flex", flexReports,
                    "      license-file (FileName) = \"" + reports + "/flex/site.lic\" { }\n") +
      sequenceEntry("rlm", "RLM", rlmReports)));

  const std::string polls = std::to_string(flexVariants.size() + 1);
  SeatrakRun run(install_, {"-#", polls, "-?", "0", "-t", "60"});
  ASSERT_EQ(0, run.wait(300)) << run.err() << install_.logText();
  EXPECT_EQ("", run.err());
  EXPECT_TRUE(install_.files("Data", ".make").empty());
  for (const char* type : {"Flex", "RLM"}) {
    SCOPED_TRACE(type);
    const std::vector<std::string> polled = blocks(dataLog(type).body);
    ASSERT_EQ(flexVariants.size() + 1, polled.size());
    EXPECT_EQ(std::string::npos, polled.back().find("\n9\n")) << "the last poll failed:\n"
                                                              << polled.back();
  }
}

// A tool that prints without end, or a report of a million users on one feature, costs a
// poll, not the server: the poller reads up to its cap, ends the tool, fails the poll with a
// warning and goes on, in bounded memory.
TEST_F(HostileRun, OutputPastTheCapFailsItsPollOnly) {
  const std::string busy = ZorvatTest::readFile(SeatrakTest::reportsDir("flex") + "/busy.txt");
  const std::string million = withUsers(busy, "asmith ws2", "asmith", 0, 0, 1000000);
  ASSERT_GT(million.size(), Zorvat::LicenseType::kMaxToolOutput);
  // Widened like the printing tool's, its pipe is seldom empty when the poller reads.
  const std::string endless = addFile(
      "bin/endless-lmutil",
      "#!/bin/sh\n"
      "exec perl -e 'fcntl(STDOUT, 1031, 1 << 20);"
      " $_ = \"Users of solver:  (Total of 10 licenses issued)\\n\" x 1000; print while 1'\n");
  ASSERT_EQ(0, ::chmod(endless.c_str(), 0755));
  const std::string license =
      "      license-file (FileName) = \"" + install_.addLicenseFile("main") + "\" { }\n";
  struct Case {
    const char* name;
    std::string entry;
  };
  const Case cases[] = {
      {"a tool that prints without end", SeatrakTest::entry("main", "Flex",
                                                            "      active (Bool) = \"true\" { }\n"
                                                            "      status-command (FileName) = \"" +
                                                                endless + "\" { }\n" + license)},
      {"a million users on one feature", sequenceEntry("main", "Flex", {million}, license)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& old : install_.files("Data", "")) std::filesystem::remove(old);
    for (const std::string& old : install_.files("Log", "")) std::filesystem::remove(old);
    install_.writeConfiguration(SeatrakTest::configuration(c.entry));
    SeatrakRun run(install_, {"-#", "1", "-?", "0", "-t", "120"});
    ASSERT_EQ(0, run.wait(200)) << run.err() << install_.logText();
    EXPECT_NE(std::string::npos, install_.logText().find("printed more than 67108864 bytes"))
        << install_.logText();
    const std::vector<std::string> polled = blocks(dataLog("Flex").body);
    ASSERT_EQ(1u, polled.size());
    EXPECT_NE(std::string::npos, polled[0].find("\n9\n")) << polled[0];
    // The cap and what the program needs besides; without the cap the endless tool fills
    // the memory within its time-out.
    EXPECT_LT(run.peakMemoryKb(), 512 * 1024);
  }
}

// Runs a licence type's tool the first RUNS times, and then a misbehaving one:
//   misbehave COUNTER RUNS HOW TEXT COMMAND...
// COUNTER is a file that counts the runs. HOW flood prints the file TEXT again and again without
// end; close prints its first five lines, closes its output and runs on.
const char* const kMisbehavingTool =
    "#!/bin/sh\n"
    "counter=$1 runs=$2 how=$3 text=$4\n"
    "shift 4\n"
    "done=$(cat \"$counter\" 2>/dev/null || echo 0)\n"
    "echo $((done + 1)) > \"$counter\"\n"
    "[ \"$done\" -lt \"$runs\" ] && exec \"$@\"\n"
    "case \"$how\" in\n"
    "  flood) exec perl -e 'fcntl(STDOUT, 1031, 1 << 20); local $/; open(my $f, \"<\", $ARGV[0])"
    " or exit 1; $_ = <$f> x 64; print while 1' \"$text\" ;;\n"
    "  close) head -n 5 \"$text\"; exec >&-; exec sleep 300 ;;\n"
    "esac\n";

// The types that hold a session with their tool read up to the text that ends its report, and
// Sentinel's session took everything until then: a tool that printed without end and never
// reached its prompt grew the poller by gigabytes within the time-out. A listing read again
// has the cap too. Each such tool is ended at the cap, in bounded memory and long before the
// time-out; the session's poll fails with the warning that names the cap, and a listing read
// again costs the feature it was read for only (warning 58 names the cap), not the poll.
TEST_F(HostileRun, SessionAndListingToolsPrintingWithoutEndEndAtTheCap) {
  const std::string tool = addTool("bin/misbehave", kMisbehavingTool);
  const std::string tools = absolute(SeatrakTest::toolsDir());
  const std::string reports = absolute(reportsDir(""));
  const std::string counts = install_.path("counts-");
  // The usage report without the feature that the licence table leaves out, so that no poll
  // of DSLS reads the table again.
  std::string usage = ZorvatTest::readFile(reports + "/dsls/usage.txt");
  usage.erase(usage.find("  VIEWER"),
              usage.find('\n', usage.find("  VIEWER")) + 1 - usage.find("  VIEWER"));
  const std::string dslsUsage = addFile("dsls-usage.txt", usage);
  // EasyCopy's document without its end tag.
  std::string document = ZorvatTest::readFile(reports + "/easycopy/two-features.xml");
  document.erase(document.find("</SERVER>"));
  const std::string open = addFile("open.xml", document);
  // LUM knows Cutter in Solver's place until its second poll names Solver: its listing is read
  // again then, by the tool's second run.
  const auto renamed = [this, &reports](const std::string& name) {
    std::string text = ZorvatTest::readFile(reports + "/lum/" + name);
    for (std::size_t at = text.find("Solver"); at != std::string::npos; at = text.find("Solver")) {
      text.replace(at, 6, "Cutter");
    }
    return addFile("cutter-" + name, text);
  };
  const std::string listing = renamed("listing.txt");
  const auto command = [&tool](const std::string& arguments, const std::string& key = "arguments") {
    return "      status-command (FileName) = \"" + tool + "\" {\n        " + key +
           " (String) = \"" + arguments + "\" { }\n";
  };
  const std::string active = "      active (Bool) = \"true\" { }\n";
  // Each session tool serves the build and the first poll; the second poll's run prints
  // without end.
  const std::string entries =
      SeatrakTest::entry(
          "rms", "Sentinel",
          active +
              command(counts + "rms 2 flood " + reports + "/sentinel/shared-tokens.txt " + tools +
                      "/sentinel_tool.sh wait shared-tokens.txt") +
              "      }\n") +
      SeatrakTest::entry("dsls", "DSLS",
                         active +
                             command(counts + "dsls 2 flood " + dslsUsage + " " + tools +
                                     "/dsls_tool.sh --glu=" + dslsUsage) +
                             "      }\n      license-server (String) = \"lic1 4085\" { }\n") +
      SeatrakTest::entry("easycopy", "EasyCopy",
                         active +
                             command(counts + "easycopy 2 flood " + open + " " + tools +
                                     "/easycopy_tool.sh wait two-features.xml") +
                             "      }\n") +
      SeatrakTest::entry(
          "lum", "LUM",
          active +
              command(counts + "lum-status 99 flood - " + tools + "/report_sequence.sh " + counts +
                      "lum-reports " + renamed("status.txt") + " " + reports + "/lum/status.txt") +
              "        license_arguments (String) = \"" + counts + "lum-listing 1 flood " +
              listing + " /bin/cat " + listing + "\" { }\n      }\n" +
              "      license-server (String) = \"srv1\" { }\n");
  install_.writeConfiguration(SeatrakTest::configuration(entries));
  SeatrakRun run(install_, {"-#", "2", "-?", "0", "-t", "120"});
  ASSERT_EQ(0, run.wait(200)) << run.err() << install_.logText();
  const std::string log = install_.logText();
  for (const char* type : {"Sentinel", "DSLS", "EasyCopy"}) {
    SCOPED_TRACE(type);
    EXPECT_NE(std::string::npos,
              log.find(std::string(type) + ": the status could not be read (the status tool "
                                           "printed more than 67108864 bytes)."))
        << log;
    const std::vector<std::string> polled = blocks(dataLog(type).body);
    ASSERT_EQ(2u, polled.size());
    EXPECT_EQ(std::string::npos, polled[0].find("\n9\n")) << polled[0];
    EXPECT_NE(std::string::npos, polled[1].find("\n9\n")) << polled[1];
  }
  // LUM's second poll is written with Cutter's users; Solver waits for a later reading.
  EXPECT_NE(std::string::npos,
            log.find("LUM: its licence listing could not be read again (the status tool printed "
                     "more than 67108864 bytes); feature \"Solver\""))
      << log;
  EXPECT_EQ(std::string::npos, log.find("LUM: the status could not be read")) << log;
  const std::vector<std::string> lum = blocks(dataLog("LUM").body);
  ASSERT_EQ(2u, lum.size());
  EXPECT_EQ(std::string::npos, lum[1].find("\n9\n")) << lum[1];
  EXPECT_EQ(std::string::npos, log.find("(Timeout)")) << log;
  EXPECT_LT(run.peakMemoryKb(), 512 * 1024);
}

// A Sentinel tool that closed its output before its prompt and ran on was waited for, and its
// poll failed as one that timed out (warning 15). Nothing more can come: the tool is stopped
// at once, and the poll fails as for a tool that ended before its prompt (warning 11).
TEST_F(HostileRun, SentinelToolThatClosesItsOutputBeforeItsPromptFailsItsPollAtOnce) {
  const std::string tool = addTool("bin/misbehave", kMisbehavingTool);
  const std::string report = absolute(reportsDir("sentinel")) + "/shared-tokens.txt";
  install_.writeConfiguration(SeatrakTest::configuration(SeatrakTest::entry(
      "rms", "Sentinel",
      "      active (Bool) = \"true\" { }\n"
      "      status-command (FileName) = \"" +
          tool + "\" {\n        arguments (String) = \"" + install_.path("counts") + " 2 close " +
          report + " " + absolute(SeatrakTest::toolsDir()) +
          "/sentinel_tool.sh wait shared-tokens.txt\" { }\n      }\n")));
  // A time-out that the run, waiting for the tool, would not outlive.
  SeatrakRun run(install_, {"-#", "2", "-?", "0", "-t", "300"});
  ASSERT_EQ(0, run.wait(90)) << run.err() << install_.logText();
  const std::string log = install_.logText();
  EXPECT_NE(std::string::npos, log.find("Sentinel: the status could not be read (\"" + tool +
                                        "\" ended before its prompt \"Enter to continue\")."))
      << log;
  EXPECT_EQ(std::string::npos, log.find("(Timeout)")) << log;
  const std::vector<std::string> polled = blocks(dataLog("Sentinel").body);
  ASSERT_EQ(2u, polled.size());
  EXPECT_NE(std::string::npos, polled[1].find("\n9\n")) << polled[1];
}

}  // namespace
