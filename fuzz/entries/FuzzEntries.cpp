/*
 * Feeds raw bytes to the game's text readers and checks what comes back. The targets return 0 both
 * for input that is accepted and for input that is properly refused; a broken rule ends in Broken,
 * which aborts the process so that the run sees a crash. The two console targets share CheckAnswer
 * for the form of an answer. One-time setup sits in function statics, and GameConsole keeps a
 * whole scene between calls until GameConsoleEnd destroys it.
 */
#include "fuzz/entries/FuzzEntries.h"

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/app/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/StringUtils.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include <memory>
#include <set>
#include <stdlib.h>

#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "game/app/GameConsole.h"
#include "game/app/MatchConsole.h"
#include "game/drivers/DriveConsole.h"
#include "game/match/LevelData.h"
#include "game/ui/UIConsole.h"
#include "game/services/BackendManager.h"
#include "server/RequestRules.h"

namespace Fuzz {
namespace {

[[noreturn]] void Broken(const char* what, std::string_view detail) {
    std::fprintf(stderr, "fuzz invariant broken: %s: %s\n", what, Engine::Excerpt(detail, 400).c_str());
    std::abort();
}

// Walks the string one character at a time. A length of 0 marks bytes that are not valid UTF-8,
// and stopping there also keeps i from standing still for good.
void RequireUtf8(const std::string& s, const char* what) {
    for (size_t i = 0; i < s.size();) {
        size_t n = Engine::Utf8Length(s, i);
        if (n == 0) Broken(what, s);
        i += n;
    }
}

std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// The checks run from the outside in: encoding, single line, JSON, then the fields. An answer
// {"ok":false} fails the last one, because a refusal must carry its error as a string.
void CheckAnswer(const std::string& answer) {
    RequireUtf8(answer, "answer is not UTF-8");
    if (answer.find('\n') != std::string::npos) Broken("answer of more than one line", answer);
    Engine::Json a;
    std::string error;
    if (!Engine::Json::Parse(answer, a, &error)) Broken("answer is not JSON", error + " in " + answer);
    if (!a.IsObject() || !a.At("ok").IsBool()) Broken("answer without ok", answer);
    if (!a.At("ok").AsBool() && !a.At("error").IsString()) Broken("refusal without error", answer);
}

void Quiet() {
    static bool once = [] {
        Engine::Log::SetEcho(false);
        return true;
    }();
    (void)once;
}

} // namespace

int JsonReader(const uint8_t* data, size_t size) {
    const std::string_view text = Text(data, size);
    Engine::Json j;
    std::string error;
    if (!Engine::Json::Parse(text, j, &error)) {
        // rfind with position 0 tests only the start of the text, so the error must begin with
        // "line "; having it somewhere inside is not enough.
        if (error.rfind("line ", 0) != 0) Broken("an error without a place", error);
        return 0;
    }
    for (int indent : {-1, 2}) {
        const std::string dumped = j.Dump(indent);
        RequireUtf8(dumped, "printed text is not UTF-8");
        Engine::Json back;
        if (!Engine::Json::Parse(dumped, back, &error)) Broken("printed text does not parse", error + " in " + dumped);
        if (!(back == j)) Broken("printed text reads back to another value", dumped);
    }
    return 0;
}

int ConsoleLine(const uint8_t* data, size_t size) {
    Quiet();
    static bool registered = [] {
        using Engine::Console;
        // Commands in the shape of the game's: every argument helper, and an error that
        // quotes the input.
        Console::Register("probe", [](const Engine::Json& c) {
            Engine::Json r = Engine::Json::MakeObject();
            r["n"] = Console::Number(c, "n", 0.0);
            r["i"] = static_cast<long long>(Console::Integer(c, "i", -1000000000, 1000000000, 0));
            r["s"] = Console::String(c, "s", "");
            if (r["s"].AsString() == "fail") throw Engine::ConsoleError("unknown thing '" + r["s"].AsString() + "'");
            return r;
        });
        // Sends the whole command back inside the answer, so whatever the parser accepted must
        // also print as one valid line.
        Console::Register("echo", [](const Engine::Json& c) {
            Engine::Json r = Engine::Json::MakeObject();
            r["got"] = c;
            return r;
        });
        return true;
    }();
    (void)registered;
    CheckAnswer(Engine::Console::Execute(std::string(Text(data, size))));
    return 0;
}

int ContentFile(const uint8_t* data, size_t size) {
    Quiet();
    static bool roots = [] {
#ifdef SKIDLARK_CONTENT_DIR
        Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
        Engine::Layers::Load();
#endif
        return true;
    }();
    (void)roots;
    // Without this guard data[0] would read past the end and size - 1 would wrap to a huge length.
    if (size == 0) return 0;
    // Even bytes give a template, odd ones a level: '0' is 48 and picks the template, '1' is 49
    // and picks the level.
    const int kind = data[0] % 2;
    const std::string_view text = Text(data + 1, size - 1);
    Engine::Json j;
    std::string error;
    if (!Engine::Json::Parse(text, j, &error)) return 0; // the loader's ContentError
    try {
        if (kind == 0) {
            Engine::World world;
            Engine::Templates::Instantiate(j, "templates/fuzz.json", nullptr);
            world.Clear();
        } else {
            Engine::Fields f(j, "levels/fuzz", "");
            // The parsed level is thrown away; the test is that loading ends normally or with a
            // ContentError. Another kind of exception leaves the function and counts as a failure.
            LevelData::FromFields(f);
        }
    } catch (const Engine::ContentError&) {}
    return 0;
}

int BackendAnswer(const uint8_t* data, size_t size) {
    Engine::Json j;
    if (!Engine::Json::Parse(Text(data, size), j)) return 0; // a failed request
    Game::Backend::RankedPlayerData player;
    // What ParsePlayer and ParseTopData produce is not examined; those calls only have to return.
    // ParseBoard has a rule to check: when it reports success, the list holds no more than
    // c_MaxLeaderboardEntries entries.
    Game::Backend::BackendManager::ParsePlayer(j, player);
    int rank = 0, score = 0;
    std::vector<Game::Backend::RankedPlayerData> list;
    std::string error;
    if (Game::Backend::BackendManager::ParseBoard(j, Game::Backend::BackendManager::c_MaxLeaderboardEntries, rank,
                                                  score, list, error) &&
        list.size() > static_cast<size_t>(Game::Backend::BackendManager::c_MaxLeaderboardEntries))
        Broken("a board longer than its limit", std::to_string(list.size()));
    Game::Backend::RaceTopData top;
    Game::Backend::BackendManager::ParseTopData(j, "kills", top, error);
    return 0;
}

namespace {
struct GameScene {
    std::string profile;
    std::unique_ptr<Engine::World> world;
};
std::unique_ptr<GameScene>& Scene() {
    static std::unique_ptr<GameScene> s;
    return s;
}
} // namespace

// The scene stays between inputs, so a command sees what earlier ones changed, and a failure can
// depend on the inputs before it.
int GameConsole(const uint8_t* data, size_t size) {
    Quiet();
    auto& scene = Scene();
    if (!scene) {
        scene = std::make_unique<GameScene>();
        char tmpl[] = "/tmp/skidlark-fuzz-XXXXXX";
        scene->profile = mkdtemp(tmpl) ? tmpl : "/tmp";
#ifdef SKIDLARK_CONTENT_DIR
        Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
#endif
        Engine::Templates::ClearCache();
        Engine::Layers::Load();
        Engine::Application::SetProfileDir(scene->profile);
        Engine::Application::SetHeadless(true);
        Engine::Application::ResetQuit();
        Engine::Prefs::Current().Open(scene->profile + "/prefs.db");
        Engine::Time::Reset();
        Engine::Input::Reset();
        scene->world = std::make_unique<Engine::World>();
        ::GameConsole::Register();
        MatchConsole::Register();
        UIConsole::Register();
        DriveConsole::Register();
        Engine::Templates::Instantiate("scenes/main");
        Engine::Input::NewFrame();
        scene->world->Frame(1.0f / 60.0f);
    }
    const std::string line(Text(data, size));
    Engine::Json cmd;
    // Only a line that parses to an object can name a left-out command. Everything else, broken
    // JSON included, still goes to Execute, whose answer must pass CheckAnswer.
    if (Engine::Json::Parse(line, cmd) && cmd.IsObject()) {
        static const std::set<std::string> c_Left = {"advance", "until", "swipe", "quit", "backend"};
        if (c_Left.count(cmd.At("cmd").AsString())) return 0;
    }
    CheckAnswer(Engine::Console::Execute(line));
    return 0;
}

// Tears down in order: the world goes while the preferences are still open, and their file is
// closed before its directory is deleted. Does nothing when no scene was built; afterwards the
// next GameConsole call builds a new one.
void GameConsoleEnd() {
    auto& scene = Scene();
    if (!scene) return;
    scene->world.reset();
    Engine::Prefs::Current().Close();
    std::error_code ec;
    std::filesystem::remove_all(scene->profile, ec);
    scene.reset();
    Engine::Time::Reset();
}

int HttpHead(const uint8_t* data, size_t size) {
    const std::string text(Text(data, size));
    std::vector<std::string> lines;
    // Runs while at <= size, so empty input still gives one empty line and lines[0] below is
    // always there. "a\n" gives "a" and then an empty line.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    // The request line's words, then the headers as the HTTP library splits them (the name
    // up to the first colon, as it stands; the value without leading blanks).
    std::string method, version;
    {
        const std::string& first = lines[0];
        // "GET / HTTP/1.1" has spaces at 3 and 5, so the method is "GET" and the version
        // "HTTP/1.1". "GET /" has one space, a equals b, and the version stays empty.
        const size_t a = first.find(' '), b = first.rfind(' ');
        method = first.substr(0, a);
        if (b != std::string::npos && b != a) version = first.substr(b + 1);
    }
    SkidlarkServer::RequestRules::HeaderList headers;
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t colon = lines[i].find(':');
        if (colon == std::string::npos) continue;
        std::string value = lines[i].substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t") == std::string::npos ? value.size()
                                                                           : value.find_first_not_of(" \t"));
        headers.emplace_back(lines[i].substr(0, colon), value);
    }
    const std::string error = SkidlarkServer::RequestRules::FramingError(method, version, headers);
    if (!error.empty()) return 0;
    // Let through: at most one way to find the body's end.
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    int codings = 0, hosts = 0;
    std::string length;
    for (const auto& [name, value] : headers) {
        const std::string n = lower(name);
        // The name was taken as it stood, so "Host : x" arrives here as "Host " and its blank must
        // have been refused by FramingError.
        if (n.find_first_of(" \t\"(),/:;<=>?@[\\]{}") != std::string::npos)
            Broken("a malformed name let through", name);
        if (n == "host") ++hosts;
        if (n == "transfer-encoding") ++codings;
        if (n == "content-length") {
            const std::string v = value.substr(0, value.find_last_not_of(" \t") + 1);
            // Lengths are compared as numbers: "10" and "010" agree, "10" and "11" do not.
            if (!length.empty() && std::stoull(v) != std::stoull(length)) Broken("two lengths let through", text);
            length = v;
        }
    }
    if (codings > 1 || (codings == 1 && !length.empty())) Broken("ambiguous body let through", text);
    if (version == "HTTP/1.1" && hosts != 1) Broken("HTTP/1.1 without one Host let through", text);
    return 0;
}

} // namespace Fuzz
