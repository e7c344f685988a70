#include "game/match/CarsManager.h"
#include "game/camera/CameraManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/cars/Car.h"
#include "game/cars/CarLinks.h"
#include "game/core/ConstantKeys.h"
#include "game/core/SaveManager.h"
#include "game/core/StateManager.h"
#include "game/core/TimeManager.h"
#include "game/drivers/IAPilot.h"
#include "game/flow/GameManager.h"
#include "game/drivers/Player.h"
#include "game/flow/LevelManager.h"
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

void CarsManager::Deserialize(const Engine::Fields& f) {
    SingletonMB<CarsManager>::Deserialize(f);
    f.Get("m_bossFightAvailable", m_bossFightAvailable);
    f.Get("m_autopilot", m_autopilot);
    f.Get("m_autoStart", m_autoStart);
}

void CarsManager::Awake() {
    if (!RegisterSingleton()) return;
    // The cars reach the match and the level through these links.
    CarLinks::carsAlive = [] {
        CarsManager* cm = CarsManager::Instance();
        return cm ? cm->CarsAlive() : 1;
    };
    CarLinks::groundHeight = [](const glm::vec3& p) { return GetGroundHeight(p); };
    CarLinks::isRaceLevel = [] {
        LevelManager* lm = LevelManager::Instance();
        return lm && lm->IsRaceLevel();
    };
    CarLinks::splineTangent = [](const glm::vec3& p) {
        LevelManager* lm = LevelManager::Instance();
        Arena* a = lm ? lm->GetArena() : nullptr;
        glm::vec3 closest;
        return a ? a->GetSplineTangent(p, closest) : glm::vec3(0.0f);
    };
    CarLinks::levelNode = []() -> Engine::Transform* {
        LevelManager* lm = LevelManager::Instance();
        return lm ? lm->transform() : nullptr;
    };
}

void CarsManager::OnDestroy() {
    if (_instance.Get() == this) CarLinks::Reset();
}

float CarsManager::GetGroundHeight(const glm::vec3& position) { return Car::RaycastGroundHeight(position); }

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
    return std::max(1, n);
}

int CarsManager::PlayerPosition() const {
    if (m_raceMode)
        if (Car* p = m_playerCar.Get())
            if (auto* rp = p->gameObject()->GetComponent<CarRaceProgress>()) return rp->Rank();
    return m_playerPosition;
}

double CarsManager::MatchTime() const { return m_started ? Engine::Time::time - m_startGameTime : 0.0; }

CarStats* CarsManager::GetCarStatsFromId(const std::string& id) const {
    InventoryManager* inv = InventoryManager::Instance();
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
    distance = std::sqrt(bestD);
    return best;
}

void CarsManager::KillCar(Car* car) {
    if (car) car->Kill();
}

void CarsManager::SetStats(Car* car, const CarStats& profile, int speedLevel, int steerLevel, int strengthLevel) {
    ProgressionManager* pm = ProgressionManager::Instance();
    if (!car || !pm) return;
    auto v = pm->GetDrivingValues(profile, speedLevel, steerLevel, strengthLevel, m_raceMode);
    car->InitStats(v.maxVelocity, v.acceleration, v.steering, v.damageMultiplier, v.weight);
}

void CarsManager::Init() {
    Clean();
    LevelManager* lm = LevelManager::Instance();
    LevelData* level = lm ? lm->GetLevel() : nullptr;
    m_raceMode = level && level->RaceMode;
    BuildCars();
    m_killSub = Car::OnPlayerKilledCar.Subscribe([this](bool close) { OnPlayerKilledCar(close); });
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
    if (m_started) co_return;
    // What the in-game view does when the match opens: the match cameras on the player's car.
    if (Car* car = GetPlayerCar()) {
        if (Player* player = car->gameObject()->GetComponent<Player>())
            player->SetupCameras();
        else
            Player::AimMatchCameras(car); // a computer drives the player's car (--autopilot)
    }
    if (CameraManager* cams = CameraManager::Instance()) {
        LevelManager* lm = LevelManager::Instance();
        cams->SwitchToVirtualCamera(lm && lm->IsRaceLevel() ? "RaceCamera" : "GameCamera");
    }
    if (GameManager* gm = GameManager::Instance())
        gm->StartGame();
    else
        StartGame();
    if (LevelManager* lm = LevelManager::Instance()) lm->StartGame();
}

void CarsManager::Clean() {
    for (auto& h : m_cars)
        if (Car* c = h.Get()) Engine::Component::Destroy(c->gameObject());
    m_killSub.Reset();
    StopAllRoutines();
    m_cars.clear();
    m_playerCar.Reset();
    CancelInvoke("EndMatch");
    m_inGame = false;
    m_started = false;
    m_ended = false;
    m_hasBoss = false;
}

