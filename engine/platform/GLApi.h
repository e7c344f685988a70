#pragma once
// The GL entry points of the engine's .cpp files (a private header: game code never sees GL).
// The desktop loads them through epoxy (OpenGL 3.3 core, or GL ES 3 through EGL); the browser
// build speaks WebGL 2, which is GL ES 3.0, through emscripten's own headers.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace Engine::GLApi {

// True for desktop OpenGL, false for GL ES (and WebGL 2).
inline bool IsDesktop() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return epoxy_is_desktop_gl();
#endif
}

// The context's version times ten (33 for 3.3).
inline int Version() {
#ifdef __EMSCRIPTEN__
    return 30;
#else
    return epoxy_gl_version();
#endif
}

} // namespace Engine::GLApi
