#include "game/flow/GameManager.h"
#include "game/app/MatchSimulator.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/app/App.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Rng.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/render/SkidMarks.h"
#include "engine/ui/Sprite.h"
#include "game/bonuses/BonusManager.h"
#include "game/boss/Boss.h"
#include "game/boss/BossManager.h"
#include "game/cars/Car.h"
#include "game/cars/CarDamages.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/cars/CarDriver.h"
#include "game/flow/LevelManager.h"
#include "game/match/CarRaceProgress.h"
#include "game/match/CarsManager.h"
#include "game/match/FootArena.h"
#include "game/match/LevelData.h"
#include "game/progression/ProgressionManager.h"
#include "game/services/BackendManager.h"
#include "game/services/PilotNames.h"

using Engine::Json;

namespace {
struct Record {
    Engine::Handle<Car> car;
    std::string name;
    bool player = false;
    bool alive = true;
    bool exploded = false;
    bool fell = false;
    bool finished = false;
    double timeOut = -1.0; // match time when it left (wrecked, fell or finished)
    int kills = 0;
    int position = 0;
    int bonuses = 0;                       // crates taken (and freezes suffered)
    std::map<std::string, int> killsBy;    // kills by what dealt the last hit ("ram", "gun"...)
    std::map<std::string, int> bonusKinds; // crates taken (and freezes), by bonus id
    glm::vec3 outAt{0.0f};                 // where it was when it left
    std::string lastWeapon;                // the weapon of the last credited hit when it left
};

// Start-up parses and builds far more than a match keeps (the content check, the menus):
// what it freed goes back to the system before the match, not kept by the allocator.
void ReleaseFreeMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// A whole number written out in full: no sign but '-', no spaces, no overflow.
bool ParseInt(const std::string& s, long long& out) {
    // The end pointer must reach the end of the text, so "12" passes and "12abc" fails. The second
    // case still writes 12 to out, so callers may use the value only when this returns true.
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Formats with a fixed number of decimals: 3.14159 gives "3.14", and "3" with decimals 0. The
// buffer holds 31 characters and longer text is cut.
std::string Fixed(double v, int decimals = 2) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// One record for every car of the match, once it has started.
std::vector<Record> TakeRecords(CarsManager& cm) {
    std::vector<Record> records;
    for (Car* c : cm.GetCars()) {
        Record r;
        r.car.Reset(c);
        CarDriver* p = c->GetDriver();
        r.name = p ? p->DriverName() : c->gameObject()->name();
        r.player = c->IsPlayer();
        records.push_back(r);
    }
    return records;
}

// When the boss fight began (game time), -1 without one.
struct BossWatch {
    double start = -1.0;
};

// Follows the match frame by frame until "success" or the timeout, noting the director's
// out records and the start of a boss fight; true when the match ended.
bool FollowMatch(Engine::App& app, CarsManager& cm, StateManager& sm, std::vector<Record>& records, double start,
                 double timeout, BossWatch& boss) {
    auto find = [&records](const Car* c) -> Record* {
        for (auto& r : records)
            if (c && r.car.Get() == c) return &r;
        return nullptr;
    };
    Engine::Subscription sub = cm.OnCarOut.Subscribe([&](const CarOutRecord& out) {
        Record* r = find(out.car.Get());
        if (!r || !r->alive || r->finished) return;
        r->timeOut = out.time;
        if (Car* c = out.car.Get()) {
            r->outAt = c->GetPosition();
            r->lastWeapon = c->m_lastWeapon;
        }
        if (out.cause == CarOutCause::Finish) {
            r->finished = true;
            return;
        }
        r->alive = false;
        r->position = out.position;
        r->exploded = out.cause == CarOutCause::Wreck;
        r->fell = out.cause == CarOutCause::Fall;
        if (r->exploded)
            if (Record* k = find(out.killer.Get())) {
                ++k->kills;
                Car* victim = out.car.Get();
                ++k->killsBy[victim && !victim->m_lastWeapon.empty() ? victim->m_lastWeapon : "ram"];
            }
    });
    Engine::Subscription bonusSub;
    if (BonusManager* bm = BonusManager::Instance())
        bonusSub = bm->OnAnyBonusTaken.Subscribe([&](Car& car, const std::string& id) {
            if (Record* r = find(&car)) {
                ++r->bonuses;
                ++r->bonusKinds[id];
            }
        });
    while (!Engine::Application::IsQuitting()) {
        if (sm.CurrentState() == StateId::Success) return true;
        if (boss.start < 0.0 && sm.CurrentState() == StateId::BossFight) boss.start = Engine::Time::time;
        if (Engine::Time::time - start > timeout) return false;
        app.Frame(Engine::App::c_FrameDt);
    }
    return false;
}

// Final places from the director's standings (the match rules rank the cars still in).
void RankRecords(const CarsManager& cm, std::vector<Record>& records) {
    std::vector<CarStanding> standings;
    standings.reserve(records.size());
    for (auto& r : records) standings.push_back({r.car.Get(), !r.alive, r.position});
    cm.Rules().FinalStandings(standings);
    for (size_t i = 0; i < records.size(); ++i) records[i].position = standings[i].position;
}

Json CarResult(const Record& r, bool race) {
    Car* c = r.car.Get();
    auto* rp = c ? c->gameObject()->GetComponent<CarRaceProgress>() : nullptr;
    auto* d = c ? c->gameObject()->GetComponent<CarDamages>() : nullptr;
    Json j = Json::MakeObject();
    j["name"] = r.name;
    j["car"] = c ? c->gameObject()->name() : std::string();
    j["player"] = r.player;
    j["position"] = r.position;
    j["kills"] = r.kills;
    Json by = Json::MakeObject();
    for (auto& [weapon, n] : r.killsBy) by[weapon] = n;
    j["kills_by"] = by;
    j["bonuses"] = r.bonuses;
    Json kinds = Json::MakeObject();
    for (auto& [id, n] : r.bonusKinds) kinds[id] = n;
    j["bonus_kinds"] = kinds;
    j["out_at"] = Json::MakeArray({r.outAt.x, r.outAt.y, r.outAt.z});
    j["last_weapon"] = r.lastWeapon;
    j["alive"] = r.alive;
    j["finished"] = race && rp && rp->HasFinishedRace();
    j["race_time"] = race && rp && rp->HasFinishedRace() ? static_cast<double>(rp->RaceTime()) : 0.0;
    j["best_lap"] = race && rp && rp->HasBestLap() ? static_cast<double>(rp->BestLapTime()) : 0.0;
    j["laps"] = rp ? rp->CurrentLaps() : 0;
    j["out"] = r.exploded ? "wreck" : r.fell ? "fall" : r.finished ? "finish" : "";
    j["time_out"] = r.timeOut;
    j["falls"] = r.fell ? 1 : 0;
    j["explosions"] = r.exploded ? 1 : 0;
    j["recoveries"] = d ? d->Recoveries() : 0;
    j["damage_dealt"] = d ? static_cast<double>(d->DamageDealt()) : 0.0;
    j["damage_taken"] = d ? static_cast<double>(d->DamageTaken()) : 0.0;
    glm::vec3 at = c ? c->GetPosition() : glm::vec3(0.0f);
    j["where"] = Json::MakeArray({at.x, at.y, at.z});
    j["on_ground"] = c && c->OnGround();
    return j;
}
} // namespace

void MatchSimulator::AddOptions(Engine::App& app) {
    app.AddOption({"--matches", true, "N", "simulate: number of matches (default 1)"});
    app.AddOption({"--json", false, "", "simulate: one JSON object per match instead of the table"});
    app.AddOption({"--summary", false, "", "simulate: print the batch table (explosions, falls, lengths) at the end"});
    app.AddOption({"--list", false, "", "simulate: print the level ids, one per line"});
    app.AddOption({"--timeout", true, "S",
                   "simulate: game seconds after which a match counts as not ended (default: the level's time limit)"});
    app.AddOption(
        {"--rank", true, "R", "simulate: the player's rank (default 3, the first rank whose car can be destroyed)"});
    app.AddOption({"--boss", false, "", "simulate: play the level's boss fight (the match goes to it at once)"});
    app.AddOption(
        {"--driver", true, "NAME",
         "simulate: who drives the player's car: computer (default) or idle (nobody: no throttle, no steering)"});
}

namespace {
namespace fs = std::filesystem;
// The profile as it was before the first scene of the run.
struct ProfileSnapshot {
    bool taken = false;
    std::vector<Engine::Prefs::Entry> prefs;
    std::map<std::string, std::string> files; // path under the profile folder -> bytes
    std::vector<std::string> dirs;
};
ProfileSnapshot s_profile;
// The store's own files and the lock stay as they are: the store is put back through its API.
bool KeptAside(const fs::path& rel) {
    const std::string first = rel.begin() == rel.end() ? "" : rel.begin()->string();
    return first.rfind("prefs.db", 0) == 0 || first == "skidlark.lock";
}
} // namespace

void MatchSimulator::ForgetProfile() { s_profile = ProfileSnapshot{}; }

void MatchSimulator::SceneBuilding() {
    Engine::Prefs& prefs = Engine::Prefs::Current();
    const fs::path root = Engine::Application::ProfileDir();
    std::error_code ec;
    if (!s_profile.taken) {
        s_profile.taken = true;
        s_profile.prefs = prefs.All();
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const fs::path rel = it->path().lexically_relative(root);
            if (KeptAside(rel)) continue;
            if (it->is_directory(ec)) {
                s_profile.dirs.push_back(rel.string());
            } else if (it->is_regular_file(ec)) {
                std::ifstream in(it->path(), std::ios::binary);
                std::ostringstream bytes;
                bytes << in.rdbuf();
                s_profile.files[rel.string()] = bytes.str();
            }
        }
        return;
    }
    // The store: exactly the keys and values it held before the first scene.
    prefs.DeleteAll();
    for (const Engine::Prefs::Entry& e : s_profile.prefs) {
        switch (e.kind) {
        case Engine::Prefs::Kind::Int: prefs.SetInt(e.key, e.i); break;
        case Engine::Prefs::Kind::Float: prefs.SetFloat(e.key, e.f); break;
        case Engine::Prefs::Kind::String: prefs.SetString(e.key, e.s); break;
        }
    }
    // The folder: what the matches added goes (the local backend's data, sinks, caches),
    // what was there comes back as it was.
    std::vector<fs::path> added;
    for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (!KeptAside(it->path().lexically_relative(root))) added.push_back(it->path());
    for (const fs::path& p : added) fs::remove_all(p, ec);
    for (const std::string& d : s_profile.dirs) fs::create_directories(root / d, ec);
    for (const auto& [rel, bytes] : s_profile.files) {
        std::ofstream out(root / rel, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) Engine::Log::Error("[Simulator] The profile file " + rel + " could not be put back");
    }
}

