#include "engine/core/Log.h"

#include "engine/core/StringUtils.h"

#include <cstdio>
#include <deque>

namespace Engine {
namespace {
struct LogState {
    std::mutex mutex;
    std::deque<LogLine> lines;
    uint64_t next = 0;
    size_t keep = Log::c_Keep;
    bool echo = true;
    LogLevel minEcho = LogLevel::Info;
    FILE* file = nullptr;
};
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
std::string OneLine(std::string s) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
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
} // namespace

void Log::Write(LogLevel level, const std::string& raw) {
    // A line quoting outside input (a console line, a deep link, an answer) stays one short
    // line of valid UTF-8 whatever that input was.
    const std::string text = OneLine(Excerpt(raw, c_MaxLineBytes));
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.lines.push_back({s.next++, level, text});
    while (s.lines.size() > s.keep) s.lines.pop_front();
    if (s.echo && level >= s.minEcho) {
        static const char* tags[] = {"I", "W", "E"};
        FILE* out = s.file ? s.file : stderr;
        std::fprintf(out, "%s %s\n", tags[static_cast<int>(level)], text.c_str());
        if (level != LogLevel::Info || s.file) std::fflush(out);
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

bool Log::SetFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return false;
    std::lock_guard lock(State().mutex);
    if (State().file) std::fclose(State().file);
    State().file = f;
    return true;
}

LogCapture::LogCapture() : m_start(Log::NextIndex()) {}
LogCapture::~LogCapture() = default;

std::vector<LogLine> LogCapture::Lines() const { return Log::Since(m_start); }

bool LogCapture::Contains(const std::string& fragment) const { return Count(fragment) > 0; }

bool LogCapture::Contains(LogLevel level, const std::string& fragment) const {
    for (const LogLine& l : Lines())
        if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

size_t LogCapture::Count(const std::string& fragment) const {
    size_t n = 0;
    for (const LogLine& l : Lines())
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

void LogCapture::Clear() { m_start = Log::NextIndex(); }

} // namespace Engine
