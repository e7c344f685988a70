/*
 * Reports the running match as JSON for three console commands, and lets one of them steer the
 * boss fight. Cars and Match only read: they gather what the match director, the level manager and
 * each car's components hold at that moment. Boss checks its arguments, acts on them and then
 * reports, so its answer already includes the effect of the command. Without a director, Cars
 * gives an empty list and Match gives zeros, but Boss throws.
 */
#include "game/app/MatchConsole.h"

#include "engine/app/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "game/boss/Boss.h"
#include "game/boss/BossManager.h"
#include "game/cars/Car.h"
#include "game/cars/CarDamagePoint.h"
#include "game/cars/CarDamages.h"
#include "game/cars/CarDriver.h"
#include "game/flow/LevelManager.h"
#include "game/match/CarRaceProgress.h"
#include "game/match/CarsManager.h"

using Engine::Json;

Json MatchConsole::Cars() {
    Json r = Json::MakeObject();
    Json list = Json::MakeArray();
    if (CarsManager* cm = CarsManager::Instance())
        for (Car* c : cm->GetCars()) {
            Json j = Json::MakeObject();
            CarDriver* p = c->GetDriver();
            j["name"] = p ? p->DriverName() : c->gameObject()->name();
            j["player"] = c->IsPlayer();
            auto* rp = c->gameObject()->GetComponent<CarRaceProgress>();
            // The player's place comes from the director and the others' from their race progress.
            // A rival without that component reports 0, which means no rank.
            j["position"] = c->IsPlayer() ? cm->PlayerPosition() : (rp ? rp->Rank() : 0);
            j["alive"] = c->Alive();
            Json dmg = Json::MakeObject();
            // Keyed by the damage point's name, so two points of one car that share a name would
            // leave only the later one. A car without damages gives an empty object.
            if (auto* d = c->gameObject()->GetComponent<CarDamages>())
                for (CarDamagePoint* pt : d->Points()) dmg[pt->name()] = static_cast<double>(pt->Condition());
            j["damage"] = dmg;
            j["speed"] = static_cast<double>(glm::length(c->GetVelocity()));
            j["on_ground"] = c->OnGround();
            j["playing"] = c->IsPlaying();
            j["speed_factor"] = static_cast<double>(c->GetSpeed());
            j["lap"] = rp ? rp->CurrentLaps() : 0;
            j["checkpoint"] = rp ? rp->CurrentCheckpoint() : -1;
            glm::vec3 pos = c->GetPosition();
            j["position_xyz"] = Json::MakeArray({pos.x, pos.y, pos.z});
            list.push_back(j);
        }
    r["cars"] = list;
    return r;
}

Json MatchConsole::Match() {
    Json r = Json::MakeObject();
    LevelManager* lm = LevelManager::Instance();
    CarsManager* cm = CarsManager::Instance();
    // Null when there is no level manager or no level is chosen. The mode must then stay empty,
    // because the rules are looked up from the level itself.
    LevelData* level = lm ? lm->GetLevel() : nullptr;
    r["level"] = level ? level->LevelId : "";
    r["mode"] = level ? MatchRules::ForLevel(*level)->Name() : "";
    r["time"] = cm ? cm->MatchTime() : 0.0;
    r["started"] = cm && cm->IsStarted();
    r["cars"] = cm ? cm->CarsTotal() : 0;
    r["alive"] = cm ? cm->CarsAlive() : 0;
    r["player_position"] = cm ? cm->PlayerPosition() : 0;
    r["player_kills"] = cm ? cm->PlayerKills() : 0;
    // Needs the started flag too: before the start InGame may also be false, and the match would
    // then read as already over.
    r["ended"] = cm && cm->IsStarted() && !cm->InGame();
    r["boss"] = cm && cm->HasBoss();
    // The cars that left the match, in the order they left.
    Json out = Json::MakeArray();
    if (cm)
        for (const CarOutRecord& rec : cm->OutRecords()) {
            Json o = Json::MakeObject();
            // The records hold handles, not plain pointers, so either car may be null here. The
            // name or killer is then left empty, while place, cause and time still come from the
            // record.
            Car* c = rec.car.Get();
            Car* k = rec.killer.Get();
            CarDriver* p = c ? c->GetDriver() : nullptr;
            CarDriver* kp = k ? k->GetDriver() : nullptr;
            o["name"] = p ? p->DriverName() : "";
            o["position"] = rec.position;
            o["cause"] = CarOutCauseName(rec.cause);
            o["killer"] = kp ? kp->DriverName() : "";
            o["time"] = rec.time;
            out.push_back(o);
        }
    r["out"] = out;
    return r;
}

Json MatchConsole::Boss(const Json& cmd) {
    CarsManager* cm = CarsManager::Instance();
    if (!cm) throw Engine::ConsoleError("no match director in the scene");
    const Json& force = cmd["force"];
    const Json& start = cmd["start"];
    // Both arguments are checked before either is applied, so a wrong type changes nothing. Null
    // means the argument was not given.
    if (!force.IsNull() && !force.IsBool()) throw Engine::ConsoleError("force takes true or false");
    if (!start.IsNull() && !start.IsBool()) throw Engine::ConsoleError("start takes true or false");
    // Runs before the force flag is written: if the fight cannot start, the throw leaves that flag
    // as it was. "start": false does nothing.
    if (start.IsBool() && start.AsBool())
        if (std::string err = cm->StartBossFight(); !err.empty()) throw Engine::ConsoleError(err);
    if (force.IsBool()) cm->m_forceBoss = force.AsBool();
    Json r = Json::MakeObject();
    // The leading :: is needed below because inside this class plain Boss names the method, not
    // the type.
    BossManager* bm = BossManager::Instance();
    ::Boss* b = bm ? bm->CurrentBoss() : nullptr;
    r["force"] = cm->m_forceBoss;
    r["decided"] = cm->HasBoss();
    r["fighting"] = bm && bm->InFight();
    r["killed"] = bm && bm->BossKilled();
    r["present"] = b != nullptr;
    r["health"] = b ? static_cast<double>(b->Health()) : 0.0;
    r["max_health"] = b ? static_cast<double>(b->Data().Health) : 0.0;
    r["enraged"] = b && b->Enraged();
    return r;
}

void MatchConsole::Register() {
    Engine::Console::Register(
        "cars", [](const Json&) { return Cars(); },
        "every car of the match: name, position, alive, damage points, speed, lap, checkpoint");
    Engine::Console::Register(
        "match", [](const Json&) { return Match(); }, "the match: level, mode, time, player position and kills, ended");
    Engine::Console::Register(
        "boss", [](const Json& cmd) { return Boss(cmd); },
        "the boss fight: force (every won fight on a boss level leads to its boss), start "
        "(go to the boss now); answers the fight's state and the boss's health");
}
