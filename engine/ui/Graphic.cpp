/*
 * Supplies the quad building, node lookups and serialised fields that drawable UI components
 * share.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/LayoutUtility.h"

namespace Engine {

// uv holds (u0, v0, u1, v1): the bottom-left corner takes x, y and the top-right z, w.
void UIMesh::AddQuad(glm::vec2 mn, glm::vec2 mx, glm::vec4 uv, glm::vec4 c) {
    vertices.push_back({{mn.x, mn.y}, {uv.x, uv.y}, c});
    vertices.push_back({{mn.x, mx.y}, {uv.x, uv.w}, c});
    vertices.push_back({{mx.x, mx.y}, {uv.z, uv.w}, c});
    vertices.push_back({{mx.x, mn.y}, {uv.z, uv.y}, c});
}

void UIMesh::AddQuad(const glm::vec2 p[4], const glm::vec2 uv[4], glm::vec4 c) {
    for (int i = 0; i < 4; ++i) vertices.push_back({p[i], uv[i], c});
}

RectTransform* Graphic::rectTransform() const {
    if (RectTransform* rt = m_rectTransform.Get()) return rt;
    RectTransform* rt = gameObject()->GetComponent<RectTransform>();
    // Cached only through the handle; a failed lookup is repeated on the next call.
    m_rectTransform.Reset(rt);
    return rt;
}

void Graphic::NoteContentChanged() {
    // A graphic not yet attached to an object has no layout to invalidate.
    if (!gameObject()) return;
    if (RectTransform* rt = rectTransform(); rt && rt->measuredByLayout()) LayoutUtility::MarkDirty();
}

// Searched on each call, so a move under another canvas is picked up.
Canvas* Graphic::canvas() const { return gameObject()->GetComponentInParent<Canvas>(); }

// Nothing here multiplies in m_color.a; that is left to the caller.
float Graphic::InheritedAlpha() const { return CanvasGroup::EffectiveAlpha(gameObject()); }

const Engine::FieldTable& Graphic::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("color", &Graphic::m_color),
        Engine::Field("raycastTarget", &Graphic::m_raycastTarget),
        Engine::Field("greyscale", &Graphic::m_greyscale),
    };
    return table;
}

void Graphic::Deserialize(const Fields& f) {
    // Replaces the alpha channel alone and keeps rgb; without the key the colour is untouched.
    if (f.Has("alpha")) f.Get("alpha", m_color.a);
}

} // namespace Engine
