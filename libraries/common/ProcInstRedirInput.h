#pragma once

#include <string>

#include "common/ProcessInstance.h"

namespace Zorvat {

// Windows only: the process of an interactive status tool, whose standard input is a pipe the
// caller writes its answers to. It is a ProcessInstance in every other respect (output pipe,
// reads that never block, the polite end, the job that takes the tool's own children):
//
//   ProcInstRedirInput tool(program, arguments, true, true);
//   tool.pipeOutput(); tool.pipeInput(); tool.start();
//   ... tool.readOutput(chunk) ... tool.writeInput("\n", error) ...
//
// hidden: the tool's window (if it makes one) stays hidden. inheritHandles: the tool receives
// its pipes; without it the tool inherits no handle of the caller, pipes included. Either way
// nothing else of the caller reaches the tool.
class ProcInstRedirInput : public ProcessInstance {
 public:
  ProcInstRedirInput(const std::string& command, const std::string& arguments, bool hidden,
                     bool inheritHandles);
  ~ProcInstRedirInput() override;

  // The input pipe: made before start, the caller's standard input never lent to the tool.
  bool pipeInput();
  bool restoreInput();
  // One write of the whole text: what the pipe does not take at once is not waited for.
  // False with error 4 when nothing was written (an empty text included), 1 for a bad
  // handle, 2 for too many open files, 3 for a full device, else the system's error number.
  bool writeInput(const std::string& data, int& error);
};

}  // namespace Zorvat
