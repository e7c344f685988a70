#pragma once
// The boss fight director.
#include "game/core/SingletonMB.h"

class BossManager : public Engine::ComponentT<BossManager, SingletonMB<BossManager>> {
public:
    static constexpr const char* c_TypeName = "BossManager";
    void Awake() override { RegisterSingleton(); }
    void Init() { m_active = true; }
    void Clean() { m_active = false; }
    bool IsActive() const { return m_active; }

private:
    bool m_active = false;
};
