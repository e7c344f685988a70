/*
 * Builds the mesh of a sprite or flat-coloured rectangle. PopulateMesh picks the drawing rectangle
 * and a clip rectangle, then hands both to the simple or nine-slice path; horizontal and vertical
 * fills only shrink the clip. Radial fills take a separate path that builds slices around the
 * centre and ignores sprite borders.
 */
#include "engine/ui/UIImage.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"

namespace Engine {

REGISTER_COMPONENT(UIImage)

void UIImage::SetSprite(const std::string& name) {
    m_spriteName = name;
    m_sprite = SpriteLibrary::Get(name);
}

void UIImage::SetFillAmount(float f) { m_fillAmount = std::clamp(f, 0.0f, 1.0f); }

void UIImage::SetNativeSize() {
    if (!m_sprite) return;
    if (auto* rt = rectTransform()) rt->SetSizeDelta(m_sprite->size);
}

UIRect UIImage::DrawRect() const {
    RectTransform* rt = rectTransform();
    UIRect r = rt ? rt->rect() : UIRect{};
    if (m_preserveAspect && m_sprite && m_sprite->size.x > 0 && m_sprite->size.y > 0) {
        float aspect = m_sprite->size.x / m_sprite->size.y;
        glm::vec2 s = r.size();
        glm::vec2 c = r.center();
        // Shrinks the side that is too long and keeps the centre. A 200x100 sprite has aspect 2,
        // so a 300x100 rectangle (3 > 2) is narrowed to 200x100. The small floor avoids dividing
        // by a zero height.
        if (s.x / std::max(s.y, 1e-6f) > aspect)
            s.x = s.y * aspect;
        else
            s.y = s.x / aspect;
        r = {c - s * 0.5f, c + s * 0.5f};
    }
    return r;
}

namespace {
// Clips an axis-aligned quad (position and uv) to a rectangle.
void ClippedQuad(UIMesh& m, glm::vec2 pmin, glm::vec2 pmax, glm::vec2 uvmin, glm::vec2 uvmax, const UIRect& clip,
                 glm::vec4 c) {
    glm::vec2 a = glm::max(pmin, clip.min), b = glm::min(pmax, clip.max);
    if (a.x >= b.x || a.y >= b.y) return;
    glm::vec2 span = pmax - pmin;
    // Texture coordinates are cut in the same proportion as the position, so clipping hides part
    // of the picture instead of squeezing it: a quad from 0 to 100 clipped to start at 25 starts a
    // quarter of the way through its uv range.
    auto uvAt = [&](glm::vec2 p) {
        glm::vec2 t{span.x != 0 ? (p.x - pmin.x) / span.x : 0.0f, span.y != 0 ? (p.y - pmin.y) / span.y : 0.0f};
        return uvmin + (uvmax - uvmin) * t;
    };
    glm::vec2 ua = uvAt(a), ub = uvAt(b);
    m.AddQuad(a, b, {ua.x, ua.y, ub.x, ub.y}, c);
}
} // namespace

void UIImage::AddSimple(UIMesh& m, const UIRect& r, const UIRect& clip, glm::vec4 c) const {
    glm::vec4 uv = m_sprite ? m_sprite->uv : glm::vec4(0, 0, 1, 1);
    ClippedQuad(m, r.min, r.max, {uv.x, uv.y}, {uv.z, uv.w}, clip, c);
}

void UIImage::AddSliced(UIMesh& m, const UIRect& r, const UIRect& clip, glm::vec4 c) const {
    if (!m_sprite || !m_sprite->HasBorder()) {
        AddSimple(m, r, clip, c);
        return;
    }
    const Sprite& s = *m_sprite;
    glm::vec4 b = s.border / std::max(0.01f, m_pixelsPerUnitMultiplier);
    glm::vec2 size = r.size();
    // Borders larger than the rectangle shrink together so the corners still meet.
    float sx = (b.x + b.z) > size.x && (b.x + b.z) > 0 ? size.x / (b.x + b.z) : 1.0f;
    // With bottom and top borders of 30 each in a height of 40, the factor is 40/60, so both
    // become 20 and the middle row has no height left.
    float sy = (b.y + b.w) > size.y && (b.y + b.w) > 0 ? size.y / (b.y + b.w) : 1.0f;
    b.x *= sx;
    b.z *= sx;
    b.y *= sy;
    b.w *= sy;
    float px[4] = {r.min.x, r.min.x + b.x, r.max.x - b.z, r.max.x};
    float py[4] = {r.min.y, r.min.y + b.y, r.max.y - b.w, r.max.y};
    glm::vec2 uvs = {s.uv.z - s.uv.x, s.uv.w - s.uv.y};
    // The uv cuts use the sprite's original border, not the scaled one, so corners show the same
    // pixels at any drawn size. A 16 px border on a 64 px sprite cuts off a quarter of the uv
    // range.
    float ux[4] = {s.uv.x, s.uv.x + uvs.x * s.border.x / s.size.x, s.uv.z - uvs.x * s.border.z / s.size.x, s.uv.z};
    float uy[4] = {s.uv.y, s.uv.y + uvs.y * s.border.y / s.size.y, s.uv.w - uvs.y * s.border.w / s.size.y, s.uv.w};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            if (x == 1 && y == 1 && !m_fillCenter) continue;
            // Skips cells without area, such as the middle left by shrunken borders or a side
            // whose border is zero.
            if (px[x + 1] <= px[x] || py[y + 1] <= py[y]) continue;
            ClippedQuad(m, {px[x], py[y]}, {px[x + 1], py[y + 1]}, {ux[x], uy[y]}, {ux[x + 1], uy[y + 1]}, clip, c);
        }
}

