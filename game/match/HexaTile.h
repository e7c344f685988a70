#pragma once
// One floor tile of the falling-tiles arena: warned in red, then it shrinks away, its
// collider goes (cars on it fall through), and after a while it comes back.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Engine {
class Collider;
class MeshRenderer;
} // namespace Engine

class HexaTile : public Engine::ComponentT<HexaTile> {
public:
    static constexpr const char* c_TypeName = "HexaTile";

    // Starts the warning (time seconds), the drop and, when respawn > 0, the return.
    void Fall(float time, const glm::vec4& color, float respawn);
    bool CanFall() const { return !m_fallen; }
    bool IsFallen() const { return m_fallen; }
    // The collider is off (between the drop and the return).
    bool IsGone() const;

    static constexpr float c_HoldSeconds = 0.5f;
    static constexpr float c_ScaleSeconds = 0.25f;

private:
    Engine::Routine FallSequence(float time);
    void SetColor(const glm::vec4& c);
    Engine::Routine ScaleTo(float from, float to);
    Engine::MeshRenderer* m_renderer = nullptr;
    Engine::Collider* m_collider = nullptr;
    glm::vec4 m_startColor{1.0f}, m_endColor{1.0f, 0.0f, 0.0f, 1.0f};
    float m_respawnTime = 5.0f;
    bool m_fallen = false;
};
