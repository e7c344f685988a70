# The browser build (emscripten): the same engine and game, with the web side of the platform
# layer. Included from CMakeLists.txt when the toolchain is emscripten's; scripts/build-web.sh
# configures it. The libraries with no browser counterpart come from the cache folder that
# scripts/install-web-deps.sh fills from Debian's source packages (SKIDLARK_WEB_PREFIX); the
# header-only ones from links to their own folders (SKIDLARK_WEB_HEADERS). Where the browser
# has its own layer, emscripten's is used: WebGL 2, OpenAL, fetch, the IndexedDB file system
# and HTML5 events.
set(SKIDLARK_WEB_PREFIX "$ENV{HOME}/.cache/skidlark-web/prefix" CACHE PATH "web libraries (install-web-deps.sh)")
set(SKIDLARK_WEB_HEADERS "${SKIDLARK_WEB_PREFIX}/../headers" CACHE PATH "header-only libraries for the web build")
set(SKIDLARK_WEB_DATA "" CACHE STRING "extra --preload-file SRC@DEST entries (fonts), ; separated")

foreach(lib SDL2 BulletSoftBody BulletDynamics BulletCollision LinearMath freetype sqlite3 crypto)
  if(NOT EXISTS ${SKIDLARK_WEB_PREFIX}/lib/lib${lib}.a)
    message(FATAL_ERROR "${SKIDLARK_WEB_PREFIX}/lib/lib${lib}.a is missing: run scripts/install-web-deps.sh")
  endif()
endforeach()

add_library(skidlark_web_libs INTERFACE)
# SDL2's folder with -I: emscripten's own system folders hold an older SDL.h that -isystem
# would not win against. web/compat fills in what emscripten 3.1.6's C++ library lacks.
target_include_directories(skidlark_web_libs BEFORE INTERFACE ${SKIDLARK_WEB_PREFIX}/include/SDL2
  ${CMAKE_SOURCE_DIR}/web/compat)
target_include_directories(skidlark_web_libs SYSTEM INTERFACE
  ${SKIDLARK_WEB_PREFIX}/include ${SKIDLARK_WEB_PREFIX}/include/bullet
  ${SKIDLARK_WEB_PREFIX}/include/freetype2 ${SKIDLARK_WEB_HEADERS} ${SKIDLARK_WEB_HEADERS}/stb)
target_link_libraries(skidlark_web_libs INTERFACE
  ${SKIDLARK_WEB_PREFIX}/lib/libSDL2.a
  ${SKIDLARK_WEB_PREFIX}/lib/libBulletSoftBody.a ${SKIDLARK_WEB_PREFIX}/lib/libBulletDynamics.a
  ${SKIDLARK_WEB_PREFIX}/lib/libBulletCollision.a ${SKIDLARK_WEB_PREFIX}/lib/libLinearMath.a
  ${SKIDLARK_WEB_PREFIX}/lib/libfreetype.a ${SKIDLARK_WEB_PREFIX}/lib/libsqlite3.a
  ${SKIDLARK_WEB_PREFIX}/lib/libcrypto.a)

# Components register themselves with static registrars: their archives are linked whole.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "-Wl,--whole-archive" "<LINK_ITEM>" "-Wl,--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# Exceptions carry content errors and console errors to where they are reported:
# WebAssembly's own (-fwasm-exceptions), which cost nothing until one is thrown (emscripten's
# JavaScript-based ones leave and re-enter the WebAssembly code around every call that may
# throw). The browser loop is started without unwinding main's stack by a JavaScript throw
# (App::RunLoop), which WebAssembly's cleanup code would take for an exception. Browsers
# older than WebAssembly's exceptions (before 2022) need SKIDLARK_WEB_EXCEPTIONS=js.
set(SKIDLARK_WEB_EXCEPTIONS "wasm" CACHE STRING "exceptions in the web build: wasm (WebAssembly's own) or js")
set_property(CACHE SKIDLARK_WEB_EXCEPTIONS PROPERTY STRINGS wasm js)
if(SKIDLARK_WEB_EXCEPTIONS STREQUAL "wasm")
  set(SKIDLARK_WEB_FLAGS -fwasm-exceptions)
elseif(SKIDLARK_WEB_EXCEPTIONS STREQUAL "js")
  set(SKIDLARK_WEB_FLAGS -fexceptions)
