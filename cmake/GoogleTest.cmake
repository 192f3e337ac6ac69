# GoogleTest: the installed package for native builds, Debian's source tree for cross builds
# (the installed libraries are 64-bit Linux only).
if(CMAKE_CROSSCOMPILING OR MENU_GTEST_FROM_SOURCE)
  set(MENU_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
  if(NOT EXISTS "${MENU_GTEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest source not found at ${MENU_GTEST_SOURCE}; install Debian's googletest package")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory("${MENU_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
    add_library(GTest::gmock ALIAS gmock)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Every test program's main (tests/support/test_main.cpp): GoogleTest's, with the tests run on a
# thread of their own on Windows, so that no thread of GoogleTest's is left waiting at the exit.
add_library(menu_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/process_threads.cpp)
target_include_directories(menu_test_main PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(menu_test_main PUBLIC GTest::gtest PRIVATE menu_warnings)

# menu_add_test(name SOURCES ... LIBS ...): one test program, its cases discovered at test time
# so that discovery also runs under the emulator of a cross build. Each case gets the properties
# in MENU_TEST_PROPERTIES (under Wine: the fixture that makes the prefix and runs its server).
function(menu_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} menu_test_main GTest::gmock menu_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # GCC 12's -Wrestrict misreads std::string concatenation inlined at -O2 as an overlapping copy
  # (a known false positive of that release, fixed in 13); the tests build their expected texts
  # that way throughout, and the warning stays on for everything that ships.
  target_compile_options(${name} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES TIMEOUT 120 ${MENU_TEST_PROPERTIES})
endfunction()
