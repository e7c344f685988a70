/*
 * Registers both mask components and reads the two flags that shape Mask's clipping.
 */
#include "engine/ui/Mask.h"

#include "engine/core/Template.h"

namespace Engine {

REGISTER_COMPONENT(Mask)
REGISTER_COMPONENT(InvertedMask)

void Mask::Deserialize(const Fields& f) {
    f.Get("m_showMaskGraphic", m_showMaskGraphic);
    f.Get("m_inverted", m_inverted);
}

} // namespace Engine
