#include "engine/app/App.h"
#include "engine/audio/AudioDevice.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <queue>
#include <thread>

#include "engine/app/Console.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/localize/Localizer.h"
#include "engine/platform/Application.h"
#include "engine/platform/InstanceLink.h"
#include "engine/platform/Http.h"
#include "engine/platform/Window.h"
#include "engine/render/Image.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/platform/Screen.h"
#include "engine/platform/web/WebPlatform.h"
#endif

namespace Engine {

namespace {
// The App that Instance returns: the one constructed last, or null once that one is destroyed.
App* g_app = nullptr;

// One line of in, without its newline; at most max bytes of it are kept (tooLong says when
// there were more). False at the end of the input with nothing read.
bool ReadLine(std::istream& in, std::string& line, size_t max, bool& tooLong) {
    // Reads the stream buffer byte by byte, so a huge line costs no more memory than max. With max
    // 3, "abcde" and a newline leave "abc" in line and tooLong true, and the next call starts on
    // the following line.
    line.clear();
    tooLong = false;
    std::streambuf* sb = in.rdbuf();
    bool any = false;
    for (;;) {
        const int c = sb->sbumpc();
        // A last line without a newline still counts: "ab" at the end of the input returns true,
        // and only the call after that returns false.
        if (c == std::char_traits<char>::eof()) return any;
        any = true;
        if (c == '\n') return true;
        if (line.size() < max)
            line.push_back(static_cast<char>(c));
        else
            tooLong = true;
    }
}

const std::vector<AppOption> c_EngineOptions = {
    {"--headless", false, "", "run with no window, GPU or sound device, on a virtual clock"},
    {"--control", true, "-", "read automation commands (one JSON object per line) from stdin"},
    {"--profile", true, "DIR",
     "folder of the saved data (default $XDG_DATA_HOME/skidlark); with it, settings, cache and logs go there too"},
    {"--content", true, "DIR",
     "content folder (default: ../share/skidlark/content beside the program, else the source tree's)"},
    {"--seed", true, "N", "seed of the random generator"},
    {"--frames", true, "N", "stop after N frames"},
    {"--screenshot", true, "FILE", "after the last frame (--frames N, default 60) write the window as a PNG and exit"},
    {"--window", true, "WxH", "window size in pixels (default 450x975, portrait)"},
    {"--log", true, "FILE",
     "append the log to FILE (default: a new file per run in $XDG_STATE_HOME/skidlark/logs, or the profile's logs/ "
     "with --profile; the last " +
         std::to_string(App::c_KeptRunLogs) + " runs are kept)"},
    {"--verbose", false, "", "print information lines on stderr too (by default only warnings and errors)"},
    {"--quiet", false, "", "print only warnings and errors on stderr (the default; overrides --verbose)"},
    {"--version", false, "", "print the version and exit"},
    {"--help", false, "", "print this help (also -h)"},
};
} // namespace

App::App() { g_app = this; }
App::~App() {
    // Covers the paths where Main returned early with a world already made; after a normal run it
    // does nothing, because Shutdown works only once.
    Shutdown();
    if (g_app == this) g_app = nullptr;
}
App* App::Instance() { return g_app; }

// Has to be called before Main, since ParseArgs refuses with exit code 2 an option it does not
// find in the two lists.
void App::AddOption(const AppOption& option) { m_options.push_back(option); }

// Answers from the option tables, not from what was typed, so it also works before Main. A name in
// neither list gives false.
bool App::TakesValue(const std::string& name) const {
    for (auto& o : c_EngineOptions)
        if (o.name == name) return o.takesValue;
    for (auto& o : m_options)
        if (o.name == name) return o.takesValue;
    return false;
}

// Keys keep their dashes, as in "--seed". An option given without a value is stored with an empty
// string, which is how Flag tells it from one not given (nullopt).
std::optional<std::string> App::Option(const std::string& name) const {
    auto it = m_values.find(name);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

void App::PrintHelp() const {
    std::printf("Usage: skidlark [options] [skidlark://deep-link]\n%s\nOptions:\n", m_hooks.usage.c_str());
    auto print = [](const AppOption& o) {
        std::string left = o.name + (o.takesValue ? " " + o.valueName : "");
        std::printf("  %-22s %s\n", left.c_str(), o.help.c_str());
    };
    for (auto& o : c_EngineOptions) print(o);
    for (auto& o : m_options) print(o);
}

int App::ParseArgs(int argc, char** argv) {
    std::vector<AppOption> all = c_EngineOptions;
    all.insert(all.end(), m_options.begin(), m_options.end());
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h") a = "--help";
        if (a.size() > 1 && a[0] == '-' && a[1] != '-') {
            std::fprintf(stderr, "skidlark: unknown option %s (see --help)\n", a.c_str());
            return 2;
        }
        if (a.rfind("--", 0) != 0 || a == "--") {
            m_positional.push_back(a);
            continue;
        }
        std::string value;
        bool hasInline = false;
        size_t eq = a.find('=');
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasInline = true;
        }
        const AppOption* opt = nullptr;
        for (auto& o : all)
            if (o.name == a) opt = &o;
        if (!opt) {
            std::fprintf(stderr, "skidlark: unknown option %s (see --help)\n", a.c_str());
            return 2;
        }
        if (opt->takesValue && !hasInline) {
            // The next word is the value, unless it is another option ("--level --profile P"
            // would otherwise take "--profile" as the level); write --opt=--x for such a value.
            if (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0) {
                std::fprintf(stderr, "skidlark: %s needs a value (%s %s)\n", a.c_str(), a.c_str(),
                             opt->valueName.c_str());
                return 2;
            }
            value = argv[++i];
        }
        m_values[a] = value;
    }
    return 0;
}

