#include "seatrak/licensetypes/Sentinel.h"

#include <ctime>

#include "common/Clock.h"
#include "common/Exception.h"
#include "common/StringTools.h"
#include "common/Timer.h"

namespace Zorvat {

namespace {

// What the tool prints when it waits for its key.
const std::string kPrompt = "Enter to continue";
// Room reserved for a report before the first read.
constexpr std::size_t kOutputReserve = 4096;
// Pause between two reads that found nothing while the tool still runs.
constexpr std::uint64_t kReadPauseMs = 100;

std::time_t now() { return static_cast<std::time_t>(Clock::current().time()); }

}  // namespace

Sentinel::Sentinel() : ParserFrame("Sentinel", __FILE__) { client_.start = DateTime(); }

Sentinel::Sentinel(const Sentinel& other) : ParserFrame(other) { client_.start = DateTime(); }

Sentinel::~Sentinel() = default;

bool Sentinel::runStatusCommand(std::string& output) {
  return runInteractiveCommand(statusCommand_, statusArguments_, timeout_, output);
}

std::unique_ptr<SentinelProcess> Sentinel::createStatusProcess(const std::string& command,
                                                               const std::string& arguments) {
  return SentinelProcess::create(command, arguments);
}

bool Sentinel::runInteractiveCommand(const std::string& command, const std::string& arguments,
                                     const TimeSpan& timeout, std::string& output) {
  logger().debug(2, "Timeout \"%s\"", LoggerUnit::params() << timeout.toString());
  output.clear();
  // A stopping run starts no tool: its output would not be read.
  if (stopRequested()) {
    logger().debug(1, "   The run is stopping: \"%s\" is not started.",
                   LoggerUnit::params() << command);
    return false;
  }
  const bool trace = debugging(5);
  // Every byte the tool prints counts towards the cap of a tool's output (takeOutput).
  beginToolRun();
  try {
    std::unique_ptr<SentinelProcess> process = createStatusProcess(command, arguments);
    logger().debug(3, "Attempting to run \"%s\"...",
                   LoggerUnit::params() << process->getCommandLine());
    if (!process->pipeOutput()) {
      logger().debug(1, "Failed to pipe \"%s\" output from stdout.",
                     LoggerUnit::params() << command);
      return false;
    }
    if (!process->pipeInput()) {
      logger().debug(1, "Failed to pipe \"%s\" input from stdin.", LoggerUnit::params() << command);
      return false;
    }
    logger().debug(3, "Running \"%s %s\"...", LoggerUnit::params() << command << arguments);
    process->start();
    process->restoreOutput();
    process->restoreInput();

    bool stopping = false;
    bool answered = false;
    const std::time_t deadline = now() + static_cast<std::time_t>(timeout.getSeconds());
    {
      ReadingOutputScope reading;
      logger().debug(4, "Reading program output from pipe...");
      output.reserve(kOutputReserve);
      std::string chunk;
      // Appends one piece; answers the prompt the first time the output holds it. Only the
      // new bytes (and the prompt's length before them) are searched, so a long report is
      // not read again for every piece. False when the piece would take the output past its
      // cap: the reading ends.
      auto take = [&]() {
        if (trace) {
          logger().debug(5, "   Got %i characters the characters are \"%s\" ",
                         LoggerUnit::params() << chunk.size() << chunk);
        }
        const std::size_t from =
            output.size() >= kPrompt.size() ? output.size() - kPrompt.size() : 0;
        if (!takeOutput(output, chunk)) return false;
        if (answered || output.find(kPrompt, from) == std::string::npos) return true;
        logger().debug(5, "  Received the message Enter to Continue.. Writing \\n ");
        int error = 0;
        if (!process->writeInput("\n", error)) {
          logger().debug(5, "Failed to Write \\n err no %i", LoggerUnit::params() << error);
        }
        answered = true;
        return true;
      };
      while (now() <= deadline) {
        // A tool that waits (for its key, or after it) would hold the run's stop for its
        // whole time-out, past the time a service manager or a closing console grants.
        if (stopRequested()) {
          stopping = true;
          break;
        }
        if (!process->readOutput(chunk)) {
          logger().debug(1, "   Failed to read.");
          break;
        }
        if (!take()) break;
        if (!chunk.empty()) continue;
        // Nothing more can come once the output has ended, whether or not the tool runs on.
        if (process->outputEnded()) break;
        if (!process->isRunning()) {
          // The tool has ended; what it wrote before is still to be read, to the end.
          while (now() <= deadline && process->readOutput(chunk) && !chunk.empty() && take()) {
          }
          break;
        }
        Timer::sleep(kReadPauseMs);
      }
      if (trace) {
        logger().debug(5, "   Got %i bytes from pipe.\n", LoggerUnit::params() << output.size());
      }
    }

    if (stopping || toolRunAbandoned()) {
      // What was read is no report: the poll ends without one, as a stopped poll of any type
      // or one whose tool printed more than its cap (takeOutput gave the warning).
      if (stopping) logger().debug(1, "   The run is stopping: the status tool is ended.");
      std::string().swap(output);
      // A stopping run waits for no polite end.
      if (process->isRunning()) stopping ? process->kill() : process->terminate();
      return false;
    }
    const bool outputEnded = process->outputEnded();
    const bool running = process->isRunning();
    if (running) {
      if (outputEnded) {
        logger().debug(1, "%s closed its output and runs on. Killing it.",
                       LoggerUnit::params() << command);
      } else {
        logger().debug(1, "%s has timed out. Killing it.", LoggerUnit::params() << command);
      }
      process->terminate();
    }
    if (!answered) {
      // The prompt alone shows that the report is whole. What came before it may stop at any
      // line, and the users and features it did not reach would read as gone. A tool that
      // closed its output ended its report, as one that exited did.
      failCutSession(command, timeout, !outputEnded && (running || now() > deadline),
                     "its prompt \"" + kPrompt + "\"", output);
      return false;
    }
    StringTools::trimSpaceRight(output);
    logOutputStart(output, 0);
    return true;
  } catch (...) {
    logJobFailure(command, __FILE__, __LINE__);
  }
  return false;
}

}  // namespace Zorvat
