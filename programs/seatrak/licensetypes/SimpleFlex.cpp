#include "seatrak/licensetypes/SimpleFlex.h"

#include "common/Exception.h"
#include "common/FileOps.h"
#include "common/StringTools.h"
#include "seatrak/licensetypes/FlexText.h"

namespace Zorvat {

const char* const SimpleFlex::kUnknownProduct = "<<unknown>>";

namespace {

// Word separators of lmstat reports and version runs: an at sign is part of a word
// ("27000@lic01").
const char* const kWordSeparators = ",\n=";

}  // namespace

// Only the server list of a report's whole block names the cluster.
SimpleFlex::SimpleFlex() : FlexReportBase(false) {
  typeName_ = "SimpleFlex";
  logger().debug(3, "LicenseType = %s", LoggerUnit::params() << typeName_);
  productNames_.setAttribute("type", typeName_);
  reportSearcher_.setSeparators(kWordSeparators);
  searcher_.setQuoteCharacter(reportSearcher_.getQuoteCharacter());
  searcher_.setSeparators(reportSearcher_.getSeparators());
  tokenizer_.setSearcher(&reportSearcher_);
}

// A copy polls another licence file of the same entry, so it must cut reports into the same
// words and keep the server and host settings of the configured object.
SimpleFlex::SimpleFlex(const SimpleFlex& other)
    : FlexReportBase(other),
      reportSearcher_(other.reportSearcher_.getSeparators()),
      licenseServer_(other.licenseServer_) {
  lastDaemon_ = other.lastDaemon_;
  reportSearcher_.setQuoteCharacter(other.reportSearcher_.getQuoteCharacter());
  tokenizer_.setSearcher(&reportSearcher_);
}

SimpleFlex::~SimpleFlex() {
  // The base destructor may still read through the tokenizer; give it a searcher that
  // outlives this part.
  tokenizer_.setSearcher(&searcher_);
}

bool SimpleFlex::buildDataStructure() {
  logger().debug(1, "Building %s data structure...", LoggerUnit::params() << typeName_);

  readLmutilVersion(&reportSearcher_);

  StringTools::trim(licenseServer_);
  if (licenseServer_.empty()) {
    // The first registered name is the configuration entry's; the licence files follow it.
    if (servers_.size() < 2) {
      setupFault_ = "the entry has neither license-server nor license-file";
      logger().error(24, LoggerUnit::params() << typeName_);
      logger().warning(25, LoggerUnit::params() << typeName_ << "License file");
      return false;
    }
    for (std::size_t i = 1; i < servers_.size(); ++i) {
      if (!FileOps::exists(servers_[i])) {
        logger().error(1, LoggerUnit::params() << servers_[i]);
        logger().warning(25, LoggerUnit::params() << typeName_ << "License File");
      }
    }
    productNames_.setAttribute("dir", FlexText::directoryNameOf(servers_[1]));
  }

  products_.setNull();
  logger().debug(3, "Performing preliminary polling to build datastructure...");
  try {
    poll(false);
  } catch (SeatrakException& caught) {
    hasPolled_ = false;
    caught.addLocation(__FILE__, __LINE__);
    logger().warning(25, LoggerUnit::params() << typeName_ << caught.getDetailedCode());
    logger().debug(1, caught.getDetailedMessage());
    return false;
  } catch (...) {
    hasPolled_ = false;
    logger().warning(25, LoggerUnit::params() << typeName_ << "Unknown");
    return false;
  }
  if (!acceptBuildReport(latestStatus_)) {
    // Clearing the polled mark keeps the destructor from finalising a data log for a type
    // that takes no part in the run.
    hasPolled_ = false;
    return false;
  }

  products_ = Product::clone(*latestStatus_.get());
  clearPreliminaryEntries();
  logger().debug(1, "%s datastructure built.%s", LoggerUnit::params() << typeName_ << kLineEnd);
  return true;
}

SmartPointer<ProcessInstance> SimpleFlex::createProcessInstance(const std::string& command,
                                                                const std::string& arguments) {
  logCompleteInput("License file", getServerList(false));
  const std::string licenseList = getServerList(true);
  std::string line = arguments;
  if (addLmstatArguments(line)) {
    const std::string value =
        licenseServer_.empty() ? "\"" + licenseList + "\"" : std::string(licenseServer_);
    if (StringTools::patternIMatch("*-c $license-server*", line)) {
      StringTools::searchAndReplace(line, "$license-server", value);
    } else {
      StringTools::searchAndReplace(line, "$license", value);
    }
  }
  return LicenseType::createProcessInstance(command, line);
}

}  // namespace Zorvat
