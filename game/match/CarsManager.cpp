/*
 * Runs one match from building its cars to handing over the result. Init clears the previous
 * match, takes its rules from the hosted level and builds the cars; BeginPlay sets up the cameras
 * and passes the start to the host, or calls StartGame itself when there is none. From then on
 * Update kills fallen cars, lets EndTest ask the rules whether the match is over, ranks the cars
 * and picks the audible engines; a decided match reaches EndMatch after a delay. The flags
 * m_inGame, m_started, m_ended and m_hasBoss carry the phase between these steps. Level, arena and
 * cameras are reached through the host on each call, so those queries give a neutral answer
 * without one.
 */
#include "game/match/CarsManager.h"

#include "engine/core/FieldTable.h"
#include "game/match/DamageRamp.h"
#include "game/match/PlayerMarker.h"

#include <algorithm>
#include <utility>

#include "engine/render/SkidMarks.h"
#include "game/audio/MusicManager.h"
#include "game/cars/CarSoundEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/bonuses/BonusManager.h"
#include "game/bonuses/Weapons.h"
#include "game/boss/Boss.h"
#include "game/cars/Car.h"
#include "game/core/ConstantKeys.h"
#include "game/core/Pool.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/core/TimeManager.h"
#include "game/drivers/RivalGrowth.h"
#include "game/drivers/IAPilot.h"
#include "game/drivers/Player.h"
#include "game/match/LevelData.h"
#include "game/match/Arena.h"
#include "game/match/CarRaceProgress.h"
#include "game/match/CarSpawner.h"
#include "game/progression/CarStats.h"
#include "game/progression/CarSticker.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/ProgressionManager.h"
#include "game/services/PilotNames.h"

REGISTER_COMPONENT(CarsManager)

using Engine::Log;

// The table is a function-local static, built on the first call and shared by later ones. Each
// entry ties a text name to a member, so a member can be renamed without touching its name.
const Engine::FieldTable& CarsManager::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("bossFightAvailable", &CarsManager::m_bossFightAvailable),
        Engine::Field("forceBoss", &CarsManager::m_forceBoss),
        Engine::Field("autopilot", &CarsManager::m_autopilot),
        Engine::Field("autoStart", &CarsManager::m_autoStart),
    };
    return table;
}

void CarsManager::Awake() {
    // An instance that is refused as the singleton stops here, so it neither creates a second skid
    // mark layer nor replaces the boss-hit hook.
    if (!RegisterSingleton()) return;
    // The match's tyre marks: one layer for every car, cleared with the match.
    Engine::GameObject* marks = gameObject()->world()->CreateObject("SkidMarks", transform());
    m_skidMarks.Reset(marks->AddComponent<Engine::SkidMarks>());
    // Weapons that touch the boss hurt it (the fight director owns the boss).
    WeaponHits::s_onBossHit = [](Engine::Collider* boss, float damage, bool flinch) {
        // The lambda captures nothing, so the static hook holds no pointer to this director and
        // does not depend on its lifetime.
        BossManager::HitBoss(boss, damage, flinch);
    };
}

Engine::SkidMarks* CarsManager::SkidMarks() const { return m_skidMarks.Get(); }

Car* CarsManager::PlayerCar() const { return m_playerCar.Get(); }

void CarsManager::ChooseEngineSounds() {
    // The player's car and the c_EngineSounds computer cars nearest to it play their loops.
    Car* player = m_playerCar.Get();
    // Holds squared distances: they sort in the same order as real ones and need no square root.
    std::vector<std::pair<float, CarSoundEngine*>> others;
    for (Car* c : GetCars()) {
        CarSoundEngine* se = c->GetSoundEngine();
        if (!se) continue;
        if (c == player) {
            se->SetEligibility(true);
            continue;
        }
        // Wrecked cars are silenced here and kept out of the list, so they do not use up one of
        // the limited slots. Without a player there is no reference point and every computer car
        // goes quiet.
        if (!player || !c->Alive()) {
            se->SetEligibility(false);
            continue;
        }
        glm::vec3 d = c->GetPosition() - player->GetPosition();
        others.emplace_back(glm::dot(d, d), se);
    }
    // Compares the distance alone; the default pair order would fall back to comparing pointers on
    // a tie.
    std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each listed car is told its state every time, not just the winners, so one that dropped back
    // loses its loop. With six living rivals, indices 0 to 3 get true, 4 and 5 get false.
    for (size_t i = 0; i < others.size(); ++i) others[i].second->SetEligibility(i < c_EngineSounds);
}

