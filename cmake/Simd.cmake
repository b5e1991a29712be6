# SIMD kernels live in <layer>/x86/ and <layer>/arm/ and are added only for
# their architecture, which CMake alone decides (QV_SIMD_ARCH: x86, arm for
# 32- and 64-bit ARM, or empty). The layers that call qv_add_simd_sources,
# and the CPU detection (qv_simd_definitions), get QV_SIMD_X86 or
# QV_SIMD_ARM defined: the dispatch fills its tables from that
# architecture's units and the detection reports only its features. Without
# one the tables keep the C entries alone and no feature is found.
# QV_WITH_SIMD=OFF builds that C-only core on every architecture.
#
# A unit whose name ends in Sse41, Avx2 or Neon gets that instruction set's
# flags for itself alone; everything else keeps the baseline (SSE2 on x86-64,
# VFP without NEON on armhf), so no code outside those units can use
# instructions the CPU may lack. On AArch64 Advanced SIMD is part of the
# baseline: the NEON units need no flag there.
#
# WebAssembly builds (whose toolchain calls the processor x86) make their
# SIMD128 module apart, in web/.
option(QV_WITH_SIMD "Build the x86 and ARM SIMD kernels (OFF: the C kernels only)" ON)

set(QV_SIMD_ARCH "")
if(QV_WITH_SIMD AND NOT EMSCRIPTEN)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
    set(QV_SIMD_ARCH x86)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(arm|armv7.*|armhf)$")
    set(QV_SIMD_ARCH arm)
    set(QV_NEON_FLAGS -mfpu=neon)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(QV_SIMD_ARCH arm)
    set(QV_NEON_FLAGS "")
  endif()
endif()

# QV_SIMD_X86 or QV_SIMD_ARM for the target's own units.
function(qv_simd_definitions target)
  if(QV_SIMD_ARCH)
    string(TOUPPER ${QV_SIMD_ARCH} arch)
    target_compile_definitions(${target} PRIVATE QV_SIMD_${arch})
  endif()
endfunction()

# qv_add_simd_sources(target X86 SOURCES... ARM SOURCES...): the units of
# the build's architecture, named relative to the target's folder
# (x86/McSse2.cpp, arm/McNeon.cpp).
function(qv_add_simd_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 QV "" "" "X86;ARM")
  if(NOT QV_SIMD_ARCH)
    return()
  endif()
  qv_simd_definitions(${target})
  string(TOUPPER ${QV_SIMD_ARCH} arch)
  set(sources ${QV_${arch}})
  list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  target_sources(${target} PRIVATE ${sources})
  foreach(src ${sources})
    if(src MATCHES "Sse41\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-msse4.1")
    elseif(src MATCHES "Avx2\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx2")
    elseif(src MATCHES "Neon\\.cpp$" AND QV_NEON_FLAGS)
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "${QV_NEON_FLAGS}")
    endif()
  endforeach()
endfunction()
