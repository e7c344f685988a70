/*
 * Holds the program's process-wide state in file-level globals and does the platform work around
 * it: quitting, folders, the profile lock, links and the locale. A quit comes from Quit, Restart
 * or a first signal; each sets flags that callers poll through IsQuitting, so the main loop ends
 * itself. Folder paths come from the environment unless SetProfileDir named a folder, so that call
 * belongs before the first request for a path.
 */
#include "engine/platform/Application.h"

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>
#include <sys/wait.h>

#include "engine/core/Log.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebPlatform.h"
#endif

namespace Engine {
namespace {
bool g_quit = false;
int g_exitCode = 0;
int g_targetFps = 60;
bool g_headless = false;
std::string g_profile;
bool g_profileGiven = false;
std::string g_lastUrl;
volatile std::sig_atomic_t g_signal = 0;

void OnQuitSignal(int sig) {
    // A second signal while the first one's shutdown runs ends the program at once.
    if (g_signal != 0) {
        // The signal is blocked while its own handler runs, so the raised one waits and ends the
        // process by the default action once the handler returns.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_signal = sig;
}

// "en_GB.UTF-8" -> language "en", country "GB".
std::string LocaleString() {
#ifdef __EMSCRIPTEN__
    return Web::LocaleString(); // the browser's preferred languages
#endif
    // In POSIX order of precedence; an unset or empty variable, "C" and "POSIX" name no language
    // and pass the choice to the next.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v && std::strcmp(v, "C") != 0 && std::strcmp(v, "POSIX") != 0) return v;
    }
    return "en_US";
}
} // namespace

void Application::Quit(int exitCode) {
    // The first call's code stands: Quit(3) and then Quit(0) or Restart() still exits with 3.
    if (!g_quit) g_exitCode = exitCode;
    g_quit = true;
}
namespace {
bool g_restart = false;
}
void Application::Restart() {
    g_restart = true;
    Quit(0);
}
bool Application::RestartRequested() { return g_restart; }
bool Application::IsQuitting() { return g_quit || g_signal != 0; }
// A call to Quit takes precedence over a signal; SIGINT alone gives 128 + 2 = 130.
int Application::ExitCode() {
    // Stopped by a signal: the shell's convention, 128 + the signal's number.
    if (!g_quit && g_signal != 0) return 128 + g_signal;
    return g_exitCode;
}
void Application::ResetQuit() {
    g_restart = false;
    g_quit = false;
    g_exitCode = 0;
    // With this cleared, the next signal counts as a first one again and does not end the process
    // at once.
    g_signal = 0;
}

void Application::InstallQuitSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: a read of the console's input returns, and the loop ends
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int Application::QuitSignal() { return g_signal; }

void Application::SetTargetFrameRate(int fps) { g_targetFps = fps; }
int Application::TargetFrameRate() { return g_targetFps; }
bool Application::IsHeadless() { return g_headless; }
void Application::SetHeadless(bool h) { g_headless = h; }

std::string Application::DefaultProfileDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/skidlark";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/skidlark";
}
const std::string& Application::ProfileDir() {
    // Worked out on first use and then kept, so later changes to the environment have no effect;
    // SetProfileDir("") brings the default back.
    if (g_profile.empty()) g_profile = DefaultProfileDir();
    return g_profile;
}
void Application::SetProfileDir(const std::string& dir) {
    g_profile = dir;
    g_profileGiven = !dir.empty();
}

namespace {
std::string XdgFolder(const char* variable, const char* fallback) {
    // A profile folder given by the caller keeps everything together: config, cache and state all
    // go there.
    if (g_profileGiven) return Application::ProfileDir();
    const char* xdg = std::getenv(variable);
    // XDG base directories ignore relative paths.
    if (xdg && *xdg == '/') return std::string(xdg) + "/skidlark";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/" + fallback + "/skidlark";
}
} // namespace

std::string Application::ConfigDir() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string Application::CacheDir() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }
std::string Application::StateDir() { return XdgFolder("XDG_STATE_HOME", ".local/state"); }

// True also covers having nothing to move and finding a file already at the target, which is kept.
// After false, the file is still in the profile.
bool Application::MoveFromProfile(const std::string& name, const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(ProfileDir()) / name;
    const fs::path to = fs::path(folder) / name;
    std::error_code ec;
    // If the target folder does not exist yet, equivalent returns false and the move goes ahead.
    if (fs::equivalent(fs::path(ProfileDir()), fs::path(folder), ec) || !fs::exists(from, ec)) return true;
    if (fs::exists(to, ec)) {
        Log::Warning("[App] " + from.string() + " is left in place: " + to.string() + " is the one in use");
        return true;
    }
    fs::create_directories(folder, ec);
    if (ec) {
        Log::Error("[App] Cannot make " + folder + " for " + name + ": " + ec.message());
        return false;
    }
    fs::rename(from, to, ec);
    if (ec) {
        // Another file system: a copy that keeps the permissions, then the old file goes.
        const fs::path part = to.string() + ".part";
        // Copying under the .part name means the final name appears only once the data is
        // complete, as the rename stays within one folder. The original is removed last.
        fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(part, to, ec);
        if (ec) {
            fs::remove(part, ec);
            Log::Error("[App] Cannot move " + from.string() + " to " + to.string() + ": " + ec.message());
            return false;
        }
        fs::remove(from, ec);
    }
    Log::Info("[App] Moved " + from.string() + " to " + to.string());
    return true;
}

