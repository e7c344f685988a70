#include "game/ui/UIView.h"

#include "engine/core/GameObject.h"

REGISTER_COMPONENT(UIView)

void UIView::Deserialize(const Engine::Fields& f) {
    f.Get("m_viewId", m_viewId);
    f.Get("m_isPopUp", m_isPopUp);
    if (m_viewId.empty()) f.Fail("m_viewId", "a view needs an id");
}

void UIView::OpenView() {
    m_isOpen = true;
    gameObject()->SetActive(true);
}

void UIView::CloseView() {
    m_isOpen = false;
    gameObject()->SetActive(false);
}