int App::Main(int argc, char** argv, Hooks hooks) {
    m_hooks = std::move(hooks);
    if (int rc = ParseArgs(argc, argv)) return rc;
    if (Flag("--help")) {
        PrintHelp();
        return 0;
    }
    if (Flag("--version")) {
        std::printf("skidlark %s\n", version.c_str());
        return 0;
    }
    // Ctrl-C and a session's end stop the game as a quit does: the loop ends, the game saves
    // and closes (SDL's own handlers would only post a window event).
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    Application::ResetQuit();
    Application::InstallQuitSignals();
    if (int rc = ApplyRunOptions()) return rc;
    if (int rc = ApplyWindowOptions()) return rc;
    if (int rc = SetContentRoots()) return rc;
    if (auto p = Option("--profile")) {
        if (p->empty()) {
            std::fprintf(stderr, "skidlark: --profile takes a folder name\n");
            return 2;
        }
        Application::SetProfileDir(*p);
    }
#ifdef __EMSCRIPTEN__
    // The page mounted the browser's storage here before main ran.
    else
        Application::SetProfileDir(Web::c_ProfileDir);
    Web::Start();
#endif
    // A game already runs on this profile: it takes this launch's links and this one ends
    // (before the lock, which that game holds).
    if (m_hooks.handOff && m_hooks.handOff(*this)) return 0;
    std::string lockDetail;
    switch (Application::LockProfile(lockDetail)) {
    case Application::ProfileLock::Taken: break;
    case Application::ProfileLock::HeldByAnother:
        std::fprintf(stderr,
                     "skidlark: the profile %s is in use by another running game (%s is locked); close it "
                     "first or use --profile with another folder\n",
                     Application::ProfileDir().c_str(), lockDetail.c_str());
        return 2;
    case Application::ProfileLock::Unavailable:
        Log::Warning("[App] The profile lock cannot be taken (" + lockDetail + ")");
        break;
    }
    // This run's log file (unless --log named one), with the lines logged so far.
    if (Log::FilePath().empty()) {
        std::string error;
        if (Log::OpenRunFile(Application::StateDir() + "/logs", c_KeptRunLogs, error).empty())
            Log::Warning("[App] No log file for this run: " + error);
    }
    Log::Info("[App] Skidlark " + version + ", profile " + Application::ProfileDir());
    for (const std::string& dir : {Application::ConfigDir(), Application::CacheDir()}) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) Log::Warning("[App] Cannot make the folder " + dir + ": " + ec.message());
    }
    if (m_hooks.profileOpened) m_hooks.profileOpened(*this);
    Prefs::Current().Open(Application::ProfileDir() + "/prefs.db");
#ifdef __EMSCRIPTEN__
    // Every flush is copied into the browser's storage at once; a file moved aside or made
    // on opening is copied too.
    Prefs::Current().afterFlush = [] { return Web::SyncStorage(); };
    if (std::string problem = Web::SyncStorage(); !problem.empty()) Prefs::Current().ReportStorageProblem(problem);
#endif
    // Every text a player reads comes from the string file of the device's language.
    try {
        Log::Info("[Localizer] Locale " + Localizer::Instance().CurrentLocale());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skidlark: %s\n", e.what());
        return 2;
    }

    Time::Reset();
    Input::Reset();
    m_world = std::make_unique<World>();
    RegisterEngineCommands();

    if (int rc = CreateDisplay()) return rc;
    // Headless runs mix on the virtual clock through the loopback device (no sound card).
    AudioDevice::Open(m_hooks.silent ? AudioMode::Silent : m_headless ? AudioMode::Loopback : AudioMode::Device);
    if (int rc = BuildScene()) return rc;
    return RunAndShutDown();
}