// An empty string means success. The call is also refused in the delay after an ordinary end,
// because EndTest has cleared m_inGame by then.
std::string CarsManager::StartBossFight() {
    const LevelData* level = CurrentLevel();
    if (!level || !level->HasBoss()) return "the level has no boss";
    if (!m_inGame) return "no match is being played";
    Car* player = m_playerCar.Get();
    if (!player || !player->Alive()) return "the player's car is out";
    // Cleared before the event and the host call: EndTest can then no longer decide this match,
    // and a repeated call is refused. No EndMatch is scheduled on this path, so m_ended stays
    // false.
    m_inGame = false;
    m_hasBoss = true;
    OnMatchDecided.Invoke();
    if (MatchHost* host = Host()) host->BossFightDue();
    return "";
}

void CarsManager::OnDestroy() {}

void CarsManager::SetHost(MatchHost* host, Engine::Component* owner) {
    // The raw pointer is used only while the owner's handle still resolves, so the two must be set
    // together.
    m_host = host;
    m_hostOwner.Reset(owner);
}

Arena* CarsManager::CurrentArena() const {
    MatchHost* h = Host();
    return h ? h->HostedArena() : nullptr;
}

const LevelData* CarsManager::CurrentLevel() const {
    MatchHost* h = Host();
    return h ? h->HostedLevel() : nullptr;
}

Engine::VirtualCamera* CarsManager::VirtualCamera(const std::string& name) const {
    MatchHost* h = Host();
    return h ? h->HostCamera(name) : nullptr;
}

// ------------------------------------------------------------------ the cars' context

std::optional<glm::vec3> CarsManager::BossPosition() const {
    BossManager* bm = BossManager::Instance();
    // No value outside a fight or once the boss is dead, which sends ArenaObjective back to the
    // arena's own objectives.
    if (!bm || !bm->InFight()) return std::nullopt;
    Boss* boss = bm->CurrentBoss();
    if (!boss || !boss->Alive()) return std::nullopt;
    return boss->transform()->position();
}

std::optional<glm::vec3> CarsManager::ArenaObjective(const Car& car) const {
    // In the boss fight the cars go for the boss.
    if (std::optional<glm::vec3> boss = BossPosition()) return boss;
    const Arena* a = CurrentArena();
    if (!a) return std::nullopt;
    // Counts slots of m_cars, including those whose car is gone, so a car keeps its index for the
    // whole match: the car in slot 2 still asks with 2 after the one in slot 1 is destroyed.
    int index = 0;
    for (const auto& h : m_cars) {
        if (h.Get() == &car) return a->ObjectiveFor(car.GetPosition(), index);
        ++index;
    }
    return std::nullopt;
}

bool CarsManager::IsHazard(const glm::vec3& position) const {
    const Arena* a = CurrentArena();
    return a && a->IsHazard(position);
}

std::optional<float> CarsManager::ArenaRadius() const {
    Arena* a = CurrentArena();
    if (a && a->UseRadius()) return a->Radius();
    return std::nullopt;
}

glm::vec3 CarsManager::RecoveryHeading(const glm::vec3& p) const {
    // A zero vector stands for "no heading": the rules do not follow a track, or there is no
    // arena. The closest point on the spline is a required output that is not used here.
    Arena* a = m_rules->FollowsTrack() ? CurrentArena() : nullptr;
    glm::vec3 closest;
    return a ? a->GetSplineTangent(p, closest) : glm::vec3(0.0f);
}

// m_track is a permanent member, so a null result is how callers learn that the current match has
// no track to follow.
const CarTrack* CarsManager::Track() const { return m_rules->FollowsTrack() && CurrentArena() ? &m_track : nullptr; }

Engine::Transform* CarsManager::LevelNode() const {
    MatchHost* h = Host();
    return h ? h->HostNode() : nullptr;
}

int CarsManager::RacePosition(const Car& car) const {
    // The player's place comes from the rules, a computer car's from its own progress component.
    // Both are kept at 1 or more, so a car not ranked yet reads as first rather than as 0.
    if (&car == m_playerCar.Get()) return std::max(1, PlayerPosition());
    auto* rp = car.gameObject()->GetComponent<CarRaceProgress>();
    return rp && rp->Rank() > 0 ? rp->Rank() : 1;
}

bool CarsManager::NearestCrate(const Car& car, float maxDistance, glm::vec3& at) const {
    BonusManager* bm = BonusManager::Instance();
    return bm && bm->NearestCrate(car.GetPosition(), maxDistance, at);
}

