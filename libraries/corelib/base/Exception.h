#pragma once

#include <list>
#include <string>
#include <vector>

#include "corelib/base/ParamStream.h"

namespace ZorvatCorelib {

// The exception of the core and file libraries. It carries a message template such as
// "@file.set-byte-pos.failure{Failed to set position = % (%)};", the values for its '%'
// placeholders, the location texts of the places that raised it (Logger::formatSource) and
// copies of the exceptions that caused it. The readable text is built only when a catcher asks:
// getFullMessage() for a person, getMessageWithLocation() for the raw template.
//
// Every error class derives directly from Exception, adds no fields, passes its arguments to the
// matching constructor and then sets name_ to its own class name ("Remove_DirNotEmpty").
// A contained exception is kept as a copy of its Exception part; its class survives only as its
// name, which is why contained exceptions are looked up by name.
class Exception {
 public:
  Exception();
  Exception(const Exception& other);
  Exception& operator=(const Exception& other);
  // Wraps a cause: records the location and a copy of the cause, with no message of its own.
  Exception(const std::string& location, const Exception& cause);
  explicit Exception(const std::string& message);
  explicit Exception(const std::wstring& message);
  Exception(const std::string& message, const std::string& location);
  Exception(const std::wstring& message, const std::string& location);
  Exception(const std::string& message, ParamStream values);
  Exception(const std::wstring& message, ParamStream values);
  Exception(const std::string& message, const std::string& location, ParamStream values);
  Exception(const std::wstring& message, const std::string& location, ParamStream values);
  virtual ~Exception();

  // Append a space and the text to the template; the forms with values append them too.
  void addToMessage(const std::string& text);
  void addToMessage(const std::wstring& text);
  void addToMessage(const std::string& text, ParamStream values);
  void addToMessage(const std::wstring& text, ParamStream values);

  // The narrow template, else the wide one made narrow, else empty.
  std::string getMessage() const;
  std::wstring getMessageW() const;
  // All location texts, joined with nothing between them.
  std::string getLocations() const;
  std::string getMessageWithLocation() const;
  std::wstring getMessageWWithLocation() const;

  // Look a contained exception up by its exact class name.
  bool haveContainedException(const std::string& name) const;
  // The first contained exception of that name, still owned by this one; null when none.
  Exception* getContained(const std::string& name);
  const Exception* getContained(const std::string& name) const;

  // The readable text: "<name>:" when withType is set, then the template's text with its
  // placeholders filled, then for each contained exception a newline and its full text with its
  // type. Locations are left out. An exception that has only a wide template always shows its
  // type. Not const: rendering moves the read position of the values.
  std::string getFullMessage(bool withType);
  std::wstring getFullMessageW(bool withType);

  const std::string& getName() const { return name_; }
  const ParamStream& getValues() const { return values_; }
  const std::vector<Exception>& getContainedExceptions() const { return contained_; }
  // Appends a copy of a caught exception to the causes, before this one is thrown.
  void addContained(const Exception& cause) { contained_.push_back(cause); }

 protected:
  std::string name_;
  std::string message_;
  std::wstring messageW_;
  ParamStream values_;
  std::list<std::string> locations_;
  std::vector<Exception> contained_;
};

}  // namespace ZorvatCorelib
