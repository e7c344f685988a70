#pragma once
// An image nine-sliced like a panel and drawn only up to fillAmount of its rectangle along
// fillDirection (progress bars whose rounded ends stay round).
#include "engine/ui/UIImage.h"

namespace Veko::UI {

class SlicedFilledImage : public Engine::ComponentT<SlicedFilledImage, Engine::UIImage> {
public:
    static constexpr const char* c_TypeName = "SlicedFilledImage";
    enum class FillDirection { Right = 0, Left = 1, Up = 2, Down = 3 };
    FillDirection fillDirection = FillDirection::Right;
    float alphaHitTestMinimumThreshold = 0.0f;
    Engine::SpritePtr overrideSprite;

    void PopulateMesh(std::vector<Engine::UIMesh>& out) override;
    void Deserialize(const Engine::Fields& f) override;
    static const Engine::FieldTable& FieldList();
};

} // namespace Veko::UI

using Veko::UI::SlicedFilledImage;
