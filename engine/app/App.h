#pragma once
// The main loop. Windowed: an SDL window, real time, vsync. Headless (--headless): no
// window, GPU or sound device, and a virtual clock of 1/60 s frames that runs as fast as the
// CPU allows. With --control - the automation console drives the frames from stdin.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace Engine {

class Window;
class Renderer;

struct AppOption {
    std::string name; // "--level"
    bool takesValue = false;
    std::string valueName; // "ID"
    std::string help;
};

class App {
public:
    App();
    ~App();
    static App* Instance();

    // Options of the program besides the engine's own; read with Option() after Main parsed.
    void AddOption(const AppOption& option);
    // Whether the option (the engine's or one added) is followed by a value.
    bool TakesValue(const std::string& name) const;
    std::optional<std::string> Option(const std::string& name) const;
    bool Flag(const std::string& name) const { return Option(name).has_value(); }
    const std::vector<std::string>& Positional() const { return m_positional; }

    struct Hooks {
        // Called once content roots, the seed and the preference store are set: check every
        // content file (throw ContentError) and build the scene.
        std::function<void(App&)> buildScene;
        // Called after the first frame with positional arguments (deep links).
        std::function<void(App&)> afterFirstFrame;
        // Called after the window is made (renderer set-up).
        std::function<void(App&)> windowCreated;
        // Called once the profile folder is known, before anything opens it: true ends this
        // launch with exit code 0 (its work was handed to a game already running).
        std::function<bool(App&)> handOff;
        // Called once the profile is this run's (locked) and the log is open, before the
        // preference store opens: files of older versions are moved to their places here.
        std::function<void(App&)> profileOpened;
        // Runs instead of the normal loop when set (sub-commands such as a simulator).
        std::function<int(App&)> run;
        std::string title = "Skidlark";
        // The desktop's name of the program: its menu entry and icons are named by it.
        std::string appId = "io.github.skidlark.Skidlark";
        std::string usage;
        // No sound at all, not even the headless loopback mixer (a run nobody listens to).
        bool silent = false;
    };

    int Main(int argc, char** argv, Hooks hooks);

    // Drawing after LateUpdate, in increasing order (3D scene ~0, UI ~100, overlays ~200).
    // Passes run only when a window (or an offscreen GL context) exists.
    void AddRenderPass(int order, std::function<void(App&)> pass);
    // Called right after the passes, before the frame is presented (screenshots).
    std::function<void(App&)> afterRender;

    World& world() { return *m_world; }
    Window* window() { return m_window.get(); }
    // GL with a window, the null renderer in headless runs.
    Renderer* renderer() { return m_renderer.get(); }
    // Draws the render passes again (no world step) and writes the window as a PNG. False
    // with error set when there is no window (headless) or the file cannot be written.
    bool CaptureScreenshot(const std::string& path, std::string* error = nullptr);
    bool headless() const { return m_headless; }

    // Runs n frames of 1/60 s (virtual time in headless runs); stops early on quit. With draw
    // false a window is left as it is (the world runs on undrawn: a fast-forward).
    void RunFrames(int n, bool draw = true);
    // One frame of dt seconds of real time.
    void Frame(float dt);
    // Runs frames until pred() is true or timeout seconds of real time passed; true when pred held.
    bool RunUntil(const std::function<bool()>& pred, double timeoutSeconds, bool draw = true);

    // Shuts down: OnApplicationQuit, flush of the preference store.
    void Shutdown();
    // Drops the scene and builds it again on fresh clocks and the given seed, as a new run of
    // the program would (the profile stays open). Exit code as for start-up: 2 for content
    // that does not load.
    int RebuildWorld(uint64_t seed);

    static constexpr float c_FrameDt = 1.0f / 60.0f;
    // Log files of runs kept in the state folder.
    static constexpr size_t c_KeptRunLogs = 5;

    // Where the content is looked for when neither --content nor $SKIDLARK_CONTENT names it,
    // in order: beside the program as installed, beside it unpacked, the source tree.
    static std::vector<std::string> DefaultContentFolders();
    // The program's version, printed by --version.
    std::string version = "0.0";

    // The browser build: the page was hidden or shown, or the window lost or got the focus.
    // Hiding flushes the saved data (a phone's browser may drop the page at any moment);
    // a repeated state is ignored.
    void PageFocus(bool focused);
    // The browser build: one frame of the browser's own loop (requestAnimationFrame).
    void BrowserFrame();
    // Runs one automation console line now (the page's window.skidlark.command).
    std::string ConsoleLine(const std::string& line);
    bool Ready() const { return m_firstFrameDone; }

private:
    int ParseArgs(int argc, char** argv);
    // The stages of Main, in order; each returns the exit code to stop with, or 0.
    int ApplyRunOptions();
    int ApplyWindowOptions();
    int SetContentRoots();
    int CreateDisplay();
    void SetWindowIcon();
    static constexpr int c_WindowIconSize = 64;
    int BuildScene();
    int RunAndShutDown();
    void PrintHelp() const;
    void RegisterEngineCommands();
    int RunControl();
    int RunLoop();
    void HandleFocus(bool focused);

    Hooks m_hooks;
    std::vector<std::pair<int, std::function<void(App&)>>> m_renderPasses;
    std::vector<AppOption> m_options;
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_positional;
    std::unique_ptr<World> m_world;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<Renderer> m_renderer;
    std::string m_screenshot;
    int m_windowWidth = 450, m_windowHeight = 975;
    bool m_headless = false;
    bool m_draw = true; // false while RunFrames/RunUntil fast-forward undrawn
    std::string m_control;
    long long m_maxFrames = -1;
    bool m_shutdown = false;
    bool m_firstFrameDone = false;
    bool m_pageFocused = true;
    bool m_browserStarted = false;
    bool m_browserLoop = false;      // the browser took the frame loop: main returned, the App lives on
    double m_lastBrowserFrame = 0.0; // milliseconds of the page's clock
};

} // namespace Engine
