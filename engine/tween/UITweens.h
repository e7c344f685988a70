#pragma once
// Tween shortcuts for the UI: fades of a graphic (image, text) or a canvas group, colours,
// fill amounts, anchored positions and rectangle sizes. Bound to their target.
#include <glm/glm.hpp>

#include "engine/tween/Tween.h"

namespace Engine {

class Graphic;
class CanvasGroup;
class UIImage;
class RectTransform;

class UITweens {
public:
    static TweenPtr Fade(Graphic* g, float alpha, float duration);
    static TweenPtr Fade(CanvasGroup* g, float alpha, float duration);
    static TweenPtr Color(Graphic* g, glm::vec4 color, float duration);
    static TweenPtr FillAmount(UIImage* image, float fill, float duration);
    static TweenPtr AnchorPos(RectTransform* rt, glm::vec2 pos, float duration);
    static TweenPtr SizeDelta(RectTransform* rt, glm::vec2 size, float duration);
};

} // namespace Engine
