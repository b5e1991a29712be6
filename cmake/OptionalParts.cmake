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

# The benchmarks read IVF files through the formats library and run on the
# build machine only, never in the fuzzers' instrumented build.
set(QV_BENCH_POSSIBLE FALSE)
if(NOT CMAKE_CROSSCOMPILING AND NOT QV_BUILD_FUZZ)
  set(QV_BENCH_POSSIBLE TRUE)
endif()
set(QV_WITH_BENCH FALSE)
if(QV_BENCH_POSSIBLE AND NOT QV_BUILD_BENCH STREQUAL "OFF")
  find_package(benchmark QUIET)
  qv_optional_part(QV_BUILD_BENCH benchmark_FOUND "Google Benchmark" "the benchmarks"
                   "apt-get install libbenchmark-dev")
  set(QV_WITH_BENCH ${QV_BUILD_BENCH_RESOLVED})
endif()

# bench/peers (qv_peers) compares the decoder with libmpeg2, libjpeg-turbo
# and libyuv; bench/peers/run.sh installs their Debian packages. It runs on
# the build machine and is no use under a
# sanitizer. libmpeg2 and libturbojpeg are loaded at run time (a private
# copy per SIMD level), so only their headers are needed here; libyuv is
# linked.
set(QV_BUILD_PEERS AUTO CACHE STRING "Build bench/peers: ON, OFF or AUTO (when its libraries are found)")
set_property(CACHE QV_BUILD_PEERS PROPERTY STRINGS AUTO ON OFF)
set(QV_WITH_PEERS FALSE)
if(QV_BENCH_POSSIBLE AND NOT QV_SANITIZE AND NOT QV_BUILD_PEERS STREQUAL "OFF")
  find_path(QV_MPEG2_INCLUDE mpeg2dec/mpeg2.h)
  find_path(QV_TURBOJPEG_INCLUDE turbojpeg.h)
  find_path(QV_LIBYUV_INCLUDE libyuv/convert_argb.h)
  find_library(QV_LIBYUV yuv)
  set(QV_PEERS_FOUND FALSE)
  if(QV_MPEG2_INCLUDE AND QV_TURBOJPEG_INCLUDE AND QV_LIBYUV_INCLUDE AND QV_LIBYUV)
    set(QV_PEERS_FOUND TRUE)
    set(QV_PEERS_INCLUDE_DIRS ${QV_MPEG2_INCLUDE} ${QV_TURBOJPEG_INCLUDE} ${QV_LIBYUV_INCLUDE})
    set(QV_PEERS_LINK_LIBRARIES ${QV_LIBYUV})
  endif()
  qv_optional_part(QV_BUILD_PEERS QV_PEERS_FOUND "libmpeg2, libturbojpeg or libyuv"
                   "bench/peers" "bash bench/peers/run.sh installs them")
  set(QV_WITH_PEERS ${QV_BUILD_PEERS_RESOLVED})
endif()

# bench/arm (qv_insn_ours, and qv_insn_peers when its peers are given) runs
# on the 32-bit ARM target, under qemu-arm for counting: part of every ARM
# cross build with the tools.
set(QV_WITH_ARMBENCH FALSE)
if(QV_BUILD_TOOLS AND CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(QV_WITH_ARMBENCH TRUE)
endif()
