#pragma once
// The hub: title art, the reward-road teaser, the launch button (to the stage select), the
// garage and reward-road buttons and the player's name chip (opens the name editor).
#include "engine/core/Handle.h"
#include "game/ui/ScreenView.h"
#include "game/ui/ScreenContext.h"

namespace Engine {
class Button;
class Text;
class UIImage;
} // namespace Engine

// The menu's teaser of the reward road: the reward waiting to be claimed, or the next one
// with the gauge towards it. A click leads to the road.
class MeaTrophyRoad : public Engine::ComponentT<MeaTrophyRoad> {
public:
    // What the screens are handed (the context of the view this sits in).
    const ScreenContext& Ctx() const { return ScreenContextOf(*this); }
    static constexpr const char* c_TypeName = "MeaTrophyRoad";
    glm::vec4 m_backgroundColorNoClaim{0.30f, 0.49f, 1.0f, 1.0f};
    glm::vec4 m_backgroundColorClaim{1.0f, 0.54f, 0.24f, 1.0f};

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Awake() override;
    void Init();
    // Fills the teaser; hides it when the road has nothing left.
    void SetContent();
    bool HasClaim() const { return m_hasClaim; }

private:
    Engine::Handle<Engine::Text> m_title, m_currentRank, m_nextRank;
    Engine::Handle<Engine::UIImage> m_background, m_preview, m_progress;
    Engine::Handle<Engine::GameObject> m_gaugeBloc, m_claimBloc;
    Engine::Handle<Engine::Button> m_button;
    Engine::Subscription m_click;
    bool m_hasClaim = false;
};

class MenuView : public Engine::ComponentT<MenuView, ScreenView> {
public:
    static constexpr const char* c_TypeName = "MenuView";
    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    void Close() override;
    void OnLocaleChanged() override;

private:
    void RefreshProfile();
    Engine::Handle<MeaTrophyRoad> m_teaser;
    Engine::Handle<Engine::Button> m_play, m_garage, m_trophy, m_profile;
    Engine::Handle<Engine::Text> m_name, m_rank;
    Engine::SubscriptionSet m_subs;
    Engine::Subscription m_nameSub, m_rankSub;
    bool m_first = true;
};
