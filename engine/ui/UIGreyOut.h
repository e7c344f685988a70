#pragma once
// Greys out an element and everything under it (a locked car, an unaffordable item): drawn
// desaturated and a little darker while active.
#include "engine/core/Component.h"

namespace Engine {

class UIGreyOut : public ComponentT<UIGreyOut> {
public:
    static constexpr const char* c_TypeName = "UIGreyOut";
    bool m_grey = true;
    void SetGrey(bool grey);
    void OnEnable() override { Apply(); }
    void OnDisable() override;
    void LateUpdate() override { Apply(); }
    static const Engine::FieldTable& FieldList();

private:
    void Apply();
};

} // namespace Engine
