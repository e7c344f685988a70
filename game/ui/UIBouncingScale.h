#pragma once
// Draws the eye to a button or icon: every so often it swells a little and comes back.
// Skips its bounce while its button is not interactable.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Veko::UI {

class UIBouncingScale : public Engine::ComponentT<UIBouncingScale> {
public:
    static constexpr const char* c_TypeName = "UIBouncingScale";
    float m_bounceAmplitude = 1.1f;
    float m_bounceTime = 0.5f; // seconds
    float m_idleTime = 0.5f;   // seconds, game time
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    static const Engine::FieldTable& FieldList();

private:
    Engine::Routine Bounce();
    glm::vec3 m_startScale{1.0f};
};

} // namespace Veko::UI

using Veko::UI::UIBouncingScale;