Application::ProfileLock Application::LockProfile(std::string& detail) {
#ifdef __EMSCRIPTEN__
    // A page has no lock files; another tab of the game shares the same browser storage.
    detail = "a browser has no profile lock; another tab of the game shares these saves";
    return ProfileLock::Unavailable;
#endif
    static int s_fd = -1;
    static std::string s_locked;
    const std::string path = ProfileDir() + "/skidlark.lock";
    // flock treats a second open of the same file as a rival even within one process, so without
    // this return a repeat call would report HeldByAnother.
    if (s_fd >= 0 && s_locked == path) return ProfileLock::Taken;
    std::error_code ec;
    std::filesystem::create_directories(ProfileDir(), ec);
    // O_CLOEXEC keeps a program started by OpenURL from inheriting the descriptor and holding the
    // lock after this process ends.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); // a read-only folder
    if (fd < 0) {
        detail = path + ": " + std::strerror(errno);
        return ProfileLock::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may change errno.
        const int err = errno;
        ::close(fd);
        detail = path;
        if (err == EWOULDBLOCK) return ProfileLock::HeldByAnother;
        detail += std::string(": ") + std::strerror(err);
        return ProfileLock::Unavailable;
    }
    // The previous folder's lock is released only once the new one is held, so a failed switch
    // leaves it in place.
    if (s_fd >= 0) ::close(s_fd);
    s_fd = fd; // kept open: the lock lasts as long as the process
    s_locked = path;
    return ProfileLock::Taken;
}

Event<const std::string&>& Application::OnDeepLinkActivated() {
    static Event<const std::string&> e;
    return e;
}
void Application::DeliverDeepLink(const std::string& url) { OnDeepLinkActivated().Invoke(url); }

bool Application::IsOpenableURL(const std::string& url) {
    auto startsWith = [&](const char* p) {
        const size_t n = std::strlen(p);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    if (!startsWith("https://") && !startsWith("http://")) return false;
    // Spaces, control characters and DEL are refused; bytes from 0x80 up pass, so UTF-8 text is
    // accepted.
    for (char ch : url)
        if (auto c = static_cast<unsigned char>(ch); c <= 0x20 || c == 0x7f) return false;
    return url.size() <= 2048;
}

// True means the address passed the check, not that a browser opened: the launch result is not
// looked at.
bool Application::OpenURL(const std::string& url) {
    if (!IsOpenableURL(url)) {
        std::string shown;
        for (char ch : url.substr(0, 120)) shown += (static_cast<unsigned char>(ch) < 0x20 ? '?' : ch);
        Log::Warning("[Application] Not a web address, not opened : " + shown);
        return false;
    }
    g_lastUrl = url;
    Log::Info("[Application] Open URL : " + url);
    if (g_headless) return true;
#ifdef __EMSCRIPTEN__
    Web::OpenURL(url);
    return true;
#endif
    // Passed as one argument (never through a shell).
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        // The middle child exits at once and is collected by waitpid, so the caller does not wait
        // for the browser. The grandchild is no longer this process's child and leaves no zombie
        // here.
        if (fork() == 0) {
            execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
        }
        // Also reached by the grandchild if execlp fails; _exit skips the exit handlers and
        // buffered output copied from the parent.
        _exit(0);
    } else if (pid > 0) {
        waitpid(pid, nullptr, 0);
    }
    return true;
}
const std::string& Application::LastOpenedURL() { return g_lastUrl; }

std::string Application::SystemLanguage() {
    std::string l = LocaleString();
    // "en_GB.UTF-8" is cut at index 2, giving "en"; with no separator, npos keeps the whole
    // string.
    size_t end = l.find_first_of("_.@");
    return l.substr(0, end);
}

std::string Application::SystemCountry() {
    std::string l = LocaleString();
    size_t us = l.find('_');
    if (us == std::string::npos) return "US";
    // For "en_GB.UTF-8", us is 2 and end is 5, so 5 - 2 - 1 = 2 characters are taken from index 3:
    // "GB".
    size_t end = l.find_first_of(".@", us);
    return l.substr(us + 1, end == std::string::npos ? std::string::npos : end - us - 1);
}

} // namespace Engine
