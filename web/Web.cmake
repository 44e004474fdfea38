# The browser build (emcmake cmake): the game's modules over the browser platform, the page, and the
# data folder packed beside it. Included from the top CMakeLists.txt instead of the desktop targets.
# The platform proper (Platform_web.cpp) and the SDL pieces the browser's SDL lacks (WebSdl.cpp).
set(WEB_PLATFORM src/platform/web/Platform_web.cpp src/platform/web/WebSdl.cpp)
add_executable(game ${ENGINE_MODULES} ${GAME_MODULES} ${SYNTH_MODULES} src/main.cpp ${WEB_PLATFORM})
target_include_directories(game PRIVATE src/engine src/game tools/sounds)
set_target_properties(game PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_options(game PRIVATE -O2)
# ASYNCIFY lets the blocking frame loop hand control back to the browser in its yield; only direct
# calls lead there, so the indirect ones (screens, entity hooks) need no instrumentation.
target_link_options(game PRIVATE
  -O2 -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 -sLEGACY_GL_EMULATION=1 -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1 -lidbfs.js -lGL
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data")
set_property(TARGET game APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js)
file(GLOB WEB_DATA CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
set_property(TARGET game APPEND PROPERTY LINK_DEPENDS ${WEB_DATA})

# Copied whenever it changes (CMake configures again then).
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/web/status.js ${CMAKE_BINARY_DIR}/status.js COPYONLY)

# The browser platform's own readers, tested under node (make test-web).
add_executable(test_readers web/test_readers.cpp src/platform/web/WebSdl.cpp)
target_include_directories(test_readers PRIVATE src/engine)
set_target_properties(test_readers PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
# One file: node 20 would fetch() a separate .wasm by its path and fail.
target_link_options(test_readers PRIVATE -sASYNCIFY -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=node -sSINGLE_FILE=1)
