#include "common/JobInstance.h"

namespace Zorvat {

JobInstance::JobInstance() = default;

// A copy is a new job: it is made now and kills nothing unless told to.
JobInstance::JobInstance(const JobInstance&) {}

JobInstance::~JobInstance() = default;

}  // namespace Zorvat
