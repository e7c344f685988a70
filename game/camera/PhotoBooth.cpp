/*
 * Drives a showroom in which a car stands on one child and a camera dummy hangs from a pivot that
 * swings or follows a drag. Setup, run whenever the showroom is switched on, ties the booth to the
 * menu virtual camera and the input events, puts the car on the stand and hides unwanted scenery.
 * From then on Update turns the pivot, points the dummy at the car and copies its pose to the
 * virtual camera. ShowCar can swap the car at any time; it picks a template, then the paint, then
 * places the result. Input handlers and Update share m_isRotating, m_time and m_startAngle, which
 * let the swing resume where a drag ended.
 */
#include "game/camera/PhotoBooth.h"

#include "engine/core/FieldTable.h"
#include "game/drivers/InputManager.h"

#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Tint.h"
#include "game/cars/Car.h"
#include "game/core/ConstantKeys.h"
#include "game/core/Helper.h"
#include "game/core/SaveManager.h"
#include "game/camera/CameraManager.h"
#include "game/progression/InventoryManager.h"
#include "game/progression/ProgressionManager.h"

REGISTER_COMPONENT(PhotoBooth)

using namespace Engine;

namespace {
// Signed yaw in degrees of a local rotation.
float YawOf(const glm::quat& q) {
    // Turns the forward axis and measures its heading, from -180 to 180: forward pointing along +X
    // gives 90.
    glm::vec3 f = q * glm::vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}
float ScreenWidth() {
    Window* w = Window::Current();
    return w && w->Width() > 0 ? static_cast<float>(w->Width()) : static_cast<float>(Window::c_CanvasWidth);
}
} // namespace

const Engine::FieldTable& PhotoBooth::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("lookAtOffset", &PhotoBooth::m_lookAtOffset),
        Engine::Field("panSpeed", &PhotoBooth::m_panSpeed),
        Engine::Field("panAmplitude", &PhotoBooth::m_panAmplitude),
        Engine::Field("disabledContent", &PhotoBooth::m_disabledContent),
        Engine::Field("carTemplate", &PhotoBooth::m_carTemplate),
    };
    return table;
}

// Reads only the palette by hand. The template check uses m_carTemplate, a field of the table, so
// the table must have been applied before this runs.
void PhotoBooth::Deserialize(const Fields& f) {
    if (f.Has("palette")) {
        const Json& p = f.Raw("palette");
        if (!p.IsArray()) f.Fail("palette", "expected an array of colours");
        Json holder = Json::MakeObject();
        for (size_t i = 0; i < p.size(); ++i) {
            // Fields reads values by key, so each bare array entry is wrapped in a one-key object
            // to go through the normal colour parsing. The index in the place tells which entry is
            // meant.
            holder["c"] = p[i];
            Fields one(holder, f.file(), f.Place("palette") + "/" + std::to_string(i));
            glm::vec4 c(1.0f);
            one.Get("c", c);
            m_palette.push_back(c);
        }
    }
    if (!m_carTemplate.empty() && !Templates::Exists(m_carTemplate))
        f.Fail("carTemplate", "unknown template '" + m_carTemplate + "'");
}

void PhotoBooth::Awake() {
    Resolve();
    // The dummy only supplies a pose; its own camera is turned off so that it doesn't render
    // beside the one that follows the virtual camera.
    if (m_cameraTransform)
        if (Camera* c = m_cameraTransform->gameObject()->GetComponent<Camera>()) c->SetEnabled(false);
    if (m_cameraPivot) m_startAngle = YawOf(m_cameraPivot->localRotation());
}

// Looks the children up once. Several entry points call it because any of them may come first,
// ShowCar before Awake for instance.
void PhotoBooth::Resolve() {
    if (m_resolved) return;
    m_cameraPivot = RequireChild<Transform>("CameraPivot");
    m_cameraTransform = RequireChild<Transform>("CameraPivot/CameraDummy");
    m_carTransform = RequireChild<Transform>("CarDummy");
    m_resolved = true;
}

float PhotoBooth::PivotAngle() const { return m_cameraPivot ? YawOf(m_cameraPivot->localRotation()) : 0.0f; }

