#pragma once
// Routes pointers to the UI: every frame, each touch is hit-tested against the canvases
// (topmost element first: the last drawn), and down, up, click, enter, exit and drag events
// go to the components that take them. A click needs the press and the release on the same
// element and no drag in between. Canvas groups that do not block raycasts and masks let
// pointers pass. Put the event system first in the scene so that everything else can ask
// IsPointerOverUI in the same frame.
//
// Keys and pads work the same elements: the arrows and the pad's d-pad move a focus between
// the clickable elements a click could reach now (those of the top-most open panel: whatever
// lies under a pop-up's backdrop is out), to the nearest one in that direction; Enter, Space
// and the pad's A click the focused one. The focus shows as a pulsing frame around it from
// the first arrow press on, and hides again as soon as the mouse moves or a finger touches,
// so pointer players never see it. A focused element inside a scroll list is scrolled into
// view.
#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/EventHandlers.h"

namespace Engine {

class GameObject;
class Graphic;

class EventSystem : public ComponentT<EventSystem> {
public:
    static constexpr const char* c_TypeName = "EventSystem";

    // Movement in pixels before a press becomes a drag.
    float m_dragThreshold = 10.0f;
    // Hover feedback for a mouse (desktop); touch screens have no hover.
    bool m_hoverEnabled = true;

    static EventSystem* current();
    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    static const Engine::FieldTable& FieldList();

    // The topmost element hit at a screen point (the graphic's object), or nullptr.
    GameObject* RaycastTop(glm::vec2 screen) const;
    // Every element hit, topmost first.
    std::vector<Graphic*> RaycastAll(glm::vec2 screen) const;
    // Whether that pointer (-1: any) is over a UI element now.
    bool IsPointerOverGameObject(int pointerId = -1) const;
    // Convenience for game code: false when there is no event system.
    static bool IsPointerOverUI(int pointerId = -1);

    GameObject* selected() const { return m_selected.Get(); }
    void SetSelectedGameObject(GameObject* go);

    // The object that takes event T from go upwards, or nullptr.
    template <class T>
    static GameObject* GetHandler(GameObject* go);
    template <class T, class F>
    static GameObject* Execute(GameObject* go, F fn);

    // Runs this frame's pointer processing now (tests, after scripted input).
    void Process();

    // Key and pad navigation (see above). Off while suspended (a match steers with the arrows).
    void SetNavigationSuspended(bool suspended);
    bool NavigationSuspended() const { return m_navigationSuspended; }
    // The focused element (a click handler) while the focus shows, or nullptr.
    GameObject* focused() const { return m_navigating ? m_focus.Get() : nullptr; }
    // Shows the focus on go (a click handler; nullptr hides it).
    void SetFocus(GameObject* go);
    // Moves the focus one step in a screen direction ({0, 1} up); shows it on the first
    // element when none is focused. False when nothing could take it.
    bool Navigate(glm::vec2 direction);
    // Clicks the focused element; false when nothing is focused.
    bool Submit();
    // The elements the focus can go to now, in reading order (top row first, left to right).
    std::vector<GameObject*> NavigationTargets() const;
    // The frame drawn around the focused element (tests), or nullptr.
    GameObject* focusFrame() const { return m_frame.Get(); }

private:
    struct PointerState {
        Handle<GameObject> enter, press, drag;
        glm::vec2 pressPosition{0.0f};
        glm::vec2 lastPosition{0.0f};
        bool dragging = false;
        bool eligibleForClick = false;
    };
    void ProcessTouch(int id, int phase, glm::vec2 pos, glm::vec2 delta);
    void UpdateEnter(PointerState& s, GameObject* hit, PointerEventData& e);
    bool IsNavigable(GameObject* go) const;
    void ProcessNavigation();
    // The focused element went away: the focus moves on to what is on top once it settled.
    void RefocusLost();
    // A main button that pops in late takes the focus from the screen's first element.
    void PreferLateDefault();
    void ShowFrame();
    void HideFocus();
    std::map<int, PointerState> m_pointers;
    PointerState m_hover; // the mouse while no button is held
    Handle<GameObject> m_selected;
    long long m_processedFrame = -1;
    Handle<GameObject> m_focus;
    Handle<GameObject> m_frame;
    bool m_navigating = false;
    bool m_navigationSuspended = false;
    glm::vec2 m_lastMouse{-1.0f};
    // While the focus looks for a new place: the targets seen (compared only) and since when.
    std::vector<GameObject*> m_settling;
    double m_settlingSince = 0.0;
    static constexpr double c_SettleSeconds = 0.25;
    // When the focus last moved by itself; for a while after, a main button may still take it.
    double m_pickedAt = -1e9;
    static constexpr double c_LateDefaultSeconds = 1.5;
    // Focused elements that something opened over, the latest last.
    std::vector<Handle<GameObject>> m_covered;
    static constexpr size_t c_CoveredKept = 8;
};

} // namespace Engine

#include "engine/core/GameObject.h"

namespace Engine {
template <class T>
GameObject* EventSystem::GetHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        GameObject* g = t->gameObject();
        for (auto& c : g->components())
            if (c->isActiveAndEnabled() && dynamic_cast<T*>(c.get())) return g;
    }
    return nullptr;
}
template <class T, class F>
GameObject* EventSystem::Execute(GameObject* go, F fn) {
    GameObject* target = GetHandler<T>(go);
    if (!target) return nullptr;
    // Copy first: a handler may add or remove components.
    std::vector<T*> hs;
    for (auto& c : target->components())
        if (c->isActiveAndEnabled())
            if (auto* h = dynamic_cast<T*>(c.get())) hs.push_back(h);
    Handle<GameObject> keep(target);
    for (T* h : hs) {
        if (!keep) break;
        fn(*h);
    }
    return target;
}
} // namespace Engine
