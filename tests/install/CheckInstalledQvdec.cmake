# Installs the build into a fresh staging prefix and runs the installed
# qvdec with --plugin and no path: it must find the installed plug-in from
# its own place (nothing of the build tree is where it would look) and
# decode the sample to the same MD5 as the build's qvdec through the build's
# plug-in.
#
# Run with: cmake -DBUILD_DIR=... -DSTAGE=... -DBINDIR=... -DQVDEC=...
#   -DINPUT=... [-DEMULATOR=a|b|c] -P CheckInstalledQvdec.cmake
foreach(var BUILD_DIR STAGE BINDIR QVDEC INPUT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" emulator "${EMULATOR}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${STAGE}")
set(prefix "${STAGE}/prefix")
run("install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

run("the build's qvdec --plugin" ${emulator} "${QVDEC}" "${INPUT}" -q --plugin --muxer md5)
set(built "${run_output}")
run("the installed qvdec --plugin" ${emulator} "${prefix}/${BINDIR}/qvdec" "${INPUT}" -q
    --plugin --muxer md5)
if(NOT run_output STREQUAL built OR built STREQUAL "")
  message(FATAL_ERROR "installed qvdec --plugin gave '${run_output}', the build's '${built}'")
endif()