void CarsManager::CameraShake(float duration, float amplitude) {
    if (MatchHost* h = Host()) h->ShakeCamera(duration, amplitude);
}

Engine::Transform* CarsManager::ArenaNode() const {
    Arena* a = CurrentArena();
    return a ? a->transform() : nullptr;
}

float CarsManager::DamageRamp() const {
    ProgressionManager* pm = ProgressionManager::Instance();
    // Without progression settings damage is left unscaled. The ramp is measured from m_gameTime,
    // a real-time stamp, unlike MatchTime, which runs on game time.
    if (!pm) return 1.0f;
    // In a showdown the ramp is brought forward to its top.
    return Showdown() ? pm->Settings().DamageMultiplierPerPlayersLeft.max
                      : DamageRampAt(pm->Settings(), Engine::Time::realtimeSinceStartup - m_gameTime);
}

bool CarsManager::Showdown() const {
    int alive = 0;
    for (auto& h : m_cars)
        if (Car* c = h.Get(); c && c->Alive()) ++alive;
    // Only the end of a larger fight: a level built as a duel keeps its drivers' temper. A fight
    // still crowded late (past two thirds of its time limit) turns into one too, so that the
    // limit rarely has to decide it.
    const int last = m_rules->ShowdownCars();
    const LevelData* level = CurrentLevel();
    const bool late = level && level->TimeLimit > 0.0f && MatchTime() >= c_LateShowdownShare * level->TimeLimit;
    // A ShowdownCars of 0 turns showdowns off. Say it is 3 in an eight-car fight with a 90 s
    // limit: the showdown begins at three cars alive, or at 60 s with more. A match built with
    // three cars or fewer never qualifies, and neither does a lone survivor.
    return m_started && last > 0 && m_carCount > last && alive > 1 && (alive <= last || late);
}

bool CarsManager::Harmable(const Car& car) const {
    auto* race = car.gameObject()->GetComponent<CarRaceProgress>();
    // Only a finished race with at least one lap protects a car. Where the lap total is 0, or
    // there is no progress component, the car stays harmable whatever the finish flag says.
    return !(race && race->HasFinishedRace() && race->TotalLaps() > 0);
}

bool CarsManager::InPlay() const {
    StateManager* sm = StateManager::Instance();
    return sm && sm->Current() == GameState::Game;
}

std::optional<CarDriverTuning> CarsManager::DriverTuning() const {
    const LevelData* level = CurrentLevel();
    if (!level) return std::nullopt;
    return CarDriverTuning{level->OpponentsAgressivity, level->OpponentDrivingSkillRange};
}

void CarsManager::CarOut(Car& car, CarOutCause cause, Car* killer) {
    for (const CarOutRecord& r : m_outRecords)
        if (r.car.Get() == &car) return; // one record per car
    // Cars that leave in the same frame share the place of the cars that were in at its start.
    const long long frame = Engine::Time::frameCount;
    // The first record of a new frame restarts the count. Clean sets m_outFrame to -1 so that the
    // next match begins with a fresh count.
    if (frame != m_outFrame) {
        m_outFrame = frame;
        m_outThisFrame = 0;
    }
    CarOutRecord r;
    r.car.Reset(&car);
    r.killer.Reset(killer);
    r.cause = cause;
    r.time = MatchTime();
    // A finisher takes its race rank and does not add to m_outThisFrame, so it leaves the places
    // of cars wrecked in the same frame alone.
    if (cause == CarOutCause::Finish) {
        auto* rp = car.gameObject()->GetComponent<CarRaceProgress>();
        r.position = rp ? rp->Rank() : 0;
    } else {
        ++m_outThisFrame;
        int in = 0;
        for (auto& h : m_cars)
            if (Car* c = h.Get(); c && c->Alive()) ++in;
        // Adding back this frame's losses gives simultaneous losers the same number. With five
        // cars in and two lost together, each already reading as not alive when reported, the
        // first sees 4 + 1 and the second 3 + 2, so both pass 5 to the rules.
        r.position = m_rules->OutPosition(in + m_outThisFrame);
    }
    // Only wrecks credited to the player count, not falls or finishes. The garage's tally needs
    // the progression manager; the match's own tally, which Init zeroes, goes up without it.
    if (cause == CarOutCause::Wreck && killer && killer->IsPlayer()) {
        if (ProgressionManager* pm = ProgressionManager::Instance()) pm->Garage().AddPlayerKill();
        ++m_playerKills;
    }
    m_outRecords.push_back(r);
    // The record is stored before the event, so a listener reading OutRecords already finds it.
    // The argument refers into the vector, which later records can reallocate: a listener must
    // copy what it keeps.
    OnCarOut.Invoke(m_outRecords.back());
}

