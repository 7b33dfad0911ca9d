# The browser build (build/web/): huddle.js + huddle.wasm + huddle.data (the assets and the
# fonts the theme names, at the paths the desktop reads them from), and our page, manifest,
# icon and service worker from web/. Also huddle-node.js, the same game for node reading and
# writing the host's files (`node build/web/huddle-node.js scenario FILE --out TRACE`).
set(HUDDLE_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Folder the web build is written to")
set(HUDDLE_FONT_DIR /usr/share/fonts/truetype)
# The faces of assets/ui/theme.json and the engine's fallback (the web has no system fonts).
set(HUDDLE_WEB_FONTS dejavu/DejaVuSans.ttf dejavu/DejaVuSans-Bold.ttf comfortaa/Comfortaa-Regular.ttf comfortaa/Comfortaa-Bold.ttf)

# The GL calls link in both programs: the node one never opens a window, but the renderer it
# carries names GLES 3.0 calls that only a WebGL2 build of emscripten's GL library provides.
set(web_common_flags
  -sALLOW_MEMORY_GROWTH=1
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=1
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library-funcs.json")

# The page's program also runs headless in web workers (the studio's bots).
set(web_page_flags
  -sENVIRONMENT=web,worker
  -sEXIT_RUNTIME=0
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/huddle-pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "-sEXPORTED_FUNCTIONS=['_main','_free','_huddle_web_set_focus','_huddle_web_set_insets','_huddle_web_status','_huddle_web_autoplay','_huddle_web_back','_huddle_web_press','_huddle_web_validate','_huddle_web_play_level','_huddle_web_catalogue','_huddle_web_start_render_scale_at']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString']")
set(web_data_inputs "")
foreach(font ${HUDDLE_WEB_FONTS})
  if(NOT EXISTS "${HUDDLE_FONT_DIR}/${font}")
    message(FATAL_ERROR "The web build packs ${HUDDLE_FONT_DIR}/${font}: install the fonts (scripts/setup).")
  endif()
  list(APPEND web_page_flags "SHELL:--preload-file ${HUDDLE_FONT_DIR}/${font}@${HUDDLE_FONT_DIR}/${font}")
  list(APPEND web_data_inputs "${HUDDLE_FONT_DIR}/${font}")
endforeach()
file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
list(APPEND web_data_inputs ${web_assets} ${CMAKE_SOURCE_DIR}/web/huddle-pre.js ${CMAKE_SOURCE_DIR}/web/library-funcs.json)

set_target_properties(huddle PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${HUDDLE_WEB_OUT}" SUFFIX ".js"
  LINK_DEPENDS "${web_data_inputs}")
target_link_options(huddle PRIVATE ${web_common_flags} ${web_page_flags})

# The browser runs the frames: the game gives it one frame function (emscripten_set_main_loop,
# app/WebPlay.cpp) and keeps its state on the heap. The other way, main() keeping its loop and
# sleeping between frames under ASYNCIFY, is kept buildable only to measure it against ours
# (-DHUDDLE_WEB_ASYNCIFY=ON, in a build folder of its own). Measured once, level 1 at 720x1280 in
# headless Chromium with software GL (scripts/web-test.py --bench): its huddle.wasm is 6.51 MB
# (1.83 MB gzip) against our 4.02 MB (1.31 MB gzip), 62% more to download, and the game's own work
# takes 11.3 ms a frame against 9.3 ms; the frame rates (6.3 and 6.0 a second) are both held by
# the software rasteriser, not by the loop.
option(HUDDLE_WEB_ASYNCIFY "Measure only: the page's frames from a loop in main() under ASYNCIFY" OFF)
if(HUDDLE_WEB_ASYNCIFY)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/app/WebPlay.cpp APPEND PROPERTY COMPILE_DEFINITIONS HUDDLE_WEB_ASYNCIFY)
  target_link_options(huddle PRIVATE -sASYNCIFY)
endif()

# The same program for node: the host's file system as its own, standard output as the console.
add_executable(huddle-node app/main.cpp web/NodeTerminal.cpp)
target_link_libraries(huddle-node PRIVATE huddle_app huddle_warnings)
set_target_properties(huddle-node PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${HUDDLE_WEB_OUT}" SUFFIX ".js")
target_link_options(huddle-node PRIVATE ${web_common_flags} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
  -sWASM_ASYNC_COMPILATION=0)

# The page and its companions, copied beside the program; the service worker's cache name
# carries a digest of the build so a new build replaces the old files.
# The level studio (studio.html, its scripts and style) comes along with the game page.
file(GLOB web_static CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.webmanifest
  ${CMAKE_SOURCE_DIR}/web/*.svg ${CMAKE_SOURCE_DIR}/web/sw.js ${CMAKE_SOURCE_DIR}/web/huddle-link.js
  ${CMAKE_SOURCE_DIR}/web/studio*.js ${CMAKE_SOURCE_DIR}/web/studio*.css)
# Then the install icons (PNG, from our SVG) and a gzip and a brotli copy of every file a phone
# downloads, which the server sends to a browser that accepts them (scripts/web-pack.py).
add_custom_target(huddle_web_page ALL
  COMMAND ${CMAKE_COMMAND} -DOUT=${HUDDLE_WEB_OUT} "-DFILES=${web_static}"
          -P ${CMAKE_SOURCE_DIR}/web/Stamp.cmake
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/web-pack.py icons ${HUDDLE_WEB_OUT} ${CMAKE_SOURCE_DIR}/web/icon.svg
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/web-pack.py compress ${HUDDLE_WEB_OUT}
  DEPENDS huddle ${web_static} ${CMAKE_SOURCE_DIR}/web/Stamp.cmake ${CMAKE_SOURCE_DIR}/scripts/web-pack.py
  COMMENT "Web page, service worker, icons and compressed copies" VERBATIM)
