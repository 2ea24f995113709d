#include "seatrak/licensetypes/SentinelProcess.h"

#include "common/ProcessInstance.h"

namespace Zorvat {

namespace {

// The tool run by ProcessInstance: reads never block, and a tool that ended counts as
// running until its output pipe has given up what it wrote.
class PosixSentinelProcess : public SentinelProcess {
 public:
  PosixSentinelProcess(const std::string& command, const std::string& arguments)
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

 private:
  ProcessInstance process_;
};

}  // namespace

std::unique_ptr<SentinelProcess> SentinelProcess::create(const std::string& command,
                                                         const std::string& arguments) {
  return std::make_unique<PosixSentinelProcess>(command, arguments);
}

}  // namespace Zorvat
