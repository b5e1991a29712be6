# The test suite and the benchmarks are optional parts: a user who builds
# only the tools or the plug-in needs neither GoogleTest nor Google
# Benchmark. QV_BUILD_TESTS and QV_BUILD_BENCH are ON (the library is
# required), OFF, or AUTO (built when the library is found). Each ends as
# QV_WITH_TESTS / QV_WITH_BENCH, true or false.

# qv_optional_part(<option> <found> <library> <what> <hint>)
function(qv_optional_part option found library what hint)
  set(value "${${option}}")
  string(TOUPPER "${value}" value)
  set(with FALSE)
  if(value STREQUAL "AUTO")
    if(${found})
      set(with TRUE)
    else()
      message(STATUS "${library} not found: ${what} are not built (${hint})")
    endif()
  elseif(value)
    if(NOT ${found})
      message(FATAL_ERROR "${option} is ${value}, but ${library} is not found (${hint})")
    endif()
    set(with TRUE)
  endif()
  set(${option}_RESOLVED ${with} PARENT_SCOPE)
endfunction()

set(QV_BUILD_TESTS AUTO CACHE STRING "Build the GoogleTest suite: ON, OFF or AUTO (when GoogleTest is found)")
set(QV_BUILD_BENCH AUTO CACHE STRING "Build the Google Benchmark programs: ON, OFF or AUTO (when Google Benchmark is found)")
set_property(CACHE QV_BUILD_TESTS PROPERTY STRINGS AUTO ON OFF)
set_property(CACHE QV_BUILD_BENCH PROPERTY STRINGS AUTO ON OFF)

set(QV_GTEST_SOURCE_DIR /usr/src/googletest)
set(QV_GTEST_FOUND FALSE)
if(NOT QV_BUILD_TESTS STREQUAL "OFF")
  if(QV_GTEST_FROM_SOURCE)
    if(EXISTS ${QV_GTEST_SOURCE_DIR}/CMakeLists.txt)
      set(QV_GTEST_FOUND TRUE)
    endif()
    set(QV_GTEST_HINT "apt-get install googletest")
  else()
    find_package(GTest QUIET)
    set(QV_GTEST_FOUND ${GTest_FOUND})
    set(QV_GTEST_HINT "apt-get install libgtest-dev")
  endif()
endif()
qv_optional_part(QV_BUILD_TESTS QV_GTEST_FOUND GoogleTest "the tests" "${QV_GTEST_HINT}")
set(QV_WITH_TESTS ${QV_BUILD_TESTS_RESOLVED})

# The benchmarks read IVF files through the tools' shared module and run on
# the build machine only.
set(QV_BENCH_POSSIBLE FALSE)
if(QV_BUILD_TOOLS AND NOT CMAKE_CROSSCOMPILING)
  set(QV_BENCH_POSSIBLE TRUE)
endif()
set(QV_WITH_BENCH FALSE)
if(QV_BENCH_POSSIBLE AND NOT QV_BUILD_BENCH STREQUAL "OFF")
  find_package(benchmark QUIET)
  qv_optional_part(QV_BUILD_BENCH benchmark_FOUND "Google Benchmark" "the benchmarks"
                   "apt-get install libbenchmark-dev")
  set(QV_WITH_BENCH ${QV_BUILD_BENCH_RESOLVED})
endif()
