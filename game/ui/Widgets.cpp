// The small shared widgets of the view framework.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/tween/UITweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/Gauge.h"
#include "game/ui/SafeAreaRectTransform.h"
#include "game/ui/SlicedFilledImage.h"
#include "game/ui/ToggleButton.h"
#include "game/ui/UIBouncingScale.h"
#include "game/ui/UIParticleTargetFollow.h"

namespace Veko::UI {

// Small UI components for the Veko view framework: they fit a rect to the screen's safe area,
// pulse a scale, draw particles toward a goal, cut a sliced image to a fill amount, ease a gauge
// and animate a toggle. They share no state with each other, and each keeps its own values between
// the engine's calls. References to child objects are looked up in Awake or on first need and
// tested before use, so a missing child leaves that part undrawn.
REGISTER_COMPONENT(SafeAreaRectTransform)
REGISTER_COMPONENT(UIBouncingScale)
REGISTER_COMPONENT(UIParticleTargetFollow)
REGISTER_COMPONENT(SlicedFilledImage)
REGISTER_COMPONENT(Gauge)
REGISTER_COMPONENT(ToggleButton)

// ---------------------------------------------------------------- safe area

void SafeAreaRectTransform::Refresh() {
    Engine::ScreenRect area = Engine::Screen::safeArea();
    glm::ivec2 size{Engine::Screen::width(), Engine::Screen::height()};
    Engine::ScreenOrientation o = Engine::Screen::orientation();
    // All three values are compared, because a rotation can change the orientation or size while
    // the safe area's numbers stay the same. The anchors are rewritten only when one of them
    // differs.
    if (area == m_lastSafeArea && size == m_lastScreenSize && o == m_lastOrientation) return;
    m_lastScreenSize = size;
    m_lastOrientation = o;
    ApplySafeArea(area);
}

void SafeAreaRectTransform::ApplySafeArea(const Engine::ScreenRect& r) {
    // Stored before the checks below, so an area that they reject is not tried again until the
    // area, the size or the orientation changes.
    m_lastSafeArea = r;
    float w = float(Engine::Screen::width()), h = float(Engine::Screen::height());
    if (w <= 0 || h <= 0) return;
    // Turns pixels into fractions of the screen. On a 1000 by 2000 screen, an area at y 100 with
    // height 1800 and full width gives anchors (0, 0.05) and (1, 0.95).
    glm::vec2 mn{r.x / w, r.y / h}, mx{(r.x + r.width) / w, (r.y + r.height) / h};
    if (mn.x < 0 || mn.y < 0 || mx.x < 0 || mx.y < 0) return;
    if (auto* rt = gameObject()->GetComponent<Engine::RectTransform>()) {
        rt->SetAnchors(mn, mx);
        // The anchors carry the whole result, so size delta and position are zeroed to keep
        // earlier offsets from adding to it.
        rt->SetSizeDelta({0, 0});
        rt->SetAnchoredPosition({0, 0});
    }
}

// ---------------------------------------------------------------- bouncing scale

void UIBouncingScale::Deserialize(const Engine::Fields& f) {
    f.Get("m_bounceAmplitude", m_bounceAmplitude);
    f.Get("m_bounceTime", m_bounceTime);
    f.Get("m_idleTime", m_idleTime);
}

// Saved once as the reference for the bounce; the routine and OnDisable both return to it, so the
// scale cannot drift over many cycles.
void UIBouncingScale::Awake() { m_startScale = transform()->localScale(); }

void UIBouncingScale::OnEnable() { StartRoutine(Bounce()); }

// Puts the saved scale back, since being disabled in mid-bounce would otherwise leave the object
// at an in-between size.
void UIBouncingScale::OnDisable() {
    Engine::Tweens::Kill(gameObject());
    transform()->SetLocalScale(m_startScale);
}

Engine::Routine UIBouncingScale::Bounce() {
    while (true) {
        Engine::Button* b = gameObject()->GetComponent<Engine::Button>();
        // Read before the idle wait, so a button switched on or off during the wait counts from
        // the next cycle. An object without a Button bounces.
        bool skip = b && !b->IsInteractable();
        transform()->SetLocalScale(m_startScale);
        co_await Engine::WaitForSeconds(m_idleTime);
        if (!skip) {
            // The bounce time covers both ways: 0.4 seconds gives 0.2 up to the start scale times
            // the amplitude and 0.2 back. Each wait matches its tween, so the second starts when
            // the first is due to end.
            float half = m_bounceTime * 0.5f;
            Engine::Tweens::Scale(transform(), m_startScale * m_bounceAmplitude, half)->SetEase(Engine::Ease::Linear);
            co_await Engine::WaitForSeconds(half);
            Engine::Tweens::Scale(transform(), m_startScale, half)->SetEase(Engine::Ease::Linear);
            co_await Engine::WaitForSeconds(half);
        }
    }
}

// ---------------------------------------------------------------- particle follow

std::vector<Engine::UIParticle> UIParticleTargetFollow::s_buffer(Engine::UIParticleSystem::c_MaxParticles);

void UIParticleTargetFollow::Deserialize(const Engine::Fields& f) {
    f.Get("m_goal", m_goalPath);
    f.Get("m_withChildren", m_withChildren);
    f.Get("m_startLifeRatio", m_startLifeRatio);
    f.Get("m_magnetMultiplier", m_magnetMultiplier);
}

void UIParticleTargetFollow::LateUpdate() {
    // The path is looked up again on each frame until a goal is found, so the goal may appear in
    // the world later than this component.
    if (!m_goal && !m_goalPath.empty())
        if (Engine::GameObject* g = gameObject()->world()->Find(m_goalPath)) m_goal.Reset(g->GetComponent<Engine::RectTransform>());
    Engine::RectTransform* goal = m_goal.Get();
    if (!goal) return;
    std::vector<Engine::UIParticleSystem*> effects;
    if (m_withChildren) effects = gameObject()->GetComponentsInChildren<Engine::UIParticleSystem>();
    else if (auto* p = gameObject()->GetComponent<Engine::UIParticleSystem>()) effects.push_back(p);
    if (effects.empty()) return;
    // A negative scale means it was not read yet. It is taken once, from the first effect, and
    // used for all of them; the lower bound keeps the division below away from zero.
    if (m_scale < 0) m_scale = std::max(0.0001f, effects.front()->m_scale);
    glm::vec3 goalWorld = goal->transform()->TransformPoint(glm::vec3(goal->rect().center(), 0.0f));
    for (Engine::UIParticleSystem* ps : effects) {
        // Brings the goal into this system's local space and divides by the scale, so that it can
        // be compared with the particle positions.
        glm::vec2 G = glm::vec2(ps->transform()->InverseTransformPoint(goalWorld)) / m_scale;
        // The static buffer serves every instance, so each system's particles are written back
        // before the next system's are read into it.
        size_t n = ps->GetParticles(s_buffer);
        for (size_t i = 0; i < n; ++i) {
            Engine::UIParticle& p = s_buffer[i];
            // Age runs from 0 at birth to 1 at the end. With a start lifetime of 2 and 1.5 left it
            // is 0.25, so a start ratio of 0.3 leaves that particle alone for now.
            float age = 1.0f - p.remainingLifetime / std::max(p.startLifetime, 1e-6f);
            if (age <= m_startLifeRatio) continue;
            glm::vec2 d = G - p.position;
            float len = glm::length(d);
            // A particle right on the goal gets no direction, because dividing by a length of zero
            // would put NaN into its velocity.
            glm::vec2 D = len > 1e-6f ? d / len : glm::vec2(0.0f);
            p.velocity += D * m_magnetMultiplier;
            // Ends a particle that has passed the goal, seen from the system's origin. With the
            // goal at (100, 0) and a multiplier of 5, a particle at (110, 0) is pulled back, the
            // product is -500 and its life ends; at (50, 0) it is +500 and it flies on.
            if (glm::dot(G, D * m_magnetMultiplier) < -0.3f) p.remainingLifetime = 0.0f;
        }
        ps->SetParticles(s_buffer, n);
    }
}

// ---------------------------------------------------------------- sliced filled image

void SlicedFilledImage::Deserialize(const Engine::Fields& f) {
    Engine::UIImage::Deserialize(f);
    f.GetEnum("fillDirection", fillDirection, {{"Right", FillDirection::Right}, {"Left", FillDirection::Left}, {"Up", FillDirection::Up}, {"Down", FillDirection::Down}});
    f.Get("alphaHitTestMinimumThreshold", alphaHitTestMinimumThreshold);
    if (f.Has("overrideSprite")) {
        std::string s;
        f.Get("overrideSprite", s);
        overrideSprite = Engine::SpriteLibrary::Get(s);
    }
}

void SlicedFilledImage::PopulateMesh(std::vector<Engine::UIMesh>& out) {
    Engine::SpritePtr keep = m_sprite;
    // The override stands in m_sprite only while the mesh is built; the saved sprite must be put
    // back before returning, or the override would replace it for good.
    if (overrideSprite) m_sprite = overrideSprite;
    Engine::UIMesh m;
    m.texture = m_sprite ? m_sprite->texture.get() : nullptr;
    Engine::UIRect r = DrawRect();
    Engine::UIRect clip = r;
    float f = std::clamp(m_fillAmount, 0.0f, 1.0f);
    // Only the clip shrinks while the slices are still laid out over the full rectangle, so
    // borders are cut off and not squeezed. For x from 0 to 200 and a fill of 0.25, Right keeps 0
    // to 50 and Left keeps 150 to 200.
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

// ---------------------------------------------------------------- gauge

void Gauge::Deserialize(const Engine::Fields& f) { f.Get("m_easing", m_easing); }

void Gauge::Awake() {
    auto img = [this](const char* n) -> Engine::UIImage* {
        Engine::Transform* t = transform()->FindDeep(n);
        return t ? t->gameObject()->GetComponent<Engine::UIImage>() : nullptr;
    };
    auto txt = [this](const char* n) -> Engine::Text* {
        Engine::Transform* t = transform()->FindDeep(n);
        return t ? t->gameObject()->GetComponent<Engine::Text>() : nullptr;
    };
    m_background.Reset(img("frontGauge"));
    m_progress.Reset(img("contentGauge"));
    m_labelStart.Reset(txt("startText"));
    m_labelGoal.Reset(txt("goalText"));
    Repaint();
}

// Without instant only the destination moves, and Update brings the shown value to it over the
// following frames.
void Gauge::SetValue(float ratio, bool instant) {
    m_destinationValue = std::clamp(ratio, 0.0f, 1.0f);
    if (instant) m_currentValue = m_destinationValue;
    Repaint();
}

void Gauge::Reset() {
    m_destinationValue = m_currentValue = 0.0f;
    Repaint();
}

void Gauge::Update() {
    if (m_currentValue == m_destinationValue) return;
    // Each call closes a fixed share of the gap: from 0 to 1 with an easing of 0.1 the values are
    // 0.1, 0.19, 0.271. That approach may never land exactly, so the next line snaps the last
    // 0.0001 and lets Update return early.
    m_currentValue += (m_destinationValue - m_currentValue) * m_easing;
    if (std::fabs(m_currentValue - m_destinationValue) < 1e-4f) m_currentValue = m_destinationValue;
    Repaint();
}

void Gauge::Repaint() {
    if (Engine::UIImage* p = m_progress.Get()) p->SetFillAmount(m_currentValue);
}

// Shows the level and the one after it with at least two digits: 7 gives "07" and "08".
void Gauge::SetLevel(int level) {
    char a[16], b[16];
    std::snprintf(a, sizeof a, "%02d", level);
    std::snprintf(b, sizeof b, "%02d", level + 1);
    if (Engine::Text* t = m_labelStart.Get()) t->SetText(a);
    if (Engine::Text* t = m_labelGoal.Get()) t->SetText(b);
}

void Gauge::SetColors(glm::vec4 background, glm::vec4 progress, glm::vec4 labels) {
    if (Engine::UIImage* i = m_background.Get()) i->SetColor(background);
    if (Engine::UIImage* i = m_progress.Get()) i->SetColor(progress);
    if (Engine::Text* t = m_labelStart.Get()) t->SetColor(labels);
    if (Engine::Text* t = m_labelGoal.Get()) t->SetColor(labels);
}

// ---------------------------------------------------------------- toggle button

void ToggleButton::Deserialize(const Engine::Fields& f) {
    f.Get("m_colorEnabled", m_colorEnabled);
    f.Get("m_colorDisabled", m_colorDisabled);
    f.Get("m_selectedPosition", m_selectedPosition);
    f.Get("m_unselectedPosition", m_unselectedPosition);
}

void ToggleButton::Awake() {
    if (Engine::Transform* t = transform()->Find("Background/Cursor")) m_toggleButton.Reset(t->gameObject()->GetComponent<Engine::RectTransform>());
    if (Engine::Transform* t = transform()->Find("Background")) m_toggleBackground.Reset(t->gameObject()->GetComponent<Engine::UIImage>());
    Selected = !true;
    // The toggle starts out selected, and with notify false the listeners hear nothing of this
    // first state.
    SetSelected(true, false);
}

// Sets the state at once, without animation. Running tweens are killed first, or a Toggle still in
// progress would go on and overwrite the colour and position. With notify the event fires even if
// the value did not change.
void ToggleButton::SetSelected(bool selected, bool notify) {
    Selected = selected;
    if (Engine::UIImage* bg = m_toggleBackground.Get()) {
        Engine::Tweens::Kill(bg);
        bg->SetColor(selected ? m_colorEnabled : m_colorDisabled);
    }
    if (Engine::RectTransform* c = m_toggleButton.Get()) {
        Engine::Tweens::Kill(c);
        c->SetAnchoredPosition(selected ? m_selectedPosition : m_unselectedPosition);
    }
    if (notify) OnToggleChanged.Invoke(Selected);
}

// Flips the state and animates toward it from wherever a killed tween left off, so quick repeated
// presses do not jump. Listeners are told at once, not when the animation ends.
void ToggleButton::Toggle() {
    Selected = !Selected;
    if (Engine::UIImage* bg = m_toggleBackground.Get()) {
        Engine::Tweens::Kill(bg);
        Engine::UITweens::Color(bg, Selected ? m_colorEnabled : m_colorDisabled, 0.15f)->SetEase(Engine::Ease::OutCubic)->SetUpdate(true);
    }
    if (Engine::RectTransform* c = m_toggleButton.Get()) {
        Engine::Tweens::Kill(c);
        Engine::UITweens::AnchorPos(c, Selected ? m_selectedPosition : m_unselectedPosition, 0.15f)->SetEase(Engine::Ease::OutCubic)->SetUpdate(true);
    }
    OnToggleChanged.Invoke(Selected);
}

} // namespace Veko::UI
