#pragma once
// The energy refill, on top of the screen that could not start a match: it hosts the pop-up
// and, opened from the pause menu (origin "pause"), keeps the match paused and decides on the
// pop-up's close: back to the pause menu, or, with the energy earned, pay it and replay.
#include <any>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/ui/UIView.h"

class EnergyRefillPopup;

class EnergyRefillView : public Engine::ComponentT<EnergyRefillView, UIView> {
public:
    static constexpr const char* c_TypeName = "EnergyRefillView";

    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    EnergyRefillPopup* Popup() const { return m_popup.Get(); }

private:
    void OnPopupClosed();
    Engine::Handle<EnergyRefillPopup> m_popup;
    Engine::Subscription m_closeSub;
};
