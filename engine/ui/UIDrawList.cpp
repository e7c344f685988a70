/*
 * Flattens the active objects under a canvas into one ordered list of draw and mask steps. Walk
 * recurses through the children, handing down the group alpha and raycast flag by value, so what
 * one branch changes never reaches its siblings.
 */
#include "engine/ui/UIDrawList.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"

namespace Engine {
namespace {
void Walk(GameObject* go, std::vector<UIOp>& out, float alpha, bool blocks) {
    if (!go->activeInHierarchy()) return;
    Mask* mask = nullptr;
    InvertedMask* inv = nullptr;
    Graphic* own = nullptr;
    // All components are scanned before anything is emitted, so a CanvasGroup affects graphics on
    // its own object wherever it stands in the list. Under an inherited alpha of 0.5, a group of
    // 0.5 gives 0.25, or 0.5 when it ignores its parents.
    for (auto& c : go->components()) {
        if (!c->enabled()) continue;
        if (auto* g = dynamic_cast<CanvasGroup*>(c.get())) {
            alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
            blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
            continue;
        }
        if (auto* m = dynamic_cast<Mask*>(c.get()); m && !mask) mask = m;
        if (auto* i = dynamic_cast<InvertedMask*>(c.get()); i && !inv) inv = i;
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && !own) own = g;
    }
    if (inv) {
        // The holes first (children), then the cover drawn around them.
        out.push_back({UIOp::CutoutsBegin, inv, nullptr, inv, alpha, blocks});
        for (Transform* ch : go->transform()->children()) Walk(ch->gameObject(), out, alpha, blocks);
        out.push_back({UIOp::CutoutsEnd, inv, nullptr, inv, alpha, blocks});
        return;
    }
    // A mask needs a graphic on the same object to give it a shape; without one, no mask marks are
    // written and the children are listed unmasked.
    if (mask && own)
        out.push_back({UIOp::MaskBegin, own, mask, nullptr, alpha, blocks});
    else if (own)
        out.push_back({UIOp::Draw, own, nullptr, nullptr, alpha, blocks});
    for (auto& c : go->components()) {
        // Further graphics on the same object (rare) draw after the first.
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g != own && c->enabled())
            out.push_back({UIOp::Draw, g, nullptr, nullptr, alpha, blocks});
    }
    for (Transform* ch : go->transform()->children()) Walk(ch->gameObject(), out, alpha, blocks);
    // Closes the mask after the whole subtree, so nested masks pair up like brackets.
    if (mask && own) out.push_back({UIOp::MaskEnd, own, mask, nullptr, alpha, blocks});
}
} // namespace

void BuildDrawList(Canvas* canvas, std::vector<UIOp>& out) {
    out.clear();
    // Groups on the canvas node itself count too.
    float alpha = 1.0f;
    bool blocks = true;
    for (auto& c : canvas->gameObject()->components())
        if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && g->enabled()) {
            alpha *= g->alpha;
            blocks = blocks && g->blocksRaycasts;
        }
    for (Transform* ch : canvas->transform()->children()) Walk(ch->gameObject(), out, alpha, blocks);
}

} // namespace Engine
