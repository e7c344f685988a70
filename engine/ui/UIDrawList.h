#pragma once
// The order in which a canvas is drawn and hit: graphics depth first, children after their
// parent, with mask begin/end marks. Drawing walks it forwards; pointer raycasts backwards.
#include <vector>

namespace Engine {

class Canvas;
class Graphic;
class Mask;
class InvertedMask;

struct UIOp {
    enum Kind { Draw, MaskBegin, MaskEnd, CutoutsBegin, CutoutsEnd } kind;
    Graphic* graphic = nullptr; // Draw; the mask's graphic for MaskBegin/End
    Mask* mask = nullptr;
    InvertedMask* inverted = nullptr; // CutoutsBegin/End
    float alpha = 1.0f;               // product of the canvas groups above (and on) the node
    bool blocksRaycasts = true;       // every canvas group above lets pointers hit
};

void BuildDrawList(Canvas* canvas, std::vector<UIOp>& out);

} // namespace Engine
