#pragma once
// The full-screen panel of the local test ad network: a video stand-in with a countdown, a
// progress bar and a close button. Closing before the end forfeits a rewarded video's reward;
// once the countdown ran out the close button collects it. Runs on real time (the game is
// paused behind it).
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/ui/UIView.h"

namespace Engine {
class Button;
class Text;
class UIImage;
class Transform;
} // namespace Engine

class AdView : public Engine::ComponentT<AdView, UIView> {
public:
    static constexpr const char* c_TypeName = "AdView";

    void BindNodes() override;
    void Awake() override;
    void Open(std::any parameters = {}) override;
    void OnLocaleChanged() override;
    void Update() override;
    // Closes the panel: watched when the countdown has run out.
    void CloseAd();
    // An ad in progress keeps the back key: nothing under it moves.
    bool OnBack() override { return IsOpen(); }
    float Remaining() const;
    bool IsRewarded() const { return m_rewarded; }

private:
    Engine::Handle<Engine::Text> m_countdown, m_title, m_closeLabel;
    Engine::Handle<Engine::UIImage> m_fill;
    Engine::Transform* m_spinner = nullptr;
    Engine::Subscription m_closeSub;
    double m_openedAt = 0.0;
    float m_seconds = 5.0f;
    bool m_rewarded = true;
    bool m_finished = false;
};
