#pragma once
// Clips its children to its own graphic's shape (stencil), rotated or not; pointer hits
// outside it do not reach the children either.
#include "engine/core/Component.h"
#include "engine/ui/UIImage.h"

namespace Engine {

class Mask : public ComponentT<Mask> {
public:
    static constexpr const char* c_TypeName = "Mask";
    bool m_showMaskGraphic = true;
    // Children show only outside the mask's shape (a cover with a hole).
    bool m_inverted = false;
    static const Engine::FieldTable& FieldList();
};

// An image drawn everywhere in its rectangle except where its children are: a dark cover with
// cut-out holes (tutorial highlights). The children are the holes; they are not drawn, and
// pointers pass through them.
class InvertedMask : public ComponentT<InvertedMask, UIImage> {
public:
    static constexpr const char* c_TypeName = "InvertedMask";
    // The stencil value the cut-outs write; the cover draws where the stencil is not it.
    static constexpr int c_StencilValue = 6;
};

} // namespace Engine
