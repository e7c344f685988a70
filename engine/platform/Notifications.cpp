/*
 * Keeps an in-memory list of timed notifications and hands each one over once, when its time has
 * come. Send and the cancel methods change the list and write the whole of it to JSON at once;
 * nothing here reads that file back. Tick drives delivery: it compares fire times with the time
 * passed in and calls either the installed deliverer or the desktop path, which falls back to a
 * log line. All of it shares one State object without locks, so calls belong on one thread.
 */
#include "engine/platform/Notifications.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"

extern char** environ;

namespace Engine {
namespace {
struct State {
    std::vector<NotificationChannel> channels;
    std::vector<ScheduledNotification> scheduled;
    int nextId = 1;
    std::function<void(const ScheduledNotification&)> deliver;
};
// Built on first use, so code that runs during static initialisation in another source file can
// already register channels or send.
State& S() {
    static State s;
    return s;
}

// True only when a session bus address is set and an executable notify-send sits in a PATH
// directory. Checking first lets the caller log the text instead of starting a program that cannot
// show it.
bool HasDesktopService() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return false;
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string p = path;
    size_t start = 0;
    // Walks the colon-separated entries: "/usr/bin:/bin" gives "/usr/bin" (start 0, end 8), then
    // "/bin" from 9, where no further colon ends the loop. Empty entries, as in "/usr/bin::/bin",
    // are skipped, so the current directory is not searched.
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/notify-send").c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// Title and body go as separate arguments to the program: no shell ever sees them.
void DeliverToDesktop(const ScheduledNotification& n) {
#ifdef __EMSCRIPTEN__
    // The browser build shows no desktop notifications: a page in the background cannot be
    // counted on, and a phone's own reminders would need a push service.
    static bool s_told = false;
    if (!s_told) {
        s_told = true;
        Log::Info("[Notifications] No desktop notifications in the browser: reminders are only logged");
    }
    Log::Info("[Notifications] " + n.title + ": " + n.body);
    return;
#endif
    if (!HasDesktopService()) {
        Log::Info("[Notifications] " + n.title + ": " + n.body + " (no desktop notification service)");
        return;
    }
    std::string app = "--app-name=Skidlark";
    // The "--" ends option parsing: without it a title such as "-50% today" would be read as an
    // option.
    std::vector<std::string> args = {"notify-send", app, "--", n.title, n.body};
    // argv holds bare pointers into the strings of args, so args must stay unchanged until the
    // spawn has returned. The closing null marks the end of the list, as exec-style calls require.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "notify-send", nullptr, nullptr, argv.data(), environ) != 0) {
        Log::Warning("[Notifications] notify-send could not start");
        return;
    }
    int status = 0;
    // Collects the child, which would otherwise stay behind as a zombie. The call returns once
    // notify-send has exited.
    waitpid(pid, &status, 0);
}

// Rewrites the complete list each time, so the file needs no merging. Without a profile folder it
// does nothing, and the schedule then lives in memory only.
void Write() {
    const std::string path = Notifications::SchedulePath();
    if (path.empty()) return;
    Json list = Json::MakeArray();
    for (const ScheduledNotification& n : S().scheduled) {
        Json o = Json::MakeObject();
        o["id"] = n.id;
        o["channel"] = n.channel;
        o["title"] = n.title;
        o["body"] = n.body;
        o["small_icon"] = n.smallIcon;
        o["fire_time"] = static_cast<long long>(n.fireTime);
        o["delivered"] = n.delivered;
        list.push_back(o);
    }
    Json doc = Json::MakeObject();
    doc["notifications"] = list;
    // The text goes to a neighbouring file that is then renamed over the real one, so a failed
    // write leaves the previous schedule in place and a reader does not meet half a document.
    const std::string tmp = path + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "w")) {
        const std::string text = doc.Dump(1);
        const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        // fclose flushes buffered bytes and can fail even when fwrite reported them all, so both
        // results count before the rename. Each failure on the way falls through to the one
        // warning below.
        if (std::fclose(f) == 0 && ok) {
            std::error_code ec;
            std::filesystem::rename(tmp, path, ec);
            if (!ec) return;
        }
    }
    Log::Warning("[Notifications] Could not write the schedule to " + path);
}
} // namespace

std::string Notifications::SchedulePath() {
    const std::string dir = Application::ProfileDir();
    return dir.empty() ? std::string() : dir + "/notifications.json";
}

void Notifications::RegisterChannel(const NotificationChannel& channel) {
    // A known id is overwritten in place, which keeps ids unique and the registration order
    // unchanged.
    for (auto& c : S().channels)
        if (c.id == channel.id) {
            c = channel;
            return;
        }
    S().channels.push_back(channel);
}

const std::vector<NotificationChannel>& Notifications::Channels() { return S().channels; }

int Notifications::Send(const std::string& channel, const std::string& title, const std::string& body,
                        const std::string& smallIcon, int64_t fireTime) {
    ScheduledNotification n;
    // Identifiers count up from 1 and are not reused after a cancel; only Reset starts the count
    // again. A fireTime already in the past is accepted and goes out on the next Tick, not here.
    n.id = S().nextId++;
    n.channel = channel;
    n.title = title;
    n.body = body;
    n.smallIcon = smallIcon;
    n.fireTime = fireTime;
    S().scheduled.push_back(n);
    Write();
    return n.id;
}

void Notifications::CancelAllDisplayed() {
    // Delivered entries stay in the list until this or CancelAll removes them. Only the records
    // go; the desktop service is not contacted.
    std::erase_if(S().scheduled, [](const ScheduledNotification& n) { return n.delivered; });
    Write();
}
void Notifications::CancelAllScheduled() {
    std::erase_if(S().scheduled, [](const ScheduledNotification& n) { return !n.delivered; });
    Write();
}
void Notifications::CancelAll() {
    S().scheduled.clear();
    Write();
}

const std::vector<ScheduledNotification>& Notifications::Scheduled() { return S().scheduled; }

void Notifications::Tick(int64_t now) {
    bool changed = false;
    for (ScheduledNotification& n : S().scheduled) {
        // The limit is inclusive: at now = 100 an entry for 100 goes out and one for 101 waits.
        if (n.delivered || n.fireTime > now) continue;
        // Marked before the hand-over, so the deliverer already sees delivered as true and later
        // ticks pass the entry by.
        n.delivered = true;
        changed = true;
        if (S().deliver)
            S().deliver(n);
        else
            DeliverToDesktop(n);
    }
    // One write covers all entries delivered in this tick, and an idle tick does not touch the
    // disk.
    if (changed) Write();
}

void Notifications::SetDeliverer(std::function<void(const ScheduledNotification&)> deliver) {
    // An empty function brings the desktop path back, since Tick tests it before calling.
    S().deliver = std::move(deliver);
}

void Notifications::Reset() {
    // Memory only: Write is not called, so a schedule file already on disk stays as it was until
    // the next change.
    S().channels.clear();
    S().scheduled.clear();
    S().nextId = 1;
    S().deliver = nullptr;
}

} // namespace Engine
