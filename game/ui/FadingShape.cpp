/*
 * Covers and uncovers the screen by resizing and turning a square hole in a black rectangle. Close
 * and Open mirror each other: each flips the state flag first, wakes the object, then either jumps
 * to the final size or runs a tween sequence that ends in the callback. Once open the whole object
 * is switched off, so Close has to switch it on again. LateUpdate keeps the black rectangle
 * matched to the screen while the object is active.
 */
#include "game/ui/FadingShape.h"

#include <algorithm>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/tween/UITweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Veko::UI {

REGISTER_COMPONENT(FadingShape)

const Engine::FieldTable& FadingShape::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("openTime", &FadingShape::m_openTime),
        Engine::Field("closeTime", &FadingShape::m_closeTime),
        Engine::Field("rotationAngle", &FadingShape::m_rotationAngle),
    };
    return table;
}

void FadingShape::BindNodes() {
    m_mask.Reset(RequireChild<Engine::RectTransform>("Mask"));
    m_rectBlack.Reset(RequireChild<Engine::RectTransform>("Mask/Black"));
}

void FadingShape::Awake() {
    // A duplicate that fails to register stops here, with no canvas, size or opening of its own.
    if (!RegisterSingleton()) return;
    if (auto* rt = gameObject()->GetComponent<Engine::RectTransform>()) rt->SetAnchoredPosition({0, 0});
    m_canvas.Reset(gameObject()->GetComponentInParent<Engine::Canvas>());
    Size();
    // The flag must read closed, or the guard in Open would return before the hole is sized and
    // the object switched off.
    m_opened = false;
    Open(true);
}

float FadingShape::OpenSize() const {
    float scale = m_canvas ? m_canvas->scaleFactor() : 1.0f;
    // The hole turns as it grows, so its side must exceed the screen's diagonal, which is at most
    // about 1.414 times the longer side. At 1920 by 1080 and scale 1 it is 2880 against a diagonal
    // of about 2203. Dividing by the scale turns pixels into canvas units.
    return 1.5f * float(std::max(Engine::Screen::width(), Engine::Screen::height())) / scale;
}

void FadingShape::Size() {
    float scale = m_canvas ? m_canvas->scaleFactor() : 1.0f;
    glm::vec2 s{float(Engine::Screen::width()) / scale, float(Engine::Screen::height()) / scale};
    if (Engine::RectTransform* b = m_rectBlack.Get()) b->SetSizeDelta(s);
    m_lastSize = s;
}

void FadingShape::LateUpdate() {
    float scale = m_canvas ? m_canvas->scaleFactor() : 1.0f;
    glm::vec2 s{float(Engine::Screen::width()) / scale, float(Engine::Screen::height()) / scale};
    // Catches a resized window or a rotated device as well as a new canvas scale, since both go
    // into the size compared.
    if (s != m_lastSize) Size();
}

float FadingShape::Coverage() const {
    Engine::RectTransform* m = m_mask.Get();
    if (!m) return m_opened ? 0.0f : 1.0f;
    float open = OpenSize();
    // A hole of 1440 where 2880 is fully open gives 0.5.
    return open > 0 ? std::clamp(1.0f - m->sizeDelta().x / open, 0.0f, 1.0f) : 0.0f;
}

void FadingShape::KeepBlackUpright() {
    // The black rectangle is a child of the turning mask, so its world rotation is put back to
    // identity on each tween update; otherwise it would turn too and its corners would leave parts
    // of the screen bare.
    if (Engine::RectTransform* b = m_rectBlack.Get()) b->transform()->SetRotation(glm::quat(1, 0, 0, 0));
}

void FadingShape::Close(bool instant, std::function<void()> callback) {
    if (!m_opened) return;
    // Flipped at the start, not the end: IsOpened is false while the hole is still shrinking, and
    // IsClosed also waits for the coverage.
    m_opened = false;
    gameObject()->SetActive(true);
    Engine::RectTransform* mask = m_mask.Get();
    if (instant || !mask) {
        if (mask) mask->SetSizeDelta({0, 0});
        if (callback) callback();
        return;
    }
    mask->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    auto seq = Engine::Tweens::NewSequence();
    seq->Append(Engine::UITweens::SizeDelta(mask, {0, 0}, m_closeTime)->SetEase(Engine::Ease::OutQuad));
    seq->Join(Engine::Tweens::LocalRotate(mask->transform(), {0, 0, m_rotationAngle}, m_closeTime)
                  ->SetEase(Engine::Ease::InOutQuad)
                  ->OnUpdate([this] { KeepBlackUpright(); }));
    // The energy refill closes the cover over a paused match and resumes time only in the
    // callback; in game time that closing could stall and the callback never come.
    seq->SetUpdate(Engine::UpdateType::RealTime);
    seq->OnComplete([callback = std::move(callback)] {
        if (callback) callback();
    });
    m_sequence = seq;
}

void FadingShape::Open(bool instant, std::function<void()> callback) {
    if (m_opened) return;
    m_opened = true;
    gameObject()->SetActive(true);
    float s = OpenSize();
    Engine::RectTransform* mask = m_mask.Get();
    if (instant || !mask) {
        if (mask) mask->SetSizeDelta({s, s});
        // Switched off before the callback, so that a Close made inside the callback can switch
        // the cover on again and have it stay.
        gameObject()->SetActive(false);
        if (callback) callback();
        return;
    }
    mask->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    auto seq = Engine::Tweens::NewSequence();
    seq->Append(Engine::UITweens::SizeDelta(mask, {s, s}, m_openTime)->SetEase(Engine::Ease::OutQuad));
    seq->Join(Engine::Tweens::LocalRotate(mask->transform(), {0, 0, -m_rotationAngle}, m_openTime)
                  ->SetEase(Engine::Ease::InOutQuad)
                  ->OnUpdate([this] { KeepBlackUpright(); }));
    seq->SetUpdate(Engine::UpdateType::GameTime);
    Engine::Handle<FadingShape> self(this);
    seq->OnComplete([self, callback = std::move(callback)] {
        // A Close that started meanwhile keeps the cover up: hiding it now would show the
        // scene while the screen counts as covered.
        if (FadingShape* f = self.Get(); f && f->m_opened) f->gameObject()->SetActive(false);
        if (callback) callback();
    });
    m_sequence = seq;
}

} // namespace Veko::UI
