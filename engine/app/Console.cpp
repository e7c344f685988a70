#include "engine/app/Console.h"

#include <cmath>

#include "engine/core/Log.h"

namespace Engine {
namespace {
struct Entry {
    Console::Handler handler;
    std::string help;
};
std::map<std::string, Entry>& Commands() {
    static std::map<std::string, Entry> c;
    return c;
}
Json Fail(const std::string& error) {
    Json j = Json::MakeObject();
    j["ok"] = false;
    j["error"] = error;
    return j;
}
} // namespace

void Console::Register(const std::string& name, Handler handler, const std::string& help) {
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
    if (it == Commands().end()) return Fail("unknown command '" + cmd.AsString() + "'");
    try {
        Json result = it->second.handler(command);
        Json answer = Json::MakeObject();
        bool ok = true;
        if (const Json* o = result.Find("ok")) ok = o->AsBool(true);
        answer["ok"] = ok;
        if (result.IsObject())
            for (auto& [k, v] : result.members())
                if (k != "ok") answer[k] = v;
        return answer;
    } catch (const ConsoleError& e) {
        return Fail(e.what());
    } catch (const std::exception& e) {
        Log::Error(std::string("[Console] ") + cmd.AsString() + " failed: " + e.what());
        return Fail(std::string("command failed: ") + e.what());
    }
}

std::string Console::Execute(const std::string& line) {
    Json command;
    std::string error;
    if (!Json::Parse(line, command, &error)) return Fail("malformed JSON: " + error).Dump();
    return Execute(command).Dump();
}

double Console::Number(const Json& cmd, const char* name) {
    const Json* j = cmd.Find(name);
    if (!j) throw ConsoleError(std::string("missing \"") + name + "\"");
    if (!j->IsNumber() || !std::isfinite(j->AsDouble()))
        throw ConsoleError(std::string("\"") + name + "\" must be a number");
    return j->AsDouble();
}
double Console::Number(const Json& cmd, const char* name, double fallback) {
    if (!cmd.Contains(name)) return fallback;
    return Number(cmd, name);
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
