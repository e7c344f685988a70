/*
 * Keeps one process-wide log in memory and copies its lines to stderr and, once one is opened, to
 * a file. Write cleans each message, gives it the next index under the lock and then echoes it;
 * the other calls take the same lock to read or change that state. LogCapture stores only a start
 * index and reads the log again on each query. OpenRunFile builds on SetFile, then writes the
 * lines already held and prunes old run files.
 */
#include "engine/core/Log.h"

#include "engine/core/StringUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>

#include <unistd.h>

namespace Engine {
namespace {
// The mutex guards every other member. next only grows, so an index is not reused after its line
// is dropped from the front.
struct LogState {
    std::mutex mutex;
    std::deque<LogLine> lines;
    uint64_t next = 0;
    size_t keep = Log::c_Keep;
    bool echo = true;
    LogLevel minEcho = LogLevel::Info;
    FILE* file = nullptr;
    std::string filePath;
};
// Built on first use, so a line logged while other statics are still being constructed finds it
// ready.
LogState& State() {
    static LogState s;
    return s;
}
} // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

namespace {
// Control characters written out ("\n" as the two characters \ and n): a quoted input cannot
// start a line of its own in the log (a forged "E [...]" line) or send terminal escapes.
std::string OneLine(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        // Unsigned, since a negative char would compare below 0x20 and UTF-8 bytes would be
        // escaped.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

// "2027-01-05 01:40:12.345" (withDate) or "01:40:12.345", local time.
std::string Stamp(bool withDate) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Milliseconds within the second: a count ending in 4007 leaves 7, printed as ".007".
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, withDate ? "%Y-%m-%d %H:%M:%S" : "%H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03d", buf, static_cast<int>(ms));
    return out;
}
} // namespace

// Escaping follows the cut, so no escape is split, but the stored text can outgrow c_MaxLineBytes:
// an ESC byte becomes the four characters \x1b.
void Log::Write(LogLevel level, const std::string& raw) {
    // A line quoting outside input (a console line, a deep link, an answer) stays one short
    // line of valid UTF-8 whatever that input was.
    const std::string text = OneLine(Excerpt(raw, c_MaxLineBytes));
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Numbering and appending under one lock keeps the deque in index order.
    s.lines.push_back({s.next++, level, text});
    while (s.lines.size() > s.keep) s.lines.pop_front();
    // The line is already stored, so Since and LogCapture still see it with the echo off; the file
    // gets nothing either.
    if (!s.echo) return;
    if (s.file) {
        std::fprintf(s.file, "%s %-7s %s\n", Stamp(true).c_str(), LevelName(level), text.c_str());
        // Flushed per line, so what was logged before a crash has already left the process's
        // buffer.
        std::fflush(s.file);
    }
    // minEcho limits stderr alone; the file has had the line by now.
    if (level >= s.minEcho) {
        // The terminal: the time of day, and the level only when it is not plain information.
        if (level == LogLevel::Info)
            std::fprintf(stderr, "%s %s\n", Stamp(false).c_str(), text.c_str());
        else
            std::fprintf(stderr, "%s %s: %s\n", Stamp(false).c_str(), LevelName(level), text.c_str());
        if (level != LogLevel::Info) std::fflush(stderr);
    }
}

void Log::SetKeep(size_t lines) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.keep = lines;
    while (s.lines.size() > s.keep) s.lines.pop_front();
}

void Log::Info(const std::string& text) { Write(LogLevel::Info, text); }
void Log::Warning(const std::string& text) { Write(LogLevel::Warning, text); }
void Log::Error(const std::string& text) { Write(LogLevel::Error, text); }

// Returns copies. Lines already dropped are skipped without notice: with 3 kept and 5 written,
// Since(0) gives indexes 2, 3 and 4.
std::vector<LogLine> Log::Since(uint64_t since) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::vector<LogLine> out;
    for (const LogLine& line : s.lines)
        if (line.index >= since) out.push_back(line);
    return out;
}

uint64_t Log::NextIndex() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return s.next;
}

void Log::SetEcho(bool echo) {
    std::lock_guard lock(State().mutex);
    State().echo = echo;
}

void Log::SetMinEchoLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().minEcho = level;
}

// The new file is opened before the old one is closed, so a failure leaves logging to the old one.
bool Log::SetFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return false;
    std::lock_guard lock(State().mutex);
    if (State().file) std::fclose(State().file);
    State().file = f;
    State().filePath = path;
    return true;
}

std::string Log::FilePath() {
    std::lock_guard lock(State().mutex);
    return State().filePath;
}

std::string Log::OpenRunFile(const std::string& folder, size_t keep, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = folder + ": " + ec.message();
        return "";
    }
    // skidlark-20270105-014012-1234.log: names sort in the order of the runs.
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // The process id keeps two runs started in the same second apart.
    std::string path = folder + "/skidlark-" + stamp + "-" + std::to_string(::getpid()) + ".log";
    if (!SetFile(path)) {
        error = path + ": cannot be written";
        return "";
    }
    {
        // The lines of this run logged before the file was there.
        LogState& s = State();
        // Taken only after SetFile has returned: it locks the same mutex, which is not recursive.
        std::lock_guard lock(s.mutex);
        // A LogLine holds no time, so these lines all carry the moment of this copy.
        const std::string now = Stamp(true);
        for (const LogLine& l : s.lines)
            std::fprintf(s.file, "%s %-7s %s\n", now.c_str(), LevelName(l.level), l.text.c_str());
        std::fflush(s.file);
    }
    // The older runs beyond the last keep go (this one counts).
    std::vector<fs::path> runs;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("skidlark-", 0) == 0 && e.path().extension() == ".log" && e.is_regular_file(ec))
            runs.push_back(e.path());
    }
    std::sort(runs.begin(), runs.end());
    // Adding keep to i avoids an unsigned wrap when there are fewer files than keep. With 7 files
    // and keep 5, i stops after 0 and 1. The path check spares the current file even with keep 0.
    for (size_t i = 0; i + keep < runs.size(); ++i)
        if (runs[i] != fs::path(path)) fs::remove(runs[i], ec);
    return path;
}

LogCapture::LogCapture() : m_start(Log::NextIndex()) {}

// Lines the log has dropped since the start are missing here too.
std::vector<LogLine> LogCapture::Lines() const { return Log::Since(m_start); }

bool LogCapture::Contains(const std::string& fragment) const { return Count(fragment) > 0; }

bool LogCapture::Contains(LogLevel level, const std::string& fragment) const {
    for (const LogLine& l : Lines())
        if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

// Counts lines, not occurrences; an empty fragment matches every line.
size_t LogCapture::Count(const std::string& fragment) const {
    size_t n = 0;
    for (const LogLine& l : Lines())
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

// Only moves the start; the log keeps its lines.
void LogCapture::Clear() { m_start = Log::NextIndex(); }

} // namespace Engine
