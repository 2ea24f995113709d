/*
 * A Flex licence type that passes its status arguments through unchanged apart from "$license".
 * The constructors rename the type, and LicenseType::createProcessInstance makes the process with
 * the quoted licence-file list put in.
 */
#include "seatrak/licensetypes/SelectiveFlex.h"

#include "common/StringTools.h"

namespace Zorvat {

SelectiveFlex::SelectiveFlex() {
  typeName_ = "SelectiveFlex";
  logger().debug(3, "LicenseType = %s", LoggerUnit::params() << typeName_);
}

SelectiveFlex::SelectiveFlex(const SelectiveFlex& other) : Flex(other) {
  typeName_ = "SelectiveFlex";
  logger().debug(3, "LicenseType = %s", LoggerUnit::params() << typeName_);
}

SelectiveFlex::~SelectiveFlex() = default;

SmartPointer<ProcessInstance> SelectiveFlex::createProcessInstance(const std::string& command,
                                                                   const std::string& arguments) {
  // Each licence file is logged on its own before the whole list replaces "$license".
  for (const std::string& file : servers_) logCompleteInput("License file", file);
  std::string line = arguments;
  StringTools::searchAndReplace(line, "$license", "\"" + getServerList(true) + "\"");
  return LicenseType::createProcessInstance(command, line);
}

}  // namespace Zorvat
