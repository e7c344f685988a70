/*
 * Runs JSON commands through a table of named handlers that the rest of the program fills with
 * Register. A text line is parsed, its "cmd" looked up, the handler called with the whole command
 * object, and its result copied into an answer that has "ok". Parse errors, unknown names and
 * exceptions derived from std::exception become failed answers, so a bad command does not end the
 * run. Handlers read their arguments with the typed helpers, whose ConsoleError travels back up to
 * Execute.
 */
#include "engine/app/Console.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"

namespace Engine {
namespace {
struct Entry {
    Console::Handler handler;
    std::string help;
};
// The table is made on first use, so a command can be registered at any point of start-up, even
// from another file's static initialiser.
std::map<std::string, Entry>& Commands() {
    static std::map<std::string, Entry> c;
    return c;
}
// Errors may quote the command (an unknown name, a bad value): keep them short.
Json Fail(const std::string& error) {
    Json j = Json::MakeObject();
    j["ok"] = false;
    j["error"] = Excerpt(error, Console::c_MaxQuoteBytes);
    return j;
}
} // namespace

void Console::Register(const std::string& name, Handler handler, const std::string& help) {
    // Registering a name again replaces its handler and help text without a warning.
    Commands()[name] = {std::move(handler), help};
}

bool Console::Has(const std::string& name) { return Commands().count(name) > 0; }

std::map<std::string, std::string> Console::Help() {
    std::map<std::string, std::string> out;
    for (auto& [k, v] : Commands()) out[k] = v.help;
    return out;
}

Json Console::Execute(const Json& command) {
    if (!command.IsObject()) return Fail("a command must be a JSON object");
    const Json& cmd = command.At("cmd");
    if (!cmd.IsString()) return Fail("missing \"cmd\"");
    auto it = Commands().find(cmd.AsString());
    if (it == Commands().end()) return Fail("unknown command '" + Excerpt(cmd.AsString(), 100) + "'");
    try {
        Json result = it->second.handler(command);
        Json answer = Json::MakeObject();
        bool ok = true;
        // A handler may report failure itself with "ok": false and still return other fields. A
        // result without "ok" counts as success.
        if (const Json* o = result.Find("ok")) ok = o->AsBool(true);
        answer["ok"] = ok;
        if (result.IsObject())
            for (auto& [k, v] : result.members())
                if (k != "ok") answer[k] = v;
        return answer;
    } catch (const ConsoleError& e) {
        // Must come before the std::exception branch, its base class. A ConsoleError is an
        // expected refusal and is answered without a log entry; the branch below also logs.
        return Fail(e.what());
    } catch (const std::exception& e) {
        Log::Error(std::string("[Console] ") + cmd.AsString() + " failed: " + Excerpt(e.what(), c_MaxQuoteBytes));
        return Fail(std::string("command failed: ") + e.what());
    }
}

std::string Console::Execute(const std::string& line) {
    Json command;
    std::string error;
    Json::Limits limits;
    limits.maxBytes = c_MaxLineBytes;
    if (!Json::Parse(line, command, &error, limits)) return Fail("malformed JSON: " + error).Dump();
    return Execute(command).Dump();
}

std::string Console::RefuseLongLine() {
    return Fail("line longer than " + std::to_string(c_MaxLineBytes) + " bytes: not read").Dump();
}

double Console::Number(const Json& cmd, const char* name) {
    const Json* j = cmd.Find(name);
    if (!j) throw ConsoleError(std::string("missing \"") + name + "\"");
    if (!j->IsNumber() || !std::isfinite(j->AsDouble()))
        throw ConsoleError(std::string("\"") + name + "\" must be a number");
    return j->AsDouble();
}
double Console::Number(const Json& cmd, const char* name, double fallback) {
    // The fallback stands in for a missing argument only. One that is present with a wrong type
    // still throws.
    if (!cmd.Contains(name)) return fallback;
    return Number(cmd, name);
}
bool Console::Bool(const Json& cmd, const char* name, bool fallback) {
    const Json* j = cmd.Find(name);
    if (!j) return fallback;
    if (!j->IsBool()) throw ConsoleError(std::string("\"") + name + "\" must be true or false");
    return j->AsBool();
}
int64_t Console::Integer(const Json& cmd, const char* name, int64_t min, int64_t max) {
    const Json* j = cmd.Find(name);
    if (!j) throw ConsoleError(std::string("missing \"") + name + "\"");
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    if (!j->IsNumber()) throw ConsoleError(std::string("\"") + name + "\" must be a whole number from " + range);
    // Range first, in double for a double: converting one outside int64 is undefined.
    if (!j->IsInt()) {
        const double d = j->AsDouble();
        // A double without a fraction is accepted: 3.0 passes and returns 3, while 2.5 is refused
        // here.
        if (!std::isfinite(d) || d != std::floor(d))
            throw ConsoleError(std::string("\"") + name + "\" must be a whole number from " + range);
        if (d < static_cast<double>(min) || d > static_cast<double>(max))
            throw ConsoleError(std::string("\"") + name + "\" must be from " + range);
        return static_cast<int64_t>(d);
    }
    // Stored integers are compared as int64, so large values are not rounded through a double.
    const int64_t v = j->AsInt64();
    if (v < min || v > max) throw ConsoleError(std::string("\"") + name + "\" must be from " + range);
    return v;
}
int64_t Console::Integer(const Json& cmd, const char* name, int64_t min, int64_t max, int64_t fallback) {
    // The fallback is returned as given, without a check against min and max.
    if (!cmd.Contains(name)) return fallback;
    return Integer(cmd, name, min, max);
}
std::string Console::String(const Json& cmd, const char* name) {
    const Json* j = cmd.Find(name);
    if (!j) throw ConsoleError(std::string("missing \"") + name + "\"");
    if (!j->IsString()) throw ConsoleError(std::string("\"") + name + "\" must be a string");
    return j->AsString();
}
std::string Console::String(const Json& cmd, const char* name, const std::string& fallback) {
    if (!cmd.Contains(name)) return fallback;
    return String(cmd, name);
}

} // namespace Engine
