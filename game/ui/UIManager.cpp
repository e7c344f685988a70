#include "game/ui/UIManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/core/StateManager.h"

REGISTER_COMPONENT(UIManager)

void UIManager::Awake() {
    if (!RegisterSingleton()) return;
    if (!m_ids.LoadFromResources("ViewIds")) Engine::Log::Error("ViewIds file not found in Resources");
    CollectViews();
    for (auto& v : m_views)
        if (v) v->gameObject()->SetActive(false);
    // Subscribed at creation, before the game manager (which subscribes when the scene
    // starts): a state's screen opens first, the pop-ups the flow opens then stay on top.
    if (StateManager* sm = StateManager::Instance())
        m_stateSub = sm->OnStateChanged.Subscribe([this](const std::string& s) { OnStateChanged(s); });
}

void UIManager::Start() {}

void UIManager::CollectViews() {
    m_views.clear();
    for (UIView* v : gameObject()->GetComponentsInChildren<UIView>(true)) m_views.emplace_back(v);
}

UIView* UIManager::GetView(const std::string& viewId) const {
    for (auto& v : m_views)
        if (v && v->m_viewId == viewId) return v.Get();
    return nullptr;
}

void UIManager::OpenView(const std::string& viewId) {
    UIView* view = GetView(viewId);
    if (!view) {
        Engine::Log::Error("[UIManager] Unknown view : " + viewId);
        return;
    }
    if (!view->m_isPopUp) {
        for (auto& v : m_open)
            if (v && v.Get() != view) v->CloseView();
        m_open.clear();
    }
    std::erase_if(m_open, [view](auto& h) { return !h || h.Get() == view; });
    m_open.emplace_back(view);
    view->OpenView();
}

void UIManager::CloseView(const std::string& viewId) {
    UIView* view = GetView(viewId);
    if (!view) return;
    std::erase_if(m_open, [view](auto& h) { return !h || h.Get() == view; });
    view->CloseView();
}

std::vector<std::string> UIManager::OpenedViews() const {
    std::vector<std::string> out;
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
        if (*it && (*it)->IsOpen()) out.push_back((*it)->m_viewId);
    return out;
}

std::string UIManager::CurrentView() const {
    auto v = OpenedViews();
    return v.empty() ? "" : v.front();
}

void UIManager::OnStateChanged(const std::string& stateId) {
    // Each state opens the view of the same id, when there is one.
    if (GetView(stateId)) OpenView(stateId);
}
