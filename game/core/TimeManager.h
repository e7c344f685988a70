#pragma once
// The one place that changes the time scale: a timed slow motion on real time that ends by
// itself, or pause (0) and resume (1).
#include "game/core/SingletonMB.h"

namespace Veko::Core {

class TimeManager : public Engine::ComponentT<TimeManager, SingletonMB<TimeManager>> {
public:
    static constexpr const char* c_TypeName = "TimeManager";

    void Awake() override { RegisterSingleton(); }
    void Update() override;

    // Runs the game at timeScale for duration seconds of real time, then back to 1.
    void SlowMo(float duration, float timeScale);
    // 0 while paused, 1 when not; holds until changed. Ends a running slow motion.
    void Pause(bool pause);
    bool IsSlowMo() const { return m_slowMoRemaining > 0.0f; }

private:
    float m_slowMoRemaining = 0.0f;
};

} // namespace Veko::Core

using Veko::Core::TimeManager;
