# Reads the dynamic symbol table of the built plug-in with readelf (which
# reads ELF files of every architecture, so the same check serves native and
# cross builds).
#
#   MODE=exports  fails unless the only defined global or weak symbol is the
#                 mangled RegisterComponents(IRegistrationBroker*).
#   MODE=imports  fails if the library refers to the C++ runtime's global
#                 allocation functions or to any C heap function: all of its
#                 memory must come from the host's allocator. (The default
#                 allocator sits in a unit of its own, so the plug-in, which
#                 never creates it, does not link it.)
#
# Run with: cmake -DREADELF=... -DLIBRARY=... -DMODE=... -P CheckLibrarySymbols.cmake
set(entry "_Z18RegisterComponentsP19IRegistrationBroker")

include(${CMAKE_CURRENT_LIST_DIR}/../support/CheckSteps.cmake)
qv_require_vars(READELF LIBRARY MODE)

qv_run("${READELF}" ${READELF} --dyn-syms -W ${LIBRARY})
set(table "${run_output}")

# Rows look like
#   "    12: 00001234    40 FUNC    GLOBAL DEFAULT   11 name@@VERSION"
string(REPLACE "\n" ";" lines "${table}")
set(rows 0)
set(defined "")
set(undefined "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^ *[0-9]+: +[0-9a-fA-F]+ +[0-9a-fx]+ +([A-Z_]+) +([A-Z_]+) +([A-Z_]+) +([A-Z0-9_]+) *(.*)$")
    continue()
  endif()
  math(EXPR rows "${rows} + 1")
  set(bind "${CMAKE_MATCH_2}")
  set(ndx "${CMAKE_MATCH_4}")
  set(name "${CMAKE_MATCH_5}")
  string(REGEX REPLACE "@.*$" "" name "${name}")
  if(name STREQUAL "")
    continue()
  endif()
  if(ndx STREQUAL "UND")
    list(APPEND undefined "${name}")
  elseif(NOT bind STREQUAL "LOCAL")
    list(APPEND defined "${name}")
  endif()
endforeach()
if(rows EQUAL 0)
  message(FATAL_ERROR "no dynamic symbol table in ${LIBRARY}:\n${table}")
endif()

if(MODE STREQUAL "exports")
  list(JOIN defined "\n  " shown)
  message(STATUS "exported by ${LIBRARY}:\n  ${shown}")
  if(NOT defined STREQUAL entry)
    message(FATAL_ERROR "expected exactly one exported symbol, ${entry}")
  endif()
elseif(MODE STREQUAL "imports")
  set(heap "")
  foreach(name IN LISTS undefined)
    if(name MATCHES "^(malloc|free|calloc|realloc|reallocarray|posix_memalign|aligned_alloc|memalign|valloc|pvalloc|strdup|strndup)$"
       OR name MATCHES "^_Z(nw|na|dl|da)")
      list(APPEND heap "${name}")
    endif()
  endforeach()
  list(JOIN undefined "\n  " shown)
  message(STATUS "imported by ${LIBRARY}:\n  ${shown}")
  if(heap)
    message(FATAL_ERROR "the plug-in refers to the global heap: ${heap}")
  endif()
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
