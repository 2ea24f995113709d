// The Windows half of the usage data-log writer: not written yet. Opening a data log throws a
// FileException rather than pretend.

#include "seatrak/datalog/OutputWriter.h"

#include "common/Exception.h"
#include "common/win32/NotAvailable.h"

namespace Zorvat {

bool OutputWriter::createFile(const std::string& name) {
  throw FileException(FL_CANNOT_OPEN, name + " - " + notAvailable("OutputWriter"));
}

std::size_t OutputWriter::appendBytes(const std::string&, std::string&) {
  throw FileException(FL_CANNOT_WRITE, notAvailable("OutputWriter"));
}

bool OutputWriter::closeFile(std::string&) {
  throw FileException(FL_CANNOT_CLOSE, notAvailable("OutputWriter"));
}

bool OutputWriter::syncFile(std::string& failure) {
  failure = notAvailable("OutputWriter::syncFile");
  return false;
}

}  // namespace Zorvat
