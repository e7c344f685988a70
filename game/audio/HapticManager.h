#pragma once
// Haptic feedback, following the saved switch.
#include "game/core/SingletonMB.h"

class HapticManager : public Engine::ComponentT<HapticManager, SingletonMB<HapticManager>> {
public:
    static constexpr const char* c_TypeName = "HapticManager";
    void Awake() override { RegisterSingleton(); }
    void StopContinuousHaptic() { m_continuous = false; }
    bool IsContinuous() const { return m_continuous; }

private:
    bool m_continuous = false;
};