void UIImage::AddRadial(UIMesh& m, const UIRect& r, glm::vec4 c) const {
    if (m_fillAmount <= 0.0f) return;
    glm::vec4 uv = m_sprite ? m_sprite->uv : glm::vec4(0, 0, 1, 1);
    glm::vec2 ctr = r.center(), half = r.size() * 0.5f;
    // Start angle by origin (0 bottom, 1 right, 2 top, 3 left), measured clockwise from up.
    const float startDeg[4] = {180.0f, 90.0f, 0.0f, 270.0f};
    float start = startDeg[std::clamp(m_fillOrigin, 0, 3)] * 3.14159265f / 180.0f;
    float total = m_fillAmount * 2.0f * 3.14159265f;
    auto edge = [&](float ang) {
        // Clockwise from up: direction (sin, cos); pushed out to the rectangle's edge.
        glm::vec2 d{std::sin(ang), std::cos(ang)};
        // The nearer of the two edge distances wins. With half size 50x20 at 45 degrees these are
        // 70.7 and 28.3, so the point lands at (20, 20) from the centre, on the top edge. The 1e9
        // stands in where the direction runs parallel to an edge.
        float k = std::min(std::fabs(d.x) > 1e-6f ? half.x / std::fabs(d.x) : 1e9f,
                           std::fabs(d.y) > 1e-6f ? half.y / std::fabs(d.y) : 1e9f);
        return ctr + d * k;
    };
    auto uvOf = [&](glm::vec2 p) {
        glm::vec2 t = (p - r.min) / glm::max(r.size(), glm::vec2(1e-6f));
        return glm::vec2(uv.x + (uv.z - uv.x) * t.x, uv.y + (uv.w - uv.y) * t.y);
    };
    // A full turn uses 48 slices of 7.5 degrees; a fill of 0.25 uses 12 of the same width.
    // Rounding up gives even a tiny fill one slice.
    const int segs = std::max(1, int(std::ceil(m_fillAmount * 48.0f)));
    for (int i = 0; i < segs; ++i) {
        float a0 = total * float(i) / float(segs), a1 = total * float(i + 1) / float(segs);
        if (!m_fillClockwise) {
            a0 = -a0;
            a1 = -a1;
        }
        glm::vec2 p0 = edge(start + a0), p1 = edge(start + a1);
        // The point at the middle angle makes each slice a four-cornered shape, which AddQuad
        // takes, and follows the rectangle's edge more closely than a triangle would.
        glm::vec2 pm = edge(start + (a0 + a1) * 0.5f);
        glm::vec2 pts[4] = {ctr, p0, pm, p1};
        glm::vec2 uvs[4] = {uvOf(ctr), uvOf(p0), uvOf(pm), uvOf(p1)};
        m.AddQuad(pts, uvs, c);
    }
}

void UIImage::PopulateMesh(std::vector<UIMesh>& out) {
    glm::vec4 c = m_color;
    UIMesh m;
    m.texture = m_sprite ? m_sprite->texture.get() : nullptr;
    UIRect r = DrawRect();
    UIRect clip = r;
    switch (m_type) {
    case Type::Simple: AddSimple(m, r, clip, c); break;
    case Type::Sliced: AddSliced(m, r, clip, c); break;
    case Type::Filled:
        if (m_fillMethod == FillMethod::Radial360) {
            AddRadial(m, r, c);
        } else {
            int axis = m_fillMethod == FillMethod::Horizontal ? 0 : 1;
            // For a rectangle from 0 to 200 filled to 0.25, origin 0 keeps 0 to 50 and any other
            // value keeps 150 to 200. The full rectangle still goes to the drawing call, so
            // borders and picture stay in place as the fill changes.
            float len = r.size()[axis] * m_fillAmount;
            if (m_fillOrigin == 0)
                clip.max[axis] = r.min[axis] + len;
            else
                clip.min[axis] = r.max[axis] - len;
            if (m_sprite && m_sprite->HasBorder())
                AddSliced(m, r, clip, c);
            else
                AddSimple(m, r, clip, c);
        }
        break;
    }
    if (!m.vertices.empty()) out.push_back(std::move(m));
}

void UIImage::Deserialize(const Fields& f) {
    Graphic::Deserialize(f);
    if (f.Has("sprite")) {
        std::string s;
        f.Get("sprite", s);
        SetSprite(s);
        if (!m_sprite) f.Fail("sprite", "unknown sprite '" + s + "'");
        // Sprites with borders are nine-sliced unless told otherwise.
        if (m_sprite->HasBorder()) m_type = Type::Sliced;
    }
    // Read after the sprite, so an explicit type replaces the one chosen from its border.
    f.GetEnum("imageType", m_type, {{"Simple", Type::Simple}, {"Sliced", Type::Sliced}, {"Filled", Type::Filled}});
    f.GetEnum("fillMethod", m_fillMethod,
              {{"Horizontal", FillMethod::Horizontal},
               {"Vertical", FillMethod::Vertical},
               {"Radial360", FillMethod::Radial360}});
    f.Get("fillAmount", m_fillAmount);
    // The value was read straight into the field, past the clamp in SetFillAmount.
    m_fillAmount = std::clamp(m_fillAmount, 0.0f, 1.0f);
    f.Get("fillOrigin", m_fillOrigin);
    f.Get("fillClockwise", m_fillClockwise);
    f.Get("preserveAspect", m_preserveAspect);
    f.Get("fillCenter", m_fillCenter);
    f.Get("pixelsPerUnitMultiplier", m_pixelsPerUnitMultiplier);
}

} // namespace Engine
