#pragma once
// The view manager. One view at a time is the current view: the flow shows a state's view
// through the link table (ShowState), and opening another one first closes it (the new one
// opens when the old one has faded out; the latest request wins). Other views open on top
// additively and close themselves. It is the flow's Screens.
#include <any>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "game/core/IdList.h"
#include "game/core/SingletonMB.h"
#include "game/flow/Screens.h"
#include "game/ui/UIView.h"

namespace Engine {
class Canvas;
}

namespace Veko::UI {

struct StateToViewLink {
    std::string State;
    std::string View;
};

class UIManager : public Engine::ComponentT<UIManager, SingletonMB<UIManager>>, public Screens {
public:
    static constexpr const char* c_TypeName = "UIManager";

    std::vector<StateToViewLink> m_autolinkedViews;

    void Awake() override;
    void OnDestroy() override;
    // Keys and pads steer in a match: the focus is off while the match screen is on top.
    void Update() override;
    void Deserialize(const Engine::Fields& f) override;

    // Makes viewId the current view. A pop-up view (m_isPopUp) opens on top instead.
    void OpenView(const std::string& viewId, std::any parameters = {}) override;
    void OpenViewAdditive(const std::string& viewId, std::any parameters = {});
    // Closes a view opened on top (or the current one, by its id).
    void CloseView(const std::string& viewId) override;

    // Screens (what the flow asks of the screens).
    void ShowState(GameState state) override;
    void OpenViewOnTop(const std::string& viewId, std::any parameters = {}) override {
        OpenViewAdditive(viewId, std::move(parameters));
    }
    bool HasView(const std::string& viewId) const override { return GetView(viewId) != nullptr; }
    bool IsViewOpen(const std::string& viewId) const override;
    GameState ViewOrigin(const std::string& viewId) const override;
    bool LoadingDone() const override;
    void Cover(std::function<void()> covered) override;
    void Uncover() override;
    void PlayMatch(const MatchFeed& feed, std::function<void()> startPlay, bool restart) override;
    bool BackOnResults() override;
    bool Back() override;
    void PauseMatch() override;
    void CloseCurrentView();
    // nullptr for an identifier not in ViewIds or without a view.
    UIView* GetView(const std::string& viewId) const;
    template <class T>
    T* GetView(const std::string& viewId) const {
        return dynamic_cast<T*>(GetView(viewId));
    }
    UIView* GetCurrentView() const { return m_currentView.Get(); }
    const std::string& NextViewId() const { return m_nextViewId; }
    // Shown views (opening or opened, not fading out), the top one first: views on top in
    // reverse opening order, then the current one.
    std::vector<std::string> OpenedViews() const;
    // The top open view's id ("" when none).
    std::string CurrentView() const;
    Engine::Canvas* TargetCanvas() const { return m_targetCanvas.Get(); }
    // What the screens are handed (the composition root fills it).
    void SetContext(const ScreenContext& context) { m_context = context; }
    const ScreenContext& Context() const { return m_context; }
    const std::vector<Engine::Handle<UIView>>& Views() const { return m_views; }

private:
    void OnCurrentViewClosed();
    UIView* Lookup(const std::string& viewId) const;

    Engine::Handle<Engine::Canvas> m_targetCanvas;
    std::vector<Engine::Handle<UIView>> m_views;
    Engine::Handle<UIView> m_currentView;
    std::string m_nextViewId;
    std::any m_nextViewParameters;
    bool m_hasNext = false;
    ScreenContext m_context;
    Veko::Core::ViewIds m_ids;
    bool m_idsLoaded = false;
    std::vector<Engine::Handle<UIView>> m_additiveOrder; // opening order of views on top
    Engine::Subscription m_closedSub;
};

} // namespace Veko::UI

using Veko::UI::UIManager;
