#pragma once
// Runs one match: builds every car of the level (the player's own car with its upgrades,
// colour and sticker, and the computer cars drawn from the level's list), places them on the
// arena's spawner, and from the start on, every frame, removes cars that fell out of the
// world, keeps the race order, decides when the match is over and whether a boss fight
// follows, and counts the player's kills.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/render/SkidMarks.h"
#include "game/boss/BossManager.h"
#include "game/core/SingletonMB.h"
#include "game/match/CarOutRecord.h"
#include "game/match/MatchBossHost.h"
#include "game/match/MatchHost.h"
#include "game/match/MatchRules.h"
#include "game/match/MatchView.h"
#include "game/match/RaceTrack.h"
#include "game/match/MatchCarContext.h"

class Arena;
class Car;
class CarStats;
class LevelData;

// The director is what the match screen reads (MatchView). The context its cars are handed,
// the race's track and the boss fight's host are objects of their own it owns.
class CarsManager : public Engine::ComponentT<CarsManager, SingletonMB<CarsManager>>, public MatchView {
public:
    static constexpr const char* c_TypeName = "CarsManager";
    static constexpr float c_FallHeight = -100.0f;
    static constexpr float c_EndDelay = 2.0f; // seconds of game time after the end is decided

    struct PlayerDistance {
        int index = 0;
        float distance = 0.0f; // squared
    };

    // Editor values.
    // A boss decision hands the match to the boss fight director; off, a decided boss is only
    // logged and the match ends as a won fight.
    bool m_bossFightAvailable = true;
    // Every won fight on a level with boss data leads to its boss, whatever the rank and the
    // appearance rate (the console's "boss" command, the simulator's --boss).
    bool m_forceBoss = false;
    // The player's car is driven by a computer driver (the simulator, --autopilot).
    bool m_autopilot = false;
    // Starts the match on the frame after it is built, with no intro or countdown (the
    // simulator, tests of the director). Off in the game: the flow calls BeginPlay once the
    // match screen's countdown is over.
    bool m_autoStart = true;

    static const Engine::FieldTable& FieldList();
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // The flow that hosts the matches (owner: the component carrying it, so a host that is
    // gone reads as none).
    void SetHost(MatchHost* host, Engine::Component* owner);
    MatchHost* Host() const override { return m_hostOwner.Get() ? m_host : nullptr; }

    void Init();
    void Clean();
    void StartGame();
    // The start of play: the match cameras on the player's car, then the host's start (the
    // cars, the crates and the arena). Once per built match; false when already started or
    // nothing is built.
    bool BeginPlay();

    Car* GetPlayerCar() const override { return m_playerCar.Get(); }
    std::vector<Car*> GetCars() const override;
    Car* GetClosestCar(const Car* car, float& distance) const;
    static float GetGroundHeight(const glm::vec3& position);
    CarStats* GetCarStatsFromId(const std::string& id) const;
    void KillCar(Car* car);
    // A computer car's paint: drawn from the palette, never near the player's colour.
    static constexpr float c_RivalColorDistance = 0.3f; // RGB distance, 0..1 per channel
    static glm::vec4 RivalColor(const std::vector<glm::vec4>& palette, const glm::vec4& playerColor);
    void SetStats(Car* car, const CarStats& profile, int speedLevel, int steerLevel, int strengthLevel);

    int CarsTotal() const override { return m_carCount; }
    int PlayerKills() const { return m_playerKills; }
    int PlayerPosition() const override;
    double GameTime() const { return m_gameTime; }
    bool HasBoss() const { return m_hasBoss; }
    bool InGame() const { return m_inGame; }
    bool IsStarted() const override { return m_started; }
    bool Ended() const { return m_ended; }
    // The match was decided by the level's time limit.
    bool TimeUp() const { return m_timeUp; }
    // The rules of the match being played (fight rules before the first build).
    const MatchRules& Rules() const { return *m_rules; }
    // Every car's place once the match is over: out records first decide, then the rules.
    std::vector<CarStanding> Standings() const;
    const std::vector<CarOutRecord>& OutRecords() const { return m_outRecords; }
    // Game time since the start (0 before it).
    double MatchTime() const;

    // Raised when the end of the match is decided (before the 2 s delay).
    Engine::Event<> OnMatchDecided;
    // Raised once for every car that leaves the match (wrecked, fallen, or finished its race).
    Engine::Event<const CarOutRecord&> OnCarOut;

