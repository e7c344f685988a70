#pragma once
// The match's screen (HUD). Opening it runs the intro camera, then the start countdown
// (real time: "3", "2", "1", "GO"), whose end starts the match; it then shows the cars left
// (fight) or the race position, laps and lap times (race), banners for bonuses, kills, laps and
// goals, the elimination log, the damage overlay and the six-point damage diagram of the
// player's car, pointers to cars off the screen, race turn indicators, the pause button and
// the on-screen stick. The boss fight drives its warning overlay and health bar. The flow
// hands it the match it shows (Show) and the start of play its countdown ends with; a match
// that starts by itself (the simulator) skips intro and countdown.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/flow/Screens.h"
#include "game/match/Indicator.h"
#include "game/ui/ScreenView.h"

namespace Engine {
class Camera;
class Text;
class UIImage;
class Button;
class CanvasGroup;
class RectTransform;
class GameObject;
} // namespace Engine
class Car;
class CarDamages;
class CarRaceProgress;
class FootArena;
namespace Veko::Inputs {
class VirtualStick;
}
using Veko::Inputs::VirtualStick;
struct CarOutRecord;
class MatchView;

class InGameView : public Engine::ComponentT<InGameView, ScreenView> {
public:
    static constexpr const char* c_TypeName = "InGameView";

