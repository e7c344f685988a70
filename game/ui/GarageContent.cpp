/*
 * Runs the garage's stand, where a car or a previewed item turns slowly. Show and Hide switch the
 * booth on and off, and the turning goes on only while it is active. ShowPreview swaps the item on
 * the stand for a new one built from a template, and Clear removes it and faces the stand forward
 * again. This class owns the preview object and destroys the old one before letting go of its
 * handle.
 */
#include "game/ui/GarageContent.h"

#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/bonuses/Bonus.h"
#include "game/camera/PhotoBooth.h"

REGISTER_COMPONENT(GarageContent)

const Engine::FieldTable& GarageContent::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("turnSpeed", &GarageContent::m_turnSpeed),
    };
    return table;
}

void GarageContent::BindNodes() {
    m_booth.Reset(RequireChild<PhotoBooth>("Booth"));
    m_turning.Reset(RequireChild<Engine::GameObject>("Booth/CarDummy"));
    m_shadow.Reset(RequireChild<Engine::GameObject>("Booth/Shadow"));
}

void GarageContent::Update() {
    if (!Shown()) return;
    // Scaled by the frame time, so the turn keeps the same speed at any frame rate.
    if (Engine::GameObject* t = m_turning.Get())
        t->transform()->Rotate({0.0f, m_turnSpeed * static_cast<float>(Engine::Time::deltaTime), 0.0f});
}

void GarageContent::Show(bool withShadow) {
    if (PhotoBooth* booth = m_booth.Get()) booth->SetShowroomActive(true);
    if (Engine::GameObject* s = m_shadow.Get()) s->SetActive(withShadow);
}

void GarageContent::Hide() {
    // Cleared before the booth goes dark, so the next Show starts without the old item and at
    // angle zero.
    Clear();
    if (PhotoBooth* booth = m_booth.Get()) booth->SetShowroomActive(false);
}

void GarageContent::Clear() {
    if (Engine::GameObject* p = m_preview.Get()) Component::Destroy(p);
    m_preview.Reset(nullptr);
    m_previewTemplate.clear();
    if (Engine::GameObject* t = m_turning.Get()) t->transform()->SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
}

Engine::GameObject* GarageContent::ShowPreview(const std::string& templateName) {
    Engine::Transform* root = Root();
    // Without a stand nothing has been touched yet, so an earlier preview stays as it was.
    if (!root) return nullptr;
    if (Engine::GameObject* p = m_preview.Get()) Component::Destroy(p);
    m_preview.Reset(nullptr);
    m_previewTemplate.clear();
    // Cars and items share the stand, so the car makes room. This comes before the template check:
    // an unknown name leaves the stand empty rather than showing the previous item under a new
    // choice.
    if (PhotoBooth* booth = m_booth.Get()) booth->ClearCar();
    if (!Engine::Templates::Exists(templateName)) {
        Engine::Log::Error("[GarageContent] No template '" + templateName + "' to show on the stand");
        return nullptr;
    }
    Engine::GameObject* o = Engine::Templates::Instantiate(templateName, root);
    if (!o) return nullptr;
    o->transform()->SetParent(root, false);
    // Position and rotation are set to neutral so the item sits on the turning axis, whatever pose
    // its template carries.
    o->transform()->SetLocalPosition(glm::vec3(0.0f));
    o->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    // Shown, not played: no car picks it up and it draws no pick-up halo.
    for (Engine::Collider* c : o->GetComponentsInChildren<Engine::Collider>(true)) c->SetEnabled(false);
    if (Bonus* b = o->GetComponent<Bonus>()) b->EnterPreviewMode();
    m_preview.Reset(o);
    // Recorded only once the item exists, so a failed call leaves the name empty along with the
    // handle.
    m_previewTemplate = templateName;
    return o;
}

bool GarageContent::Shown() const {
    const PhotoBooth* booth = m_booth.Get();
    // Asks for the state in the hierarchy, so a booth under a hidden parent counts as not shown
    // even if its own switch is on.
    return booth && booth->gameObject()->activeInHierarchy();
}

Engine::Transform* GarageContent::Root() const {
    Engine::GameObject* t = m_turning.Get();
    return t ? t->transform() : nullptr;
}

void GarageContent::SetTurnAngle(float degrees) {
    if (Engine::GameObject* t = m_turning.Get()) t->transform()->SetLocalEulerAngles({0.0f, degrees, 0.0f});
}

float GarageContent::TurnAngle() const {
    Engine::GameObject* t = m_turning.Get();
    if (!t) return 0.0f;
    // Measures the heading from where the forward axis points instead of reading Euler angles
    // back. The result lies between -180 and 180, so an angle set as 270 comes back as -90.
    const glm::vec3 f = t->transform()->localRotation() * glm::vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}
