/*
 * Draws a sliced sprite of which only a part shows, cut off along one of four directions by the
 * fill amount. PopulateMesh works out the visible rectangle and leaves the geometry to AddSliced.
 */
#include "game/ui/SlicedFilledImage.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "engine/core/Template.h"

namespace Veko::UI {

REGISTER_COMPONENT(SlicedFilledImage)

const Engine::FieldTable& SlicedFilledImage::FieldList() {
    static const Engine::FieldTable table = Graphic::FieldList().With({
        Engine::EnumField("fillDirection", &SlicedFilledImage::fillDirection,
                          {{"Right", FillDirection::Right},
                           {"Left", FillDirection::Left},
                           {"Up", FillDirection::Up},
                           {"Down", FillDirection::Down}}),
        Engine::Field("alphaHitTestMinimumThreshold", &SlicedFilledImage::alphaHitTestMinimumThreshold),
    });
    return table;
}

void SlicedFilledImage::Deserialize(const Engine::Fields& f) {
    Engine::UIImage::Deserialize(f);
    // The sprite is given by name and looked up here, so it is read by hand rather than through
    // the field table.
    if (f.Has("overrideSprite")) {
        std::string s;
        f.Get("overrideSprite", s);
        overrideSprite = Engine::SpriteLibrary::Get(s);
    }
}

void SlicedFilledImage::PopulateMesh(std::vector<Engine::UIMesh>& out) {
    Engine::SpritePtr keep = m_sprite;
    // The helpers below are not passed a sprite, so the override takes the member's place for this
    // call. It has to be swapped back before the end; an early return in between would leave it
    // there.
    if (overrideSprite) m_sprite = overrideSprite;
    Engine::UIMesh m;
    m.texture = m_sprite ? m_sprite->texture.get() : nullptr;
    Engine::UIRect r = DrawRect();
    Engine::UIRect clip = r;
    float f = std::clamp(m_fillAmount, 0.0f, 1.0f);
    // The side the fill starts from stays fixed. With x from 100 to 300 and a fill of 0.25, Right
    // shows 100 to 150 and Left 250 to 300.
    switch (fillDirection) {
    case FillDirection::Right: clip.max.x = r.min.x + r.width() * f; break;
    case FillDirection::Left: clip.min.x = r.max.x - r.width() * f; break;
    case FillDirection::Up: clip.max.y = r.min.y + r.height() * f; break;
    case FillDirection::Down: clip.min.y = r.max.y - r.height() * f; break;
    }
    AddSliced(m, r, clip, m_color);
    m_sprite = keep;
    if (!m.vertices.empty()) out.push_back(std::move(m));
}

} // namespace Veko::UI
