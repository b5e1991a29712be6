# The WebAssembly build's tests: checkasm on the SIMD128 module's core under
# Node (every kernel at the levels c and simd128 against C, and whole
# streams), then the page in headless Chromium (tests/web/*.test.mjs through
# playwright-core, installed from package-lock.json by `npm ci`).
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${QV_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -msimd128)
target_compile_options(gtest_main PRIVATE -msimd128)

# checkasm's programs but the motion search's (the encoder's kernels are not
# in the browser build).
add_executable(checkasm_simd128
  ${PROJECT_SOURCE_DIR}/tests/checkasm/color_checkasm.cpp
  ${PROJECT_SOURCE_DIR}/tests/checkasm/idct_checkasm.cpp
  ${PROJECT_SOURCE_DIR}/tests/checkasm/levels_checkasm.cpp
  ${PROJECT_SOURCE_DIR}/tests/checkasm/mc_checkasm.cpp
  ${PROJECT_SOURCE_DIR}/tests/checkasm/streams_checkasm.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/CountingAllocator.cpp)
target_include_directories(checkasm_simd128 PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(checkasm_simd128 PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(checkasm_simd128 PRIVATE qv_tools_common qv_core_simd128 gtest_main
                      qv_warnings)
# The real file system (the corpus is read from the source tree) and room
# for the whole-stream checks.
target_link_options(checkasm_simd128 PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
                    -sENVIRONMENT=node)
# Node's own fetch would take the module's file name for a URL.
set(QV_NODE node --no-experimental-fetch)
add_test(NAME checkasm_simd128
         COMMAND ${QV_NODE} $<TARGET_FILE:checkasm_simd128> --gtest_brief=1)
set_tests_properties(checkasm_simd128 PROPERTIES LABELS checkasm TIMEOUT 600)

# The browser tests, on the built site, with the test driver of
# package-lock.json (installed into tests/web/node_modules when missing).
add_test(NAME browser_driver
         COMMAND sh -c "test -d node_modules/playwright-core || npm ci --no-audit --no-fund"
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/web)
set_tests_properties(browser_driver PROPERTIES FIXTURES_SETUP browser_driver TIMEOUT 300)
add_test(NAME browser
         COMMAND node --test --test-concurrency=1 ${PROJECT_SOURCE_DIR}/tests/web
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/web)
set_tests_properties(browser PROPERTIES
  ENVIRONMENT "QV_SITE=${QV_WEB_SITE};QV_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
  FIXTURES_REQUIRED browser_driver LABELS browser TIMEOUT 900)
