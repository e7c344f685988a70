#pragma once
// The question the back key asks on the bare menu before the game closes: play on (or back
// again) keeps the game, quit saves and closes it.
#include "engine/core/Event.h"
#include "game/ui/UIView.h"

class QuitView : public Engine::ComponentT<QuitView, UIView> {
public:
    static constexpr const char* c_TypeName = "QuitView";
    void BindNodes() override;
    void Stay();
    void Quit();

private:
    Engine::SubscriptionSet m_subs;
};
