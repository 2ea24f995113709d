// Windows half of the machine facts behind the system details: not written yet. Every fact
// throws NotAvailable rather than pretend; tests install hosts of their own.

#include "corelib/system/SystemHost.h"

#include "corelib/base/win32/NotAvailable.h"

namespace ZorvatCorelib {

namespace {

class WindowsHost final : public SystemHost {
 public:
  bool identify(Identity*) override { throw NotAvailable("SystemHost::identify"); }
  bool lookupHost(const std::string&, HostEntry*) override {
    throw NotAvailable("SystemHost::lookupHost");
  }
  std::uint32_t realUserId() override { throw NotAvailable("SystemHost::realUserId"); }
  bool userName(std::uint32_t, std::string*) override {
    throw NotAvailable("SystemHost::userName");
  }
  bool groupName(std::uint32_t, std::string*) override {
    throw NotAvailable("SystemHost::groupName");
  }
  std::vector<GroupEntry> listGroups() override { throw NotAvailable("SystemHost::listGroups"); }
  bool readSmallFile(const std::string&, std::string*) override {
    throw NotAvailable("SystemHost::readSmallFile");
  }
  std::uint64_t pageSize() override { throw NotAvailable("SystemHost::pageSize"); }
  std::uint64_t peakResidentKiB() override { throw NotAvailable("SystemHost::peakResidentKiB"); }
  bool cpuMilliseconds(CpuSource, double*) override {
    throw NotAvailable("SystemHost::cpuMilliseconds");
  }
};

}  // namespace

SystemHost& SystemHost::platform() {
  static WindowsHost host;
  return host;
}

}  // namespace ZorvatCorelib