Json MatchSimulator::RunMatch(Engine::App& app, const std::string& levelId, unsigned long long seed, double timeout,
                              int rank, Driver driver) {
    LevelManager* lm = LevelManager::Instance();
    StateManager* sm = StateManager::Instance();
    CarsManager* cm = CarsManager::Instance();
    Json out = Json::MakeObject();
    out["level"] = levelId;
    out["seed"] = seed;
    if (!lm || !sm || !cm || !lm->SelectLevelId(levelId)) {
        out["error"] = "unknown level";
        return out;
    }
    // Every match starts from the same profile and name pool, so it replays alone with its seed.
    if (SaveManager* save = SaveManager::Instance()) save->SetLevel(rank);
    if (ProgressionManager* pm = ProgressionManager::Instance()) {
        pm->Road().ResetExperience();
        // The rewards up to that rank are claimed, so its bonuses come out of the crates.
        pm->Road().SetUnlockRank(rank);
    }
    Engine::Rng::Seed(seed);
    PilotNames::Reshuffle();
    // The idle driver is the human's seat with nobody at the controls.
    cm->m_autopilot = driver == Driver::Computer;
    cm->m_autoStart = true; // no intro or countdown: the match begins on the next frame
    if (GameManager* gm = GameManager::Instance()) gm->ChangeState(GameState::Game);
    if (LevelData* level = lm->GetLevel()) {
        out["mode"] = MatchRules::ForLevel(*level)->Name();
        // The match itself ends at the level's limit; the simulator waits a little longer so a
        // match that does not stop there shows as not ended.
        if (timeout <= 0.0) timeout = level->TimeLimit + CarsManager::c_EndDelay + 1.0;
    }

    app.RunUntil([cm] { return cm->IsStarted(); }, 5.0);
    std::vector<Record> records = TakeRecords(*cm);
    // --boss: straight on to the boss fight, the other cars leaping into its spawn.
    if (cm->m_forceBoss) {
        app.Frame(Engine::App::c_FrameDt);
        if (std::string err = cm->StartBossFight(); !err.empty()) {
            out["error"] = err;
            return out;
        }
    }
    const double start = Engine::Time::time;
    BossWatch boss;
    const bool ended = FollowMatch(app, *cm, *sm, records, start, timeout, boss);
    const double length = Engine::Time::time - start;
    BossManager* bm = BossManager::Instance();
    out["boss_fight"] = boss.start >= 0.0;
    out["boss_killed"] = boss.start >= 0.0 && bm && bm->BossKilled();
    out["boss_length"] = boss.start >= 0.0 ? Engine::Time::time - boss.start : 0.0;
    Boss* b = bm ? bm->CurrentBoss() : nullptr;
    out["boss_health"] = b ? static_cast<double>(b->Health()) : 0.0;
    RankRecords(*cm, records);
    if (auto* foot = dynamic_cast<FootArena*>(lm->GetArena())) {
        out["goals"] = foot->Goals();
        out["goals_credited"] = foot->CreditedGoals();
    }

    out["length"] = length;
    out["time_up"] = cm->TimeUp();
    out["ended"] = ended;
    out["player_position"] = cm->PlayerPosition();
    out["player_kills"] = cm->PlayerKills();
    Json cars = Json::MakeArray();
    for (auto& r : records) cars.push_back(CarResult(r, cm->Rules().FollowsTrack()));
    out["cars"] = cars;
    out["driver"] = DriverName(driver);
    return out;
}

