/*
 * Registers both mask components and lists Mask's two settings in a field table that is built
 * once, on first use.
 */
#include "engine/ui/Mask.h"

#include "engine/core/FieldTable.h"
#include "engine/core/Template.h"

namespace Engine {

REGISTER_COMPONENT(Mask)
REGISTER_COMPONENT(InvertedMask)

const Engine::FieldTable& Mask::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("showMaskGraphic", &Mask::m_showMaskGraphic),
        Engine::Field("inverted", &Mask::m_inverted),
    };
    return table;
}

} // namespace Engine
