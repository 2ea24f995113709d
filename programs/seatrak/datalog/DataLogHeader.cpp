// The header lines of a usage data-log block. Each licence-type object writes one log and
// keeps in header_ what it last wrote there, so that a block repeats only what changed:
//
//   @seatrak.log.version=2.5      first block only (rows 1 to 4), then the server name once
//   @client.name=ws7              whenever the value is new to this log
//   @poller.lmstat=/opt/lm/lmutil with its tool version and program signature
//
//   @polling.start=1700000000     every block, after an empty line
//   @polling.interval=300         whenever it changed; a log starts from 0
//   @poller.daemon=...            every block, one line per daemon status
#include <string>

#include "logconf/CodePage.h"
#include "seatrak/datalog/DataLogFormat.h"
#include "seatrak/licensetype/LicenseType.h"

namespace Zorvat {

namespace {

// The prime-time status as the header line writes it.
const char* primeTimeText(int status) {
  switch (status) {
    case 1:
      return "1";
    case 2:
      return "0";
    default:
      return "-2";
  }
}

// Writes the line when the value is not empty and differs from what this log last got.
void appendWhenNew(std::string& out, const char* key, const std::string& value,
                   std::string& lastWritten) {
  if (value.empty() || value == lastWritten) return;
  DataLogFormat::appendHeaderLine(out, key, value);
  lastWritten = value;
}

}  // namespace

void LicenseType::createLogHeader() {
  logger().debug(4, "Creating log header...");
  const std::int64_t now = DateTime().getInternalTime();
  blockPrimeTime_ = getPrimeTimeStatus(DateTime(now));
  if (!workingDir_.empty()) {
    const long version = dataLogVersion_;
    std::string& out = outputText_;

    if (header_.logVersion.empty()) {
      // The first block of this object's log. Every comparison value starts afresh: a log
      // starts from prime-time status 0, interval and offset 0 and no texts, whatever a copy
      // took over from its source.
      const TimeSpan runTime = header_.runTime;
      header_ = DataLogHeader();
      header_.runTime = runTime;
      header_.interval = TimeSpan(std::int64_t{0});
      header_.offset = TimeSpan(std::int64_t{0});
      header_.logVersion = DataLogFormat::versionText(version);
      header_.programVersion = DataLogFormat::kProgramVersion;
      header_.dataKind = typeName_;
      header_.logTime = now;
      DataLogFormat::appendHeaderLine(out, "seatrak.log.version", header_.logVersion);
      DataLogFormat::appendHeaderLine(out, "seatrak.version", header_.programVersion);
      DataLogFormat::appendHeaderLine(out, "seatrak.data", header_.dataKind);
      DataLogFormat::appendHeaderLine(out, "seatrak.log.time", std::to_string(now));
    }
    // Written once: the first block that knows a server name.
    if (header_.serverName.empty())
      appendWhenNew(out, "server.name", serverName_, header_.serverName);
    appendWhenNew(out, "server.ip", serverIp_, header_.serverIp);
    appendWhenNew(out, "server.mac", serverMac_, header_.serverMac);
    appendWhenNew(out, "client.name", clientName_, header_.clientName);
    if (version >= 24) appendWhenNew(out, "client.customer.id", customerId_, header_.customerId);
    // The path runs in the system's code page; the log names it in UTF-8, as it does every
    // other text.
    const std::string statusProgram = CodePage::toUtf8(statusCommand_);
    if (statusProgram != header_.statusProgram) {
      DataLogFormat::appendHeaderLine(out, "poller.lmstat", statusProgram);
      if (version >= 23)
        DataLogFormat::appendHeaderLine(out, "poller.lmstat.version", lmstatVersion_);
      DataLogFormat::appendHeaderLine(out, "poller.cc", getCommandSignature(statusCommand_));
      header_.statusProgram = statusProgram;
      header_.statusProgramVersion = lmstatVersion_;
    }

    out += '\n';
    DataLogFormat::appendHeaderLine(out, "polling.start", std::to_string(now));
    if (blockPrimeTime_ != header_.primeTime) {
      DataLogFormat::appendHeaderLine(out, "polling.primetime", primeTimeText(blockPrimeTime_));
      header_.primeTime = blockPrimeTime_;
    }
    if (interval_ != header_.interval) {
      DataLogFormat::appendHeaderLine(out, "polling.interval",
                                      std::to_string(interval_.getInternalTime()));
      header_.interval = interval_;
    }
    if (offset_ != header_.offset) {
      DataLogFormat::appendHeaderLine(out, "polling.offset",
                                      std::to_string(offset_.getInternalTime()));
      header_.offset = offset_;
    }
    // The licence files and server states follow a change of the server list, whether or
    // not the new list itself is written.
    if (serverListText_ != header_.serverList) {
      if (!serverListText_.empty()) {
        DataLogFormat::appendHeaderLine(out, "poller.serverlist", serverListText_);
      }
      header_.serverList = serverListText_;
      if (!licenseFileText_.empty()) {
        DataLogFormat::appendHeaderLine(out, "poller.licensefile", licenseFileText_);
      }
      for (const std::string& status : serverStatus_) {
        DataLogFormat::appendHeaderLine(out, "poller.server", status);
      }
    }
    for (const std::string& status : daemons_) {
      DataLogFormat::appendHeaderLine(out, "poller.daemon", status);
    }
  }
  logger().debug(5, "Log header created.");
}

}  // namespace Zorvat
