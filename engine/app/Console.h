#pragma once
// The automation console: one JSON command per line in, one JSON answer per line out.
// Every answer has "ok"; a false one has "error". Subsystems register their own commands;
// the names are a public interface (see docs/automation.md): extend, never rename.
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "engine/core/Json.h"

namespace Engine {

// Thrown by a command handler to answer {"ok":false,"error":message}.
class ConsoleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Console {
public:
    using Handler = std::function<Json(const Json& command)>;

    static void Register(const std::string& name, Handler handler, const std::string& help = "");
    static bool Has(const std::string& name);
    // Runs one line and returns the answer line (no newline).
    static std::string Execute(const std::string& line);
    static Json Execute(const Json& command);
    // The answer to a line longer than c_MaxLineBytes (which is skipped unread).
    static std::string RefuseLongLine();
    static std::map<std::string, std::string> Help();

    // Argument helpers: throw ConsoleError with a clear message.
    static double Number(const Json& cmd, const char* name);
    static double Number(const Json& cmd, const char* name, double fallback);
    static std::string String(const Json& cmd, const char* name);
    static std::string String(const Json& cmd, const char* name, const std::string& fallback);
    static bool Bool(const Json& cmd, const char* name, bool fallback);
    // A whole number in [min, max], checked before any conversion (1e300 or 2.5 is refused).
    static int64_t Integer(const Json& cmd, const char* name, int64_t min, int64_t max);
    static int64_t Integer(const Json& cmd, const char* name, int64_t min, int64_t max, int64_t fallback);

    // A longer line is refused unread; a quoted piece of input in an error is cut to this.
    static constexpr size_t c_MaxLineBytes = 1024 * 1024;
    static constexpr size_t c_MaxQuoteBytes = 300;
};

} // namespace Engine
