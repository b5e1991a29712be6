# Installs the build into a fresh staging prefix, then configures, builds
# and runs the consumer project (tests/install/consumer) against that prefix
# alone, through the CMake package or through pkg-config.
#
# Run with: cmake -DBUILD_DIR=... -DSTAGE=... -DWITH=find_package|pkg-config
#   -DLIBDIR=... -DSOURCE=... -DGENERATOR=... -DCXX=... [-DPKG_CONFIG=...]
#   -P CheckConsumer.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/CheckSteps.cmake)
qv_require_vars(BUILD_DIR STAGE WITH LIBDIR SOURCE GENERATOR CXX)

set(prefix "${STAGE}/prefix")
qv_install_fresh("${BUILD_DIR}" "${STAGE}" "${prefix}")

# Nothing but the staging prefix to find Quorvane in.
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/${LIBDIR}/pkgconfig")
set(args -DQV_CONSUMER_WITH=${WITH} -DCMAKE_CXX_COMPILER=${CXX})
if(WITH STREQUAL "find_package")
  list(APPEND args -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
       -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
elseif(PKG_CONFIG)
  list(APPEND args -DPKG_CONFIG_EXECUTABLE=${PKG_CONFIG})
endif()
qv_run("configure" ${CMAKE_COMMAND} -S "${SOURCE}" -B "${STAGE}/build" -G "${GENERATOR}" ${args})
qv_run("build" ${CMAKE_COMMAND} --build "${STAGE}/build")
qv_run("the consumer" "${STAGE}/build/consumer")
# The plug-in it loaded must be the staged one.
if(NOT run_output MATCHES "^consumer: ([^\n]+): component 770, frame 176x144\n$")
  message(FATAL_ERROR "the consumer said: ${run_output}")
endif()
file(REAL_PATH "${CMAKE_MATCH_1}" loaded)
file(REAL_PATH "${prefix}/${LIBDIR}/libplumeviddec_quorvane.so" staged)
if(NOT loaded STREQUAL staged)
  message(FATAL_ERROR "the consumer loaded ${loaded}, not the staged ${staged}")
endif()
message(STATUS "${WITH}: ${run_output}")
