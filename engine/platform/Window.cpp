/*
 * Owns one SDL window with its OpenGL context, and passes SDL's events on to callbacks. Create has
 * to succeed before drawing, because it makes the context current, and only then does the window
 * become the one Current returns. Sizes are reported in drawable pixels, which can differ from
 * window units on high-DPI screens, and CanvasRect fits the portrait canvas into them. The
 * fullscreen choice goes through the preference store, so RestoreFullscreen can apply it in a
 * later run.
 */
#include "engine/platform/Window.h"

#include <SDL.h>
#include <algorithm>
#include "engine/platform/GLApi.h"

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

namespace Engine {

namespace {
// Set at the end of a successful Create and cleared by Close of the same window; not owned. With
// two windows, the one created last wins.
Window* g_current = nullptr;

} // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool fullscreen = false;
};

Window::Window() : m_impl(std::make_unique<Impl>()) {}
// Defined here rather than in the header because unique_ptr needs the complete Impl to destroy it.
Window::~Window() { Close(); }

Window* Window::Current() { return g_current; }

bool Window::Create(const std::string& title, int width, int height, bool hidden) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("[Window] SDL video could not start: ") + SDL_GetError());
        return false;
    }
#ifdef __EMSCRIPTEN__
    // WebGL 2, which is GL ES 3.0. The canvas's size comes from the page (CSS), scaled by the
    // device pixel ratio (high DPI).
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    // The GL attributes must be set before SDL_CreateWindow and SDL_GL_CreateContext, which read
    // them; later changes would not affect this window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8); // UI masks
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    m_impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                      flags);
    if (!m_impl->window) {
        Log::Error(std::string("[Window] The window could not be created: ") + SDL_GetError());
        return false;
    }
    m_impl->context = SDL_GL_CreateContext(m_impl->window);
    if (!m_impl->context) {
        Log::Error(std::string("[Window] No OpenGL 3.3 context: ") + SDL_GetError());
        // Undoes the half-finished window, so IsOpen stays false after a failed Create and
        // g_current is left alone.
        SDL_DestroyWindow(m_impl->window);
        m_impl->window = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(m_impl->window, m_impl->context);
#ifndef __EMSCRIPTEN__
    // Needs a current context, hence its place after SDL_GL_MakeCurrent.
    SetVSync(true); // the browser paces frames itself (requestAnimationFrame)
#endif
    Log::Info(std::string("[Window] OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    g_current = this;
    return true;
}

void Window::Close() {
    // The context goes before the window it was made for. Clearing both pointers makes a second
    // call harmless, which matters because the destructor calls Close again.
    if (m_impl->context) SDL_GL_DeleteContext(m_impl->context);
    if (m_impl->window) SDL_DestroyWindow(m_impl->window);
    m_impl->context = nullptr;
    m_impl->window = nullptr;
    if (g_current == this) g_current = nullptr;
}

bool Window::IsOpen() const { return m_impl->window != nullptr; }

void Window::PollEvents(const WindowEvents& events) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Runs before the window's own handling, so the raw listener also sees quit, F11 and
        // resize events.
        if (events.onRawEvent) events.onRawEvent(&e);
        switch (e.type) {
        case SDL_QUIT:
            if (events.onQuit) events.onQuit();
            break;
        case SDL_KEYDOWN:
            // Keys reach the game through Input (onRawEvent); the window keeps only its own.
            if (!e.key.repeat && e.key.keysym.sym == SDLK_F11) ToggleFullscreen();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && events.onFocus) events.onFocus(true);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && events.onFocus) events.onFocus(false);
            // Passes the drawable size instead of the numbers in the event, which are in window
            // units and would be too small on a high-DPI screen.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && events.onResize) events.onResize(Width(), Height());
            break;
        default: break;
        }
    }
}

