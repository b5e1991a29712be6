# SIMD kernels live in <layer>/x86/ and <layer>/arm/ and are added only for
# their architecture. A unit whose name ends in Sse41, Avx2 or Neon gets that
# instruction set's flags for itself alone; everything else keeps the
# baseline (SSE2 on x86-64, VFP without NEON on armhf), so no code outside
# those units can use instructions the CPU may lack.
# WebAssembly builds (whose toolchain calls the processor x86) make their
# SIMD128 module apart, in web/.
if(EMSCRIPTEN)
  set(QV_SIMD_ARCH "")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
  set(QV_SIMD_ARCH x86)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(arm|armv7.*|armhf)$")
  set(QV_SIMD_ARCH arm)
else()
  set(QV_SIMD_ARCH "")
endif()

function(qv_add_simd_sources target)
  if(NOT QV_SIMD_ARCH)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${QV_SIMD_ARCH}/*.cpp)
  target_sources(${target} PRIVATE ${sources})
  foreach(src ${sources})
    if(src MATCHES "Sse41\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-msse4.1")
    elseif(src MATCHES "Avx2\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx2")
    elseif(src MATCHES "Neon\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mfpu=neon")
    endif()
  endforeach()
endfunction()
