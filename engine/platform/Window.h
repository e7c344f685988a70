#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context through epoxy. Portrait and
// resizable. Events are turned into engine input and window notifications.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

struct WindowEvents {
    std::function<void()> onQuit;
    std::function<void(bool focused)> onFocus;
    std::function<void(int w, int h)> onResize;
    // Raw SDL event (as void*) for layers that read more (pointer, gamepad, text input).
    std::function<void(const void* sdlEvent)> onRawEvent;
};

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window and the GL context; false with an error line when that fails.
    bool Create(const std::string& title, int width, int height, bool hidden = false);
    void Close();
    bool IsOpen() const;

    void PollEvents(const WindowEvents& events);
    void Clear(float r, float g, float b);
    // GL viewport in drawable pixels from the bottom left (passes after the scene draw into
    // the canvas rectangle this way).
    void SetViewport(int x, int y, int width, int height);
    void Present();
    void SetVSync(bool on);
    void ToggleFullscreen();
    // Fullscreen on the desktop's resolution or a window; the choice is stored in the
    // preference store (c_FullscreenKey) and RestoreFullscreen applies it on the next launch.
    void SetFullscreen(bool on);
    bool IsFullscreen() const;
    void RestoreFullscreen();
    static constexpr const char* c_FullscreenKey = "display_fullscreen";
    // Shows the window (restored when minimised) and asks the desktop to bring it to the front.
    void Raise();
    // The window's icon from RGBA pixels (width * height * 4 bytes); false when refused.
    bool SetIcon(int width, int height, const std::vector<unsigned char>& rgba);

    int Width() const; // drawable size in pixels
    int Height() const;
    void* NativeHandle() const; // SDL_Window*

    static Window* Current();

    // The reference canvas is 1125 x 2436 (portrait). The game keeps those proportions by
    // letterboxing: the largest rectangle of canvas proportions centred in the window, in
    // drawable pixels from the bottom left. Bars outside it stay dark.
    static constexpr int c_CanvasWidth = 1125;
    static constexpr int c_CanvasHeight = 2436;
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    static Rect CanvasRect(int windowWidth, int windowHeight);
    Rect CanvasRect() const { return CanvasRect(Width(), Height()); }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Engine
