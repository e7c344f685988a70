#include "game/ui/FadingShape.h"

#include <algorithm>

#include "engine/core/Time.h"

REGISTER_COMPONENT(FadingShape)

void FadingShape::Deserialize(const Engine::Fields& f) {
    SingletonMB::Deserialize(f);
    f.Get("m_duration", m_duration);
}

void FadingShape::Close(bool instant, std::function<void()> onDone) {
    m_target = 1.0f;
    m_onDone = std::move(onDone);
    if (instant || m_duration <= 0.0f) m_coverage = 1.0f;
    if (m_coverage >= 1.0f) {
        auto cb = std::move(m_onDone);
        m_onDone = nullptr;
        if (cb) cb();
    }
}

void FadingShape::Open(bool instant, std::function<void()> onDone) {
    m_target = 0.0f;
    m_onDone = std::move(onDone);
    if (instant || m_duration <= 0.0f) m_coverage = 0.0f;
    if (m_coverage <= 0.0f) {
        auto cb = std::move(m_onDone);
        m_onDone = nullptr;
        if (cb) cb();
    }
}

void FadingShape::Update() {
    if (m_coverage == m_target) return;
    float step = Engine::Time::unscaledDeltaTime / m_duration;
    m_coverage = m_target > m_coverage ? std::min(m_target, m_coverage + step) : std::max(m_target, m_coverage - step);
    if (m_coverage == m_target) {
        auto cb = std::move(m_onDone);
        m_onDone = nullptr;
        if (cb) cb();
    }
}
