#pragma once
// The arena chooser: a carousel of arena cards (swipe it or press the arrows), locked arenas
// greyed with the ranks still to go, best time and medals in races, the double-experience
// badge, and the play button with its energy cost. Play spends the energy and starts the
// match; without energy a message says so.
#include <vector>

#include "engine/core/Handle.h"
#include "game/ui/ScreenView.h"

namespace Engine {
class Button;
class ScrollRect;
class Text;
class Transform;
} // namespace Engine
class LevelData;

class StageSelectView : public Engine::ComponentT<StageSelectView, ScreenView> {
public:
    static constexpr const char* c_TypeName = "StageSelectView";
    std::string m_cardTemplate = "ui/widgets/stage_card";

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    void Close() override;
    void OnLocaleChanged() override;
    void Update() override;

    // Shows the arena at index (wrapping), snapping the carousel to it.
    void Show(int index, bool instant = false);
    void Next() { Show(m_index + 1); }
    void Previous() { Show(m_index - 1); }
    // Spends the energy and starts the shown arena; false (with a message) when it is locked
    // or there is not enough energy.
    bool Play();
    // The shown race's leaderboard (back returns here).
    void OpenLeaderboard();
    int Index() const { return m_index; }
    int DoubleXPIndex() const { return m_doubleXPIndex; }

private:
    void BuildCards();
    void Repaint();
    void ChooseDoubleXP();
    LevelData* Shown() const;

    Engine::Handle<Engine::ScrollRect> m_scroll;
    Engine::Handle<Engine::GameObject> m_content;
    Engine::Handle<Engine::Text> m_levelName, m_unlock, m_bestTime, m_playCost;
    Engine::Handle<Engine::Button> m_playButton, m_left, m_right, m_leaderboardButton;
    Engine::Handle<Engine::GameObject> m_unlockZone, m_bestTimeZone, m_medals[4], m_raceTag;
    std::vector<Engine::Handle<Engine::GameObject>> m_cards;
    std::vector<LevelData*> m_levels;
    int m_index = 0;
    int m_doubleXPIndex = -1;
    bool m_playing = false;
    Engine::SubscriptionSet m_subs;
};
