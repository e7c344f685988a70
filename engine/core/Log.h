#pragma once
// Three-level log with bracketed source tags written by the callers ("[StateManager] ...").
// Every line is kept in memory with a running index so the automation console and tests can
// read what was logged since a given point.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

struct LogLine {
    uint64_t index = 0;
    LogLevel level = LogLevel::Info;
    std::string text;
};

class Log {
public:
    static void Info(const std::string& text);
    static void Warning(const std::string& text);
    static void Error(const std::string& text);
    static void Write(LogLevel level, const std::string& text);

    // Lines with index >= since (at most the last c_Keep lines are kept).
    static std::vector<LogLine> Since(uint64_t since);
    // How many lines stay in memory (c_Keep unless set): a long run that nobody reads back
    // (the match simulator) keeps few, so its memory does not grow with its length.
    static void SetKeep(size_t lines);
    // Index the next line will get.
    static uint64_t NextIndex();

    // Where lines are echoed: stderr from the level SetMinEchoLevel gives on (every level by
    // default), and every line, with its date and time, to the file SetFile opens (appended);
    // nowhere with SetEcho(false).
    static void SetEcho(bool echo);
    static bool SetFile(const std::string& path);
    static void SetMinEchoLevel(LogLevel level);
    // The file SetFile opened ("" when none).
    static std::string FilePath();
    // Opens a new file for this run in folder (made when missing), named by the start time,
    // and removes the oldest run files there beyond the last keep. The path, or "" with
    // error set.
    static std::string OpenRunFile(const std::string& folder, size_t keep, std::string& error);

    static const char* LevelName(LogLevel level);
    static constexpr size_t c_Keep = 20000;
    // Longer lines are cut (the cut says how long the line was).
    static constexpr size_t c_MaxLineBytes = 4096;
};

// Collects every line written while it lives; tests assert on them.
class LogCapture {
public:
    LogCapture();
    ~LogCapture() = default;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    bool Contains(const std::string& fragment) const;
    bool Contains(LogLevel level, const std::string& fragment) const;
    size_t Count(const std::string& fragment) const;
    void Clear();

private:
    uint64_t m_start;
};

} // namespace Engine
