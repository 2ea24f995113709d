#include <gtest/gtest.h>

#include <cstring>

#include "corelib/system/SystemTools.h"

namespace {

using ZorvatCorelib::SystemTools;

TEST(SystemTools, ByteOrderIsGatheredOnceAndMissingDetailsAreEmpty) {
  const std::uint16_t probe = 0x0102;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  const std::string expected = first == 0x02 ? "little" : "big";

  EXPECT_EQ(expected, SystemTools::obtain(SystemTools::Endian));
  EXPECT_TRUE(SystemTools::DetailsObtained);
  EXPECT_EQ(expected == "little", SystemTools::isLittleEndian());
  // Not gathered on this platform: empty.
  EXPECT_EQ("", SystemTools::obtain(SystemTools::UserDomain));

  // Once gathered, a miss does not gather again; a reset cache gathers on its next miss.
  SystemTools::DetailsLock.lock(true);
  SystemTools::Details.erase(SystemTools::Endian);
  SystemTools::DetailsLock.unlock();
  EXPECT_EQ("", SystemTools::obtain(SystemTools::Endian));
  SystemTools::DetailsLock.lock(true);
  SystemTools::DetailsObtained = false;
  SystemTools::DetailsLock.unlock();
  EXPECT_EQ(expected, SystemTools::obtain(SystemTools::Endian));
}

}  // namespace
