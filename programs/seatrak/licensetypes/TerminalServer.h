#pragma once

#include <map>
#include <string>

#include "common/CharSearcher.h"
#include "common/SmartPointer.h"
#include "seatrak/licensetype/LicenseType.h"
#include "seatrak/licensetypes/ExeFinder.h"
#include "seatrak/model/Feature.h"
#include "seatrak/model/SmartComparisonPointer.h"

namespace Zorvat {

// The licence type "TerminalServer" of the Windows build: counts the use of applications on
// a terminal server. Its status command lists the processes of every session:
//
//    USERNAME              SESSIONNAME        ID    PID  IMAGE
//   >alice                 rdp-tcp#0           2   4711  winword.exe
//    bob                   rdp-tcp#1           3   4712  notepad.exe
//
// Every process is one licence of a feature named after its application: the name the
// version resource of its executable gives (ExeFinder), steered by the mapping file
// "components/appmapping.conf" of the configuration folder; owner and host come from the
// process itself (Process). Executables of the mapping file's ignore section count nowhere.
// Applications seen for the first time join the data structure as the update finds them, so
// that those started later are tracked too, under the include and exclude rules.
//
// The finder is shared by every object of the class in the run and lives until one of them
// is destroyed. Everything runs in the poller's one thread.
class TerminalServer : public LicenseType {
 public:
  TerminalServer();
  TerminalServer(const TerminalServer& other);
  ~TerminalServer() override;

  bool buildDataStructure() override;
  void parseStatusOutput() override;

  // The configuration folder, with its trailing separator.
  static void setConfDir(const std::string& directory);
  // The mapping file's path under the configuration folder.
  static std::string mappingFilePath();

 protected:
  // Reads the mapping file into the shared finder; false when it is missing or unusable.
  bool loadApplicationMappings();
  void parseProcessList(Product& product);
  // The finder of the run (null: features are named by image name).
  static SmartPointer<ExeFinder>& finder();

  std::map<std::string, SmartComparisonPointer<Feature>> features_;
  CharSearcher lineSearcher_;

  static std::string confDir_;
  static std::string hostName_;
};

}  // namespace Zorvat
