/*
 * Defines the message templates and constructors of the two general file errors shared by the
 * directory and file tools, plus three helpers that build them from a path or parameter name and
 * the word of the raising operation. Unlike the macro-made classes, these take no source location.
 */
#include "filelib/Errors.h"

#include <utility>

namespace ZorvatFilelib {

// Each template's two % marks are filled in order by the two values streamed by its helper below:
// the path or parameter name first, then the operation.
const char TargetExists::kTargetExists[] =
    "@file.target-exists{\"%\" must not exists prior to operation (%)};";
const char TargetExists::kEmptyParameter[] =
    "@file.empty-parameter{Parameter \"%\" must not be empty (%)};";
const char AccessDenied::kAccessDenied[] =
    "@file.access-denied{Trying to access \"%\", but was denied (%)};";

// The value stream is moved into the base and the class names itself here.
TargetExists::TargetExists(const std::string& message, ZorvatCorelib::ParamStream values)
    : Exception(message, std::move(values)) {
  name_ = "TargetExists";
}
TargetExists::~TargetExists() = default;

AccessDenied::AccessDenied(const std::string& message, ZorvatCorelib::ParamStream values)
    : Exception(message, std::move(values)) {
  name_ = "AccessDenied";
}
AccessDenied::~AccessDenied() = default;

// Each helper returns the exception rather than throwing it, so the caller writes the throw at its
// own site.
TargetExists targetExists(const std::string& target, const std::string& operation) {
  return TargetExists(TargetExists::kTargetExists, ZorvatCorelib::ParamStream()
                                                       << target << operation);
}

TargetExists emptyParameter(const std::string& parameter, const std::string& operation) {
  return TargetExists(TargetExists::kEmptyParameter, ZorvatCorelib::ParamStream()
                                                         << parameter << operation);
}

AccessDenied accessDenied(const std::string& path, const std::string& operation) {
  return AccessDenied(AccessDenied::kAccessDenied, ZorvatCorelib::ParamStream()
                                                       << path << operation);
}

}  // namespace ZorvatFilelib
