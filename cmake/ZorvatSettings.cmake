# Interface targets every first-party target links privately, and the test helper.

add_library(zorvat_settings INTERFACE)
target_compile_features(zorvat_settings INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_include_directories(zorvat_settings INTERFACE
  "${PROJECT_SOURCE_DIR}/libraries" "${PROJECT_SOURCE_DIR}/programs")
if(WIN32)
  # _POSIX_THREAD_SAFE_FUNCTIONS: mingw-w64's localtime_r and gmtime_r (over localtime_s and
  # gmtime_s), so the time code keeps one form. _LARGEFILE64_SOURCE and _LFS64_LARGEFILE:
  # zlib's gzopen64 and gzseek64, which glibc's headers bring along on Linux.
  target_compile_definitions(zorvat_settings INTERFACE _WIN32_WINNT=0x0601 NOMINMAX
    WIN32_LEAN_AND_MEAN _POSIX_THREAD_SAFE_FUNCTIONS=200112L _LARGEFILE64_SOURCE=1
    _LFS64_LARGEFILE=1)
else()
  target_compile_definitions(zorvat_settings INTERFACE _FILE_OFFSET_BITS=64)
endif()
if(ZORVAT_SANITIZE)
  target_compile_options(zorvat_settings INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(zorvat_settings INTERFACE -fsanitize=address,undefined)
endif()
if(ZORVAT_BUILD_FUZZ)
  # Coverage hooks for libFuzzer in every first-party object; the fuzz targets link its main.
  target_compile_options(zorvat_settings INTERFACE -fsanitize=fuzzer-no-link)
endif()

add_library(zorvat_warnings INTERFACE)
target_compile_options(zorvat_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
if(ZORVAT_WERROR)
  target_compile_options(zorvat_warnings INTERFACE -Werror)
endif()

# zorvat_add_test(<name> SOURCES <files...> LIBS <targets...> [LOCK <resource>]
#                 [WINDOWS_EXCLUDE <gtest patterns...>])
# One test binary per library; each test is registered with CTest at test time, so that a
# cross build can run its binaries through an emulator. A test that hangs fails after two
# minutes instead of holding the whole run. LOCK names a resource outside the test's own
# folder (a lock file under /tmp): tests that share it never run at the same time.
# WINDOWS_EXCLUDE names tests (Suite.Name, '*' allowed) that a Windows build compiles but does
# not register: tests of POSIX behaviour inside files whose other tests run everywhere. Say
# why beside each pattern.
function(zorvat_add_test name)
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;LIBS;WINDOWS_EXCLUDE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zorvat_testsupport GTest::gtest_main GTest::gmock
                                        zorvat_settings zorvat_warnings)
  set(lock)
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  # A cross build lists its tests through the emulator, and a cold Wine start takes seconds.
  set(discovery_timeout 5)
  if(CMAKE_CROSSCOMPILING)
    set(discovery_timeout 60)
  endif()
  set(filter)
  if(WIN32 AND ARG_WINDOWS_EXCLUDE)
    list(JOIN ARG_WINDOWS_EXCLUDE ":" excluded)
    set(filter TEST_FILTER "-${excluded}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${discovery_timeout}
                       ${filter}
                       PROPERTIES ENVIRONMENT "ZORVAT_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                                  TIMEOUT 120 ${lock})
endfunction()
