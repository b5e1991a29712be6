# Installs the build into a fresh staging prefix and checks what a host
# integrator gets: exactly the expected files (the plug-in, the public header
# with the allocator interface it includes, the pkg-config file, the CMake
# package, the licence, changelog and integrator's guide, and the tools and
# the GStreamer plug-in when they are built),
# and a pkg-config file whose flags lead to them from wherever the prefix was
# put. A host translation unit is then compiled against the installed header
# alone.
#
# Run with: cmake -DBUILD_DIR=... -DSTAGE=... -DLIBDIR=... -DINCLUDEDIR=...
#   -DBINDIR=... -DDOCDIR=... -DTOOLS=ON|OFF [-DGSTREAMER=ON|OFF] -DCXX=... -DCONSUMER=...
#   [-DPKG_CONFIG=...] -P CheckInstall.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/CheckSteps.cmake)
qv_require_vars(BUILD_DIR STAGE LIBDIR INCLUDEDIR BINDIR DOCDIR CXX CONSUMER)

qv_install_fresh("${BUILD_DIR}" "${STAGE}" "${STAGE}")

set(expected
  "${LIBDIR}/libplumeviddec_quorvane.so"
  "${LIBDIR}/pkgconfig/plumeviddec_quorvane.pc"
  "${LIBDIR}/cmake/Quorvane/QuorvaneConfig.cmake"
  "${LIBDIR}/cmake/Quorvane/QuorvaneConfigVersion.cmake"
  "${INCLUDEDIR}/quorvane/QuorvaneHostInterface.h"
  "${INCLUDEDIR}/quorvane/framework/IAllocator.h"
  "${DOCDIR}/LICENSE"
  "${DOCDIR}/CHANGELOG.md"
  "${DOCDIR}/HOST.md")
if(TOOLS)
  list(APPEND expected "${BINDIR}/qvdec" "${BINDIR}/qvenc"
    "share/man/man1/qvdec.1" "share/man/man1/qvenc.1")
endif()
if(GSTREAMER)
  list(APPEND expected "${LIBDIR}/gstreamer-1.0/libgstquorvane.so")
endif()
file(GLOB_RECURSE installed RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed files:\n  ${installed}\nexpected:\n  ${expected}")
endif()

# Flags for the consumer: from pkg-config when it is there, else the ones the
# file is meant to give.
set(cflags "-I${STAGE}/${INCLUDEDIR}")
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_LIBDIR} "${STAGE}/${LIBDIR}/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  execute_process(COMMAND ${PKG_CONFIG} --cflags plumeviddec_quorvane
    RESULT_VARIABLE rc OUTPUT_VARIABLE cflags ERROR_VARIABLE err
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags failed: ${err}")
  endif()
  execute_process(COMMAND ${PKG_CONFIG} --variable=plugin plumeviddec_quorvane
    OUTPUT_VARIABLE plugin OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${plugin}")
    message(FATAL_ERROR "pkg-config's plugin variable names no file: '${plugin}'")
  endif()
  execute_process(COMMAND ${PKG_CONFIG} --libs plumeviddec_quorvane
    OUTPUT_VARIABLE libs OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "-L([^ ]+)" _ "${libs}")
  if(NOT EXISTS "${CMAKE_MATCH_1}/libplumeviddec_quorvane.so")
    message(FATAL_ERROR "pkg-config --libs does not lead to the library: '${libs}'")
  endif()
  message(STATUS "pkg-config: ${cflags} ${libs}; plugin ${plugin}")
endif()

separate_arguments(cflags UNIX_COMMAND "${cflags}")
qv_run("compiling the installed header on its own"
       ${CXX} -std=c++17 -Wall -Wextra -Werror -fsyntax-only ${cflags} "${CONSUMER}")
