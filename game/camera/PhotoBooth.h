#pragma once
// The menu showroom: the player's car on a turntable. The camera swings slowly around the
// car; a hold-drag turns the turntable. Children: "CameraPivot" (its child "CameraDummy")
// and "CarDummy".
//   { "type": "PhotoBooth", "lookAtOffset": [0,4,0], "panSpeed": 0.15,
//     "panAmplitude": 5, "disabledContent": ["Props/Crowd"],
//     "carTemplate": "cars/car_rally", "palette": ["#ff4a3d", "#2f8cff"] }
// Without m_carTemplate the stand shows the player's equipped car with its paint and sticker.
// An m_palette paints the car with the saved colour index from that list instead.
// m_disabledContent names objects by path below the booth (or from the scene root).
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/match/ArenaShowroom.h"

class PhotoBooth : public Engine::ComponentT<PhotoBooth>, public ArenaShowroom {
public:
    static constexpr const char* c_TypeName = "PhotoBooth";
    void Deserialize(const Engine::Fields& f) override;
    static const Engine::FieldTable& FieldList();
    void BindNodes() override { Resolve(); }
    void Awake() override;
    void Update() override;
    void OnDisable() override;

    // Builds the showroom: menu camera, the player's car, hidden content.
    void Setup();
    // On: the booth's object shown and the showroom built; off: hidden.
    void SetShowroomActive(bool active) override;
    // Touch recogniser hold events (hold value: the pointer's movement since the previous
    // frame, in pixels).
    void OnHoldStart();
    void OnHoldMove(const glm::vec2& value);
    void OnHoldStop();

    // Puts a car on the stand: the equipped one (carId "") with the saved paint and sticker,
    // or the catalogue car carId; a silhouette paints it dark (a car not owned yet).
    void ShowCar(const std::string& carId, bool silhouette);
    // Takes the car off the stand (something else is shown there).
    void ClearCar();
    // The template the stand shows ("" before a car is shown).
    const std::string& ShownTemplate() const { return m_shownTemplate; }
    bool ShownSilhouette() const { return m_shownSilhouette; }
    // The template ShowCar builds for carId.
    std::string ShownCarTemplate(const std::string& carId) const;

    glm::vec3 m_lookAtOffset{0.0f, 4.0f, 0.0f};
    float m_panSpeed = 0.15f;
    float m_panAmplitude = 5.0f; // degrees
    std::vector<std::string> m_disabledContent;
    std::string m_carTemplate; // "" the default car
    static constexpr const char* c_DefaultCarTemplate = "cars/car_rally";
    std::vector<glm::vec4> m_palette;

    bool IsRotating() const { return m_isRotating; }
    float PivotAngle() const;
    Engine::GameObject* Car() const { return m_car.Get(); }
    Engine::Transform* CameraPivot() const { return m_cameraPivot; }
    Engine::Transform* CameraDummy() const { return m_cameraTransform; }

private:
    void Resolve();
    Engine::Transform* m_cameraPivot = nullptr;
    Engine::Transform* m_cameraTransform = nullptr;
    Engine::Transform* m_carTransform = nullptr;
    Engine::Handle<Engine::VirtualCamera> m_vcam;
    Engine::Handle<Engine::GameObject> m_car;
    std::string m_shownTemplate;
    bool m_shownSilhouette = false;
    float m_startAngle = 0.0f;
    bool m_isRotating = false;
    float m_time = 0.0f;
    bool m_resolved = false;
    Engine::SubscriptionSet m_inputSubs;
};
