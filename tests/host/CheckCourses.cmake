# The courses of HOST.md for embedded frames against `qvdec --plugin`: every
# stream, and a copy of it in which opens fail in mid-stream, goes through
# plugin_course_host with --resume=all (every frame must give qvdec's
# result: decoded with the same BGRA digest and size, or failed) and with
# --resume=key (the same, except for frames it skips while it waits for a
# key frame after a failure; it must not skip a key frame qvdec decodes, so
# the wait ends at the first one).
#
# Run with: cmake -DHOST=... -DQVDEC=... -DLIBRARY=... -DSTREAMS=a|b|c -DOUT=...
#   [-DEMULATOR=a|b|c] -P CheckCourses.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/CheckSteps.cmake)
qv_require_vars(HOST QVDEC LIBRARY STREAMS OUT)
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" streams "${STREAMS}")
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

# qvdec's per-frame lines in the course host's form: the picture type (the
# host cannot tell a disposable picture) and a failed frame's size left out.
# `keys` receives the numbers of the key frames qvdec decodes.
function(qvdec_lines stream result keys)
  execute_process(COMMAND ${emulator} "${QVDEC}" "${stream}" --plugin=${LIBRARY}
                          --muxer framemd5 -o - -q
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 AND NOT rc EQUAL 2)
    message(FATAL_ERROR "qvdec on ${stream} failed (${rc}):\n${err}")
  endif()
  string(REGEX MATCHALL "frame=[0-9]+ status=0 size=[0-9x]+ type=I" decoded_keys "${out}")
  set(numbers "")
  foreach(key ${decoded_keys})
    string(REGEX REPLACE "frame=([0-9]+) .*" "\\1" number "${key}")
    list(APPEND numbers ${number})
  endforeach()
  set(${keys} "${numbers}" PARENT_SCOPE)
  string(REGEX REPLACE " type=[^ ]+" "" out "${out}")
  string(REGEX REPLACE "status=failed[^\n]*" "status=failed" out "${out}")
  string(REGEX REPLACE "\n$" "" out "${out}")
  string(REPLACE "\n" ";" out "${out}")
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

function(host_lines stream mode result)
  qv_run("plugin_course_host ${mode} ${stream}" ${emulator} "${HOST}" "${LIBRARY}"
         --resume=${mode} "${stream}")
  string(REGEX REPLACE "\n$" "" out "${run_output}")
  string(REPLACE "\n" ";" out "${out}")
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

function(compare stream)
  qvdec_lines("${stream}" expected keys)
  list(LENGTH expected count)
  host_lines("${stream}" all got)
  if(NOT got STREQUAL expected)
    string(REPLACE ";" "\n" got "${got}")
    string(REPLACE ";" "\n" expected "${expected}")
    message(FATAL_ERROR "${stream}, --resume=all:\n${got}\nqvdec --plugin:\n${expected}")
  endif()
  host_lines("${stream}" key got)
  list(LENGTH got got_count)
  if(NOT got_count EQUAL count)
    message(FATAL_ERROR "${stream}, --resume=key: ${got_count} lines for ${count} frames")
  endif()
  set(failures 0)
  set(waiting OFF)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET got ${i} line)
    list(GET expected ${i} want)
    if(line MATCHES "status=skipped$")
      if(NOT waiting)
        message(FATAL_ERROR "${stream}, --resume=key: frame ${i} skipped without a failure")
      endif()
      list(FIND keys ${i} key_at)
      if(NOT key_at EQUAL -1)
        message(FATAL_ERROR "${stream}, --resume=key: key frame ${i} skipped")
      endif()
    elseif(NOT line STREQUAL want)
      message(FATAL_ERROR "${stream}, --resume=key: '${line}', qvdec --plugin: '${want}'")
    elseif(line MATCHES "status=failed$")
      set(waiting ON)
      math(EXPR failures "${failures} + 1")
    else()
      set(waiting OFF)
    endif()
  endforeach()
  set(summary "${stream}: ${count} frames, ${failures} failed")
  message(STATUS "${summary}")
  set(last_failures ${failures} PARENT_SCOPE)
endfunction()

foreach(stream ${streams})
  get_filename_component(name "${stream}" NAME_WE)
  compare("${stream}")
  set(failing "${OUT}/${name}_failing.ivf")
  qv_run("making ${failing}" ${emulator} "${HOST}" "${LIBRARY}" --make-failing "${stream}"
         "${failing}")
  compare("${failing}")
  if(last_failures LESS 2)
    message(FATAL_ERROR "${failing}: ${last_failures} failed frames, 2 opens should fail")
  endif()
endforeach()
