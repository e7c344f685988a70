#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context through epoxy. Portrait and
// resizable. Events are turned into engine input and window notifications.
#include <functional>
#include <memory>
#include <string>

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
    void Present();
    void SetVSync(bool on);
    void ToggleFullscreen();

    int Width() const;  // drawable size in pixels
    int Height() const;
    void* NativeHandle() const; // SDL_Window*

    static Window* Current();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Engine
