# The browser build (emcmake cmake): the game's modules over the browser platform, the page, the
# data folder in one package beside it, and the offline copy. Included from the top CMakeLists.txt
# instead of the desktop targets. GAME_ICONS names the folder gen-icons wrote (make web passes it).
# The platform proper (Platform_web.cpp) and the SDL pieces the browser's SDL lacks (WebSdl.cpp).
set(WEB_PLATFORM src/platform/web/Platform_web.cpp src/platform/web/WebSdl.cpp src/platform/web/Http_web.cpp)
add_executable(game ${ENGINE_MODULES} ${GAME_MODULES} src/main.cpp ${WEB_PLATFORM})
target_include_directories(game PRIVATE src/engine src/game)
set_target_properties(game PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_options(game PRIVATE -O2)
# ASYNCIFY lets the blocking frame loop hand control back to the browser in its yield; only direct
# calls lead there, so the indirect ones (screens, entity hooks) need no instrumentation.
# The WebGL context comes made from the page (web/status.js), and the GL layer enables no extension
# on its own: the game uses none, and enabling them all cost a fifth of a second before the title.
target_link_options(game PRIVATE
  -O2 -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 -sLEGACY_GL_EMULATION=1
  -sGL_PREINITIALIZED_CONTEXT=1 -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0 -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1 -sFETCH=1 -lidbfs.js -lGL
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/webgl1.js"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js")
set_property(TARGET game APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js
                                                      ${CMAKE_SOURCE_DIR}/web/webgl1.js)

# The data folder, gzip'd in one file that the page fetches beside the program and unpacks itself:
# a quarter of its size on any server.
file(GLOB_RECURSE WEB_DATA CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
set(WEB_PACK ${CMAKE_SOURCE_DIR}/web/pack.py)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/game.pack
  COMMAND python3 ${WEB_PACK} data ${CMAKE_SOURCE_DIR}/data ${CMAKE_BINARY_DIR}/game.pack
  DEPENDS ${WEB_DATA} ${WEB_PACK})

# Copied whenever they change (CMake configures again then).
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/web/touch.js ${CMAKE_BINARY_DIR}/touch.js COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/web/status.js ${CMAKE_BINARY_DIR}/status.js COPYONLY)
set(WEB_ICONS "")
if(GAME_ICONS)
  foreach(size 128 256)
    configure_file(${GAME_ICONS}/${size}x${size}/apps/umbra.png ${CMAKE_BINARY_DIR}/icon-${size}.png COPYONLY)
    list(APPEND WEB_ICONS ${CMAKE_BINARY_DIR}/icon-${size}.png)
  endforeach()
endif()

# The manifest, the service worker keyed by the build, and the pre-compressed copies.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sw.js ${CMAKE_BINARY_DIR}/manifest.webmanifest
  COMMAND python3 ${WEB_PACK} site ${CMAKE_BINARY_DIR}
  DEPENDS game ${CMAKE_BINARY_DIR}/game.pack ${WEB_PACK} ${CMAKE_SOURCE_DIR}/web/sw.js
          ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/touch.js
          ${CMAKE_SOURCE_DIR}/web/status.js ${WEB_ICONS})
add_custom_target(web_site ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js)

# The browser platform's own readers, tested under node (make test-web).
add_executable(test_readers web/test_readers.cpp src/platform/web/WebSdl.cpp src/engine/Log.cpp)
target_include_directories(test_readers PRIVATE src/engine)
set_target_properties(test_readers PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
# One file: node 20 would fetch() a separate .wasm by its path and fail.
target_link_options(test_readers PRIVATE -sASYNCIFY -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=node -sSINGLE_FILE=1)
