#pragma once

#include <string>
#include <utility>

#include "corelib/base/Exception.h"
#include "corelib/base/ParamStream.h"

// The file classes nest many error classes that differ only in their names: each derives from
// ZorvatCorelib::Exception, adds nothing, is built from its template and the location of the
// throw (and its values when it has any) and names itself after its class.
//
// ZORVAT_FILELIB_ERROR(Name) declares such a class inside a class body;
// ZORVAT_FILELIB_ERROR_DEFINE(Outer, Name) defines its members in a source file.
#define ZORVAT_FILELIB_ERROR(Name)                                 \
  class Name : public ZorvatCorelib::Exception {                   \
   public:                                                         \
    Name(const std::string& message, const std::string& location); \
    Name(const std::string& message, const std::string& location,  \
         ZorvatCorelib::ParamStream values);                       \
    ~Name() override;                                              \
  }

#define ZORVAT_FILELIB_ERROR_DEFINE(Outer, Name)                             \
  Outer::Name::Name(const std::string& message, const std::string& location) \
      : Exception(message, location) {                                       \
    name_ = #Name;                                                           \
  }                                                                          \
  Outer::Name::Name(const std::string& message, const std::string& location, \
                    ZorvatCorelib::ParamStream values)                       \
      : Exception(message, location, std::move(values)) {                    \
    name_ = #Name;                                                           \
  }                                                                          \
  Outer::Name::~Name() = default
