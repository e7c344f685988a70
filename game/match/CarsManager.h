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
#include "game/match/MatchHost.h"
#include "game/match/MatchRules.h"
#include "game/match/MatchView.h"
#include "game/match/SceneCarContext.h"

class Arena;
class Car;
class CarStats;
class LevelData;

// The director is the context of every car it builds, and the track its drivers follow.
class CarsManager : public Engine::ComponentT<CarsManager, SingletonMB<CarsManager>>,
                    public SceneCarContext,
                    public CarTrack,
                    public BossFightHost,
                    public MatchView {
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

    void Deserialize(const Engine::Fields& f) override;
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

    // CarContext.
    float KillHeight() const override { return c_FallHeight; }
    std::optional<float> ArenaRadius() const override;
    std::optional<glm::vec3> ArenaObjective(const Car& car) const override;
    std::optional<glm::vec3> BossPosition() const override;
    bool IsHazard(const glm::vec3& position) const override;
    glm::vec3 RecoveryHeading(const glm::vec3& position) const override;
    const CarTrack* Track() const override;
    Engine::VirtualCamera* VirtualCamera(const std::string& name) const override;
    Engine::Transform* LevelNode() const override;
    Engine::Transform* ArenaNode() const override;
    int CarsAlive() const override;
    std::span<const Engine::Handle<Car>> Cars() const override { return m_cars; }
    Car* ClosestCar(const Car& car, float& distance) const override;
    float DamageRamp() const override;
    bool Showdown() const override;
    // Share of the level's time limit after which a fight is a showdown however many are left.
    static constexpr double c_LateShowdownShare = 2.0 / 3.0;
    bool Harmable(const Car& car) const override;
    bool InPlay() const override;
    std::optional<CarDriverTuning> DriverTuning() const override;
    void CarOut(Car& car, CarOutCause cause, Car* killer) override;
    int RacePosition(const Car& car) const override;
    bool NearestCrate(const Car& car, float maxDistance, glm::vec3& at) const override;
    void CameraShake(float duration, float amplitude) override;
    Car* PlayerCar() const override;
    Engine::SkidMarks* SkidMarks() const override;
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

    // BossFightHost.
    void FightOver() override;
    CarContext& FightContext() override { return *this; }
    std::string FightLevelId() const override;
    std::string FightBossData() const override;
    std::vector<Car*> FightCars() const override { return GetCars(); }

    // CarTrack.
    int CheckpointsCount() const override;
    std::optional<int> LastCheckpoint(const Car& car) const override;
    std::optional<int> PlayerCheckpoint() const override;
    glm::vec3 PointAfter(int checkpoint, float skill) const override;

private:
    void ChooseEngineSounds();
    Engine::Routine AutoStart();
    void BuildCars();
    Car* BuildPlayerCar(const LevelData& level, int checkpoints);
    Car* BuildComputerCar(const LevelData& level, int checkpoints, int index);
    void DressComputerCar(Car* car, const CarStats& stats, const LevelData& level, int checkpoints);
    Arena* CurrentArena() const;
    const LevelData* CurrentLevel() const;
    Car* SpawnCar(const std::string& carId, CarStats*& stats);
    void PlaceCar(Car* car, class CarSpawner* spawner);
    void EndTest();
    void EndMatch();
    bool DecideBoss(int playersAlive, int computersAlive);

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
