# Checks the headers a host integrator gets, as a host's compiler meets them:
#  - each compiles on its own as C++11 (pedantic, warnings as errors);
#  - compiled as C, each stops with the message that it is C++;
#  - with CLANGXX: the functions they declare without defining them, which a
#    host would have to link against, are the library's one export,
#    RegisterComponents, and they declare no variable that would need a
#    definition elsewhere (clang's AST dump lists the declarations).
#
# Run with: cmake -DCXX=... -DSOURCE_DIR=... -DHEADERS=a.h,b.h -DWORK_DIR=...
#   [-DCLANGXX=...] -P CheckPublicHeaders.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/CheckSteps.cmake)
qv_require_vars(CXX SOURCE_DIR HEADERS WORK_DIR)
string(REPLACE "," ";" HEADERS "${HEADERS}")
set(exported RegisterComponents)
file(MAKE_DIRECTORY "${WORK_DIR}")

foreach(header ${HEADERS})
  get_filename_component(name "${header}" NAME_WE)
  set(unit "${WORK_DIR}/${name}_alone.cpp")
  file(WRITE "${unit}" "#include \"${header}\"\n")
  qv_run("compiling ${header} alone as C++11"
         ${CXX} -std=c++11 -pedantic -Wall -Wextra -Werror -fsyntax-only -I${SOURCE_DIR} "${unit}")
  execute_process(COMMAND ${CXX} -x c -fsyntax-only -I${SOURCE_DIR} "${unit}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT "${err}" MATCHES "is a C\\+\\+ header and needs C\\+\\+11")
    message(FATAL_ERROR "${header} compiled as C does not say it is C++ (${rc}):\n${err}")
  endif()
endforeach()

if(NOT CLANGXX)
  message(STATUS "no clang++: declarations not listed")
  return()
endif()

# The standard headers first, so that everything after the marker comes from
# the public headers.
set(unit "${WORK_DIR}/declarations.cpp")
set(text "#include <cstddef>\n#include <cstdint>\nstruct QvPublicHeadersBegin;\n")
foreach(header ${HEADERS})
  string(APPEND text "#include \"${header}\"\n")
endforeach()
file(WRITE "${unit}" "${text}")
execute_process(COMMAND ${CLANGXX} -std=c++17 -fsyntax-only -fno-color-diagnostics
                        -Xclang -ast-dump -I${SOURCE_DIR} "${unit}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "clang++ could not read the public headers:\n${err}")
endif()
string(FIND "${dump}" "QvPublicHeadersBegin" begin)
if(begin LESS 0)
  message(FATAL_ERROR "marker missing from the AST dump")
endif()
string(SUBSTRING "${dump}" ${begin} -1 dump)
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

set(declared "")
set(problems "")
set(name_re "> (line|col):[0-9:]+ (used |referenced )*([A-Za-z_][A-Za-z0-9_]*) '")
foreach(line ${lines})
  if(line MATCHES "^[|`]-FunctionDecl " OR line MATCHES "-CXXMethodDecl ")
    if(line MATCHES " implicit " OR line MATCHES " inline( |$)" OR line MATCHES " (default|delete)$")
      continue()
    endif()
    if(line MATCHES "${name_re}")
      list(APPEND declared "${CMAKE_MATCH_3}")
    else()
      list(APPEND problems "unreadable declaration: ${line}")
    endif()
  elseif(line MATCHES "^[|`]-VarDecl " AND NOT line MATCHES " constexpr")
    list(APPEND problems "a variable the library would have to define: ${line}")
  endif()
endforeach()
list(REMOVE_DUPLICATES declared)
list(SORT declared)
if(problems)
  string(REPLACE ";" "\n  " problems "${problems}")
  message(FATAL_ERROR "public headers:\n  ${problems}")
endif()
if(NOT declared STREQUAL exported)
  message(FATAL_ERROR "functions the public headers declare for a host to link: "
                      "'${declared}'; the library exports only '${exported}'")
endif()
message(STATUS "public headers declare for linking: ${declared}")