else()
  message(FATAL_ERROR "SKIDLARK_WEB_EXCEPTIONS is wasm or js, not '${SKIDLARK_WEB_EXCEPTIONS}'")
endif()
add_compile_options(${SKIDLARK_WEB_FLAGS} -Wno-deprecated-experimental-coroutine)
add_link_options(${SKIDLARK_WEB_FLAGS})

# Desktop-only platform files give way to their web counterparts in engine/platform/web.
file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*.cpp)
list(REMOVE_ITEM ENGINE_SOURCES ${CMAKE_SOURCE_DIR}/engine/platform/Http.cpp
     ${CMAKE_SOURCE_DIR}/engine/platform/InstanceLink.cpp)
# stb's implementations (Debian's libstb on the desktop), compiled as the outside code they are.
list(APPEND ENGINE_SOURCES ${CMAKE_SOURCE_DIR}/web/compat/stb_impl.c)
set_source_files_properties(${CMAKE_SOURCE_DIR}/web/compat/stb_impl.c PROPERTIES COMPILE_OPTIONS "-w"
                            SKIP_PRECOMPILE_HEADERS ON)
add_library(skidlark_engine STATIC ${ENGINE_SOURCES})
target_include_directories(skidlark_engine PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(skidlark_engine PUBLIC skidlark_web_libs)
target_compile_definitions(skidlark_engine PUBLIC GLM_FORCE_LEFT_HANDED GLM_ENABLE_EXPERIMENTAL
  PRIVATE SKIDLARK_CONTENT_DIR="/content")

# The game, unchanged; the in-process backend (a loopback server) has no browser form: the
# page's own origin serves the backend instead (web/game/EmbeddedBackend.cpp says so).
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/game/*.cpp)
list(FILTER GAME_SOURCES EXCLUDE REGEX ".*/game/app/main\\.cpp$")
list(REMOVE_ITEM GAME_SOURCES ${CMAKE_SOURCE_DIR}/game/services/EmbeddedBackend.cpp)
list(APPEND GAME_SOURCES ${CMAKE_SOURCE_DIR}/web/game/EmbeddedBackend.cpp ${CMAKE_SOURCE_DIR}/server/SettingsFile.cpp)
add_library(skidlark_game STATIC ${GAME_SOURCES})
target_link_libraries(skidlark_game PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,skidlark_engine>")

# A precompiled header speeds a build from nothing, but it holds the folder's absolute paths:
# with ccache (build-web.sh turns it off) objects are then shared by every clone instead.
option(SKIDLARK_WEB_PCH "Precompiled outside headers in the web build" ON)
if(SKIDLARK_WEB_PCH)
  set(SKIDLARK_PCH ${CMAKE_SOURCE_DIR}/cmake/Precompiled.h)
  target_precompile_headers(skidlark_engine PRIVATE ${SKIDLARK_PCH})
  target_precompile_headers(skidlark_game PRIVATE ${SKIDLARK_PCH})
endif()

# The page: skidlark.html (from web/shell.html), .js, .wasm and .data (content and fonts).
add_executable(skidlark ${CMAKE_SOURCE_DIR}/game/app/main.cpp)
set_target_properties(skidlark PROPERTIES SUFFIX ".html")
target_link_libraries(skidlark PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,skidlark_game>")
set(SKIDLARK_WEB_LINK
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=1048576
  -sFETCH=1 -lidbfs.js -lopenal -sFORCE_FILESYSTEM=1
  -sEXPORTED_FUNCTIONS=_main,_skidlark_command,_skidlark_free,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,FS,callMain
  -sERROR_ON_UNDEFINED_SYMBOLS=1 -sMINIFY_HTML=0
  "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/web/shell.html"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--exclude-file */desktop/*")
# (SHELL: keeps CMake from merging the repeated --preload-file options into one.)
foreach(d ${SKIDLARK_WEB_DATA})
  list(APPEND SKIDLARK_WEB_LINK "SHELL:--preload-file ${d}")
endforeach()
target_link_options(skidlark PRIVATE ${SKIDLARK_WEB_LINK})
set_property(TARGET skidlark APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/shell.html
             ${CMAKE_SOURCE_DIR}/web/pre.js)
