/*
 * Counts running applications on this machine from a process list whose header is USERNAME
 * SESSIONNAME ID PID IMAGE. Each process becomes an entry, filed under a feature named after its
 * application. One ExeFinder, shared by every TerminalServer through finder(), maps executables to
 * application names using the mapping file below confDir_. buildDataStructure creates the finder
 * once, polls once and keeps a copy of the result without its usage. parseStatusOutput checks the
 * header and then calls parseProcessList, which uses features_ to gather the processes of one
 * application. setConfDir must be called before the first build, because the mapping path is made
 * from it.
 */
#include "seatrak/licensetypes/TerminalServer.h"

#include <cstdlib>
#include <new>

#include "common/Exception.h"
#include "common/InventoryOps.h"
#include "common/StringTools.h"
#include "common/Token.h"
#include "seatrak/licensetypes/Process.h"

namespace Zorvat {

namespace {

// Joined straight onto confDir_, so the directory must end with a separator: "/etc/seatrak/" gives
// "/etc/seatrak/components/appmapping.conf".
const char* const kMappingFile = "components/appmapping.conf";
// Compared with the first five header words joined without blanks.
const std::string kHeaderMarker = "USERNAMESESSIONNAMEIDPIDIMAGE";

// Cuts the next run of non-blanks off the front of line, and the blanks after it.
std::string cutWord(std::string& line) {
  // Example: "alice  rdp#1 2 4120 app.exe" returns "alice" and leaves "rdp#1 2 4120 app.exe"; a
  // line with no blank is returned whole and leaves "".
  const std::size_t end = line.find_first_of(" \t");
  std::string word = line.substr(0, end);
  const std::size_t next = end == std::string::npos ? end : line.find_first_not_of(" \t", end);
  line = next == std::string::npos ? std::string() : line.substr(next);
  return word;
}

}  // namespace

std::string TerminalServer::confDir_;
std::string TerminalServer::hostName_;

SmartPointer<ExeFinder>& TerminalServer::finder() {
  // A function-local static, so there is one finder for all objects, and it is null until a build
  // creates it.
  static SmartPointer<ExeFinder> shared;
  return shared;
}

TerminalServer::TerminalServer() : lineSearcher_('\n') {
  typeName_ = "TerminalServer";
  logger().debug(3, "LicenseType = %s", LoggerUnit::params() << typeName_);
}

TerminalServer::TerminalServer(const TerminalServer& other)
    : LicenseType(other), lineSearcher_('\n') {
  typeName_ = "TerminalServer";
  logger().debug(3, "LicenseType = %s", LoggerUnit::params() << typeName_);
}

TerminalServer::~TerminalServer() {
  // Every holder sees the finder gone, so that no object of a later build of the run uses
  // one whose mappings were read for another configuration.
  if (!finder().isNull()) finder().kill();
  finder().setNull();
  logger().debug(1, "Destroyed ExeFinder.");
  // Also drops this object's application-to-feature map.
  features_.clear();
}

void TerminalServer::setConfDir(const std::string& directory) { confDir_ = directory; }

std::string TerminalServer::mappingFilePath() { return confDir_ + kMappingFile; }

bool TerminalServer::buildDataStructure() {
  if (finder().isNull()) {
    logger().debug(1, "Creating ExeFinder...");
    // With nothrow, a failed allocation gives a null pointer, which the check on the next line
    // handles.
    finder() = SmartPointer<ExeFinder>(new (std::nothrow) ExeFinder(logger_));
    if (!finder().isNull() && loadApplicationMappings()) {
      Process::initialise(logger_);
      ExeFinder::setVersionLogger(logger_);
      logger().debug(1, "ExeFinder created.");
    } else {
      // If the mappings fail to load, the finder is dropped, so a later build tries again and
      // parsing meanwhile keeps image names.
      finder().setNull();
    }
  }
  logger().debug(1, "Building %s data structure...", LoggerUnit::params() << typeName_);
  logger().debug(3, "Performing preliminary polling to build datastructure...");
  try {
    poll(false);
  } catch (const SeatrakException& caught) {
    SeatrakException copy(caught);
    copy.addLocation(__FILE__, __LINE__);
    logger().warning(25, LoggerUnit::params() << typeName_ << copy.getMessage());
    logger().debug(1, copy.getDetailedMessage());
    return false;
  } catch (...) {
    logger().warning(25, LoggerUnit::params() << typeName_ << "Unknown");
    return false;
  }
  // The poll can finish without producing a status, and then there is nothing to copy.
  if (latestStatus_.isNull()) {
    logger().warning(25, LoggerUnit::params() << typeName_ << "Missing output");
    return false;
  }
  // The structure is a copy, so later polls that change latestStatus_ do not change products_.
  products_ = Product::clone(*latestStatus_.get());
  // The structure keeps the applications, not their use.
  clearPreliminaryEntries();
  logger().debug(1, "%s datastructure built.%s", LoggerUnit::params() << typeName_ << "\r\n");
  return true;
}

bool TerminalServer::loadApplicationMappings() {
  logger().debug(1, "Loading application mappings...");
  AppMappingTable table;
  if (!loadAppMappings(mappingFilePath(), table, logger())) return false;
  // Mappings are set only once they have loaded in full.
  finder().get()->setMappings(table);
  logger().debug(1, "Application mappings loaded.");
  return true;
}

void TerminalServer::parseStatusOutput() {
  logger().debug(2, "Parsing %s status output...", LoggerUnit::params() << typeName_);
  tokenizer_.setPosition(0);
  std::string header;
  Token token;
  // Fewer than five words give a shorter text, which fails the comparison.
  for (int i = 0; i < 5 && tokenizer_.nextWord(token); ++i) header += token.text;
  if (header != kHeaderMarker) {
    logger().debug(1, "TerminalServer: Got output \"%s\", expected %s.",
                   LoggerUnit::params() << header << "\"" + kHeaderMarker + "\"");
    throw SeatrakException(ST_WRONG_LM, "", __FILE__, __LINE__);
  }
  logger().debug(2, "TerminalServer LM status output verified.");
  // Moves past the rest of the header line so that the first line read by parseProcessList is a
  // process line.
  tokenizer_.skipPast('\n');
  if (latestStatus_.isNull()) {
    latestStatus_ = SmartPointer<Product>(new Product());
    // The status product is created, and named after the server list, only when none exists yet.
    latestStatus_.get()->setName(getServerList(false));
  }
  try {
    parseProcessList(*latestStatus_.get());
  } catch (const SeatrakException& caught) {
    SeatrakException copy(caught);
    // The caught exception is rethrown as a copy with this place added; any other exception
    // becomes ST_UNKNOWN.
    copy.addLocation(__FILE__, __LINE__);
    throw copy;
  } catch (...) {
    throw SeatrakException(ST_UNKNOWN, "Parsing", __FILE__, __LINE__);
  }
}

void TerminalServer::parseProcessList(Product& product) {
  logger().debug(1, "Parsing product %s...", LoggerUnit::params() << product.getName());
  // The map is rebuilt on each parse, so processes are merged only within this output.
  features_.clear();
  // hostName_ is static, so the host is looked up once for all objects.
  if (hostName_.empty()) {
    std::string domain;
    std::string arch;
    std::string os;
    InventoryOps::getStaticInfo(domain, hostName_, arch, os);
  }
  StringSearcher* previous = tokenizer_.releaseSearcher();
  tokenizer_.setSearcher(&lineSearcher_);
  // The searcher goes back whatever happens: the tokenizer would own the lent one otherwise.
  struct Restore {
    Tokenizer& tokenizer;
    StringSearcher* previous;
    ~Restore() {
      tokenizer.releaseSearcher();
      tokenizer.setSearcher(previous);
    }
  } restore{tokenizer_, previous};

  Token token;
  while (tokenizer_.nextWord(token)) {
    std::string line = token.text;
    // Blanks only: a control byte at the start of a user's name or the end of an image's is
    // a byte of that name.
    StringTools::trimSpace(line);
    if (line.empty()) continue;
    if (line[0] == '>') {
      line.erase(0, 1);
      // A leading '>' is dropped together with the blanks after it, so the user name starts at the
      // first word.
      StringTools::trimSpaceLeft(line);
    }
    SmartPointer<Entry> entry(new (std::nothrow) Entry());
    if (entry.isNull()) {
      logger().error(29);
      return;
    }
    entry.get()->setLicenses(1);
    entry.get()->setServerHost(hostName_);
    entry.get()->setUser(cutWord(line));
    entry.get()->setDisplay(cutWord(line));
    // The third column, ID, is not used.
    cutWord(line);
    const long pid = std::atol(cutWord(line).c_str());
    // The image is everything after the PID, so an image name with blanks stays whole.
    const std::string image = line;
    // atol gives 0 for a non-numeric PID, so lines without a usable PID are skipped, and so are
    // lines without an image.
    if (pid == 0 || image.empty()) continue;

    std::string application = image;
    if (!finder().isNull()) {
      Process process(static_cast<int>(pid), 0, true, true);
      const std::string& executable = process.getExecutable();
      // Only when the process's executable is found do the application name, host and user come
      // from the process; otherwise the image name and the listed user stay.
      if (!executable.empty() && executable != Process::kUnknown) {
        application = finder().get()->getApplicationName(executable);
        entry.get()->setHost(Process::getHostName());
        entry.get()->setUser(process.getUser());
      }
    }
    // Executables of the ignore section count nowhere.
    if (application == ExeFinder::kIgnored) continue;

    const auto known = features_.find(application);
    // The first process of an application creates its feature and records it in features_.
    if (known == features_.end()) {
      SmartComparisonPointer<Feature> feature = createFeature(&productNames_);
      if (!feature.isLive()) {
        logger().error(29);
        return;
      }
      feature->setKind(0);
      feature->setName(application);
      feature->addEntry(entry);
      product.addFeature(feature);
      features_[application] = feature;
      continue;
    }
    SmartComparisonPointer<Feature>& feature = known->second;
    const SmartPointer<Entry> same =
        Feature::findEntry(feature->getEntries(), entry.get()->getUser(), entry.get()->getDisplay(),
                           entry.get()->getHost(), entry.get()->getHandle());
    // A process whose user, display, host and handle match an existing entry adds one licence to
    // that entry, so two of alice's processes in one session give one entry with 2 licences.
    if (same.isNull()) {
      feature->addEntry(entry);
    } else {
      same.get()->setLicenses(same.get()->getLicenses() + 1);
    }
  }
}

}  // namespace Zorvat