float CarsManager::GetGroundHeight(const glm::vec3& position) { return Car::RaycastGroundHeight(position); }

// Returns a separate list of the cars that still exist, so callers can loop over it whatever
// happens to m_cars. Positions in it can differ from the slots of m_cars once a car is gone.
std::vector<Car*> CarsManager::GetCars() const {
    std::vector<Car*> out;
    for (auto& h : m_cars)
        if (Car* c = h.Get()) out.push_back(c);
    return out;
}

int CarsManager::CarsAlive() const {
    int n = 0;
    for (auto& h : m_cars)
        if (Car* c = h.Get(); c && c->Alive()) ++n;
    // Never below 1, even with every car wrecked, so a place derived from it is never 0.
    return std::max(1, n);
}

int CarsManager::PlayerPosition() const { return m_rules->PlayerPosition(m_playerCar.Get(), m_playerPosition); }

std::vector<CarStanding> CarsManager::Standings() const {
    std::vector<CarStanding> out;
    for (Car* c : GetCars()) {
        CarStanding s;
        s.car = c;
        // Only cars that dropped out get their place from a record. Finishers and cars still in
        // are passed on unplaced, and FinalStandings completes the list.
        for (const CarOutRecord& r : m_outRecords)
            if (r.car.Get() == c && r.cause != CarOutCause::Finish) {
                s.out = true;
                s.position = r.position;
            }
        out.push_back(s);
    }
    m_rules->FinalStandings(out);
    return out;
}

double CarsManager::MatchTime() const { return m_started ? Engine::Time::time - m_startGameTime : 0.0; }

CarStats* CarsManager::GetCarStatsFromId(const std::string& id) const {
    InventoryManager* inv = InventoryManager::Instance();
    // An id that names some other kind of item gives null through the cast, the same as a missing
    // inventory.
    return inv ? dynamic_cast<CarStats*>(inv->GetItem(id)) : nullptr;
}

Car* CarsManager::GetClosestCar(const Car* car, float& distance) const {
    Car* best = nullptr;
    float bestD = std::numeric_limits<float>::max();
    if (car)
        for (auto& h : m_cars) {
            Car* c = h.Get();
            if (!c || c == car || !c->Alive()) continue;
            glm::vec3 d = c->GetPosition() - car->GetPosition();
            float dd = glm::dot(d, d);
            if (dd < bestD) {
                bestD = dd;
                best = c;
            }
        }
    // With no other living car the result is null and the distance is the root of the largest
    // float, about 1.8e19, so a plain "closer than" test fails as it should.
    distance = std::sqrt(bestD);
    return best;
}

void CarsManager::KillCar(Car* car) {
    if (car) car->Kill();
}

void CarsManager::SetStats(Car* car, const CarStats& profile, int speedLevel, int steerLevel, int strengthLevel) {
    ProgressionManager* pm = ProgressionManager::Instance();
    if (!car || !pm) return;
    auto v = pm->Garage().GetDrivingValues(profile, speedLevel, steerLevel, strengthLevel, m_rules->FollowsTrack());
    // Scales the local copy of the driving values, so the level's factor applies to this match
    // only and to the player's and computer cars alike.
    if (const LevelData* level = CurrentLevel()) v.damageMultiplier *= level->DamageMultiplier;
    car->InitStats(v.maxVelocity, v.acceleration, v.steering, v.damageMultiplier, v.weight);
}

void CarsManager::Init() {
    Clean();
    const LevelData* level = CurrentLevel();
    // The rules must be in place before BuildCars, since placing cars and computing their stats
    // both consult m_rules. It is never null: without a level the fight rules apply.
    m_rules = level ? std::shared_ptr<const MatchRules>(MatchRules::ForLevel(*level)) : std::make_shared<FightRules>();
    BuildCars();
    // Read after the build, which may have lowered the count. The player starts in last place, 8
    // of 8 for instance, and EndTest improves it as cars drop out.
    m_playerPosition = m_carCount;
    m_playerKills = 0;
    m_playerDistances.clear();
    m_playerDistances.reserve(m_cars.size());
    for (Car* c : GetCars()) c->Reset();
    StopAllRoutines();
    if (m_autoStart && !m_cars.empty()) StartRoutine(AutoStart());
}

