/*
 * Works out the combined effect of the canvas groups on an object and its ancestors, climbing to
 * the root on each call with nothing cached. The three queries share one walk and differ only in
 * the callback that folds in a field.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"

namespace Engine {

REGISTER_COMPONENT(CanvasGroup)

const Engine::FieldTable& CanvasGroup::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("alpha", &CanvasGroup::alpha),
        Engine::Field("interactable", &CanvasGroup::interactable),
        Engine::Field("blocksRaycasts", &CanvasGroup::blocksRaycasts),
        Engine::Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups),
    };
    return table;
}

namespace {
// Visits enabled groups nearest first until fn returns false. A null go visits none, so the
// queries return their starting 1 or true.
template <class F>
void Walk(const GameObject* go, F fn) {
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        for (auto& c : t->gameObject()->components()) {
            auto* g = dynamic_cast<CanvasGroup*>(c.get());
            if (g && g->enabled()) {
                if (!fn(*g)) return;
                // Tested after fn, so this group itself still counts: alpha 0.5 here under a
                // parent's 0.2 gives 0.5, not 0.1.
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
        // One false settles the result, so the climb stops there.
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
