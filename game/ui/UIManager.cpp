/*
 * Tracks one current view and an ordered list of views on top, and passes the flow's requests on
 * to them. Replacing the current view takes two steps: OpenView notes the wanted id and closes the
 * old view, then the old view's OnViewClosed event leads through OnCurrentViewClosed back into
 * OpenView. Views on top open at once, and OpenedViews turns their order into the top-first list
 * behind Back, CurrentView and the navigation lock. Ids resolve through GetView, which finds
 * nothing until Awake has loaded ViewIds and collected the views.
 */
#include "game/ui/UIManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "game/ui/AccessOptions.h"
#include "game/ui/FadingShape.h"
#include "game/ui/InGameView.h"
#include "game/ui/LoadingView.h"
#include "game/ui/SuccessView.h"
#include "game/ui/WalletView.h"

namespace Veko::UI {

REGISTER_COMPONENT(UIManager)

void UIManager::Deserialize(const Engine::Fields& f) {
    SingletonMB::Deserialize(f);
    // Rows keep their order, which matters because ShowState takes the first one that matches.
    for (const Engine::Fields& row : f.Array("autolinkedViews")) {
        StateToViewLink l;
        row.Get("State", l.State);
        row.Get("View", l.View);
        row.CheckAllRead();
        m_autolinkedViews.push_back(l);
    }
}

// The stored options are applied even by an instance that fails to register as the singleton. Such
// an instance stops there with no ids and no views, so its lookups find nothing.
void UIManager::Awake() {
    AccessOptions::ApplyStored();
    if (!RegisterSingleton()) return;
    Engine::Canvas* canvas = gameObject()->GetComponentInChildren<Engine::Canvas>(true);
    // A canvas below this object is preferred to one elsewhere in the world. Having none is only a
    // warning: views are then searched below the manager itself.
    if (!canvas && Engine::World::Current()) canvas = Engine::World::Current()->FindObjectOfType<Engine::Canvas>(true);
    if (!canvas) Engine::Log::Warning("Target Canvas not Specified for UIManager and no canvas found in scene");
    m_targetCanvas.Reset(canvas);
    m_idsLoaded = m_ids.LoadFromResources("ViewIds");
    if (!m_idsLoaded) {
        Engine::Log::Error("ViewIds file not found in Resources");
        return;
    }
    Engine::GameObject* root = canvas ? canvas->gameObject() : gameObject();
    // The one place where views are collected, so a view created later is unknown to the manager.
    for (UIView* v : root->GetComponentsInChildren<UIView>(true)) {
        m_views.emplace_back(v);
        v->SetManager(this);
    }
}

// The callback captures this, so the subscription must not outlive the manager.
void UIManager::OnDestroy() { m_closedSub.Reset(); }

// Unknown ids give null silently, which suits optional views. Lookup is the variant that logs a
// warning. Of two views with the same id, the first collected is found.
UIView* UIManager::GetView(const std::string& id) const {
    if (!m_idsLoaded || !m_ids.Exists(id)) return nullptr;
    for (auto& v : m_views)
        if (v && v->m_viewId == id) return v.Get();
    return nullptr;
}

UIView* UIManager::Lookup(const std::string& id) const {
    UIView* v = GetView(id);
    if (!v) Engine::Log::Warning("Unknown view : " + id);
    return v;
}

// Worked out anew each frame from the top view, so a view opened over the match turns navigation
// back on, and closing it turns it off again, without either having to announce it.
void UIManager::Update() {
    if (Engine::EventSystem* events = m_context.events.Get()) {
        const std::string top = CurrentView();
        events->SetNavigationSuspended(top == ViewId::Game || top == ViewId::BossFight);
    }
}

void UIManager::ShowState(GameState state) {
    const std::string stateId = StateName(state);
    for (const StateToViewLink& row : m_autolinkedViews) {
        if (row.State != stateId) continue;
        if (m_idsLoaded && m_ids.Exists(row.View)) OpenView(row.View);
        // Only the first row for the state counts, even if its view id is unknown.
        break;
    }
    // The header's buttons follow the state.
    if (WalletView* wallet = GetView<WalletView>(ViewId::Wallet)) wallet->ShowState(state);
}

bool UIManager::IsViewOpen(const std::string& viewId) const {
    UIView* v = GetView(viewId);
    return v && v->IsOpen();
}

// An unknown view and an m_origin that names no state both give None.
GameState UIManager::ViewOrigin(const std::string& viewId) const {
    UIView* v = GetView(viewId);
    return v ? StateFromName(v->m_origin).value_or(GameState::None) : GameState::None;
}

// Without a loading view there is nothing to wait for, so loading counts as done.
bool UIManager::LoadingDone() const {
    LoadingView* loading = GetView<LoadingView>(ViewId::Loading);
    return !loading || loading->CanClose();
}

// Without a fade the callback runs at once, so a flow that continues in it does not stall.
void UIManager::Cover(std::function<void()> covered) {
    if (FadingShape* fade = m_context.fade.Get())
        fade->Close(false, std::move(covered));
    else if (covered)
        covered();
}

void UIManager::Uncover() {
    if (FadingShape* fade = m_context.fade.Get()) fade->Open(false);
}

bool UIManager::Back() {
    // Top-first: overlays that keep nothing of their own (the wallet header) pass it on.
    for (const std::string& id : OpenedViews())
        if (UIView* view = GetView(id); view && view->OnBack()) return true;
    // No shown view took the request, so the caller may act on it. The loop runs over a copy of
    // the ids, so OnBack may open or close views while it runs.
    return false;
}

void UIManager::PauseMatch() {
    InGameView* view = GetView<InGameView>(ViewId::Game);
    if (view && view->IsOpen() && !IsViewOpen(ViewId::Pause)) view->OnPauseButtonClicked();
}

// The result tells whether a results view exists, not whether it was open. Only an open one moves
// on to the next level.
bool UIManager::BackOnResults() {
    SuccessView* results = GetView<SuccessView>(ViewId::Success);
    if (!results) return false;
    if (results->IsOpen()) results->OnNextLevelButtonClick();
    return true;
}

void UIManager::PlayMatch(const MatchFeed& feed, std::function<void()> startPlay, bool restart) {
    InGameView* view = GetView<InGameView>(ViewId::Game);
    // Null covers a missing view as well as one of another type under this id. A restart can then
    // still open it by id.
    if (!view) {
        if (restart) OpenView(ViewId::Game);
        return;
    }
    if (!restart) {
        view->Show(feed, std::move(startPlay));
        return;
    }
    // The same view runs its whole opening again: intro, countdown, a fresh HUD.
    view->Clean();
    view->Watch(feed, std::move(startPlay));
    // Opened directly: OpenView returns early when the view is already the current one, so the
    // opening would not run again.
    view->Open();
}

// A pop-up is diverted before any of the waiting state is touched, so it neither closes the
// current view nor replaces a waiting one.
void UIManager::OpenView(const std::string& viewId, std::any parameters) {
    if (!m_idsLoaded) return;
    if (UIView* v = GetView(viewId); v && v->m_isPopUp) {
        OpenViewAdditive(viewId, std::move(parameters));
        return;
    }
    UIView* current = m_currentView.Get();
    // A current view that is already closing does not match here: asking for it again makes it the
    // waiting view, and it reopens once it has closed.
    if (current && current->Id() == viewId && std::string(current->Phase()) != "closing") {
        // Already the current view: the latest request wins over a view still waiting.
        m_hasNext = false;
        m_nextViewId.clear();
        return;
    }
    // An unknown id is refused before anything closes: it must not leave the screen empty.
    if (!Lookup(viewId)) return;
    // Set before Close below, because the closed event reads these members. A later request
    // overwrites them: while A closes for B, asking for C makes C open.
    m_nextViewId = viewId;
    m_nextViewParameters = std::move(parameters);
    m_hasNext = true;
    if (current) {
        // The waiting view opens when this one has faded out.
        if (!current->IsOpened() || std::string(current->Phase()) != "closing") current->Close();
        return;
    }
    UIView* view = Lookup(m_nextViewId);
    if (!view) {
        m_hasNext = false;
        m_nextViewId.clear();
        return;
    }
    m_currentView.Reset(view);
    // Subscribed before Open, so a close that happens during the opening is noticed too.
    m_closedSub = view->OnViewClosed.Subscribe([this] { OnCurrentViewClosed(); });
    m_nextViewId.clear();
    m_hasNext = false;
    view->Open(m_nextViewParameters);
}

void UIManager::OnCurrentViewClosed() {
    m_closedSub.Reset();
    // Cleared before OpenView is called, which would otherwise take the closed view for the
    // current one and wait for it again.
    m_currentView.Reset();
    if (m_hasNext) {
        // OpenView takes the id by reference and rewrites m_nextViewId, so it gets a local copy.
        std::string next = m_nextViewId;
        std::any params = m_nextViewParameters;
        m_hasNext = false;
        m_nextViewId.clear();
        OpenView(next, std::move(params));
    }
}

void UIManager::OpenViewAdditive(const std::string& viewId, std::any parameters) {
    UIView* view = Lookup(viewId);
    // A view that is already opened keeps its place and its old parameters.
    if (!view || view->IsOpened()) return;
    // Closed views stay in the list until they are reopened, so the old entry goes first. With the
    // order A, B, reopening A gives B, A and puts A on top.
    std::erase_if(m_additiveOrder, [view](const Engine::Handle<UIView>& h) { return !h || h.Get() == view; });
    m_additiveOrder.emplace_back(view);
    view->Open(std::move(parameters));
}

void UIManager::CloseView(const std::string& viewId) {
    UIView* view = Lookup(viewId);
    if (!view) return;
    if (view == m_currentView.Get()) {
        CloseCurrentView();
        return;
    }
    if (view->IsOpened()) view->Close();
}

void UIManager::CloseCurrentView() {
    // A waiting view is left in place, so it still opens once this one has closed.
    if (UIView* v = m_currentView.Get()) v->Close();
}

namespace {
// A view fading out is on its way off the screen: it no longer counts as shown.
bool Showing(const UIView* v) { return v->IsOpened() && std::string(v->Phase()) != "closing"; }
} // namespace

// With A then B opened over the current view C, the result is B, A, C. The current view is skipped
// in the loop so that it is not listed twice.
std::vector<std::string> UIManager::OpenedViews() const {
    std::vector<std::string> out;
    for (auto it = m_additiveOrder.rbegin(); it != m_additiveOrder.rend(); ++it)
        if (*it && Showing(it->Get()) && it->Get() != m_currentView.Get()) out.push_back((*it)->Id());
    if (UIView* c = m_currentView.Get(); c && Showing(c)) out.push_back(c->Id());
    return out;
}

// The top shown view, which may be one lying over m_currentView, unlike GetCurrentView.
std::string UIManager::CurrentView() const {
    auto v = OpenedViews();
    return v.empty() ? "" : v.front();
}

} // namespace Veko::UI
