# Installs the build into a fresh staging prefix and runs the installed
# qvdec with --plugin and no path: it must find the installed plug-in from
# its own place (nothing of the build tree is where it would look) and
# decode the sample to the same MD5 as the build's qvdec through the build's
# plug-in.
#
# Run with: cmake -DBUILD_DIR=... -DSTAGE=... -DBINDIR=... -DQVDEC=...
#   -DINPUT=... [-DEMULATOR=a|b|c] -P CheckInstalledQvdec.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/CheckSteps.cmake)
qv_require_vars(BUILD_DIR STAGE BINDIR QVDEC INPUT)
string(REPLACE "|" ";" emulator "${EMULATOR}")

set(prefix "${STAGE}/prefix")
qv_install_fresh("${BUILD_DIR}" "${STAGE}" "${prefix}")

qv_run("the build's qvdec --plugin" ${emulator} "${QVDEC}" "${INPUT}" -q --plugin --muxer md5)
set(built "${run_output}")
qv_run("the installed qvdec --plugin" ${emulator} "${prefix}/${BINDIR}/qvdec" "${INPUT}" -q
       --plugin --muxer md5)
if(NOT run_output STREQUAL built OR built STREQUAL "")
  message(FATAL_ERROR "installed qvdec --plugin gave '${run_output}', the build's '${built}'")
endif()
