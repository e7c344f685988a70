#include "game/ui/LoadingView.h"

#include "engine/core/Time.h"

REGISTER_COMPONENT(LoadingView)

void LoadingView::Deserialize(const Engine::Fields& f) {
    UIView::Deserialize(f);
    f.Get("m_minDuration", m_minDuration);
}

void LoadingView::OpenView() {
    UIView::OpenView();
    m_openedAt = Engine::Time::realtimeSinceStartup;
}

bool LoadingView::CanClose() const {
    return m_isOpen && Engine::Time::realtimeSinceStartup - m_openedAt >= static_cast<double>(m_minDuration) - 1e-6;
}
