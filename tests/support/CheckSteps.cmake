# Steps the tests' check scripts (run with cmake -P) share: their arguments,
# their commands and a fresh install of the build.

# Stops unless each variable named is set and not empty.
function(qv_require_vars)
  foreach(var ${ARGN})
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
      message(FATAL_ERROR "${var} is not set")
    endif()
  endforeach()
endfunction()

# Runs the command after `what` and stops, with all it printed, unless it
# exits with 0. What it printed is left in run_output (standard output) and
# run_errors (standard error).
function(qv_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
  set(run_errors "${err}" PARENT_SCOPE)
endfunction()

# Empties the folder `stage`, then installs the build in `build_dir` into
# `prefix` (the stage itself or a folder in it).
function(qv_install_fresh build_dir stage prefix)
  file(REMOVE_RECURSE "${stage}")
  qv_run("install" ${CMAKE_COMMAND} --install "${build_dir}" --prefix "${prefix}")
endfunction()
