#pragma once
// Keeps its node's world height within limits, after every other per-frame step.
#include "engine/core/Component.h"
#include "game/core/MinMax.h"

class LockYPosition : public Engine::ComponentT<LockYPosition> {
public:
    static constexpr const char* c_TypeName = "LockYPosition";
    MinMaxFloat m_limitsY{0.0f, 10.0f}; // world height, metres

    void Deserialize(const Engine::Fields& f) override;
    void LateUpdate() override;
};
