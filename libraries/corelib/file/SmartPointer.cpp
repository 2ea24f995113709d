/*
 * Defines the single marker variable whose address every intact SmartPointer carries as its tag.
 */
#include "corelib/file/SmartPointer.h"

namespace ZorvatCorelib {

int SecurityInt = 0;

}  // namespace ZorvatCorelib
