#pragma once

#include <string>

#include "corelib/base/Exception.h"
#include "corelib/base/ParamStream.h"

namespace ZorvatFilelib {

// The general failures that the directory tools and the file tools share. Both carry two
// values, the path (or the name of an empty parameter) and the word of the raising operation,
// and no source location.

// A target that must not exist does, or a required argument is empty. Built with one of the
// two templates below.
class TargetExists : public ZorvatCorelib::Exception {
 public:
  // Values: target path, operation.
  static const char kTargetExists[];
  // Values: parameter name, operation.
  static const char kEmptyParameter[];

  TargetExists(const std::string& message, ZorvatCorelib::ParamStream values);
  ~TargetExists() override;
};

// The system refused access to an entry. Values: path, operation.
class AccessDenied : public ZorvatCorelib::Exception {
 public:
  static const char kAccessDenied[];

  AccessDenied(const std::string& message, ZorvatCorelib::ParamStream values);
  ~AccessDenied() override;
};

// Shorthands for the common forms: a target that must not exist, an empty parameter, and a
// refused path.
TargetExists targetExists(const std::string& target, const std::string& operation);
TargetExists emptyParameter(const std::string& parameter, const std::string& operation);
AccessDenied accessDenied(const std::string& path, const std::string& operation);

}  // namespace ZorvatFilelib