    // Banner colours (editor values).
    glm::vec4 m_colorKill{1.0f, 0.25f, 0.2f, 1.0f};
    glm::vec4 m_colorBonus{0.25f, 0.8f, 1.0f, 1.0f};
    glm::vec4 m_colorHeal{0.3f, 1.0f, 0.4f, 1.0f};
    glm::vec4 m_colorOther{1.0f, 0.82f, 0.25f, 1.0f};
    // Damage diagram zone colours.
    glm::vec4 m_zoneGreen{0.3f, 0.9f, 0.35f, 1.0f};
    glm::vec4 m_zoneOrange{1.0f, 0.6f, 0.1f, 1.0f};
    glm::vec4 m_zoneRed{1.0f, 0.15f, 0.15f, 1.0f};
    // Lap times: the best lap in colour.
    glm::vec4 m_lapColorDefault{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 m_lapColorBest{1.0f, 0.3f, 0.3f, 1.0f};
    // Colours of the race position: 1st, 2nd, 3rd, any other (also the cars-left counter).
    glm::vec4 m_rankColor1{1.0f, 0.82f, 0.25f, 1.0f};
    glm::vec4 m_rankColor2{0.87f, 0.9f, 1.0f, 1.0f};
    glm::vec4 m_rankColor3{1.0f, 0.6f, 0.3f, 1.0f};
    glm::vec4 m_rankColorOther{1.0f, 1.0f, 1.0f, 1.0f};
    // The damage overlay's colour at full condition and once a point is broken.
    glm::vec4 m_overlayHealthy{1.0f, 0.1f, 0.1f, 0.0f};
    glm::vec4 m_overlayBroken{1.0f, 0.1f, 0.1f, 0.85f};
    float m_introSeconds = 1.3f;  // fight intro, game time
    float m_stickDelay = 1.5f;    // after the countdown's "3", game time
    float m_bannerSeconds = 2.0f; // game time
    int m_logMaxLines = 4;        // elimination log lines kept
    float m_logAutoRemove = 3.0f; // seconds, game time, between removals
    float m_logSpacing = 10.0f;   // canvas units
    float m_pointerMargin = 0.06f;
    float m_stickZoneTop = 0.8f; // screen fraction from the bottom where a touch takes the stick
    // Off-screen pointers stay out of this top fraction of the screen, where the counters, lap
    // times, log and damage diagram are.
    float m_pointerTopBand = 0.28f;
    // The edge warning (fights): the ground is looked for ahead along the car's motion, as far
    // as it goes in m_edgeLookSeconds (at least m_edgeLookMin units), and all around within
    // m_edgeRingRadius; the sign stays m_edgeHoldSeconds after the last edge seen.
    float m_edgeLookSeconds = 0.8f;
    float m_edgeLookMin = 8.0f;
    float m_edgeRingRadius = 5.0f;
    float m_edgeHoldSeconds = 0.5f;

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    void Close() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void OnLocaleChanged() override;

    // The match to show, and what starts its play once the countdown is over. Show binds at
    // once when the view is open (else when it opens); Watch only keeps them for the next
    // opening (a retry opens the view again).
    void Show(const MatchFeed& feed, std::function<void()> startPlay);
    void Watch(const MatchFeed& feed, std::function<void()> startPlay);

    // Called from outside: the boss fight, the pause view, the pause button.
    void EnableBossWarning(bool enable);
    void EnableBossHealthBar(bool enable);
    void SetBossHealth(float ratio);
    void HideUI();
    void ResumeGame();
    void OnPauseButtonClicked();
    void ShowIndicator(IndicatorMessageType message, bool flipped);
    void Clean();

    // What the console and tests read.
    bool GameStarted() const { return m_gameStarted; }
    bool Pausable() const { return m_pausable; }
    bool CountingDown() const { return m_countingDown; }
    bool EdgeWarningShown() const;
    // The football scoreboard: the player's goals and the others' (both 0 outside football).
    int ScorePlayer() const { return m_scoreShown[0]; }
    int ScoreRivals() const { return m_scoreShown[1]; }
    const std::string& CountDownText() const { return m_countText; }
    int LogLines() const { return static_cast<int>(m_log.size()); }

    // The texts, by rule (shared with the tests).
    static std::string RankSuffix(int rank);
    static std::string BonusBanner(const std::string& bonusId, int& colorKind); // 0 kill 1 bonus 2 heal 3 other
    static std::string LapBanner(int lapsDone, int lapsGoal);
    static std::string FormatCarsCounter(int alive, int total);
    // Pointer rotation (degrees) for an off-screen point p, screen size (w, h).
    static float PointerAngle(glm::vec2 p, glm::vec2 size);
    // Off-screen pointers (viewport points, clamped to margin and below top) on the same
    // screen edge, moved apart along it to at least spacing canvas units, within those limits;
    // size in canvas units.
    static void SpreadAlongEdges(std::vector<glm::vec2>& points, glm::vec2 size, float margin, float top,
                                 float spacing);
    static constexpr float c_PointerSpacing = 112.0f;
    // A car's colour for a name written on the HUD: dark ones lifted to a luminance of 0.45.
    static glm::vec4 ReadableOnDark(glm::vec4 color);
    // A kill by the player counts as close (cheers, a banner) within that distance.
    static bool IsCloseKill(const glm::vec3& killer, const glm::vec3& victim, float maxDistance);
    // The points the edge warning looks at for a car at position moving with velocity: ahead
    // along its horizontal motion (none when it barely moves) and a ring around it.
    static std::vector<glm::vec3> EdgeProbes(const glm::vec3& position, const glm::vec3& velocity, float lookSeconds,
                                             float lookMin, float ringRadius);

private:
    struct LogLine {
        Engine::Handle<Engine::GameObject> go;
        float y = 0.0f;
        float alpha = 0.0f;
        bool leaving = false;
    };
    struct Pointer {
        Engine::Handle<Engine::GameObject> go;
        Engine::Handle<Car> car;
        // Looked up once: the pointer's two faces, its rectangle, the car's race progress.
        Engine::Handle<Engine::GameObject> off, on;
        Engine::Handle<Engine::RectTransform> rect;
        Engine::Handle<CarRaceProgress> progress;
    };
    // What every pointer of one physics step shares: the camera, the pointers' area, the
    // player's race progress, and the pointers parked on the screen's edges.
    struct PointerFrame {
        Engine::Camera* cam = nullptr;
        glm::vec2 size{0.0f};
        float aspect = 1.0f;
        bool race = false;
        CarRaceProgress* player = nullptr;
        std::vector<Engine::RectTransform*> edgeRects;
        std::vector<glm::vec2> edgePoints;
    };
    // Places one pointer: over its car when on screen, else on the edge towards it (in a race
    // only for the cars ahead of the player).
    void PlacePointer(Pointer& p, PointerFrame& frame);

    Engine::Routine SetupCameras();
    Engine::Routine CountDown(bool resume);
    void SkipIntro();
    void OnMidCountDown();
    void OnCountDownComplete();
    void OnPlayStarted();
    void ShowBanner(const std::string& text, glm::vec4 color);
    void OnCarOut(const CarOutRecord& r);
    void OnBonusTaken(Car* car, const std::string& bonusId);
    void OnLapChanged(float lapTime, bool best);
    void UpdateEdgeWarning(float dt);
    // The nearest place around the player's car without ground under it (or on a warned
    // floor) that no wall shuts off; false when there is none, or none is watched for.
    bool NearestEdge(const Car* car, glm::vec3& edgeAt) const;
    // Turns the warning's arrow on the screen from the car towards the edge.
    void PointEdgeArrow(const Car& car, const glm::vec3& edgeAt);
    void RefreshScore();
    // message is a localised text with "{0}" where the pilot's name goes.
    void AddLog(const std::string& name, glm::vec4 color, const std::string& message);
    void RemoveOldestLog();
    void RefreshDamage();
    void RefreshCounter();
    void UpdateLapTimes();
    void CreatePointers();
    void ClearPointers();
    void ShowStick(bool show);
    bool IsRace() const;
    Car* PlayerCar() const;
    float PointerTop() const;

    // Nodes.
    Engine::Handle<Engine::CanvasGroup> m_damageOverlay, m_warningOverlay, m_countGroup;
    std::vector<Engine::Handle<Engine::UIImage>> m_overlayCorners;
    Engine::Handle<Engine::GameObject> m_ready;
    Engine::Handle<Engine::GameObject> m_damageState, m_carsCounter, m_lapCounter, m_lapTimes, m_bossBar, m_banner,
        m_indicator, m_logs, m_pointers, m_countDown;
    std::vector<Engine::Handle<Engine::UIImage>> m_zones; // FrontL FrontR MiddleL MiddleR BackL BackR
    std::vector<bool> m_zoneBlink;
    std::vector<glm::vec4> m_zoneColor;
    Engine::Handle<Engine::Text> m_counterLabel, m_counterCaption, m_lapLabel, m_bannerLabel, m_countLabel;
    std::vector<Engine::Handle<Engine::Text>> m_lapTimeLabels;
    Engine::Handle<Engine::UIImage> m_bossFill;
    Engine::Handle<Engine::Button> m_pauseButton;
    Engine::Handle<VirtualStick> m_stick;
    Engine::Handle<Engine::GameObject> m_indicatorAnchor;
    Engine::Handle<Engine::GameObject> m_score, m_edge;
    Engine::Handle<Engine::Text> m_scoreLabel;
    Engine::Handle<Engine::RectTransform> m_edgeArrow;
    Engine::Handle<Engine::CanvasGroup> m_edgeGroup;
    Engine::Handle<FootArena> m_football;
    int m_scoreShown[2] = {0, 0};
    float m_edgeHold = 0.0f;
    float m_edgeTime = 0.0f;

    // The match shown.
    MatchView* m_match = nullptr;
    Engine::Event<Car&, const std::string&>* m_bonusTaken = nullptr;
    std::function<void()> m_startPlay;
    bool m_shown = false;

    // Match state.
    bool m_gameStarted = false;
    bool m_pausable = false;
    bool m_countingDown = false;
    bool m_introRunning = false;
    bool m_lapRunning = false;
    int m_currentLap = 1;
    int m_prevCounter = -1;
    float m_overlayTime = 0.0f;
    float m_bossTarget = 1.0f;
    std::string m_countText;
    Engine::RoutineId m_introRoutine, m_countRoutine;
    std::deque<LogLine> m_log;
    std::vector<LogLine> m_leavingLines;
    std::vector<Pointer> m_pointerList;
    Engine::Handle<Car> m_player;
    Engine::Handle<CarDamages> m_damages;
    Engine::Subscription m_damageSub, m_outSub, m_bonusSub, m_lapSub, m_indicatorSub, m_specialSub;
    std::vector<Engine::Subscription> m_buttonSubs;
};
