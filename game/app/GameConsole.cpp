/*
 * Registers two console commands that report on and drive the game's flow. Both answer with one
 * JSON snapshot of the managers and the engine clock. "state" only reads it, while "until" first
 * runs the app forward, so its answer describes where the run stopped.
 */
#include "game/app/GameConsole.h"

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/core/Time.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/ui/UIManager.h"

using Engine::Console;
using Engine::ConsoleError;
using Engine::Json;

namespace {
// A manager that does not exist yields an empty string or an empty views array, so the keys are
// the same either way.
Json StateJson() {
    Json r = Json::MakeObject();
    StateManager* sm = StateManager::Instance();
    r["state"] = sm ? sm->CurrentState() : "";
    r["previous"] = sm ? sm->PreviousState() : "";
    Json views = Json::MakeArray();
    if (UIManager* ui = UIManager::Instance())
        for (auto& v : ui->OpenedViews()) views.push_back(v);
    r["views"] = views;
    r["time"] = Engine::Time::unscaledTime;
    r["gameTime"] = Engine::Time::time;
    r["timeScale"] = Engine::Time::timeScale;
    // The player's message while progress cannot be saved ("" while it can).
    SaveManager* save = SaveManager::Instance();
    r["save_warning"] = save ? save->SaveWarning() : "";
    return r;
}
} // namespace

void GameConsole::Register() {
    Console::Register(
        "state", [](const Json&) { return StateJson(); },
        "current and previous state, open views (top first), time and time scale");
    Console::Register(
        "until",
        [](const Json& c) {
        std::string target = Console::String(c, "state");
        double timeout = Console::Number(c, "timeout", 30.0);
        // Both bounds are accepted: 0 and 36000 pass, -1 or 36001 throws before the app is
        // advanced.
        if (timeout < 0 || timeout > 36000) throw ConsoleError("\"timeout\" must be between 0 and 36000");
        Engine::App* app = Engine::App::Instance();
        if (!app) throw ConsoleError("no game is running");
        bool reached = app->RunUntil(
            [&] {
            // Looked up at each check; without a manager the state counts as not reached.
            StateManager* sm = StateManager::Instance();
            return sm && sm->CurrentState() == target;
            },
            timeout, Console::Bool(c, "draw", true));
        Json r = StateJson();
        // A time-out does not throw: the caller still gets the full snapshot, with the error
        // added.
        if (!reached) {
            r["ok"] = false;
            r["error"] = "timed out waiting for state '" + target + "'";
        }
        return r;
        },
        "advance until the state is reached (ok false on time-out); \"draw\": false as for advance");
}
