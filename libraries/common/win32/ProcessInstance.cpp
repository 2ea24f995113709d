// Windows members of ProcessInstance (job objects and pipes): not written yet. An instance can
// be made, copied and destroyed; every operation on a child throws a JobException rather than
// pretend.

#include "common/ProcessInstance.h"

#include "common/Exception.h"
#include "common/win32/NotAvailable.h"

namespace Zorvat {

namespace {

[[noreturn]] void fail(const char* operation) {
  throw JobException(JB_UNABLE_TO_START, notAvailable(operation));
}

}  // namespace

struct ProcessInstance::Impl {};

ProcessInstance::ProcessInstance() : impl_(std::make_unique<Impl>()) {}

ProcessInstance::ProcessInstance(const std::string& command, const std::string& arguments)
    : commandLine_(makeCommandLine(command, arguments)), impl_(std::make_unique<Impl>()) {}

ProcessInstance::ProcessInstance(const ProcessInstance& other)
    : JobInstance(other), commandLine_(other.commandLine_), impl_(std::make_unique<Impl>()) {}

ProcessInstance::~ProcessInstance() = default;

bool ProcessInstance::pipeOutput() { fail("ProcessInstance::pipeOutput"); }
bool ProcessInstance::pipeInput() { fail("ProcessInstance::pipeInput"); }
bool ProcessInstance::restoreOutput() { fail("ProcessInstance::restoreOutput"); }
bool ProcessInstance::restoreInput() { fail("ProcessInstance::restoreInput"); }
void ProcessInstance::start() { fail("ProcessInstance::start"); }
void ProcessInstance::noteEnd(int) { fail("ProcessInstance: the end of a child"); }
bool ProcessInstance::outputWaiting() const { fail("ProcessInstance: reading a child's output"); }
int ProcessInstance::getStatus() { fail("ProcessInstance::getStatus"); }
int ProcessInstance::poll() { fail("ProcessInstance::poll"); }
int ProcessInstance::kill(bool, int, unsigned) { fail("ProcessInstance::kill"); }
bool ProcessInstance::readOutput(std::string&) { fail("ProcessInstance::readOutput"); }
bool ProcessInstance::writeInput(const std::string&, int&) { fail("ProcessInstance::writeInput"); }
bool ProcessInstance::writeInput(const std::string&, int&, std::int64_t) {
  fail("ProcessInstance::writeInput");
}

}  // namespace Zorvat
