/*
 * Lets later launches on a profile pass links to the game already running there, over a Unix
 * socket in the profile folder. The later launch calls HandOff, which connects, writes one line
 * per link and closes. The running game calls Listen and then Poll again and again; Poll accepts
 * waiting senders, splits their text into lines and delivers links or raises the window. Listen,
 * Poll and Close share the listening descriptor, where -1 means not listening, and the socket's
 * path.
 */
#include "engine/platform/InstanceLink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Window.h"

namespace Engine {
namespace {
int g_listen = -1;
std::string g_path;

bool MakeAddress(const std::string& profileDir, sockaddr_un& addr, std::string& path) {
    path = profileDir + "/instance.sock";
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The path must fit with its closing zero: with Linux's 108 bytes, 107 characters is the
    // longest.
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool WriteAll(int fd, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
        // send may take just a part, hence the loop. MSG_NOSIGNAL turns a closed peer into an
        // error instead of a SIGPIPE that would end the process.
        ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

// Reads what one sender wrote, at most a few links' worth, waiting briefly for it.
std::string ReadSome(int fd) {
    std::string data;
    char buf[1024];
    const size_t cap = 4 * InstanceLink::c_MaxLink;
    // Twenty empty waits of 10 ms bound the idle time, so a silent sender holds up the caller for
    // about 200 ms. The count is not reset when data comes.
    for (int waited = 0; data.size() < cap && waited < 20;) {
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, 10);
        if (r == 0) {
            ++waited;
            continue;
        }
        if (r < 0) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    // The last read can overshoot the cap of 8192 by up to 1023 bytes.
    if (data.size() > cap) data.resize(cap);
    return data;
}

// The kernel supplies these credentials, so the sender cannot choose them in its message.
bool SameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}
} // namespace

bool InstanceLink::HandOff(const std::string& profileDir, const std::vector<std::string>& links, bool raise) {
    if (links.empty() && !raise) return false;
    sockaddr_un addr;
    std::string path;
    if (!MakeAddress(profileDir, addr, path)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false; // nobody listens: this launch is the game
    }
    std::string text;
    for (const std::string& l : links) text += l.substr(0, c_MaxLink) + "\n";
    if (raise) text += std::string(c_RaiseLine) + "\n";
    const bool ok = WriteAll(fd, text);
    ::close(fd);
    return ok;
}

bool InstanceLink::Listen(const std::string& profileDir) {
    // Drops an earlier socket of this process first, or the probe below would find it and report
    // another game.
    Close();
    sockaddr_un addr;
    std::string path;
    if (!MakeAddress(profileDir, addr, path)) {
        Log::Warning("[InstanceLink] Profile path too long for a local socket; later launches start a game");
        return false;
    }
    // A socket file left by a game that died: nobody answers on it, so it can go.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe >= 0) {
        const bool live = ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(probe);
        if (live) {
            Log::Warning("[InstanceLink] Another game listens on this profile");
            return false;
        }
    }
    struct stat st {};
    // bind fails on an existing path, so the stale socket must go. lstat does not follow links, so
    // a link or an ordinary file is left in place.
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
    // Non-blocking, so that accept in Poll returns at once when nobody waits.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // bind creates the file under the umask, which holds for the whole process and is therefore
    // put back right after.
    const mode_t old = ::umask(0077); // owner only
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old);
    if (!bound || ::listen(fd, 4) != 0) {
        Log::Warning(std::string("[InstanceLink] Cannot listen: ") + std::strerror(errno));
        ::close(fd);
        return false;
    }
    // Set after everything succeeded, so Close never removes another game's socket file.
    g_listen = fd;
    g_path = path;
    return true;
}

void InstanceLink::Poll() {
    if (g_listen < 0) return;
    // At most four senders a call; further ones wait for the next.
    for (int i = 0; i < 4; ++i) {
        int c = ::accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        if (!SameUser(c)) {
            Log::Warning("[InstanceLink] Refused a link from another user");
            ::close(c);
            continue;
        }
        std::string data = ReadSome(c);
        ::close(c);
        size_t start = 0;
        while (start < data.size()) {
            size_t end = data.find('\n', start);
            // A last line without a newline counts too.
            if (end == std::string::npos) end = data.size();
            std::string link = data.substr(start, end - start);
            start = end + 1;
            if (link.empty()) continue;
            if (link == c_RaiseLine) {
                Log::Info("[InstanceLink] A later launch asked for this game's window");
                if (Window* w = Window::Current()) w->Raise();
                continue;
            }
            // rfind from position 0 tests just the start of the text.
            if (link.size() > c_MaxLink || link.rfind("skidlark://", 0) != 0) {
                Log::Warning("[InstanceLink] Ignored a handed-over argument that is not a game link");
                continue;
            }
            Log::Info("[InstanceLink] Link from a later launch");
            Application::DeliverDeepLink(link);
        }
    }
}

void InstanceLink::Close() {
    if (g_listen >= 0) {
        ::close(g_listen);
        g_listen = -1;
        if (!g_path.empty()) ::unlink(g_path.c_str());
    }
    g_path.clear();
}

bool InstanceLink::IsListening() { return g_listen >= 0; }

} // namespace Engine