Engine::Routine CarsManager::AutoStart() {
    // One frame, so every car has run its own first-frame set-up before it starts.
    co_await Engine::NextFrame();
    BeginPlay();
}

bool CarsManager::BeginPlay() {
    if (m_started || m_cars.empty()) return false;
    if (Car* car = GetPlayerCar()) {
        if (Player* player = car->gameObject()->GetComponent<Player>())
            player->SetupCameras();
        else
            Player::AimMatchCameras(car); // a computer drives the player's car (--autopilot)
        car->Startup();                   // the engine-start shake
    }
    // ... and what its countdown does when it ends: the match's music.
    if (MusicManager* music = MusicManager::Instance()) music->PlayGameLoop(0.2f, 0.5f);
    // The arena's fly-over and the countdown were the in-game view's, before this call.
    if (MatchHost* host = Host()) {
        // The play camera is chosen by the rules and switched to before the host starts play.
        host->SwitchCamera(m_rules->CameraName());
        host->StartPlay(*this);
    } else {
        // With no host to pass the start to, the director starts its cars and clocks itself.
        StartGame();
    }
    return true;
}

void CarsManager::Clean() {
    Pool* pool = Pool::Instance();
    for (auto& h : m_cars)
        if (Car* c = h.Get()) {
            // Weapons riding on a car (a hammer) go back to the pool, not down with the car.
            if (pool)
                for (Poolable* p : c->gameObject()->GetComponentsInChildren<Poolable>(true)) pool->PoolObject(p);
            Engine::Component::Destroy(c->gameObject());
        }
    // The finish callbacks capture this director and belong to the old cars, so they are dropped
    // along with them.
    m_finishSubs.clear();
    m_outRecords.clear();
    m_outFrame = -1;
    m_outThisFrame = 0;
    StopAllRoutines();
    m_cars.clear();
    m_playerCar.Reset();
    if (Engine::SkidMarks* marks = m_skidMarks.Get()) marks->Clear();
    // A match cleared within the delay after its decision still has EndMatch pending; left alone,
    // it would end the next match.
    CancelInvoke("EndMatch");
    m_inGame = false;
    m_started = false;
    m_ended = false;
    m_hasBoss = false;
    m_timeUp = false;
}

void CarsManager::StartGame() {
    for (Car* c : GetCars()) c->StartGame();
    // Two clocks are stamped: real time for the damage ramp and game time for MatchTime and
    // whatever compares with the time limit.
    m_gameTime = Engine::Time::realtimeSinceStartup;
    m_startGameTime = Engine::Time::time;
    m_inGame = true;
    m_started = true;
}

// Null means the car could not be built, but stats may already be filled in by then. Callers must
// test the returned car, not stats.
Car* CarsManager::SpawnCar(const std::string& carId, CarStats*& stats) {
    stats = GetCarStatsFromId(carId);
    if (!stats) {
        Log::Error("[CarsManager] Not a car : " + carId);
        return nullptr;
    }
    if (stats->Template.empty() || !Engine::Templates::Exists(stats->Template)) {
        Log::Error("[CarsManager] Car " + carId + " has no template '" + stats->Template + "'");
        return nullptr;
    }
    try {
        Car* car = Car::Spawn(stats->Template, transform());
        if (car) car->SetContext(&m_carContext); // before a driver is added: drivers read it when built
        // BuildPlayerCar and DressComputerCar use this component without a null check, so a
        // template lacking one gets it here.
        if (car && !car->gameObject()->GetComponent<CarRaceProgress>())
            car->gameObject()->AddComponent<CarRaceProgress>();
        return car;
    } catch (const Engine::ContentError& e) {
        // A template that fails to build becomes a null result, which lets the callers try another
        // car instead of abandoning the match.
        Log::Error(std::string("[CarsManager] Car does not build: ") + e.what());
        return nullptr;
    }
}

void CarsManager::PlaceCar(Car* car, CarSpawner* spawner) {
    glm::vec3 look(0.0f);
    glm::vec3 pos = m_rules->SpawnPoint(spawner, look);
    float h = GetGroundHeight(pos);
    if (std::isinf(h)) {
        // No ground 100 above to 100 below: keep the spawner's height instead of sending the
        // car to minus infinity.
        Log::Warning("[CarsManager] No ground under a spawn point; the car starts at the spawner's height");
    } else {
        pos.y = h;
    }
    car->SetStartPosition(pos, look);
}

