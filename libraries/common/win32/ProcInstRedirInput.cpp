// The interactive tool's process: a ProcessInstance whose input pipe the caller answers
// through. Its pipe goes to the child through the start-up information, as the output pipe
// does, so the caller's own standard input stays untouched throughout.

#include "common/ProcInstRedirInput.h"

namespace Zorvat {

ProcInstRedirInput::ProcInstRedirInput(const std::string& command, const std::string& arguments,
                                       bool hidden, bool inheritHandles)
    : ProcessInstance(command, arguments) {
  hidden_ = hidden;
  inheritHandles_ = inheritHandles;
}

ProcInstRedirInput::~ProcInstRedirInput() = default;

bool ProcInstRedirInput::pipeInput() { return ProcessInstance::pipeInput(); }

bool ProcInstRedirInput::restoreInput() { return ProcessInstance::restoreInput(); }

bool ProcInstRedirInput::writeInput(const std::string& data, int& error) {
  // The deadline now: one write, no waiting for the tool to make room.
  return ProcessInstance::writeInput(data, error);
}

}  // namespace Zorvat
