# Installs the build into a fresh staging prefix, then configures and builds
# the reference host (examples/host) against that prefix alone, through the
# CMake package or through pkg-config, and runs it on a stream with size
# changes: every frame must decode and every block come back. For a cross
# build the host is built with the same toolchain file and run under the
# emulator once per CPU named in CPUS.
#
# Run with: cmake -DBUILD_DIR=... -DSTAGE=... -DWITH=find_package|pkg-config
#   -DLIBDIR=... -DSOURCE=... -DGENERATOR=... -DCXX=... -DSTREAM=...
#   [-DPKG_CONFIG=...] [-DTOOLCHAIN=...] [-DEMULATOR=a|b|c] [-DCPUS=a|b]
#   -P CheckExampleHost.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/CheckSteps.cmake)
qv_require_vars(BUILD_DIR STAGE WITH LIBDIR SOURCE GENERATOR CXX STREAM)
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" cpus "${CPUS}")

set(prefix "${STAGE}/prefix")
qv_install_fresh("${BUILD_DIR}" "${STAGE}" "${prefix}")

set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/${LIBDIR}/pkgconfig")
set(args -DQUORVANE_WITH=${WITH} -DCMAKE_CXX_COMPILER=${CXX})
if(TOOLCHAIN)
  list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
if(WITH STREQUAL "find_package")
  list(APPEND args -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
       -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
elseif(PKG_CONFIG)
  list(APPEND args -DPKG_CONFIG_EXECUTABLE=${PKG_CONFIG})
endif()
qv_run("configure" ${CMAKE_COMMAND} -S "${SOURCE}" -B "${STAGE}/build" -G "${GENERATOR}" ${args})
qv_run("build" ${CMAKE_COMMAND} --build "${STAGE}/build")

# Natively the host runs once as it is; under the emulator once per CPU.
set(runs native)
if(emulator)
  set(runs ${cpus})
endif()
foreach(cpu ${runs})
  set(command "${STAGE}/build/host" "${STREAM}")
  if(emulator)
    list(GET emulator 0 program)
    set(rest ${emulator})
    list(REMOVE_AT rest 0)
    set(command ${program} -cpu ${cpu} ${rest} ${command})
  endif()
  qv_run("the reference host (${cpu})" ${command})
  if(NOT run_output MATCHES
     ": ([0-9]+) frames, ([0-9]+) decoded, 0 failed, [1-9][0-9]* size changes, 0 blocks left\n$"
     OR NOT CMAKE_MATCH_1 EQUAL CMAKE_MATCH_2)
    message(FATAL_ERROR "the reference host (${cpu}) said: ${run_output}")
  endif()
  message(STATUS "${WITH}, ${cpu}: ${run_output}")
endforeach()
