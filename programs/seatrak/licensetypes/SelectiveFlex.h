#pragma once

#include <string>

#include "seatrak/licensetypes/Flex.h"

namespace Zorvat {

// A FlexNet licence type whose status arguments are taken as configured: only "$license" is
// replaced by the quoted licence-file list, nothing is added. It is built, read and polled
// like Flex otherwise; the factory makes one copy per licence file of a licence directory and
// one per feature of a "$feature" list. The name attribute "type" stays "Flex".
class SelectiveFlex : public Flex {
 public:
  SelectiveFlex();
  SelectiveFlex(const SelectiveFlex& other);
  SelectiveFlex& operator=(const SelectiveFlex&) = delete;
  ~SelectiveFlex() override;

  SmartPointer<ProcessInstance> createProcessInstance(const std::string& command,
                                                      const std::string& arguments) override;
};

}  // namespace Zorvat