// Lays out one match as text: a heading, a boss line if there was a fight, then one row per car by
// place.
std::string MatchSimulator::FormatTable(const Json& m) {
    std::string s = "level " + m["level"].AsString("") + "  mode " + m["mode"].AsString("") + "  seed " +
                    std::to_string(m["seed"].AsInt64()) + "  length " + Fixed(m["length"].AsDouble(), 1) + " s  " +
                    (m["ended"].AsBool() ? (m["time_up"].AsBool() ? "ended at the time limit" : "ended")
                                         : "NOT ENDED") +
                    "\n";
    if (m["boss_fight"].AsBool())
        s += "boss fight " + Fixed(m["boss_length"].AsDouble(), 1) + " s  " +
             (m["boss_killed"].AsBool() ? "boss killed"
                                        : "boss survived (health " + Fixed(m["boss_health"].AsDouble(), 1) + ")") +
             "\n";
    char line[512];
    // The widths here and in the row format below must stay equal, column by column, or the
    // headings drift from their values.
    std::snprintf(line, sizeof line, "%-4s %-20s %-6s %-6s %8s %5s %8s %5s %6s %9s %9s %6s %6s %5s  %s\n", "pos",
                  "name", "player", "out", "time_out", "kills", "exploded", "falls", "recov", "race_time", "best_lap",
                  "dealt", "taken", "bonus", "kills_by");
    s += line;
    std::vector<Json> cars = m["cars"].items();
    // Works on a copy, and the stable sort keeps cars with equal places in their recorded order.
    std::stable_sort(cars.begin(), cars.end(),
                     [](const Json& a, const Json& b) { return a["position"].AsInt() < b["position"].AsInt(); });
    for (const Json& c : cars) {
        std::string by;
        for (auto& [weapon, n] : c["kills_by"].members())
            by += (by.empty() ? "" : " ") + weapon + ":" + std::to_string(n.AsInt());
        const double out = c["time_out"].AsDouble();
        // Names are cut to 20 characters to hold the columns, while kills_by has no fixed width
        // and so comes last. The temporaries behind each c_str live until the call ends, so the
        // pointers are valid while it formats.
        std::snprintf(line, sizeof line, "%-4d %-20.20s %-6s %-6s %8s %5d %8d %5d %6d %9s %9s %6s %6s %5d  %s\n",
                      c["position"].AsInt(), c["name"].AsString("").c_str(), c["player"].AsBool() ? "yes" : "",
                      c["out"].AsString("").empty() ? "-" : c["out"].AsString("").c_str(),
                      out >= 0.0 ? Fixed(out, 1).c_str() : "-", c["kills"].AsInt(), c["explosions"].AsInt(),
                      c["falls"].AsInt(), c["recoveries"].AsInt(),
                      c["race_time"].AsDouble() > 0 ? Fixed(c["race_time"].AsDouble()).c_str() : "-",
                      c["best_lap"].AsDouble() > 0 ? Fixed(c["best_lap"].AsDouble()).c_str() : "-",
                      Fixed(c["damage_dealt"].AsDouble()).c_str(), Fixed(c["damage_taken"].AsDouble()).c_str(),
                      c["bonuses"].AsInt(), by.c_str());
        s += line;
    }
    return s;
}