void CarsManager::BuildCars() {
    const LevelData* level = CurrentLevel();
    Arena* arena = CurrentArena();
    // With a zero count and m_cars left empty, BeginPlay refuses to start.
    if (!level || !arena || !ProgressionManager::Instance()) {
        Log::Error("[CarsManager] No level to build the cars of");
        m_carCount = 0;
        return;
    }
    CarSpawner* spawner = arena->GetCarSpawner();
    // OpponentsCount is the size of the whole field, player included: 8 gives the player's car at
    // n = 0 and seven computer cars.
    m_carCount = level->OpponentsCount;
    if (spawner) spawner->Init(m_carCount);
    const int checkpoints = arena->CheckpointsCount();

    // Built, and thereby placed, ahead of the computer cars, because the spawner's first point is
    // meant for the player.
    Car* player = BuildPlayerCar(*level, checkpoints);
    if (!player) {
        m_carCount = 0;
        return;
    }
    for (int n = 0; n < m_carCount; ++n) {
        Car* car = n == 0 ? player : BuildComputerCar(*level, checkpoints, n);
        // BuildComputerCar has already lowered m_carCount to the cars that exist, so the match
        // goes on with those.
        if (!car) break;
        m_cars.emplace_back(car);
        if (auto* rp = car->gameObject()->GetComponent<CarRaceProgress>()) {
            // The callback keeps a handle rather than the pointer, so a finish reported after the
            // car is destroyed does nothing.
            Engine::Handle<Car> h(car);
            m_finishSubs.push_back(rp->OnRaceFinished.Subscribe([this, h] {
                if (Car* c = h.Get()) CarOut(*c, CarOutCause::Finish, nullptr);
            }));
        }
    }
}

// The player's own car: the equipped one (the default car when it does not build), its
// driver (a computer one on autopilot), paint, sticker and upgrades. Placed with the others.
Car* CarsManager::BuildPlayerCar(const LevelData& level, int checkpoints) {
    ProgressionManager* pm = ProgressionManager::Instance();
    const GeneralSettings& settings = pm->Settings();
    std::string playerId = pm->Garage().GetEquipedCar();
    CarStats* playerStats = nullptr;
    Car* player = SpawnCar(playerId, playerStats);
    // The default car is tried only when it differs from the equipped one; repeating the same id
    // would just fail again.
    if (!player && playerId != pm->m_defaultCar) player = SpawnCar(pm->m_defaultCar, playerStats);
    if (!player) {
        Log::Error("[CarsManager] The player's car does not build; no match");
        return nullptr;
    }
    // The comparison is strict: with NoDeathMaxRank at 3, rank 3 still gives false and rank 4 is
    // the first to give true.
    const bool canDie = pm->Road().GetRank() > settings.NoDeathMaxRank;
    if (m_autopilot) {
        auto* pilot = player->gameObject()->AddComponent<IAPilot>();
        pilot->m_autopilot = true;
        player->SetPlayer(true, canDie);
        pilot->Setup();
        pilot->SetLogin(pm->Profile().GetPlayerName());
    } else {
        auto* pilot = player->gameObject()->AddComponent<Player>();
        pilot->m_noDeathMaxRank = settings.NoDeathMaxRank;
        player->SetPlayer(true, canDie);
        pilot->SetLogin(pm->Profile().GetPlayerName());
    }
    CarSticker* sticker = pm->Garage().GetCarSticker();
    player->SetColor(pm->Garage().GetColor(), sticker ? sticker->Decal : "", true);
    auto* progress = player->gameObject()->GetComponent<CarRaceProgress>();
    progress->InitRace(checkpoints, level.RaceLaps, level.LevelId);
    // Taken from the car that was really built, not from playerId, so after a fallback the
    // upgrades looked up are the default car's own.
    const std::string statsId = playerStats->Id;
    // Level bonuses are added to the upgrade levels before these become driving values: a speed
    // level of 4 with a bonus of 2 is computed as level 6.
    SetStats(player, *playerStats, pm->Garage().GetSpeed(statsId) + level.SpeedBonus,
             pm->Garage().GetSteer(statsId) + level.SteerBonus,
             pm->Garage().GetStrength(statsId) + level.StrengthBonus);
    m_playerCar.Reset(player);
    PlaceCar(player, CurrentArena()->GetCarSpawner());
    PlayerMarker::Attach(player);
    return player;
}

