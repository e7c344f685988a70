#pragma once
// A boost pad: pushes a car along the pad's forward direction when it drives on and on every
// physics step while it stays, and scrolls its texture.
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Engine {
class MeshRenderer;
}

class Booster : public Engine::ComponentT<Booster> {
public:
    static constexpr const char* c_TypeName = "Booster";

    float m_strength = 10.0f;
    float m_offsetSpeed = 0.1f; // texture units per second

    static const Engine::FieldTable& FieldList();
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Engine::Collider* other) override { Push(other, true); }
    void OnTriggerStay(Engine::Collider* other) override { Push(other, false); }
    const glm::vec2& Offset() const { return m_offset; }

private:
    void Push(Engine::Collider* other, bool enter);
    Engine::MeshRenderer* m_material = nullptr;
    glm::vec2 m_offset{0.0f};
};