std::string MatchSimulator::FormatSummary(const std::vector<Json>& matches) {
    int explosions = 0, falls = 0, finishes = 0, cars = 0, unfinished = 0, timeUps = 0;
    std::vector<double> lengths;
    // How long the player's car lasted, against how long the fights it survived ran: a car
    // lost early ends its match early, so the lengths alone hide it.
    double playerLife = 0.0;
    int playerMatches = 0;
    std::vector<double> survived;
    std::string level, driver;
    for (const Json& m : matches) {
        level = m["level"].AsString("");
        driver = m["driver"].AsString("computer");
        const double length = m["length"].AsDouble();
        lengths.push_back(length);
        if (!m["ended"].AsBool()) ++unfinished;
        if (m["time_up"].AsBool()) ++timeUps;
        for (const Json& c : m["cars"].items()) {
            ++cars;
            explosions += c["explosions"].AsInt();
            falls += c["falls"].AsInt();
            if (c["out"].AsString("") == "finish") ++finishes;
            if (c["player"].AsBool()) {
                const double out = c["time_out"].AsDouble();
                const bool lost = c["out"].AsString("") == "wreck" || c["out"].AsString("") == "fall";
                playerLife += lost ? out : length;
                ++playerMatches;
                if (!lost) survived.push_back(length);
            }
        }
    }
    const double lenMin = lengths.empty() ? 0.0 : *std::min_element(lengths.begin(), lengths.end());
    const double lenMax = lengths.empty() ? 0.0 : *std::max_element(lengths.begin(), lengths.end());
    char line[512];
    std::snprintf(line, sizeof line, "%-14s %7s %5s %10s %6s %8s %7s %7s %7s %7s %10s %7s %8s %8s %8s\n", "level",
                  "matches", "cars", "explosions", "falls", "finishes", "wreck%", "len_min", "len_med", "len_max",
                  "unfinished", "time_up", "player_s", "kept_med", "driver");
    std::string s = line;
    const int outs = explosions + falls;
    std::snprintf(line, sizeof line, "%-14.14s %7zu %5d %10d %6d %8d %7s %7s %7s %7s %10d %7d %8s %8s %8s\n",
                  level.c_str(), matches.size(), cars, explosions, falls, finishes,
                  outs ? Fixed(100.0 * explosions / outs, 0).c_str() : "-", Fixed(lenMin, 1).c_str(),
                  Fixed(Median(lengths), 1).c_str(), Fixed(lenMax, 1).c_str(), unfinished, timeUps,
                  playerMatches ? Fixed(playerLife / playerMatches, 1).c_str() : "-",
                  survived.empty() ? "-" : Fixed(Median(survived), 1).c_str(), driver.c_str());
    s += line;
    return s;
}