    // What the match's car context answers (MatchCarContext forwards here).
    float KillHeight() const { return c_FallHeight; }
    std::optional<float> ArenaRadius() const;
    std::optional<glm::vec3> ArenaObjective(const Car& car) const;
    std::optional<glm::vec3> BossPosition() const;
    bool IsHazard(const glm::vec3& position) const;
    glm::vec3 RecoveryHeading(const glm::vec3& position) const;
    const CarTrack* Track() const;
    Engine::VirtualCamera* VirtualCamera(const std::string& name) const;
    Engine::Transform* LevelNode() const;
    Engine::Transform* ArenaNode() const;
    int CarsAlive() const override;
    std::span<const Engine::Handle<Car>> Cars() const { return m_cars; }
    Car* ClosestCar(const Car& car, float& distance) const;
    float DamageRamp() const;
    bool Showdown() const;
    // Share of the level's time limit after which a fight is a showdown however many are left.
    static constexpr double c_LateShowdownShare = 2.0 / 3.0;
    bool Harmable(const Car& car) const;
    bool InPlay() const;
    std::optional<CarDriverTuning> DriverTuning() const;
    void CarOut(Car& car, CarOutCause cause, Car* killer);
    int RacePosition(const Car& car) const;
    bool NearestCrate(const Car& car, float maxDistance, glm::vec3& at) const;
    void CameraShake(float duration, float amplitude);
    Car* PlayerCar() const;
    Engine::SkidMarks* SkidMarks() const;
    // How many computer cars beside the player's play their engine loops.
    static constexpr size_t c_EngineSounds = 4;

    // Ends what is left of the match at once and goes to its boss fight, the other cars still
    // in it leaping into the boss's spawn (the console, the simulator). An error text when it
    // cannot: no match being played, or a level without a boss.
    std::string StartBossFight();

    // MatchView (what the match screen reads).
    bool IsRace() const override { return m_rules->FollowsTrack(); }
    bool StartsByItself() const override { return m_autoStart; }
    std::string PlayCameraName() const override;
    Engine::Event<const CarOutRecord&>& CarOuts() override { return OnCarOut; }

    // The context every car of the match is handed.
    CarContext& CarsContext() { return m_carContext; }
    // What the boss fight is handed of this match.
    BossFightHost& BossHost() { return m_bossHost; }
    // The level being played and its built arena (nullptr before a build).
    Arena* CurrentArena() const;
    const LevelData* CurrentLevel() const;

private:
    void ChooseEngineSounds();
    Engine::Routine AutoStart();
    void BuildCars();
    Car* BuildPlayerCar(const LevelData& level, int checkpoints);
    Car* BuildComputerCar(const LevelData& level, int checkpoints, int index);
    void DressComputerCar(Car* car, const CarStats& stats, const LevelData& level, int checkpoints);
    Car* SpawnCar(const std::string& carId, CarStats*& stats);
    void PlaceCar(Car* car, class CarSpawner* spawner);
    void EndTest();
    void EndMatch();
    bool DecideBoss(int playersAlive, int computersAlive);

    MatchCarContext m_carContext{*this};
    RaceTrack m_track{*this};
    MatchBossHost m_bossHost{*this};
    Engine::Handle<Car> m_playerCar;
    Engine::Handle<Engine::SkidMarks> m_skidMarks;
    int m_playerPosition = 0;
    int m_playerKills = 0;
    int m_carCount = 20;
    std::vector<Engine::Handle<Car>> m_cars;
    bool m_inGame = false;
    bool m_started = false;
    bool m_ended = false;
    bool m_hasBoss = false;
    bool m_timeUp = false;
    std::shared_ptr<const MatchRules> m_rules = std::make_shared<FightRules>();
    std::vector<CarOutRecord> m_outRecords;
    long long m_outFrame = -1;    // frame of the last out record
    int m_outThisFrame = 0;       // records of that frame
    double m_gameTime = 0.0;      // real time at the start (damage ramp)
    double m_startGameTime = 0.0; // game time at the start
    std::vector<PlayerDistance> m_playerDistances;
    std::vector<Engine::Subscription> m_finishSubs;
    MatchHost* m_host = nullptr;
    Engine::Handle<Engine::Component> m_hostOwner;
};
