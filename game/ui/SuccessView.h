#pragma once
// The results screen. It counts the match's pending result once (experience with its
// rank-ups, the score and race time posted, the level logged), shows position, kills, boss
// coins, the race time with the personal best, the experience bar filling through every
// rank-up, and the coins to bank; its button (and the back key) credits the coins exactly once
// and fades back to the menu. Rewards of the ranks reached open on the reward screen.
// UnlockGauge is its rank gauge (also usable elsewhere); FailedView the screen of a lost
// match, which the flow never enters.
#include <optional>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/flow/MatchResult.h"
#include "game/ui/ScreenContext.h"
#include "game/ui/ScreenView.h"

namespace Engine {
class Text;
class UIImage;
class Button;
class GameObject;
} // namespace Engine

class UnlockGauge : public Engine::ComponentT<UnlockGauge> {
public:
    const ScreenContext& Ctx() const { return ScreenContextOf(*this); }
    static constexpr const char* c_TypeName = "UnlockGauge";
    void BindNodes() override;
    void Update() override;
    // "RANK n" on the left, "n+1" on the right with the icon of what that rank unlocks.
    void RepaintRank(int rank);
    int Rank() const { return m_rank; }
    // The fill at once (time <= 0) or linearly over time seconds of real time.
    void SetFill(float value, float time);
    float Fill() const;
    bool Filling() const { return m_duration > 0.0f; }

private:
    Engine::Handle<Engine::Text> m_left, m_right;
    Engine::Handle<Engine::UIImage> m_rightIcon, m_fill;
    float m_from = 0.0f, m_to = 0.0f, m_elapsed = 0.0f, m_duration = 0.0f;
    int m_rank = 1;
};

class SuccessView : public Engine::ComponentT<SuccessView, ScreenView> {
public:
    static constexpr const char* c_TypeName = "SuccessView";
    glm::vec4 m_firstColor{0.2f, 0.8f, 0.3f, 1.0f};
    glm::vec4 m_lastColor{0.85f, 0.2f, 0.2f, 1.0f};
    glm::vec4 m_firstColorBg{0.1f, 0.5f, 0.2f, 1.0f};
    glm::vec4 m_lastColorBg{0.5f, 0.1f, 0.1f, 1.0f};
    float m_firstFillDelay = 1.5f; // seconds before the experience bar moves

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    void Close() override;
    void Update() override;
    void OnLocaleChanged() override;

    // The next button (and the back key): banks the coins once, then back to the menu.
    void OnNextLevelButtonClick();
    // The result shown (the pending one, or the last one once banked).
    const std::optional<MatchResult>& Shown() const { return m_shown; }
    bool BarDone() const { return m_barDone; }

    static std::string PositionMessage(int position);
    static std::string PositionText(int position);
    // The best medal a race time beats ("dev", "gold", "silver", "bronze"; "" for none).
    static std::string MedalFor(float time, float dev, float gold, float silver, float bronze);

private:
    Engine::Routine RunBar(std::vector<RankRoad::ExperienceStep> steps);
    Engine::Routine Leave();
    void ShowRewards();
    // Title, position, message and best time of the shown result.
    void PaintTexts();
    // The parts of the opened screen: the first place's colours, cup and rays; a race's time,
    // record and medal; the coins rows; the experience gauge where the bar starts.
    void ShowPlace(const MatchResult& r);
    void ShowRaceTime(const MatchResult& r);
    void ShowCoins(const MatchResult& r);
    void ShowExperience(const MatchResult& r, const MatchResultLedger::Counting& counting);
    static std::string CollectText(int coins);
    static std::string ExpText(int experience);

    Engine::Handle<Engine::UIImage> m_background, m_positionBg, m_medal;
    Engine::Handle<Engine::GameObject> m_cup, m_rays, m_raceBloc, m_personalBest, m_destroyedBloc, m_bossBloc,
        m_confetti;
    Engine::Handle<Engine::Text> m_title, m_position, m_message, m_raceTime, m_bestTime, m_destroyedLabel,
        m_destroyedCoins, m_bossCoins, m_positionCoins, m_expLabel, m_buttonLabel;
    Engine::Handle<UnlockGauge> m_gauge;
    Engine::Handle<Engine::Button> m_nextButton;
    Engine::Subscription m_nextSub;
    std::optional<MatchResult> m_shown;
    bool m_pressed = false;
    bool m_barDone = false;
    float m_counterTime = 0.0f; // animated coin counter
    int m_coinsShown = 0;
    int m_expShown = 0;
    int m_expCounted = 0; // what the counter shows of m_expShown
    float m_expTime = 0.0f;
};

class FailedView : public Engine::ComponentT<FailedView, ScreenView> {
public:
    static constexpr const char* c_TypeName = "FailedView";
    void BindNodes() override;
    void Initialize() override;

private:
    Engine::Handle<Engine::Button> m_button;
    Engine::Subscription m_sub;
};
