# Interface targets every first-party target links privately, and the test helper.

add_library(zorvat_settings INTERFACE)
target_compile_features(zorvat_settings INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_include_directories(zorvat_settings INTERFACE
  "${PROJECT_SOURCE_DIR}/libraries" "${PROJECT_SOURCE_DIR}/programs")
if(WIN32)
  target_compile_definitions(zorvat_settings INTERFACE _WIN32_WINNT=0x0601 NOMINMAX)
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

# zorvat_add_test(<name> SOURCES <files...> LIBS <targets...> [LOCK <resource>])
# One test binary per library; each test is registered with CTest at test time, so that a
# cross build can run its binaries through an emulator. A test that hangs fails after two
# minutes instead of holding the whole run. LOCK names a resource outside the test's own
# folder (a lock file under /tmp): tests that share it never run at the same time.
function(zorvat_add_test name)
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zorvat_testsupport GTest::gtest_main GTest::gmock
                                        zorvat_settings zorvat_warnings)
  set(lock)
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "ZORVAT_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                                  TIMEOUT 120 ${lock})
endfunction()
