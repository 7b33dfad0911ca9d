# The libraries of the web build, from the prefix scripts/setup-web-libs builds with emscripten
# out of Debian's source packages (HUDDLE_WEB_PREFIX; `make web` passes it). The static
# installs name their targets `…-static`; the aliases give them the names the modules link.
set(HUDDLE_WEB_PREFIX "$ENV{HUDDLE_WEB_PREFIX}" CACHE PATH "Prefix of the web libraries (scripts/setup-web-libs --print-prefix)")
if(NOT HUDDLE_WEB_PREFIX OR NOT EXISTS "${HUDDLE_WEB_PREFIX}/.complete")
  message(FATAL_ERROR "No web libraries at '${HUDDLE_WEB_PREFIX}': run scripts/setup web (make web does).")
endif()
# emscripten's sysroot carries configs of its own ports: look in our prefix only.
list(PREPEND CMAKE_FIND_ROOT_PATH "${HUDDLE_WEB_PREFIX}")
list(PREPEND CMAKE_PREFIX_PATH "${HUDDLE_WEB_PREFIX}")
set(SDL2_DIR "${HUDDLE_WEB_PREFIX}/lib/cmake/SDL2")
set(Freetype_ROOT "${HUDDLE_WEB_PREFIX}")
set(FREETYPE_LIBRARY "${HUDDLE_WEB_PREFIX}/lib/libfreetype.a")
set(FREETYPE_INCLUDE_DIRS "${HUDDLE_WEB_PREFIX}/include/freetype2")
find_package(box2d REQUIRED CONFIG)
find_package(fmt REQUIRED CONFIG)
find_package(nlohmann_json REQUIRED CONFIG)
find_package(glm REQUIRED CONFIG)
find_package(CLI11 REQUIRED CONFIG)
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
foreach(lib SDL2 SDL2_ttf SDL2_image)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()
# No threads in the page (they would need cross-origin isolation from the server).
add_library(Threads::Threads INTERFACE IMPORTED)
set(HUDDLE_GL_LIBRARY "")
set(HUDDLE_STB_DIR "${HUDDLE_WEB_PREFIX}/include/stb")
# Exceptions are thrown and caught (data readers, the command line). HUDDLE_WEB_EXCEPTIONS
# picks how: "wasm" (WebAssembly's own exception instructions: Chrome 95, Firefox 100 and
# Safari 15.2 on) or "js" (emscripten's older scheme, every call that may throw, or that has a
# destructor to run when something does, routed through a JavaScript wrapper). wasm is the
# default: measured on the headless catalogue run under node (scripts/web-step-bench.py), the
# js scheme spent 6% of the run in those wrappers and took 10.2 s against 8.7 s (medians of 3),
# and its huddle.wasm is 4.01 MB against 3.55 MB.
set(HUDDLE_WEB_EXCEPTIONS "wasm" CACHE STRING "Exception handling of the web build: wasm or js")
if(HUDDLE_WEB_EXCEPTIONS STREQUAL "wasm")
  add_compile_options(-fwasm-exceptions)
  add_link_options(-fwasm-exceptions)
else()
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
endif()
# The interface query walks the base classes in the compiler's type information; libc++abi
# declares those classes in a header of its sources, which emscripten ships.
set_source_files_properties(${CMAKE_SOURCE_DIR}/engine/ui/InterfaceQuery.cpp PROPERTIES
  INCLUDE_DIRECTORIES /usr/share/emscripten/system/lib/libcxxabi/src)
