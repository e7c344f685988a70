#include "game/core/TimeManager.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace Veko::Core {

REGISTER_COMPONENT(TimeManager)

void TimeManager::SlowMo(float duration, float timeScale) {
    Engine::Time::timeScale = std::max(0.0f, timeScale);
    m_slowMoRemaining = std::max(0.0f, duration);
    if (m_slowMoRemaining <= 0.0f) Engine::Time::timeScale = 1.0f;
}

void TimeManager::Pause(bool pause) {
    // A later request wins over a slow motion still running: its end must not unpause.
    m_slowMoRemaining = 0.0f;
    Engine::Time::timeScale = pause ? 0.0f : 1.0f;
}

void TimeManager::Update() {
    if (m_slowMoRemaining <= 0.0f) return;
    m_slowMoRemaining -= Engine::Time::unscaledDeltaTime;
    if (m_slowMoRemaining <= 1e-6f) {
        m_slowMoRemaining = 0.0f;
        Engine::Time::timeScale = 1.0f;
    }
}

} // namespace Veko::Core
