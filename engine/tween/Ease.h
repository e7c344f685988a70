#pragma once
// Standard easing curves: f(0) = 0, f(1) = 1 (back and elastic overshoot in between).
#include <string>

namespace Engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
    Count
};

// t in [0, 1] (clamped).
float EvaluateEase(Ease ease, float t);
// "OutQuad" <-> Ease::OutQuad; EaseFromName returns false for an unknown name.
const char* EaseName(Ease ease);
bool EaseFromName(const std::string& name, Ease& out);

} // namespace Engine
