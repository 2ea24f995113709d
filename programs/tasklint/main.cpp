#include <string>

#include "common/DebugMessage.h"
#include "tasklint/Tasklint.h"
#include "tasklint/TasklintEntry.h"

namespace Zorvat {
// The common library's named lock traces through this hook; the validator shows no traces.
void debugMessage(const std::string&) {}
}  // namespace Zorvat

int main(int argc, char** argv) { return Zorvat::runEntry<Zorvat::Tasklint>(argc, argv); }