double MatchSimulator::Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The command line's options into o and rank; false (the fault said on stderr) on a bad one.
// Without --seed the simulator replays seed 1, so two runs compare.
bool MatchSimulator::ReadOptions(Engine::App& app, Options& o, int& rank) {
    o.level = app.Option("--level").value_or("");
    o.json = app.Flag("--json");
    o.summary = app.Flag("--summary");
    long long v = 0;
    if (auto m = app.Option("--matches")) {
        if (!ParseInt(*m, v) || v < 1 || v > 100000) {
            std::fprintf(stderr, "skidlark simulate: --matches takes a whole number from 1\n");
            return false;
        }
        o.matches = static_cast<int>(v);
    }
    if (auto t = app.Option("--timeout")) {
        if (!ParseInt(*t, v) || v < 1 || v > 86400) {
            std::fprintf(stderr, "skidlark simulate: --timeout takes a whole number of seconds from 1 to 86400\n");
            return false;
        }
        o.timeout = static_cast<double>(v);
    }
    if (auto rk = app.Option("--rank")) {
        if (!ParseInt(*rk, v) || v < 1 || v > 1000) {
            std::fprintf(stderr, "skidlark simulate: --rank takes a whole number from 1\n");
            return false;
        }
        rank = static_cast<int>(v);
    }
    if (auto d = app.Option("--driver")) {
        if (*d == "computer")
            o.driver = Driver::Computer;
        else if (*d == "idle")
            o.driver = Driver::Idle;
        else {
            std::fprintf(stderr, "skidlark simulate: --driver takes computer or idle, not '%s'\n", d->c_str());
            return false;
        }
    }
    if (!s_batchSeed.empty()) {
        char* end = nullptr;
        o.seed = std::strtoull(s_batchSeed.c_str(), &end, 10);
        if (*end || s_batchSeed[0] == '-') {
            std::fprintf(stderr, "skidlark simulate: --seed takes a whole number\n");
            return false;
        }
    }
    return true;
}

