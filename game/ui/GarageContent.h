#pragma once
// The garage's own stage: a studio away from the arenas, with a turntable that turns the car
// on it (m_turnSpeed degrees per second about its up axis) and a photo booth whose camera
// films it (the same menu camera the arenas' booths drive, so the garage's screen shows the
// stand). The garage shows it while it is open and hides it when it closes; the reward
// screen borrows it to show an unlocked car or weapon crate turning on the stand. Template
// (content/templates/garage/stage.json):
//   root { GarageContent }  ->  "Booth" { PhotoBooth } with "CarDummy" (the turntable the car
//   stands on), "CameraPivot/CameraDummy", and "Shadow" (the floor's shadow disc).
#include <string>

#include "engine/core/Handle.h"
#include "game/core/SingletonMB.h"

namespace Engine {
class GameObject;
class Transform;
} // namespace Engine
class PhotoBooth;

class GarageContent : public Engine::ComponentT<GarageContent, SingletonMB<GarageContent>> {
public:
    static constexpr const char* c_TypeName = "GarageContent";

    float m_turnSpeed = 30.0f; // degrees per second, game time

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Awake() override { RegisterSingleton(); }
    void Update() override;

    // The stage on (its camera takes the menu camera, the equipped car on the stand), the
    // floor's shadow when asked; Hide takes it down.
    void Show(bool withShadow);
    void Hide();
    // The turntable back to its rest angle, any preview object taken off it.
    void Clear();
    // Puts the template's object on the turntable in place of the car (a weapon's crate in
    // preview mode, its trigger off); nullptr (and logged) for an unknown template.
    Engine::GameObject* ShowPreview(const std::string& templateName);
    // The template of the preview object on the turntable ("" when none).
    const std::string& PreviewTemplate() const { return m_previewTemplate; }
    Engine::GameObject* Preview() const { return m_preview.Get(); }
    bool Shown() const;
    PhotoBooth* Booth() const { return m_booth.Get(); }
    Engine::Transform* Root() const;
    float TurnAngle() const;
    void SetTurnAngle(float degrees);

private:
    Engine::Handle<PhotoBooth> m_booth;
    Engine::Handle<Engine::GameObject> m_turning, m_shadow, m_preview;
    std::string m_previewTemplate;
};
