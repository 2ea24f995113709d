#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/BasicFile.h"
#include "common/Exception.h"
#include "common/FileGZ.h"
#include "common/FileOps.h"
#include "common/FileUtils.h"
#include "common/Timer.h"
#include "logconf/CodePage.h"
#include "seatrak/datalog/DataLogFormat.h"
#include "seatrak/licensetype/LicenseType.h"
#include "seatrak/model/Component.h"
#include "seatrak/model/Package.h"

namespace Zorvat {

namespace {

// The complete input log is appended to in place: write, create, append, direct, no lock.
constexpr std::int16_t kCompleteLogMode = FM_WRITE | FM_CREATE | FM_APPEND | FM_DIRECT | FM_NO_LOCK;
const std::string kDashLine(80, '-');
// Bytes a status-log file name must not hold; each becomes '_'.
constexpr std::string_view kNameReplaced = ",:;*?/\\";
constexpr int kRenameAttempts = 3;
constexpr std::uint64_t kRenamePauseMs = 10;
constexpr int kMsgStatusLogKept = 56;

// Permissions of a status log that did not exist before.
constexpr std::uint32_t kNewFilePermissions = 0600;
// BasicFile's error for a name in use, and how many names a work file tries.
constexpr int kNameTaken = 14;
constexpr int kWorkNames = 100;

// Replaces the file at path by what write puts into a work file of this process, named
// "<workPath>.<pid>" ("<workPath>.<pid>-<n>" while that is in use) and renamed over path once
// it is complete. The work file is always a new file, made with the permissions that the file
// at path has (0600 when there is none) and never through a link: a link planted in a folder
// that others may write cannot make us write elsewhere, and two runs at once (they overlap at
// every period boundary) never write into one work file. A work file cut short never
// replaces the last complete file. Returns "" when path was replaced, else why not.
std::string replaceFile(const std::string& path, const std::string& workPath, long pid,
                        const std::function<bool(BasicFile&)>& write) {
  std::uint32_t permissions = kNewFilePermissions;
  FileOps::getPermissions(path, permissions);
  const std::string stem = workPath + "." + std::to_string(pid);
  std::string work = stem;
  BasicFile file;
  for (int n = 1; !file.createNew(work, permissions); ++n) {
    if (file.getLastError() != kNameTaken || n == kWorkNames) {
      const std::string tooLong = FileUtils::tooLongReason(work);
      if (!tooLong.empty()) return "its work file " + work + " would have " + tooLong;
      return "its work file " + work + " cannot be made";
    }
    work = stem + "-" + std::to_string(n);
  }
  const bool written = write(file) && file.getLastError() == 0 && file.flush();
  file.close();
  std::string failure = "its work file " + work + " could not be written";
  if (written) {
    // A few quick tries, never a wait: a program that holds the file open (a viewer, a backup,
    // a virus scanner; on Windows even one that shares it) may keep it for minutes, and every
    // poll of every licence type would wait with it. The next poll tries again.
    for (int attempt = 1; attempt <= kRenameAttempts; ++attempt) {
      if (FileOps::replace(work, path)) return "";
      if (attempt < kRenameAttempts) Timer::sleep(kRenamePauseMs);
    }
    failure = std::system_category().message(static_cast<int>(FileOps::getLastError()));
  }
  FileUtils::remove(work, true);
  return failure;
}

// A product name as part of a status log's file name. Product names are UTF-8, as the logs
// hold them, but the file system takes names in its code page (Windows); a name the code page
// cannot hold keeps its bytes.
std::string fileNameOf(const std::string& productName) {
  std::string name = productName;
  CodePage::Refusal refusal;
  if (CodePage::classify(productName) == CodePage::Text::kUtf8) {
    CodePage::fromUtf8(productName, true, name, refusal);
  }
  for (char& c : name) {
    if (kNameReplaced.find(c) != std::string_view::npos) c = '_';
  }
  return name;
}

// The value as a status log carries it: escaped as in the data log, so that no control byte of
// a report reaches the file and no value can start a line of its own there.
std::string escaped(std::string_view value) {
  std::string out;
  DataLogFormat::appendEscaped(out, value);
  return out;
}

const char* kindName(int kind) {
  if (kind == Feature::kKindPackage) return "package";
  if (kind == Feature::kKindComponent) return "component";
  return "feature";
}

}  // namespace

void LicenseType::openCompleteLog() {
  if (inputDataMode_ == kInputLogOff) return;
  ++completeLogCounter_;
  const std::string path = completeLogDir_ + "SeatrakComplete-" + typeName_ + "-" +
                           std::to_string(DateTime().getInternalTime()) + "-" +
                           std::to_string(completeLogCounter_) + "-" + std::to_string(processId()) +
                           ".log";
  completeLog_ = SmartPointer<FileBase>(new FileGZ(path + ".gz"));
  try {
    completeLog_.get()->open(kCompleteLogMode);
  } catch (FileException& caught) {
    caught.addLocation(__FILE__, __LINE__);
    logger().error(14, LoggerUnit::params() << path << caught.getDetailedCode());
    logger().debug(1, caught.getDetailedMessage());
  } catch (...) {
    logger().error(14, LoggerUnit::params() << path << "Unknown");
  }
}

// A section of the complete input log, e.g. for the status read:
//   20240115T133456 (1705322096)
//   Status output
//   --------------------------------------------------------------------------------
//   <the text>
//   --------------------------------------------------------------------------------
//   <two empty lines>
void LicenseType::logCompleteInput(const std::string& title, const std::string& text) {
  if (completeLog_.isNull() || !completeLog_.get()->hasAccess(FM_WRITE)) return;
  try {
    if (!title.empty()) {
      const DateTime now;
      completeLog_.get()->writeLine(now.toStringLocal(true) + " (" +
                                    std::to_string(now.getInternalTime()) + ")");
      completeLog_.get()->writeLine(title);
      completeLog_.get()->writeLine(kDashLine);
    }
    completeLog_.get()->writeLine(text);
    if (!title.empty()) completeLog_.get()->writeLine(kDashLine);
    completeLog_.get()->writeLine(kLineEnd);
  } catch (FileException& caught) {
    caught.addLocation(__FILE__, __LINE__);
    logger().error(14, LoggerUnit::params()
                           << completeLog_.get()->getFileName() << caught.getDetailedCode());
    logger().debug(1, caught.getDetailedMessage());
  } catch (...) {
    logger().error(14, LoggerUnit::params() << completeLog_.get()->getFileName() << "Unknown");
  }
}

void LicenseType::deleteCompleteLog() {
  if (inputDataMode_ != kInputLogOnError || completeLog_.isNull() ||
      !completeLog_.get()->hasAccess(FM_WRITE)) {
    return;
  }
  const std::string name = completeLog_.get()->getFileName();
  if (!FileOps::exists(name)) return;
  if (problemDetected_) {
    logger().warning(44, LoggerUnit::params() << typeName_ << name);
    return;
  }
  try {
    completeLog_.get()->close();
  } catch (...) {
    // The file goes anyway.
  }
  if (!FileUtils::remove(name, true)) {
    logger().debug(1, "Failed to delete temporary complete log \"%s\"",
                   LoggerUnit::params() << name);
  }
}

// A status log, one per product name, rewritten after every output:
//   HEADER
//   time=1705322096
//   ... (seatrak-version, license-type, server-ip, client-name, [customer-id],
//   poller-lmstat, [lmstat-version], polling-interval, polling-offset, collector=seatrak)
//   product=cad
//   END_HEADER
//
//   SERVERS
//   server-list=27000@alpha
//   ...
//   END_SERVERS
//
//   FEATURE
//   type=feature
//   name=solver
//   ...
//   entry=anna:alpha:ws1:1:0:0:1705320000:0
//   END_FEATURE
//
// A text value with control bytes is escaped as in the data log (DataLogFormat): a user name
// with a line feed is written "ann\x0Aa", never as a line of its own.
void LicenseType::logStatus() {
  logger().debug(3, "Logging status...");
  std::string headerText = "HEADER\ntime=" + std::to_string(DateTime().getInternalTime());
  headerText += "\nseatrak-version=" + header_.programVersion;
  headerText += "\nlicense-type=" + typeName_;
  headerText += "\nserver-ip=" + escaped(header_.serverIp);
  headerText += "\nclient-name=" + escaped(header_.clientName);
  if (dataLogVersion_ > 23) headerText += "\ncustomer-id=" + escaped(header_.customerId);
  headerText += "\npoller-lmstat=" + escaped(header_.statusProgram);
  if (dataLogVersion_ > 22) {
    headerText += "\nlmstat-version=" + escaped(header_.statusProgramVersion);
  }
  headerText += "\npolling-interval=" + std::to_string(header_.interval.getSeconds());
  headerText += "\npolling-offset=" + std::to_string(header_.offset.getSeconds());
  headerText += "\ncollector=seatrak";

  std::string serversText = "SERVERS\n";
  if (!statusFailed_) {
    serversText += "server-list=" + escaped(serverListText_) + "\n";
    if (typeName_ != "DSLS") {
      serversText += "license-file=" + escaped(licenseFileText_) + "\n";
      if (typeName_ == "Flex" && !serverRunning_) serversText += "lmgrd=not running\n";
      if (typeName_ == "RLM" && !serverRunning_) serversText += "rlm=not running\n";
      for (const std::string& server : serverStatus_) {
        serversText += "server=" + escaped(server) + "\n";
      }
      for (const std::string& daemon : daemons_) {
        serversText += "daemon=" + escaped(daemon) + "\n";
      }
    }
  }
  serversText += "END_SERVERS\n";

  FeatureGroups groups;
  groupFeaturesByProduct(groups);
  logProductStatuses(groups, headerText, serversText);
}

void LicenseType::logProductStatuses(const FeatureGroups& groups, const std::string& headerText,
                                     const std::string& serversText) {
  logger().debug(3, "Logging status for products...");
  for (const auto& [productName, features] : groups) {
    logProductStatus(productName, features, headerText, serversText);
  }
}

void LicenseType::groupFeaturesByProduct(FeatureGroups& groups) {
  const std::string suffix = serverName_.empty() ? "" : serverSeparator_ + serverName_;
  for (SmartPointer<Product> product = products_; !product.isNull();
       product = product.get()->getNext()) {
    product.get()->resetFeatures();
    for (SmartComparisonPointer<Feature> feature = product.get()->nextFeature(); feature.isLive();
         feature = product.get()->nextFeature()) {
      if (feature->isExcluded()) continue;
      groups[productNameOf(*feature) + suffix].push_back(feature);
      auto* package = dynamic_cast<Package*>(feature.get());
      if (package == nullptr) continue;
      package->resetComponents();
      for (SmartComparisonPointer<Feature> component = package->nextComponent(); component.isLive();
           component = package->nextComponent()) {
        if (component->isExcluded()) continue;
        groups[productNameOf(*component) + suffix].push_back(component);
      }
    }
  }
}

void LicenseType::logProductStatus(const std::string& productName, const FeatureList& features,
                                   const std::string& headerText, const std::string& serversText) {
  const std::string shownName = getStatusProductName(productName);
  const std::string path = statusLogBase_ + "-" + fileNameOf(shownName) + ".log";
  const std::string workPath = path + ".bak";
  logger().debug(3, "   Logging status for product \"%s\" to file \"%s\"...",
                 LoggerUnit::params() << productName << path);
  const std::string failure = replaceFile(path, workPath, processId(), [&](BasicFile& file) {
    if (!file.writeLine(headerText + "\nproduct=" + escaped(shownName) + "\nEND_HEADER\n") ||
        !file.writeLine(serversText)) {
      return false;
    }
    logFeatures(features, file);
    return true;
  });
  // Named once while it fails, so that a file held open for hours does not fill the log.
  if (failure.empty()) {
    unreplacedStatusLogs_.erase(path);
  } else if (unreplacedStatusLogs_.insert(path).second) {
    logger().warning(kMsgStatusLogKept, LoggerUnit::params() << path << failure);
  }
}

void LicenseType::logFeatures(const FeatureList& features, BasicFile& file) {
  const bool tokenLines = dataLogVersion_ > 21;
  const bool lingerField = dataLogVersion_ > 24;
  std::string block;
  for (const SmartComparisonPointer<Feature>& feature : features) {
    if (!feature.isLive()) continue;
    const bool tokens = tokenLines && !feature->getTokenPool().empty();
    // A cost of 0 or less would divide by zero; such a pool counts licences one by one.
    const std::int64_t cost = feature->getTokenCost() > 0 ? feature->getTokenCost() : 1;
    block = "FEATURE\ntype=";
    block += kindName(feature->getKind());
    if (feature->getKind() == Feature::kKindComponent) {
      block += "\npackage=";
      if (const auto* component = dynamic_cast<const Component*>(feature.get())) {
        const SmartComparisonPointer<Feature> package = component->getPackage();
        if (package.isLive()) block += escaped(package->getName());
      }
    }
    block += "\nname=" + escaped(feature->getName());
    block += "\nversion=" + escaped(feature->getVersion());
    block += "\ndaemon=" + escaped(feature->getDaemon());
    block +=
        "\nvendor=" + escaped(feature->getVendor() == Feature::kUndefined ? feature->getDaemon()
                                                                          : feature->getVendor());
    block += "\nexpires=" + std::to_string(feature->getExpiry().getInternalTime());
    block += "\nlicenses=" + std::to_string(feature->getLicenses());
    if (tokens) {
      block += "\ntoken-cost=" + std::to_string(feature->getTokenCost());
      block += "\ntoken-pool=" + escaped(feature->getTokenPool());
    }
    std::int64_t used = 0;
    std::int64_t queued = 0;
    std::string entryLines;
    for (const SmartPointer<Entry>& entry : feature->getPreviousEntries()) {
      if (entry.isNull()) continue;
      std::int64_t count = entry.get()->getLicenses();
      if (count < 0) {
        logger().debug(3, "   We got a invalid used license count %i, assuming 0 instead.",
                       LoggerUnit::params() << entry.get()->getLicenses());
        count = 0;
      }
      if (tokens) count /= cost;
      used += count;
      queued += entry.get()->getQueued();
      entryLines += "\nentry=" + escaped(entry.get()->getUser()) + ":" +
                    escaped(entry.get()->getDisplay()) + ":" + escaped(entry.get()->getHost()) +
                    ":" + std::to_string(count) + ":" + std::to_string(entry.get()->getQueued()) +
                    ":" + escaped(entry.get()->getHandle()) + ":" +
                    std::to_string(entry.get()->getStartTime().getInternalTime());
      if (lingerField) entryLines += ":" + std::to_string(entry.get()->getLinger());
    }
    block += "\nused=" + std::to_string(used);
    block += "\nqueued=" + std::to_string(queued);
    block += entryLines;
    block += "\nEND_FEATURE\n";
    if (!file.writeLine(block)) return;
  }
}

}  // namespace Zorvat
