# Runs the built qvdec program itself, as a user does, on the shipped sample:
# once on the core path and once through the plug-in found at its default
# place beside the program (no path after --plugin), both to BGRA. The two
# outputs must be identical and non-empty, and the summary line must count
# every frame and no failure. With PNG support, the README's main command
# (PNG frames from a %04d pattern) must write one file per frame.
#
# Run with: cmake -DQVDEC=... -DINPUT=... -DFRAMES=... -DOUT=... [-DPNG=ON]
#   [-DEMULATOR=a|b|c] -P CheckSampleRun.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/CheckSteps.cmake)
qv_require_vars(QVDEC INPUT FRAMES OUT)
string(REPLACE "|" ";" emulator "${EMULATOR}")

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

function(run_qvdec name)
  qv_run("qvdec ${ARGN}" ${emulator} "${QVDEC}" "${INPUT}" ${ARGN})
  if(NOT run_errors MATCHES "qvdec: ${FRAMES} frames, 0 failed, [0-9.]+ s, [0-9.]+ fps\n$")
    message(FATAL_ERROR "qvdec ${ARGN}: no summary line for ${FRAMES} frames:\n${run_errors}")
  endif()
endfunction()

run_qvdec(core -o "${OUT}/core.bgra")
run_qvdec(plugin --plugin -o "${OUT}/plugin.bgra")
file(SIZE "${OUT}/core.bgra" size)
if(size EQUAL 0)
  message(FATAL_ERROR "the core path wrote no pixels")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/core.bgra" "${OUT}/plugin.bgra"
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the plug-in path's BGRA differs from the core path's")
endif()

if(PNG)
  run_qvdec(png -o "${OUT}/png/frame_%04d.png")
  file(GLOB frames "${OUT}/png/frame_*.png")
  list(LENGTH frames count)
  if(NOT count EQUAL FRAMES OR NOT EXISTS "${OUT}/png/frame_0000.png")
    message(FATAL_ERROR "expected ${FRAMES} PNG files frame_0000.png ..., found ${count}")
  endif()
endif()
