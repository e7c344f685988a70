/*
 * Builds tweens that animate one property of a UI object, each from a getter and a setter lambda
 * handed to Tweens::To with the end value and the duration. The lambdas capture the raw pointer,
 * so the object has to stay alive for as long as they can run; SetTarget names that same object.
 */
#include "engine/tween/UITweens.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

TweenPtr UITweens::Fade(Graphic* g, float alpha, float d) {
    return Tweens::To([g] { return g->alpha(); }, [g](const float& a) { g->SetAlpha(a); }, alpha, d)->SetTarget(g);
}
TweenPtr UITweens::Fade(CanvasGroup* g, float alpha, float d) {
    // The group's alpha is a plain field, so a step takes effect at the next EffectiveAlpha call
    // that passes this group.
    return Tweens::To([g] { return g->alpha; }, [g](const float& a) { g->alpha = a; }, alpha, d)->SetTarget(g);
}
TweenPtr UITweens::Color(Graphic* g, glm::vec4 c, float d) {
    return Tweens::To([g] { return g->color(); }, [g](const glm::vec4& v) { g->SetColor(v); }, c, d)->SetTarget(g);
}
TweenPtr UITweens::FillAmount(UIImage* i, float f, float d) {
    return Tweens::To([i] { return i->fillAmount(); }, [i](const float& v) { i->SetFillAmount(v); }, f, d)
        ->SetTarget(i);
}
TweenPtr UITweens::AnchorPos(RectTransform* rt, glm::vec2 p, float d) {
    return Tweens::To([rt] { return rt->anchoredPosition(); }, [rt](const glm::vec2& v) { rt->SetAnchoredPosition(v); },
                      p, d)
        ->SetTarget(rt);
}
TweenPtr UITweens::SizeDelta(RectTransform* rt, glm::vec2 s, float d) {
    return Tweens::To([rt] { return rt->sizeDelta(); }, [rt](const glm::vec2& v) { rt->SetSizeDelta(v); }, s, d)
        ->SetTarget(rt);
}

} // namespace Engine