void Window::Clear(float r, float g, float b) {
    // glClear itself ignores the viewport; this is for the draws that follow, since an earlier
    // pass may have left it on the canvas rectangle through SetViewport.
    glViewport(0, 0, Width(), Height());
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Window::SetViewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

void Window::Present() {
    if (m_impl->window) SDL_GL_SwapWindow(m_impl->window);
}

void Window::SetVSync(bool on) { SDL_GL_SetSwapInterval(on ? 1 : 0); }

void Window::ToggleFullscreen() { SetFullscreen(!m_impl->fullscreen); }

void Window::SetFullscreen(bool on) {
    if (!m_impl->window) return;
    if (SDL_SetWindowFullscreen(m_impl->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("[Window] Fullscreen could not be changed: ") + SDL_GetError());
        return;
    }
    // Reached only when SDL accepted the change, so the flag and the stored preference keep
    // describing the real state after a failure.
    m_impl->fullscreen = on;
    // Remembered for the next launch.
    Prefs::Current().SetInt(c_FullscreenKey, on ? 1 : 0);
}

bool Window::IsFullscreen() const { return m_impl->fullscreen; }

void Window::RestoreFullscreen() {
    // Nothing stored counts as windowed.
    if (Prefs::Current().GetInt(c_FullscreenKey, 0) == 1 && !m_impl->fullscreen) SetFullscreen(true);
}

void Window::Raise() {
    if (!m_impl->window) return;
    // Order matters: a minimised window is restored and a hidden one shown first, since raising
    // alone would not make either visible.
    if (SDL_GetWindowFlags(m_impl->window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(m_impl->window);
    SDL_ShowWindow(m_impl->window);
    SDL_RaiseWindow(m_impl->window);
    Log::Info("[Window] Brought to the front for a later launch");
}

bool Window::SetIcon(int width, int height, const std::vector<unsigned char>& rgba) {
    // The length must match exactly: a 32 x 32 icon needs 4096 bytes. Widening to size_t before
    // multiplying keeps large sizes from overflowing int. SDL is given only a pointer and reads by
    // width and height, so a short buffer would be overrun.
    if (!m_impl->window || width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return false;
    // The surface borrows the caller's pixels without copying; the const_cast only satisfies SDL's
    // signature. SDL_SetWindowIcon makes its own copy, so the surface can be freed straight after.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(rgba.data()), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) {
        Log::Warning(std::string("[Window] The window icon could not be made: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowIcon(m_impl->window, icon);
    SDL_FreeSurface(icon);
    return true;
}

int Window::Width() const {
    int w = 0, h = 0;
    // Without a window the size stays 0, and CanvasRect then gives an empty rectangle.
    if (m_impl->window) SDL_GL_GetDrawableSize(m_impl->window, &w, &h);
    return w;
}
int Window::Height() const {
    int w = 0, h = 0;
    if (m_impl->window) SDL_GL_GetDrawableSize(m_impl->window, &w, &h);
    return h;
}
void* Window::NativeHandle() const { return m_impl->window; }

// Example for a wide window of 1920 x 1080: fitW = 1080 * 1125 / 2436 = 498, which fits, so the
// canvas is 498 x 1080 at x = 711. For a tall 1000 x 3000, fitW = 1385 is too wide, so the width
// is 1000, the height 1000 * 2436 / 1125 = 2165, and y = 417.
Window::Rect Window::CanvasRect(int w, int h) {
    Rect r;
    if (w <= 0 || h <= 0) return r;
    // Fit by height first (a wide window gets side bars), else by width (top/bottom bars).
    long long fitW = static_cast<long long>(h) * c_CanvasWidth / c_CanvasHeight;
    if (fitW <= w) {
        // At least one pixel: heights of 1 or 2 would otherwise round the width down to 0.
        r.width = static_cast<int>(std::max(1LL, fitW));
        r.height = h;
    } else {
        r.width = w;
        r.height = static_cast<int>(std::max(1LL, static_cast<long long>(w) * c_CanvasHeight / c_CanvasWidth));
    }
    // Integer halving: when the spare space is odd, the extra pixel goes to the right or top bar.
    r.x = (w - r.width) / 2;
    r.y = (h - r.height) / 2;
    return r;
}

} // namespace Engine
