#include "engine/ui/UIDrawList.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"

namespace Engine {
namespace {
void Walk(GameObject* go, std::vector<UIOp>& out) {
    if (!go->activeInHierarchy()) return;
    Mask* mask = nullptr;
    InvertedMask* inv = nullptr;
    Graphic* own = nullptr;
    for (auto& c : go->components()) {
        if (!c->enabled()) continue;
        if (auto* m = dynamic_cast<Mask*>(c.get()); m && !mask) mask = m;
        if (auto* i = dynamic_cast<InvertedMask*>(c.get()); i && !inv) inv = i;
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && !own) own = g;
    }
    if (inv) {
        // The holes first (children), then the cover drawn around them.
        out.push_back({UIOp::CutoutsBegin, inv, nullptr, inv});
        for (Transform* ch : go->transform()->children()) Walk(ch->gameObject(), out);
        out.push_back({UIOp::CutoutsEnd, inv, nullptr, inv});
        return;
    }
    if (mask && own) out.push_back({UIOp::MaskBegin, own, mask, nullptr});
    else if (own) out.push_back({UIOp::Draw, own, nullptr, nullptr});
    for (auto& c : go->components()) {
        // Further graphics on the same object (rare) draw after the first.
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g != own && c->enabled()) out.push_back({UIOp::Draw, g, nullptr, nullptr});
    }
    for (Transform* ch : go->transform()->children()) Walk(ch->gameObject(), out);
    if (mask && own) out.push_back({UIOp::MaskEnd, own, mask, nullptr});
}
} // namespace

void BuildDrawList(Canvas* canvas, std::vector<UIOp>& out) {
    out.clear();
    for (Transform* ch : canvas->transform()->children()) Walk(ch->gameObject(), out);
}

} // namespace Engine
