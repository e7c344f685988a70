#pragma once
// A full-screen game view; it shows the wallet header over itself when m_hasWallet.
#include "game/ui/UIView.h"

class ScreenView : public Engine::ComponentT<ScreenView, UIView> {
public:
    static constexpr const char* c_TypeName = "ScreenView";
    bool m_hasWallet = false;
    static const Engine::FieldTable& FieldList();
    void Open(std::any parameters = {}) override;
};