// How the program runs: headless or not, the console, the log, the seed, the frame count.
// A bad value gives exit code 2.
int App::ApplyRunOptions() {
    m_headless = Flag("--headless");
    Application::SetHeadless(m_headless);
    if (auto c = Option("--control")) {
        if (*c != "-") {
            std::fprintf(stderr, "skidlark: --control takes '-' (standard input)\n");
            return 2;
        }
        m_control = *c;
    }
    if (auto f = Option("--log")) {
        if (!Log::SetFile(*f)) {
            std::fprintf(stderr, "skidlark: cannot write the log file %s\n", f->c_str());
            return 2;
        }
    }
    Log::SetMinEchoLevel(Flag("--verbose") && !Flag("--quiet") ? LogLevel::Info : LogLevel::Warning);
    if (auto s = Option("--seed")) {
        // Digits only: strtoull would take "-1" as 2^64-1 and saturate an overflow silently.
        uint64_t v = 0;
        auto r = std::from_chars(s->data(), s->data() + s->size(), v);
        if (s->empty() || r.ec != std::errc() || r.ptr != s->data() + s->size()) {
            std::fprintf(stderr, "skidlark: --seed takes a whole number from 0 to 18446744073709551615\n");
            return 2;
        }
        Rng::Seed(v);
    } else {
        Rng::Seed(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    }
    if (auto f = Option("--frames")) {
        int32_t v = 0;
        auto r = std::from_chars(f->data(), f->data() + f->size(), v);
        if (f->empty() || r.ec != std::errc() || r.ptr != f->data() + f->size() || v < 0) {
            std::fprintf(stderr, "skidlark: --frames takes a whole number from 0 to 2147483647\n");
            return 2;
        }
        m_maxFrames = v;
    }
    return 0;
}

// The screenshot and the window size (after --frames and --headless, which they depend on).
int App::ApplyWindowOptions() {
    if (auto f = Option("--screenshot")) {
        if (f->empty()) {
            std::fprintf(stderr, "skidlark: --screenshot takes a file name\n");
            return 2;
        }
        if (m_headless) {
            std::fprintf(stderr,
                         "skidlark: --screenshot needs a window (use SDL_VIDEODRIVER=offscreen without a display)\n");
            return 2;
        }
        m_screenshot = *f;
        // Only when --frames was not given: a screenshot run has to end by itself, so it gets 60
        // frames.
        if (m_maxFrames < 0) m_maxFrames = 60;
    }
    if (auto f = Option("--window")) {
        int w = 0, h = 0;
        // The extra character catches trailing text: "800x600" fills three fields and passes,
        // "800x600p" fills four and is refused. Each side must lie between 16 and 16384.
        char x = 0, extra = 0;
        if (std::sscanf(f->c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 16 ||
            h < 16 || w > 16384 || h > 16384) {
            std::fprintf(stderr, "skidlark: --window takes WIDTHxHEIGHT, for example 450x975\n");
            return 2;
        }
        m_windowWidth = w;
        m_windowHeight = h;
    }
    return 0;
}

// Content comes from --content, else $SKIDLARK_CONTENT, else the folder found from the
// program's own place: ../share/skidlark/content when installed (bin/skidlark), content/
// beside it in an unpacked folder, or the source tree's content folder in the build tree.
// Generated assets come from the build tree when it has them.
int App::SetContentRoots() {
    std::string content;
    if (auto c = Option("--content")) content = *c;
    if (content.empty()) {
        const char* env = std::getenv("SKIDLARK_CONTENT");
        if (env && *env) content = env;
    }
    std::vector<std::string> tried;
    if (content.empty()) {
        for (const std::string& candidate : DefaultContentFolders()) {
            tried.push_back(candidate);
            if (std::filesystem::is_directory(candidate)) {
                content = candidate;
                break;
            }
        }
    }
    if (content.empty() || !std::filesystem::is_directory(content)) {
        std::string where = content;
        if (content.empty())
            for (const std::string& t : tried) where += (where.empty() ? "" : ", ") + t;
        Log::Error("[App] Content folder not found: " + where + " (give one with --content DIR)");
        return 2;
    }
    std::vector<std::string> roots{content};
#ifdef SKIDLARK_GENERATED_DIR
    if (std::filesystem::is_directory(SKIDLARK_GENERATED_DIR)) roots.push_back(SKIDLARK_GENERATED_DIR);
#endif
    Resources::SetRoots(roots);
    return 0;
}

std::vector<std::string> App::DefaultContentFolders() {
    std::vector<std::string> out;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty()) {
        const std::filesystem::path bin = exe.parent_path();
        out.push_back((bin.parent_path() / "share" / "skidlark" / "content").lexically_normal().string());
        out.push_back((bin / "content").string());
    }
#ifdef SKIDLARK_CONTENT_DIR
    out.push_back(SKIDLARK_CONTENT_DIR);
#endif
    return out;
}

// A window with GL, or the null renderer in headless runs.
int App::CreateDisplay() {
    if (!m_headless) {
        m_window = std::make_unique<Window>();
        // Portrait, the 1125 x 2436 reference canvas at 40 %.
        if (!m_window->Create(m_hooks.title, m_windowWidth, m_windowHeight)) {
            Log::Error("[App] No window could be opened; use --headless to run without one");
            return 1;
        }
        m_renderer = Renderer::CreateGL();
        if (!m_renderer) {
            Log::Error("[App] The window has no usable OpenGL 3.3; use --headless to run without one");
            return 1;
        }
        Renderer::SetCurrent(m_renderer.get());
        SetWindowIcon();
        // The player's fullscreen choice, unless this run asked for a window of a given size.
        if (!Option("--window") && m_screenshot.empty()) m_window->RestoreFullscreen();
        RenderQuality::RestoreChoice();
        AddRenderPass(0, [](App& app) {
            Window* w = app.window();
            Window::Rect r = w->CanvasRect();
            // The bars first, then the scene inside the canvas rectangle.
            w->Clear(0.04f, 0.05f, 0.07f);
            app.renderer()->Render(app.world(), nullptr, Viewport{r.x, r.y, r.width, r.height});
            w->SetViewport(r.x, r.y, r.width, r.height);
        });
        if (m_hooks.windowCreated) m_hooks.windowCreated(*this);
    } else {
        m_renderer = Renderer::CreateNull();
        Renderer::SetCurrent(m_renderer.get());
    }
    return 0;
}

void App::SetWindowIcon() {
    const std::string name = "desktop/icons/" + std::to_string(c_WindowIconSize) + "x" +
                             std::to_string(c_WindowIconSize) + "/" + m_hooks.appId;
    auto path = Resources::Resolve(name, {".png"});
    if (!path) {
        Log::Warning("[App] No window icon: " + name + ".png is not in the content");
        return;
    }
    if (auto img = Image::LoadFile(*path)) m_window->SetIcon(img->width, img->height, img->pixels);
}

// Used at start-up and again by RebuildWorld. Layers are loaded before the hook builds objects.
// Only ContentError becomes exit code 2; other exceptions pass through to the caller.
int App::BuildScene() {
    try {
        Layers::Load();
        if (m_hooks.buildScene) m_hooks.buildScene(*this);
    } catch (const ContentError& e) {
        Log::Error(std::string("[Content] ") + e.what());
        std::fprintf(stderr, "skidlark: content error: %s\n", e.what());
        return 2;
    }
    return 0;
}

int App::RunAndShutDown() {
    int rc = 0;
    try {
        if (m_hooks.run)
            rc = m_hooks.run(*this);
        else if (!m_control.empty())
            rc = RunControl();
        else
            rc = RunLoop();
    } catch (const ContentError& e) {
        Log::Error(std::string("[Content] ") + e.what());
        std::fprintf(stderr, "skidlark: content error: %s\n", e.what());
        Shutdown();
        return 2;
    }
    if (m_browserLoop) return rc; // the browser runs the frames from now on
    if (int sig = Application::QuitSignal())
        Log::Info("[App] Stopping on signal " + std::to_string(sig) + ": saving and closing");
    Shutdown();
    return rc;
}

void App::Frame(float dt) {
    [[maybe_unused]] auto frameStart = std::chrono::steady_clock::now();
    Input::NewFrame();
    if (m_window) {
        WindowEvents ev;
        ev.onQuit = [] { Application::Quit(0); };
#ifdef __EMSCRIPTEN__
        ev.onFocus = [this](bool f) { PageFocus(f); };
#else
        ev.onFocus = [this](bool f) { HandleFocus(f); };
#endif
        ev.onRawEvent = [](const void* e) { Input::HandlePlatformEvent(e); };
        Input::InitPlatformDevices();
        m_window->PollEvents(ev);
    }
    // Finished HTTP requests hand their answers to game code here, on the main thread.
    Http::PumpCompletions(m_headless ? Http::c_HeadlessWaitSeconds : 0.0);
    // Links that later launches handed over arrive here, on the main thread.
    InstanceLink::Poll();
    m_world->BeginFrame(dt);
    m_world->RunFixedSteps();
    m_world->RunUpdate();
    m_world->RunLateUpdate();
    AudioDevice::Update(Time::unscaledDeltaTime);
    const bool drawn = m_window && m_draw;
    if (drawn) {
        if (m_renderPasses.empty()) m_window->Clear(0.36f, 0.62f, 0.95f);
        for (auto& [order, pass] : m_renderPasses) pass(*this);
        if (afterRender) afterRender(*this);
    }
    m_world->EndFrame();
    if (drawn) {
        m_window->Present();
#ifndef __EMSCRIPTEN__
        // The quality level follows what a frame really costs here (not the virtual clock).
        // (The browser draws after this returns: its frames are timed in BrowserFrame.)
        RenderQuality::Observe(std::chrono::duration<float>(std::chrono::steady_clock::now() - frameStart).count());
#endif
    }
    Prefs::Current().Tick(Time::unscaledDeltaTime);
    if (!m_firstFrameDone) {
        m_firstFrameDone = true;
        if (m_hooks.afterFirstFrame) m_hooks.afterFirstFrame(*this);
#ifdef __EMSCRIPTEN__
        // The page address's deep link (?link=skidlark://...), once the scene runs.
        if (std::string link = Web::PageLink(); !link.empty()) Application::DeliverDeepLink(link);
#endif
    }
}

void App::AddRenderPass(int order, std::function<void(App&)> pass) {
    // Goes past passes of the same order, so equal orders draw in the order they were added: with
    // 0 and 100 present, a new 0 lands between them. A pass must not call this while the passes
    // are being drawn, because the insert can invalidate the iterators of that loop.
    auto it = m_renderPasses.begin();
    while (it != m_renderPasses.end() && it->first <= order) ++it;
    m_renderPasses.insert(it, {order, std::move(pass)});
}

// Reached from the window's focus event and from the "focus" command, so automation takes the same
// path as a real focus change. Pause is sent as the opposite of focus.
void App::HandleFocus(bool focused) {
    // Losing focus is where a phone may kill us: flush first.
    if (!focused) Prefs::Current().Save();
    m_world->BroadcastFocus(focused);
    m_world->BroadcastPause(!focused);
}

namespace {
// Sets a flag for a scope and puts its old value back after (also on an exception).
class FlagScope {
public:
    FlagScope(bool& flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};
} // namespace

void App::RunFrames(int n, bool draw) {
    FlagScope drawing(m_draw, draw && m_draw);
    for (int i = 0; i < n && !Application::IsQuitting(); ++i) Frame(c_FrameDt);
}

bool App::RunUntil(const std::function<bool()>& pred, double timeoutSeconds, bool draw) {
    FlagScope drawing(m_draw, draw && m_draw);
    double start = Time::unscaledTime;
    while (!Application::IsQuitting()) {
        if (pred()) return true;
        if (Time::unscaledTime - start >= timeoutSeconds - 1e-9) return false;
        Frame(c_FrameDt);
    }
    return pred();
}

int App::RebuildWorld(uint64_t seed) {
    if (!m_world) return 0;
    // The old world is destroyed before the clocks, input and random generator are reset, so its
    // teardown cannot disturb the new run's start. Until the new one is made, world() must not be
    // called.
    m_world.reset();
    Time::Reset();
    Input::Reset();
    Rng::Seed(seed);
    m_world = std::make_unique<World>();
    return BuildScene();
}

void App::Shutdown() {
    // Makes repeated calls harmless, and skips everything when Main ended before a world was made.
    if (m_shutdown || !m_world) return;
    m_shutdown = true;
    InstanceLink::Close();
    // Quit handlers run before the save, so what they write to the preferences is flushed with the
    // rest. The store is closed last, after the world is cleared.
    m_world->BroadcastQuit();
    Prefs::Current().Save();
    m_world->Clear();
    AudioDevice::Close();
    // Clears the global pointer only if it is ours, before the object it points to is deleted.
    if (Renderer::Current() == m_renderer.get()) Renderer::SetCurrent(nullptr);
    m_renderer.reset(); // while its GL context still exists
    if (m_window) m_window->Close();
    Prefs::Current().Close();
}

namespace {
// The console's "locale": switches to the named locale, if any, and says the current one.
Json LocaleCommand(const Json& c) {
    const std::string wanted = Console::String(c, "name", "");
    if (!wanted.empty()) {
        if (!Resources::IsSafeName(wanted) ||
            !Resources::Exists(Localizer::Settings().LocalizationFolder + wanted, {".json"}))
            throw ConsoleError("no string file for the locale '" + wanted + "'");
        Localizer::SelectLocale(wanted);
    }
    Json r = Json::MakeObject();
    r["locale"] = Localizer::Instance().CurrentLocale();
    return r;
}

// The console's "prefs": every key of the store with its kind and value (secrets hidden).
Json PrefsCommand() {
    Json r = Json::MakeObject();
    Json keys = Json::MakeObject();
    for (auto& e : Prefs::Current().All()) {
        Json v = Json::MakeObject();
        switch (e.kind) {
        case Prefs::Kind::Int:
            v["kind"] = "int";
            v["value"] = e.i;
            break;
        case Prefs::Kind::Float:
            v["kind"] = "float";
            v["value"] = e.f;
            break;
        case Prefs::Kind::String:
            v["kind"] = "string";
            v["value"] = Prefs::IsSecretKey(e.key) ? "(hidden)" : e.s;
            break;
        }
        keys[e.key] = v;
    }
    r["prefs"] = keys;
    r["save_problem"] = Prefs::Current().saveProblem();
    return r;
}
} // namespace

void App::RegisterEngineCommands() {
    Console::Register("locale", LocaleCommand,
                      "the current locale; with \"name\" (English, French, German, Spanish) switch to it");
    Console::Register(
        "advance",
        [this](const Json& c) {
        double s = Console::Number(c, "seconds");
        if (s < 0 || s > 36000) throw ConsoleError("\"seconds\" must be between 0 and 36000");
        int frames = static_cast<int>(std::lround(s / c_FrameDt));
        RunFrames(frames, Console::Bool(c, "draw", true));
        Json r = Json::MakeObject();
        r["time"] = Time::unscaledTime;
        return r;
        },
        "advance S seconds of real time in 1/60 s frames; \"draw\": false leaves the window undrawn");
    Console::Register(
        "prefs", [](const Json&) { return PrefsCommand(); },
        "every key of the preference store with its kind and value");
    Console::Register(
        "key",
        [](const Json& c) {
        std::string name = Console::String(c, "key");
        Key k = Input::KeyFromName(name);
        if (k == Key::None) throw ConsoleError("unknown key '" + name + "'");
        Input::TapKey(k);
        return Json::MakeObject();
        },
        "press and release a key on the next frame");
    Console::Register(
        "keys",
        [](const Json& c) {
        std::string name = Console::String(c, "key");
        Key k = Input::KeyFromName(name);
        if (k == Key::None) throw ConsoleError("unknown key '" + name + "'");
        const Json& down = c.At("down");
        if (!down.IsBool()) throw ConsoleError("\"down\" must be true or false");
        Input::HoldKey(k, down.AsBool());
        return Json::MakeObject();
        },
        "hold (down true) or release (down false) a key");
    Console::Register(
        "deeplink",
        [](const Json& c) {
        Application::DeliverDeepLink(Console::String(c, "url"));
        return Json::MakeObject();
        },
        "deliver a deep link");
    Console::Register(
        "log",
        [](const Json& c) {
        const auto since = Console::Integer(c, "since", 0, INT64_MAX, 0);
        Json lines = Json::MakeArray();
        uint64_t next = Log::NextIndex();
        for (auto& l : Log::Since(static_cast<uint64_t>(since))) {
            Json j = Json::MakeObject();
            j["index"] = static_cast<long long>(l.index);
            j["level"] = Log::LevelName(l.level);
            j["text"] = l.text;
            lines.push_back(j);
        }
        Json r = Json::MakeObject();
        r["lines"] = lines;
        r["next"] = static_cast<long long>(next);
        return r;
        },
        "log lines from index N on");
    Console::Register(
        "quit",
        [](const Json&) {
        Application::Quit(0);
        return Json::MakeObject();
        },
        "flush the saved data and exit 0");
    Console::Register(
        "focus",
        [this](const Json& c) {
        const Json* f = c.Find("focused");
        if (!f || !f->IsBool()) throw ConsoleError("\"focused\" must be true or false");
        HandleFocus(f->AsBool());
        Json r = Json::MakeObject();
        r["focused"] = f->AsBool();
        return r;
        },
        "the window loses (false) or regains (true) the focus, as when the player leaves the game");
    Console::Register(
        "screenshot",
        [this](const Json& c) {
        std::string file = Console::String(c, "file");
        if (file.empty()) throw ConsoleError("\"file\" must name a PNG file to write");
        std::string error;
        if (!CaptureScreenshot(file, &error)) throw ConsoleError(error);
        Json r = Json::MakeObject();
        r["file"] = file;
        r["width"] = m_window->Width();
        r["height"] = m_window->Height();
        return r;
        },
        "write the window as it is now to a PNG file (needs a window)");
    Console::Register(
        "quality",
        [](const Json& c) {
        if (c.Contains("level")) {
            std::string level = Console::String(c, "level");
            RenderQuality::Level l;
            if (level == "auto")
                RenderQuality::Set(RenderQuality::Level::High, true);
            else if (RenderQuality::Parse(level, l))
                RenderQuality::Set(l, false);
            else
                throw ConsoleError("\"level\" must be low, medium, high or auto");
        }
        Json r = Json::MakeObject();
        r["level"] = RenderQuality::Name(RenderQuality::Current());
        r["auto"] = RenderQuality::Automatic();
        r["resolution_scale"] = RenderSettings::ResolutionScale();
        r["shadow_resolution"] = RenderSettings::ShadowResolution();
        r["soft_shadows"] = RenderSettings::SoftShadows();
        r["particle_density"] = RenderSettings::particleDensity;
        r["frame_ms"] = RenderQuality::AverageFrameSeconds() * 1000.0f;
        return r;
        },
        "the drawing quality; \"level\": low, medium, high (fixed) or auto (from the frame time)");
    Console::Register(
        "help",
        [](const Json&) {
        Json r = Json::MakeObject();
        Json cmds = Json::MakeObject();
        for (auto& [k, v] : Console::Help()) cmds[k] = v;
        r["commands"] = cmds;
        return r;
        },
        "the commands and what they do");
}

bool App::CaptureScreenshot(const std::string& path, std::string* error) {
    // Puts the reason both in the log and, when the caller passed a string, in error; returns
    // false so callers can return it directly.
    auto fail = [&](const std::string& e) {
        if (error) *error = e;
        Log::Error("[App] Screenshot failed: " + e);
        return false;
    };
    if (!m_window || !m_renderer) return fail("no window in a headless run");
    for (auto& [order, pass] : m_renderPasses) pass(*this);
    Image img;
    img.width = m_window->Width();
    img.height = m_window->Height();
    if (!m_renderer->ReadPixels(Viewport{0, 0, img.width, img.height}, img.pixels))
        return fail("the window's pixels could not be read");
    // Every fourth byte, from index 3 on, is a pixel's alpha. Blending can leave it below 255,
    // which would make parts of the PNG see-through.
    for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
    if (!img.WritePng(path)) return fail("cannot write " + path);
    Log::Info("[App] Screenshot " + std::to_string(img.width) + "x" + std::to_string(img.height) + " written to " +
              path);
    return true;
}

// Runs no frame of its own after the first: game time moves only when a command such as "advance"
// runs frames. Each line that is not blank gets exactly one line of answer, so a client can pair
// them.
int App::RunControl() {
    // Standard output carries only answers; logs go to stderr or the log file.
    std::string line;
    Frame(c_FrameDt); // the scene's Start hooks run before the first command
    bool tooLong = false;
    while (!Application::IsQuitting() && ReadLine(std::cin, line, Console::c_MaxLineBytes, tooLong)) {
        if (!tooLong && line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // A line over the limit is not kept in memory, only skipped up to its end.
        std::string answer = tooLong ? Console::RefuseLongLine() : Console::Execute(line);
        std::fwrite(answer.data(), 1, answer.size(), stdout);
        std::fputc('\n', stdout);
        // Output to a pipe is buffered, so without the flush a client waiting for its answer
        // before sending more would hang.
        std::fflush(stdout);
    }
    // Input that simply ends counts as a normal finish with 0; only a quit brings its own exit
    // code.
    return Application::IsQuitting() ? Application::ExitCode() : 0;
}

int App::RunLoop() {
#ifdef __EMSCRIPTEN__
    if (!m_headless) {
        // The browser owns the loop: one frame per animation frame. The call returns at once
        // and so does main; the App, which main made on the heap, lives on for the browser's
        // frames, and the frame that sees the quit stops the loop and saves.
        m_lastBrowserFrame = emscripten_get_now();
        emscripten_set_main_loop_arg([](void* app) { static_cast<App*>(app)->BrowserFrame(); }, this, 0, 0);
        m_browserLoop = true;
        return 0;
    }
#endif
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    long long frames = 0;
    while (!Application::IsQuitting()) {
        if (m_maxFrames >= 0 && frames >= m_maxFrames) break;
        float dt = c_FrameDt;
        if (!m_headless) {
            auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
            if (dt <= 0.0f) dt = 1e-4f;
            if (dt > 0.25f) dt = 0.25f;
        }
        Frame(dt);
        ++frames;
        if (!m_screenshot.empty() && m_maxFrames >= 0 && frames >= m_maxFrames) break;
        if (!m_headless) {
            // vsync paces us; this only caps a driver that ignores the swap interval.
            int fps = Application::TargetFrameRate() > 0 ? Application::TargetFrameRate() : 60;
            auto budget = std::chrono::duration<double>(1.0 / fps);
            auto spent = Clock::now() - last;
            if (spent < budget) std::this_thread::sleep_for(budget - spent);
        }
    }
    if (!m_screenshot.empty() && !Application::IsQuitting() && !CaptureScreenshot(m_screenshot)) return 1;
    return Application::ExitCode();
}

void App::PageFocus(bool focused) {
    if (focused == m_pageFocused || !m_world) return;
    m_pageFocused = focused;
    Log::Info(focused ? "[App] The page is back: focus regained"
                      : "[App] The page is hidden or left: focus lost, saved");
    HandleFocus(focused);
}

std::string App::ConsoleLine(const std::string& line) {
    if (line.size() > Console::c_MaxLineBytes) return Console::RefuseLongLine();
    return Console::Execute(line);
}

void App::BrowserFrame() {
#ifdef __EMSCRIPTEN__
    if (Application::IsQuitting()) {
        // The back key on the menu: the game ends, its saves flushed; the page says so (or,
        // for a restart, loads itself again once the saves are stored).
        emscripten_cancel_main_loop();
        Prefs::Current().Save();
        Web::SyncStorage();
        Web::Ended(Application::RestartRequested());
        return;
    }
    const double now = emscripten_get_now();
    float dt = static_cast<float>((now - m_lastBrowserFrame) / 1000.0);
    m_lastBrowserFrame = now;
    // WebGL draws after this callback returns, so the time between two animation frames is
    // what a frame costs here; the quality level follows it. (A hidden page gets no frames:
    // the first one after it says nothing of the drawing.)
    if (m_browserStarted && dt < 1.0f) RenderQuality::Observe(dt);
    Web::Tick(dt);
    if (dt <= 0.0f) dt = 1e-4f;
    if (dt > 0.25f) dt = 0.25f;
    if (m_window) {
        // The notch area: the page's safe-area insets, in canvas pixels from the lower left.
        const Web::Insets in = Web::SafeAreaInsets();
        if (in.top <= 0 && in.right <= 0 && in.bottom <= 0 && in.left <= 0) {
            Screen::SetSafeArea({});
        } else {
            const Window::Rect r = m_window->CanvasRect();
            const float x0 = std::max(in.left, float(r.x)),
                        x1 = std::min(float(m_window->Width()) - in.right, float(r.x + r.width));
            const float y0 = std::max(in.bottom, float(r.y)),
                        y1 = std::min(float(m_window->Height()) - in.top, float(r.y + r.height));
            Screen::SetSafeArea({x0 - float(r.x), y0 - float(r.y), std::max(1.0f, x1 - x0), std::max(1.0f, y1 - y0)});
        }
    }
    try {
        Frame(dt);
        if (!m_browserStarted) {
            m_browserStarted = true;
            EM_ASM({
                if (Module["skidlarkStarted"]) Module["skidlarkStarted"]();
            });
        }
    } catch (const ContentError& e) {
        Log::Error(std::string("[Content] ") + e.what());
        emscripten_cancel_main_loop();
        EM_ASM(
            {
                if (Module["skidlarkFailed"]) Module["skidlarkFailed"]("content error: " + UTF8ToString($0));
            },
            e.what());
    }
#endif
}

} // namespace Engine

#ifdef __EMSCRIPTEN__
// The page's entries (web/pre.js): the automation console and the page's events.
extern "C" {
// One console line in, its answer out (a malloc'd string the caller frees with skidlark_free).
EMSCRIPTEN_KEEPALIVE char* skidlark_command(const char* line) {
    Engine::App* app = Engine::App::Instance();
    std::string answer;
    if (!app || !app->Ready())
        answer = "{\"ok\":false,\"error\":\"the game is still loading\"}";
    else
        answer = app->ConsoleLine(line ? std::string(line) : std::string());
    char* out = static_cast<char*>(std::malloc(answer.size() + 1));
    if (out) std::memcpy(out, answer.c_str(), answer.size() + 1);
    return out;
}
EMSCRIPTEN_KEEPALIVE void skidlark_free(char* p) { std::free(p); }
// The page was hidden (0) or shown (1).
EMSCRIPTEN_KEEPALIVE void skidlark_web_visibility(int visible) {
    if (Engine::App* app = Engine::App::Instance()) app->PageFocus(visible != 0);
}
// The WebGL context was lost: the saves are flushed before the page restores it.
EMSCRIPTEN_KEEPALIVE void skidlark_web_context_lost() {
    Engine::Log::Warning("[Web] The WebGL context was lost; the game is saved and the page restores it");
    Engine::Prefs::Current().Save();
    Engine::Web::SyncStorage();
}
}
#endif