void PhotoBooth::Setup() {
    Resolve();
    if (!m_cameraPivot || !m_cameraTransform || !m_carTransform) return;
    if (CameraManager* cm = CameraManager::Instance()) m_vcam.Reset(cm->GetVirtualCamera("MenuCamera"));
    // The turntable turns under a hold-drag of the touch recogniser.
    m_inputSubs.Clear();
    if (InputManager* input = InputManager::Instance()) {
        m_inputSubs.Add(input->OnInputHoldStartEvent.Subscribe([this](glm::vec3) { OnHoldStart(); }));
        m_inputSubs.Add(input->OnInputHoldMoveEvent.Subscribe([this](glm::vec3 v) { OnHoldMove(glm::vec2(v)); }));
        m_inputSubs.Add(input->OnInputHoldStopEvent.Subscribe([this](glm::vec3) { OnHoldStop(); }));
    }
    // Places the virtual camera now rather than waiting for the next Update to do it.
    if (VirtualCamera* v = m_vcam.Get()) {
        v->transform()->SetPositionAndRotation(m_cameraTransform->position(), m_cameraTransform->rotation());
        v->fieldOfView = 70.0f;
    }
    ShowCar("", false);
    for (const std::string& path : m_disabledContent) {
        // A path below the booth wins over the same path from the scene root. A path found in
        // neither place is only logged, and the rest are still hidden.
        Transform* t = transform()->Find(path);
        GameObject* o = t ? t->gameObject() : gameObject()->world()->Find(path);
        if (o)
            o->SetActive(false);
        else
            Log::Warning("[PhotoBooth] Nothing to hide at " + path);
    }
}

// A hidden booth must not react to drags. Only Setup subscribes again, so showing it goes through
// SetShowroomActive.
void PhotoBooth::OnDisable() { m_inputSubs.Clear(); }

namespace {
// Returns an empty list when the resource is missing; ShowCar then leaves the car in its
// template's colours.
std::vector<glm::vec4> LoadPalette() {
    std::vector<glm::vec4> out;
    auto pal = Resources::LoadJson("progression/palette");
    if (!pal) return out;
    Json holder = Json::MakeObject();
    holder["Colors"] = pal->At("Colors");
    Fields pf(holder, "progression/palette.json", "");
    std::vector<std::string> hex;
    pf.Get("Colors", hex);
    for (size_t i = 0; i < hex.size(); ++i) {
        Json one = Json::MakeObject();
        one["c"] = hex[i];
        glm::vec4 c(1.0f);
        Fields(one, "progression/palette.json", "/Colors/" + std::to_string(i)).Get("c", c);
        out.push_back(c);
    }
    return out;
}

// Tries the most specific way to colour first: the car component, which also takes the decal, then
// a Tint on the root, then a plain override on every mesh. A silhouette goes straight to the
// override so that all parts get the same flat colour.
void Paint(GameObject* car, const glm::vec4& color, const std::string& decal, bool silhouette) {
    if (!silhouette)
        if (::Car* c = car->GetComponentInChildren<::Car>(true)) {
            c->SetColor(color, decal, true);
            return;
        }
    if (!silhouette)
        if (Tint* t = car->GetComponent<Tint>()) {
            t->SetColor(color);
            return;
        }
    for (MeshRenderer* mr : car->GetComponentsInChildren<MeshRenderer>(true)) {
        PropertyBlock pb;
        pb.colors["_Color"] = color;
        // Covers indices 0 to 7, so parts with several materials are coloured too.
        for (int i = 0; i < 8; ++i) mr->SetPropertyBlock(pb, i);
    }
}
} // namespace

// A given id uses the inventory item's template, or "cars/" plus the id when there is none: "van"
// gives "cars/van". An empty id falls to m_carTemplate, then to the equipped car's id through this
// same lookup, then to the default.
std::string PhotoBooth::ShownCarTemplate(const std::string& carId) const {
    if (!carId.empty()) {
        if (InventoryManager* inv = InventoryManager::Instance())
            if (InventoryItem* item = inv->GetItem(carId); item && !item->Template.empty()) return item->Template;
        return "cars/" + carId;
    }
    if (!m_carTemplate.empty()) return m_carTemplate;
    // The player's equipped car.
    if (ProgressionManager* pm = ProgressionManager::Instance(); pm && pm->ProfileChecked())
        return ShownCarTemplate(pm->Garage().GetEquipedCar());
    return c_DefaultCarTemplate;
}

void PhotoBooth::ClearCar() {
    if (GameObject* old = m_car.Get()) Component::Destroy(old);
    m_car.Reset(nullptr);
    m_shownTemplate.clear();
    m_shownSilhouette = false;
}

