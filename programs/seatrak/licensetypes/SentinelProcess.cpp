#include "seatrak/licensetypes/SentinelProcess.h"

#include "common/ProcessInstance.h"
#ifdef _WIN32
#include "common/ProcInstRedirInput.h"
#endif

namespace Zorvat {

namespace {

// How long a killed tool is waited for, to be reaped.
constexpr unsigned kKillWaitMs = 300;

#ifdef _WIN32
// Windows has a process class of its own for a tool that is answered on its input; its
// window stays hidden and it receives its pipes.
class ToolProcess : public ProcInstRedirInput {
 public:
  ToolProcess(const std::string& command, const std::string& arguments)
      : ProcInstRedirInput(command, arguments, true, true) {}
};
#else
using ToolProcess = ProcessInstance;
#endif

// The tool run by the platform's process: reads never block, and a tool that ended counts as
// running until its output pipe has given up what it wrote.
class PlatformSentinelProcess : public SentinelProcess {
 public:
  PlatformSentinelProcess(const std::string& command, const std::string& arguments)
      : process_(command, arguments) {
    // A run left on an unexpected path must not leave the tool waiting for its answer.
    process_.setKillOnDestruction(true);
  }

  std::string getCommandLine() const override { return process_.getCommandLine(); }
  bool pipeOutput() override { return process_.pipeOutput(); }
  bool pipeInput() override { return process_.pipeInput(); }
  void start() override { process_.start(); }
  bool restoreOutput() override { return process_.restoreOutput(); }
  bool restoreInput() override { return process_.restoreInput(); }
  bool readOutput(std::string& data) override { return process_.readOutput(data); }
  bool outputEnded() const override { return process_.isEof(); }
  bool writeInput(const std::string& data, int& error) override {
    return process_.writeInput(data, error);
  }
  bool isRunning() override { return process_.getStatus() == ProcessInstance::kRunning; }
  void terminate() override { process_.terminate(); }
  void kill() override { process_.kill(true, -1, kKillWaitMs); }

 private:
  ToolProcess process_;
};

}  // namespace

std::unique_ptr<SentinelProcess> SentinelProcess::create(const std::string& command,
                                                         const std::string& arguments) {
  return std::make_unique<PlatformSentinelProcess>(command, arguments);
}

}  // namespace Zorvat