// The index-th computer car, drawn from the level's list and placed; nullptr (and fewer
// cars in the match) when none of the list builds.
Car* CarsManager::BuildComputerCar(const LevelData& level, int checkpoints, int index) {
    Car* car = nullptr;
    CarStats* stats = nullptr;
    // An id that does not build is skipped for the next one of the list, so a bad entry
    // costs variety, not a car.
    const auto& list = level.OpponentsCars;
    int start = list.empty() ? 0 : Engine::Rng::Range(0, static_cast<int>(list.size()));
    // Walks the whole list once from a random start, wrapping at the end: with three entries and
    // start 2 it tries 2, 0, 1. Each car draws afresh, so several cars can share an id.
    for (size_t k = 0; k < list.size() && !car; ++k)
        car = SpawnCar(list[(static_cast<size_t>(start) + k) % list.size()], stats);
    if (!car) {
        Log::Error("[CarsManager] No computer car of " + level.LevelId + " builds; the match has fewer cars");
        // Indices 0 to index - 1 are built, the player's among them, so index is the true number
        // of cars: a failure at 5 leaves five.
        m_carCount = index;
        return nullptr;
    }
    // Placed only once a car exists, so ids that fail to build use up no start point.
    PlaceCar(car, CurrentArena()->GetCarSpawner());
    DressComputerCar(car, *stats, level, checkpoints);
    return car;
}

glm::vec4 CarsManager::RivalColor(const std::vector<glm::vec4>& palette, const glm::vec4& playerColor) {
    // Only colours that cannot be taken for the player's: the player's car is the one
    // of its colour on the track.
    std::vector<size_t> allowed;
    for (size_t i = 0; i < palette.size(); ++i) {
        glm::vec3 d = glm::vec3(palette[i]) - glm::vec3(playerColor);
        // Both sides are squared, so the threshold is 0.09, and alpha is ignored. Against a
        // player's (1, 0, 0), the colour (0.9, 0.1, 0) scores 0.02 and is dropped, while (0, 0, 1)
        // scores 2 and is kept.
        if (glm::dot(d, d) > c_RivalColorDistance * c_RivalColorDistance) allowed.push_back(i);
    }
    // An empty palette ends up here as well. A player's (1, 0, 0) gives (0, 1, 1).
    if (allowed.empty()) {
        // A palette of near-copies of the player's colour: its negative stands apart.
        return glm::vec4(glm::vec3(1.0f) - glm::vec3(playerColor), 1.0f);
    }
    // The draw is over the kept entries, whose stored indices lead back into the palette, so each
    // remaining colour is equally likely.
    return palette[allowed[static_cast<size_t>(Engine::Rng::Range(0, static_cast<int>(allowed.size())))]];
}

// A computer car's paint and sticker, driver, race and stats (the level's extra points
// spread at random).
void CarsManager::DressComputerCar(Car* car, const CarStats& stats, const LevelData& level, int checkpoints) {
    ProgressionManager* pm = ProgressionManager::Instance();
    std::vector<InventoryItem*> stickers;
    if (InventoryManager* inv = InventoryManager::Instance()) stickers = inv->GetItems("sticker");
    const auto& colors = pm->Garage().CarColors();
    std::string decal;
    // About one car in four gets a sticker. The empty test protects the index draw that follows.
    if (Engine::Rng::Value() > 0.75f && !stickers.empty()) {
        auto* st = dynamic_cast<CarSticker*>(
            stickers[static_cast<size_t>(Engine::Rng::Range(0, static_cast<int>(stickers.size())))]);
        if (st) decal = st->Decal;
    }
    glm::vec4 color = RivalColor(colors, pm->Garage().GetColor());
    car->SetColor(color, decal, true);
    auto* pilot = car->gameObject()->AddComponent<IAPilot>();
    pilot->SetLogin(PilotNames::GetNickName());
    pilot->SetCanDrive(level.OpponentsCanMove);
    car->gameObject()->GetComponent<CarRaceProgress>()->InitRace(checkpoints, level.RaceLaps, level.LevelId);
    // Local copies, because the stats object describes the car model and must not pick up one
    // driver's extra points.
    int speed = stats.BaseSpeed, steer = stats.BaseSteer, strength = stats.BaseStrength;
    int extra = level.OpponentsExtraStats.value() + RivalGrowth::ExtraStats(pm->Road().GetRank());
    // Each point goes to one of the three stats at random, so the split varies but the sum does
    // not: 5 points may land as 2, 1 and 2. A total of zero or less leaves the base values.
    for (int e = 0; e < extra; ++e) {
        int which = Engine::Rng::Range(0, 3);
        if (which == 0)
            ++speed;
        else if (which == 1)
            ++steer;
        else
            ++strength;
    }
    SetStats(car, stats, speed, steer, strength);
}