int MatchSimulator::Run(Engine::App& app) {
    // Nobody listens to a balancing run: no mixing on its clock.
    Engine::AudioDevice::Close();
    // Nor looks at it: the interface's sprites need their sizes, not their pixels.
    Engine::SpriteLibrary::SetKeepPixels(false);
    Engine::SkidMarks::SetLaid(false);
    Engine::ParticleSystem::SetShown(false);
    Engine::Canvas::SetLaidOutEachFrame(false);
    Car::SetWheelsTurned(false);
    // Nor reads its log back (no console): the last lines are enough.
    Engine::Log::SetKeep(256);
    LevelManager* lm = LevelManager::Instance();
    if (!lm) {
        std::fprintf(stderr, "skidlark simulate: the scene has no level manager\n");
        return 2;
    }
    lm->SortCatalogue(); // the catalogue order, before the first frame sorts it
    if (app.Flag("--list")) {
        for (auto& l : lm->Levels()) std::printf("%s\n", l->LevelId.c_str());
        return 0;
    }
    Options o;
    int rank = 3;
    if (!ReadOptions(app, o, rank)) return 2;
    if (o.level.empty() || !lm->GetLevelFromId(o.level)) {
        std::fprintf(stderr, "skidlark simulate: %s; the levels are:\n",
                     o.level.empty() ? "--level is missing" : ("unknown level '" + o.level + "'").c_str());
        for (auto& l : lm->Levels()) std::fprintf(stderr, "  %s\n", l->LevelId.c_str());
        return 2;
    }
    // The normal start-up first: loading, consent, the menu. Every match after the first
    // starts from a scene built afresh on the profile as it was before the first one
    // (SceneBuilding), so no match depends on the ones before it.
    auto startUp = [&app] {
        StateManager* sm = StateManager::Instance();
        app.RunUntil(
            [sm] { return sm && (sm->CurrentState() == StateId::Menu || sm->CurrentState() == StateId::Gdpr); }, 60.0);
    };
    startUp();
    ReleaseFreeMemory();
    o.boss = app.Flag("--boss");
    if (o.boss && !lm->GetLevelFromId(o.level)->HasBoss()) {
        std::fprintf(stderr, "skidlark simulate: --boss: level '%s' has no boss\n", o.level.c_str());
        return 2;
    }
    int rc = 0;
    std::vector<Json> all;
    for (int i = 0; i < o.matches && !Engine::Application::IsQuitting(); ++i) {
        if (i > 0) {
            if (int brc = app.RebuildWorld(c_StartUpSeed)) return brc;
            startUp();
            ReleaseFreeMemory();
        }
        // Each match's director is built afresh: --boss goes to every one of them.
        if (CarsManager* cm = CarsManager::Instance()) cm->m_forceBoss = o.boss;
        Json m = RunMatch(app, o.level, o.seed + static_cast<unsigned long long>(i), o.timeout, rank, o.driver);
        if (!m["ended"].AsBool()) rc = 1;
        if (o.json)
            std::printf("%s\n", m.Dump().c_str());
        else
            std::printf("%s\n", FormatTable(m).c_str());
        std::fflush(stdout);
        if (o.summary) all.push_back(std::move(m));
    }
    if (o.summary) std::printf("%s", FormatSummary(all).c_str());
    return rc;
}
