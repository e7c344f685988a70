/*
 * Pushes one greyscale flag to the graphics at and below its object, again each LateUpdate, so a
 * flag set elsewhere on them is overwritten while this is enabled.
 */
#include "engine/ui/UIGreyOut.h"

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Graphic.h"

namespace Engine {

REGISTER_COMPONENT(UIGreyOut)

const Engine::FieldTable& UIGreyOut::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("grey", &UIGreyOut::m_grey),
    };
    return table;
}

void UIGreyOut::SetGrey(bool g) {
    m_grey = g;
    Apply();
}

void UIGreyOut::Apply() {
    // Every frame: children added later (list items) grey out too.
    for (Graphic* g : gameObject()->GetComponentsInChildren<Graphic>(true))
        g->SetGreyscale(m_grey && isActiveAndEnabled());
}

// LateUpdate stops with the component, so the flag is cleared here or it would stick.
void UIGreyOut::OnDisable() {
    for (Graphic* g : gameObject()->GetComponentsInChildren<Graphic>(true)) g->SetGreyscale(false);
}

} // namespace Engine
