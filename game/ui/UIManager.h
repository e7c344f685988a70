#pragma once
// Opens the view linked to each state and the pop-ups on top of it.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "game/core/IdList.h"
#include "game/core/SingletonMB.h"
#include "game/ui/UIView.h"

class UIManager : public Engine::ComponentT<UIManager, SingletonMB<UIManager>> {
public:
    static constexpr const char* c_TypeName = "UIManager";

    void Awake() override;
    void Start() override;

    // Opens a view on top of the open ones (a screen closes the other screens first).
    void OpenView(const std::string& viewId);
    void CloseView(const std::string& viewId);
    UIView* GetView(const std::string& viewId) const;
    template <class T>
    T* GetView(const std::string& viewId) const {
        return dynamic_cast<T*>(GetView(viewId));
    }
    // Open views, the top one first.
    std::vector<std::string> OpenedViews() const;
    std::string CurrentView() const;

private:
    void OnStateChanged(const std::string& stateId);
    void CollectViews();
    Veko::Core::ViewIds m_ids;
    std::vector<Engine::Handle<UIView>> m_views;
    std::vector<Engine::Handle<UIView>> m_open; // bottom first
    Engine::Subscription m_stateSub;
};
