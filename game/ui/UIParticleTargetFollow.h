#pragma once
// Pulls the particles of a UI effect towards a target element (coins flying into the coin
// counter) and ends those that have passed it.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/UIParticleSystem.h"

namespace Engine {
class RectTransform;
}

namespace Veko::UI {

class UIParticleTargetFollow : public Engine::ComponentT<UIParticleTargetFollow> {
public:
    static constexpr const char* c_TypeName = "UIParticleTargetFollow";
    Engine::Handle<Engine::RectTransform> m_goal;
    std::string m_goalPath; // scene path of the goal, resolved on first use
    bool m_withChildren = false;
    float m_startLifeRatio = 0.3f;
    float m_magnetMultiplier = 1.0f;

    void SetGoal(Engine::RectTransform* goal) { m_goal.Reset(goal); }
    void LateUpdate() override;
    static const Engine::FieldTable& FieldList();

private:
    float m_scale = -1.0f;
    static std::vector<Engine::UIParticle> s_buffer;
};

} // namespace Veko::UI

using Veko::UI::UIParticleTargetFollow;