void PhotoBooth::ShowCar(const std::string& carId, bool silhouette) {
    Resolve();
    if (!m_carTransform) return;
    // Comes before the new state is stored, as it also resets m_shownSilhouette and
    // m_shownTemplate. If the template turns out to be missing, the stand stays empty.
    ClearCar();
    m_shownSilhouette = silhouette;
    const std::string name = ShownCarTemplate(carId);
    GameObject* car = Templates::Exists(name) ? Templates::Instantiate(name, m_carTransform) : nullptr;
    if (!car) Log::Error("[PhotoBooth] No car template '" + name + "' to show");
    if (car) m_shownTemplate = name;
    ProgressionManager* pm = ProgressionManager::Instance();
    if (car && silhouette) {
        // Silhouette comes first, so a car not owned never shows the player's paint. A palette set
        // in the template takes precedence over the saved paint and sticker.
        Paint(car, glm::vec4(0.05f, 0.05f, 0.09f, 1.0f), "", true);
    } else if (car && m_palette.empty() && pm && pm->ProfileChecked()) {
        // The saved paint and the equipped sticker.
        CarSticker* sticker = pm->Garage().GetCarSticker();
        Paint(car, pm->Garage().GetColor(), sticker ? sticker->Decal : "", false);
    } else if (car) {
        if (m_palette.empty()) m_palette = LoadPalette();
        if (!m_palette.empty()) {
            int index = 0;
            if (SaveManager* save = SaveManager::Instance()) index = save->GetInt(ConstantKeys::PP_CarColor, 0);
            // A saved index may not fit this palette: 9 with six colours falls back to the first.
            if (index < 0 || static_cast<size_t>(index) >= m_palette.size()) index = 0;
            Paint(car, m_palette[static_cast<size_t>(index)], "", false);
        }
    }
    if (car) {
        // Keeps the local pose and then zeroes position and rotation, so the car stands exactly on
        // the dummy whatever offset its template carries.
        car->transform()->SetParent(m_carTransform, false);
        car->transform()->SetLocalPosition(glm::vec3(0.0f));
        car->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
        // The leading :: is needed because the member function Car() hides the class name inside
        // PhotoBooth.
        if (::Car* c = car->GetComponentInChildren<::Car>(true)) c->EnterGarageMode(true);
        m_car.Reset(car);
    }
}

void PhotoBooth::OnHoldStart() {
    // A hold that begins over the interface is ignored to its end, since OnHoldMove checks this
    // flag.
    if (!Helper::IsPointerOverUIObject()) m_isRotating = true;
}

void PhotoBooth::OnHoldMove(const glm::vec2& value) {
    if (!m_isRotating || !m_cameraPivot) return;
    // 0.1 degree per canvas pixel. Window pixels are converted first, so a drag across the same
    // share of the screen turns the same angle: 100 pixels in a window twice the canvas width give
    // 5 degrees.
    float degrees = value.x * 0.1f * static_cast<float>(Window::c_CanvasWidth) / ScreenWidth();
    m_cameraPivot->Rotate({0.0f, degrees, 0.0f});
}

void PhotoBooth::OnHoldStop() {
    m_isRotating = false;
    m_time = 0.0f;
    // At time 0 the swing formula in Update yields m_startAngle minus the amplitude, so adding it
    // here avoids a jump. Released at 30 with amplitude 5, the start is 35 and the first yaw 30,
    // then it swings between 20 and 40.
    m_startAngle = PivotAngle() + m_panAmplitude;
}

void PhotoBooth::Update() {
    if (!m_cameraPivot || !m_cameraTransform || !m_carTransform) return;
    if (!m_isRotating) {
        m_time += Time::deltaTime;
        float yaw = m_startAngle + 2.0f * m_panAmplitude * std::sin(m_time * m_panSpeed) - m_panAmplitude;
        m_cameraPivot->SetLocalEulerAngles({0.0f, yaw, 0.0f});
    }
    // Must follow the pivot's turn, which moves the dummy along, and precede the copy below;
    // otherwise the view would use an outdated pose.
    m_cameraTransform->LookAt(m_carTransform->position() + m_lookAtOffset);
    if (VirtualCamera* v = m_vcam.Get())
        v->transform()->SetPositionAndRotation(m_cameraTransform->position(), m_cameraTransform->rotation());
}

void PhotoBooth::SetShowroomActive(bool active) {
    gameObject()->SetActive(active);
    // Runs after activation and rebuilds the car each time, so a newly equipped car or changed
    // paint appears on the next visit.
    if (active) Setup();
}
