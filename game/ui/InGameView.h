#pragma once
// The match's view (HUD). Clean resets it before a retry.
#include "game/ui/ScreenView.h"

class InGameView : public Engine::ComponentT<InGameView, ScreenView> {
public:
    static constexpr const char* c_TypeName = "InGameView";
    void Clean();
};