void CarsManager::StartGame() {
    for (Car* c : GetCars()) c->StartGame();
    m_gameTime = Engine::Time::realtimeSinceStartup;
    m_startGameTime = Engine::Time::time;
    if (ProgressionManager* pm = ProgressionManager::Instance()) pm->SetMatchStartTime(m_gameTime);
    m_inGame = true;
    m_started = true;
}

void CarsManager::OnPlayerKilledCar(bool) {
    if (ProgressionManager* pm = ProgressionManager::Instance()) pm->AddPlayerKill();
    ++m_playerKills;
}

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
        if (car && !car->gameObject()->GetComponent<CarRaceProgress>()) car->gameObject()->AddComponent<CarRaceProgress>();
        return car;
    } catch (const Engine::ContentError& e) {
        Log::Error(std::string("[CarsManager] Car does not build: ") + e.what());
        return nullptr;
    }
}

void CarsManager::PlaceCar(Car* car, CarSpawner* spawner) {
    glm::vec3 look(0.0f);
    glm::vec3 pos = spawner ? spawner->NextPosition(look) : glm::vec3(0.0f);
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
    LevelManager* lm = LevelManager::Instance();
    LevelData* level = lm ? lm->GetLevel() : nullptr;
    Arena* arena = lm ? lm->GetArena() : nullptr;
    ProgressionManager* pm = ProgressionManager::Instance();
    if (!level || !arena || !pm) {
        Log::Error("[CarsManager] No level to build the cars of");
        m_carCount = 0;
        return;
    }
    CarSpawner* spawner = arena->GetCarSpawner();
    m_carCount = level->OpponentsCount;
    if (spawner) spawner->Init(m_carCount);
    const int checkpoints = arena->CheckpointsCount();
    const GeneralSettings& settings = pm->Settings();

    // The player's car.
    std::string playerId = pm->GetEquipedCar();
    CarStats* playerStats = nullptr;
    Car* player = SpawnCar(playerId, playerStats);
    if (!player && playerId != pm->m_defaultCar) player = SpawnCar(pm->m_defaultCar, playerStats);
    if (!player) {
        Log::Error("[CarsManager] The player's car does not build; no match");
        m_carCount = 0;
        return;
    }
    const bool canDie = pm->GetRank() > settings.NoDeathMaxRank;
    if (m_autopilot) {
        auto* pilot = player->gameObject()->AddComponent<IAPilot>();
        pilot->m_autopilot = true;
        player->SetPlayer(true, canDie);
        pilot->Setup();
        pilot->SetLogin(pm->GetPlayerName());
    } else {
        auto* pilot = player->gameObject()->AddComponent<Player>();
        pilot->m_noDeathMaxRank = settings.NoDeathMaxRank;
        player->SetPlayer(true, canDie);
        pilot->SetLogin(pm->GetPlayerName());
    }
    CarSticker* sticker = pm->GetCarSticker();
    player->SetColor(pm->GetColor(), sticker ? sticker->Decal : "", true);
    auto* progress = player->gameObject()->GetComponent<CarRaceProgress>();
    progress->InitRace(checkpoints, level->RaceLaps);
    const std::string statsId = playerStats->Id;
    SetStats(player, *playerStats, pm->GetSpeed(statsId) + level->SpeedBonus, pm->GetSteer(statsId) + level->SteerBonus,
             pm->GetStrength(statsId) + level->StrengthBonus);
    m_playerCar.Reset(player);

    std::vector<InventoryItem*> stickers;
    if (InventoryManager* inv = InventoryManager::Instance()) stickers = inv->GetItems("sticker");
    const auto& colors = pm->CarColors();

    for (int n = 0; n < m_carCount; ++n) {
        Car* car = player;
        CarStats* stats = playerStats;
        if (n > 0) {
            car = nullptr;
            // An id that does not build is skipped for the next one of the list, so a bad
            // entry costs variety, not a car.
            const auto& list = level->OpponentsCars;
            int start = list.empty() ? 0 : Engine::Rng::Range(0, static_cast<int>(list.size()));
            for (size_t k = 0; k < list.size() && !car; ++k)
                car = SpawnCar(list[(static_cast<size_t>(start) + k) % list.size()], stats);
            if (!car) {
                Log::Error("[CarsManager] No computer car of " + level->LevelId + " builds; the match has fewer cars");
                m_carCount = n;
                break;
            }
        }
        PlaceCar(car, spawner);
        if (n > 0) {
            std::string decal;
            if (Engine::Rng::Value() > 0.75f && !stickers.empty()) {
                auto* st = dynamic_cast<CarSticker*>(stickers[static_cast<size_t>(
                    Engine::Rng::Range(0, static_cast<int>(stickers.size())))]);
                if (st) decal = st->Decal;
            }
            glm::vec4 color = colors.empty() ? glm::vec4(1.0f)
                                             : colors[static_cast<size_t>(Engine::Rng::Range(0, static_cast<int>(colors.size())))];
            car->SetColor(color, decal, true);
            auto* pilot = car->gameObject()->AddComponent<IAPilot>();
            pilot->SetLogin(PilotNames::GetNickName());
            pilot->SetCanDrive(level->OpponentsCanMove);
            car->gameObject()->GetComponent<CarRaceProgress>()->InitRace(checkpoints, level->RaceLaps);
            int speed = stats->BaseSpeed, steer = stats->BaseSteer, strength = stats->BaseStrength;
            int extra = level->OpponentsExtraStats.value();
            for (int e = 0; e < extra; ++e) {
                int which = Engine::Rng::Range(0, 3);
                if (which == 0)
                    ++speed;
                else if (which == 1)
                    ++steer;
                else
                    ++strength;
            }
            SetStats(car, *stats, speed, steer, strength);
        }
        m_cars.emplace_back(car);
    }
}

