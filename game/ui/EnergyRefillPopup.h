#pragma once
// The energy refill's pop-up: one energy point for a rewarded video. The point is granted as
// soon as the video pays, then the pop-up closes; HasEarnedEnergy tells the view why it closed.
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/ui/PopUp.h"

namespace Engine {
class Button;
}

class EnergyRefillPopup : public Engine::ComponentT<EnergyRefillPopup, PopUp> {
public:
    static constexpr const char* c_TypeName = "EnergyRefillPopup";

    void BindNodes() override;
    void Awake() override;
    void OnDestroy() override;
    void Open() override;
    void Close() override;
    void OnWatchClicked();
    void OnRewardReceived();
    bool HasEarnedEnergy() const { return m_hasEarnedEnergy; }

private:
    Engine::Routine CloseAfterAd();
    Engine::Handle<Engine::Button> m_watch;
    Engine::Subscription m_watchSub, m_rewardSub;
    bool m_hasEarnedEnergy = false;
    bool m_open = false;
};
