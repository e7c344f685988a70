#pragma once
// A sprite (or a flat colour without one) in its rectangle: stretched, nine-sliced (corners
// keep their size), or filled up to a fraction horizontally, vertically or radially.
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace Engine {

class UIImage : public ComponentT<UIImage, Graphic> {
public:
    static constexpr const char* c_TypeName = "Image";
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    void SetSprite(const std::string& name);
    void SetSprite(SpritePtr sprite) { m_sprite = std::move(sprite); }
    const SpritePtr& sprite() const { return m_sprite; }
    Type type() const { return m_type; }
    void SetType(Type t) { m_type = t; }
    float fillAmount() const { return m_fillAmount; }
    void SetFillAmount(float f);
    FillMethod fillMethod() const { return m_fillMethod; }
    void SetFillMethod(FillMethod m) { m_fillMethod = m; }
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int m_fillOrigin = 0;
    bool m_fillClockwise = true;
    bool m_preserveAspect = false;
    bool m_fillCenter = true;
    // Canvas units per sprite pixel divisor for nine-slice borders (2 halves the corners).
    float m_pixelsPerUnitMultiplier = 1.0f;

    void PopulateMesh(std::vector<UIMesh>& out) override;
    void Deserialize(const Fields& f) override;
    // Native sprite size.
    void SetNativeSize();

protected:
    // Nine-slice (or plain, without borders) limited to the clip rectangle (local space).
    void AddSliced(UIMesh& m, const UIRect& r, const UIRect& clip, glm::vec4 color) const;
    void AddSimple(UIMesh& m, const UIRect& r, const UIRect& clip, glm::vec4 color) const;
    void AddRadial(UIMesh& m, const UIRect& r, glm::vec4 color) const;
    UIRect DrawRect() const;

    SpritePtr m_sprite;
    std::string m_spriteName;
    Type m_type = Type::Simple;
    FillMethod m_fillMethod = FillMethod::Horizontal;
    float m_fillAmount = 1.0f;
};

} // namespace Engine
