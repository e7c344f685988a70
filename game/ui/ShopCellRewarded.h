#pragma once
// The shop's free-coins offer: the coins a rewarded video pays ("PackValue/ValueText") and the
// button that asks the ad manager for the video ("WatchButton").
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/ui/ScreenContext.h"

namespace Engine {
class Text;
class Button;
} // namespace Engine

class ShopCellRewarded : public Engine::ComponentT<ShopCellRewarded> {
public:
    // What the screens are handed (the context of the view this sits in).
    const ScreenContext& Ctx() const { return ScreenContextOf(*this); }
    static constexpr const char* c_TypeName = "ShopCellRewarded";

    void BindNodes() override;
    void Awake() override;
    void OnDestroy() override;
    void SetValue(int coins);
    void OnWatchClicked();

private:
    Engine::Handle<Engine::Text> m_valueText;
    Engine::Handle<Engine::Button> m_button;
    Engine::Subscription m_clickSub;
};