void CarsManager::Update() {
    StateManager* sm = StateManager::Instance();
    const std::string state = sm ? sm->CurrentState() : "";
    if (state == StateId::Game || state == StateId::BossFight)
        for (Car* c : GetCars())
            if (c->Alive() && c->GetPosition().y < c_FallHeight) c->Kill();
    if (m_inGame && state == StateId::Game) EndTest();
    if (m_raceMode && !m_cars.empty()) RacePositions();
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
    if (p > 0) m_playerPosition = CarsAlive();
    bool over = p == 0;
    if (!m_raceMode && c == 0) over = true;
    if (m_raceMode)
        if (Car* pc = m_playerCar.Get())
            if (auto* rp = pc->gameObject()->GetComponent<CarRaceProgress>(); rp && rp->HasFinishedRace()) over = true;
    if (!over) return;
    m_inGame = false;
    if (TimeManager* tm = TimeManager::Instance()) tm->SlowMo(1.0f, 0.2f);
    m_hasBoss = DecideBoss(p, c);
    OnMatchDecided.Invoke();
    Invoke("EndMatch", c_EndDelay, [this] { EndMatch(); });
}

bool CarsManager::DecideBoss(int p, int c) {
    if (c != 0 || p == 0) return false;
    LevelManager* lm = LevelManager::Instance();
    LevelData* level = lm ? lm->GetLevel() : nullptr;
    ProgressionManager* pm = ProgressionManager::Instance();
    if (!level || !level->HasBoss() || !pm) return false;
    if (pm->GetRank() < pm->GetContentUnlockRank(level->LevelId) + level->BossUnlockRankOffset) return false;
    SaveManager* save = SaveManager::Instance();
    bool beaten = save && save->GetBool(ConstantKeys::PP_DefeatedBoss + level->LevelId, false);
    float rate = beaten ? level->BossAppearanceRate : 1.0f;
    bool boss = Engine::Rng::Value() <= rate;
    if (boss) Log::Info("[CarsManager] Boss fight decided on " + level->LevelId);
    return boss;
}

void CarsManager::EndMatch() {
    StateManager* sm = StateManager::Instance();
    if (m_hasBoss && m_bossFightAvailable) {
        if (sm) sm->ChangeState(StateId::BossFight);
        return;
    }
    for (Car* c : GetCars()) c->EndGame();
    m_ended = true;
    if (sm) sm->ChangeState(StateId::Success);
}

void CarsManager::RacePositions() {
    LevelManager* lm = LevelManager::Instance();
    Arena* arena = lm ? lm->GetArena() : nullptr;
    struct Key {
        Engine::Handle<Car> car;
        bool alive;
        int total;
        float distance; // squared, to the car's next checkpoint
    };
    std::vector<Key> keys;
    keys.reserve(m_cars.size());
    for (auto& h : m_cars) {
        Car* c = h.Get();
        if (!c) continue;
        auto* rp = c->gameObject()->GetComponent<CarRaceProgress>();
        Key k{h, c->Alive(), rp ? rp->TotalCheckpoints() : 0, 0.0f};
        Engine::Transform* next = arena && rp ? arena->GetCheckpointAfter(rp->CurrentCheckpoint()) : nullptr;
        if (next) {
            glm::vec3 d = next->position() - c->GetPosition();
            k.distance = glm::dot(d, d);
        }
        keys.push_back(k);
    }
    // Keys are taken once per frame, so the order is a strict weak order whatever moves.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.alive != b.alive) return a.alive;
        if (a.total != b.total) return a.total > b.total;
        return a.distance < b.distance;
    });
    m_cars.clear();
    for (size_t i = 0; i < keys.size(); ++i) {
        m_cars.push_back(keys[i].car);
        if (Car* c = keys[i].car.Get())
            if (auto* rp = c->gameObject()->GetComponent<CarRaceProgress>(); rp && !rp->RankLocked())
                rp->SetRank(static_cast<int>(i) + 1);
    }
}
