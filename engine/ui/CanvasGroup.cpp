/*
 * Works out what the canvas groups on an object and its ancestors add up to. Walk passes enabled
 * groups to a callback, nearest first, and the Effective functions differ in what they gather: a
 * product, or a flag that ends the walk at the first false. A null object gives the defaults, 1
 * and true.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"

namespace Engine {

REGISTER_COMPONENT(CanvasGroup)

void CanvasGroup::Deserialize(const Fields& f) {
    f.Get("alpha", alpha);
    f.Get("interactable", interactable);
    f.Get("blocksRaycasts", blocksRaycasts);
    f.Get("ignoreParentGroups", ignoreParentGroups);
}

namespace {
template <class F>
void Walk(const GameObject* go, F fn) {
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        for (auto& c : t->gameObject()->components()) {
            auto* g = dynamic_cast<CanvasGroup*>(c.get());
            if (g && g->enabled()) {
                if (!fn(*g)) return;
                // Tested after fn, so the group itself still counts: alpha 0.5 with this flag
                // under a parent of 0.5 gives 0.5, not 0.25.
                if (g->ignoreParentGroups) return;
            }
        }
    }
}
} // namespace

float CanvasGroup::EffectiveAlpha(const GameObject* go) {
    float a = 1.0f;
    Walk(go, [&](const CanvasGroup& g) {
        a *= g.alpha;
        return true;
    });
    return a;
}
bool CanvasGroup::EffectiveInteractable(const GameObject* go) {
    bool r = true;
    Walk(go, [&](const CanvasGroup& g) {
        if (!g.interactable) r = false;
        return r;
    });
    return r;
}
bool CanvasGroup::EffectiveBlocksRaycasts(const GameObject* go) {
    bool r = true;
    Walk(go, [&](const CanvasGroup& g) {
        if (!g.blocksRaycasts) r = false;
        return r;
    });
    return r;
}

} // namespace Engine