void CarsManager::Update() {
    StateManager* sm = StateManager::Instance();
    // Without a state manager the state is None: no falls are punished and no end is tested,
    // though ranking and sounds still run.
    const GameState state = sm ? sm->Current() : GameState::None;
    if (state == GameState::Game || state == GameState::BossFight)
        for (Car* c : GetCars())
            if (c->Alive() && c->GetPosition().y < c_FallHeight) c->Kill();
    // Comes after the fall check, so a car that has just fallen is already out of the count. The
    // end is not tested in the BossFight state, although falls still kill there.
    if (m_inGame && state == GameState::Game) EndTest();
    if (!m_cars.empty()) m_rules->RankCars(m_cars, CurrentArena());
    ChooseEngineSounds();
}

void CarsManager::EndTest() {
    int p = 0, c = 0;
    for (Car* car : GetCars()) {
        if (!car->Alive()) continue;
        if (car->IsPlayer())
            ++p;
        else
            ++c;
    }
    // Updated only while the player lives, so a wrecked player keeps the last place held: out
    // while four cars were in, the player stays at 4.
    if (p > 0) m_playerPosition = CarsAlive();
    MatchTally tally{p, c, false, false};
    if (const LevelData* level = CurrentLevel()) tally.timeUp = MatchTime() >= level->TimeLimit;
    if (Car* pc = m_playerCar.Get())
        if (auto* rp = pc->gameObject()->GetComponent<CarRaceProgress>()) tally.playerFinished = rp->HasFinishedRace();
    if (!m_rules->IsOver(tally)) return;
    // Makes the decision final: Update stops calling EndTest, so the event and the delayed end
    // happen once per match.
    m_inGame = false;
    m_timeUp = tally.timeUp;
    if (m_timeUp) Log::Info("[CarsManager] Time is up: the match ends as it stands");
    if (TimeManager* tm = TimeManager::Instance()) tm->SlowMo(1.0f, 0.2f);
    // Settled before the event is raised, so listeners can already read HasBoss.
    m_hasBoss = DecideBoss(p, c);
    OnMatchDecided.Invoke();
    // The name must match the one Clean passes to CancelInvoke.
    Invoke("EndMatch", c_EndDelay, [this] { EndMatch(); });
}

bool CarsManager::DecideBoss(int p, int c) {
    // A boss needs a living player and no living rival, so a match stopped by the clock with
    // rivals left never leads to one.
    if (c != 0 || p == 0) return false;
    const LevelData* level = CurrentLevel();
    ProgressionManager* pm = ProgressionManager::Instance();
    if (!level || !level->HasBoss()) return false;
    // Forcing skips the rank and chance tests below, but not the conditions above.
    if (m_forceBoss) {
        Log::Info("[CarsManager] Boss fight forced on " + level->LevelId);
        return true;
    }
    if (!pm) return false;
    // The offset counts from the rank that unlocks the level: unlocked at 4 with an offset of 2,
    // the boss needs rank 6.
    if (pm->Road().GetRank() < pm->Road().GetContentUnlockRank(level->LevelId) + level->BossUnlockRankOffset)
        return false;
    SaveManager* save = SaveManager::Instance();
    bool beaten = save && save->GetBool(ConstantKeys::PP_DefeatedBoss + level->LevelId, false);
    // Until this level's boss has been beaten the rate is 1, so it appears on every qualifying
    // win; afterwards a rate of 0.3 means roughly three wins in ten. Without a save manager it
    // counts as unbeaten.
    float rate = beaten ? level->BossAppearanceRate : 1.0f;
    bool boss = Engine::Rng::Value() <= rate;
    if (boss) Log::Info("[CarsManager] Boss fight decided on " + level->LevelId);
    return boss;
}

void CarsManager::EndMatch() {
    MatchHost* host = Host();
    // The boss path returns before EndGame and m_ended, so the cars are not shut down and the host
    // is not told that the match is over.
    if (m_hasBoss && m_bossFightAvailable) {
        if (host) host->BossFightDue();
        return;
    }
    for (Car* c : GetCars()) c->EndGame();
    // Set before the host is called, so Ended already reads true inside MatchOver.
    m_ended = true;
    if (host) host->MatchOver();
}

std::string CarsManager::PlayCameraName() const { return m_rules->CameraName(); }

Car* CarsManager::ClosestCar(const Car& car, float& distance) const { return GetClosestCar(&car, distance); }
