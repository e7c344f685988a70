/*
 * Drives a car as two rigid bodies that take turns: a rolling sphere while the car is alive on the
 * ground, a box collider once it is airborne or wrecked. A driver writes targets through SetSpeed
 * and then SetSteer; LateUpdate turns them into the current speed and turn, picks the body in
 * charge and poses the visible nodes, and FixedUpdate pushes the sphere with those values.
 * FindParts fills the node pointers and has to succeed before the car can drive. Round start and
 * end, rank, explosion and bonus removal reach other components through ForListeners.
 */
#include "game/cars/Car.h"
#include "engine/core/FieldTable.h"
#include "game/cars/CarSoundEngine.h"
#include "game/core/Pool.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtx/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/cars/CarDamageModel.h"
#include "game/cars/CarListener.h"
#include "game/cars/CarDriver.h"

using namespace Engine;

REGISTER_COMPONENT(Car)

namespace {
const glm::vec3 c_Up(0.0f, 1.0f, 0.0f);
const glm::vec3 c_Forward(0.0f, 0.0f, 1.0f);

// Shortest rotation that takes direction a to direction b. glm::rotation needs unit vectors, so
// both are normalised first, and when either has no usable direction the answer is the identity.
glm::quat FromTo(const glm::vec3& a, const glm::vec3& b) {
    glm::vec3 na = SafeNormalize(a), nb = SafeNormalize(b);
    if (na == glm::vec3(0.0f) || nb == glm::vec3(0.0f)) return glm::quat(1, 0, 0, 0);
    return glm::rotation(na, nb);
}

// Normalised linear blend of two rotations.
glm::quat Nlerp(const glm::quat& a, glm::quat b, float t) {
    // q and -q are the same rotation, so a negative dot product means the blend would go the long
    // way round; flipping b keeps it on the short arc.
    if (glm::dot(a, b) < 0.0f) b = -b;
    return glm::normalize(
        glm::quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
}

// Node paths that CheckTemplate demands of a template and FindParts demands of a live car.
// FindParts later uses the Find results for these paths without a null test, so a path it relies
// on has to stay listed here.
const std::vector<std::string> c_Layout{
    "RollingSphere",
    "CarCollider",
    "GroundHug",
    "GroundHug/ModelRoot",
    "LookDummy",
    "GroundHug/ModelRoot/Model",
    "GroundHug/ModelRoot/Model/Wheels/WheelFrontL",
    "GroundHug/ModelRoot/Model/Wheels/WheelFrontR",
    "GroundHug/ModelRoot/Model/Wheels/WheelBackL",
    "GroundHug/ModelRoot/Model/Wheels/WheelBackR",
    "GroundHug/ModelRoot/Model/Body",
    "GroundHug/ModelRoot/Model/Body/ExtraContent",
    "GroundHug/ModelRoot/Model/Body/ExtraContent/BoosterTrail",
    "GroundHug/ModelRoot/Model/Body/ExtraContent/Shield",
    "GroundHug/ModelRoot/Model/Body/ExtraContent/Shadow",
    // Attachment nodes of the bonus effects.
    "GroundHug/ModelRoot/Model/Body/ExtraContent/IceAura",
    "GroundHug/ModelRoot/Model/Body/ExtraContent/IceCube",
    "GroundHug/ModelRoot/Model/Body/ExtraContent/HammerDummy",
    "GroundHug/ModelRoot/Model/Body/ExtraContent/Guns/GunLeft",
    "GroundHug/ModelRoot/Model/Body/ExtraContent/Guns/GunRight",
    "GroundHug/ModelRoot/Model/Body/ExtraContent/FireTrails/Left",
    "GroundHug/ModelRoot/Model/Body/ExtraContent/FireTrails/Right",
    "GroundHug/ModelRoot/Model/Body/ExtraContent/BigSizeTrail",
    "GroundHug/ModelRoot/Sensors",
};
} // namespace

const std::vector<std::string>& Car::LayoutNodes() { return c_Layout; }

// Builds the template in a scratch world and throws ContentError at the first thing a car needs
// but lacks: the Car component, the nodes of c_Layout, the bodies and colliders, the paintable
// mesh, the extra coloured renderers. The car made here goes no further; Spawn builds its own.
void Car::CheckTemplate(const std::string& name) {
    const std::string file = "templates/" + name + ".json";
    World scratch;
    scratch.BeginBuild(nullptr);
    GameObject* root = nullptr;
    try {
        root = Templates::Instantiate(name, nullptr);
    } catch (...) {
        scratch.AbortBuild(0);
        throw;
    }
    scratch.EndBuild(nullptr); // not woken: only the structure is checked
    if (!root->GetComponent<Car>()) throw ContentError(file, "/components", "a car's root must carry a Car component");
    for (const std::string& node : c_Layout)
        if (!root->transform()->Find(node))
            throw ContentError(file, "", "missing node '" + node + "' of the car layout");
    auto need = [&](const char* node, bool ok, const char* what) {
        if (!ok) throw ContentError(file, "", std::string("node '") + node + "' needs " + what);
    };
    GameObject* sphere = root->transform()->Find("RollingSphere")->gameObject();
    GameObject* box = root->transform()->Find("CarCollider")->gameObject();
    need("RollingSphere", sphere->GetComponent<Rigidbody>() && sphere->GetComponent<SphereCollider>(),
         "a Rigidbody and a SphereCollider");
    need("CarCollider", box->GetComponent<Rigidbody>() && box->GetComponent<BoxCollider>(),
         "a Rigidbody and a BoxCollider");
    need("GroundHug/ModelRoot/Model/Body",
         root->transform()->Find("GroundHug/ModelRoot/Model/Body")->gameObject()->GetComponent<MeshRenderer>() !=
             nullptr,
         "a MeshRenderer (it takes the paint)");
    Car* car = root->GetComponent<Car>();
    for (size_t i = 0; i < car->m_extraColoredRenderers.size(); ++i) {
        const std::string& path = car->m_extraColoredRenderers[i].Renderer;
        Transform* t = root->transform()->Find(path);
        if (!t || !t->gameObject()->GetComponent<MeshRenderer>())
            throw ContentError(file, "/components/m_extraColoredRenderers/" + std::to_string(i),
                               "no MeshRenderer at '" + path + "'");
    }
}

Car* Car::Spawn(const std::string& templateName, Transform* parent) {
    CheckTemplate(templateName);
    GameObject* obj = Templates::Instantiate(templateName, parent);
    return obj->GetComponent<Car>();
}

// Height of the ground under a wheel at p. With ground under the car it takes the plane through
// the last hit point and solves it for y, which costs no cast: with normal (0.6, 0.8, 0), a wheel
// 4 units further along x gets a height 0.6 * 4 / 0.8 = 3 lower.
float Car::WheelGroundHeight(const glm::vec3& p) const {
    // The limit keeps the divisor away from zero: on a nearly vertical surface the plane gives no
    // useful height, so the ray below is used.
    if (m_onGround && m_groundNormal.y > 0.2f)
        return m_groundPoint.y -
               (m_groundNormal.x * (p.x - m_groundPoint.x) + m_groundNormal.z * (p.z - m_groundPoint.z)) /
                   m_groundNormal.y;
    RaycastHit hit;
    if (Physics::Raycast(p + c_Up * 1.5f, -c_Up, &hit, 3.0f, m_groundMask)) return hit.point.y;
    return m_context->GroundHeight(p);
}

namespace {
// Whether a ray cast from a to b would surely hit the box: a runs outside it and the segment
// passes through it, both by a centimetre to spare (far more than the ray test's tolerance).
bool SegmentEntersBox(const BoxCollider& box, const glm::vec3& a, const glm::vec3& b) {
    // The segment is taken into the box's own space, where the box is axis-aligned, and clipped
    // against one pair of faces after another. t0 and t1 bound the part that lies between all
    // pairs so far; t0 passing t1 means a miss.
    const glm::mat4& m = box.transform()->localToWorldMatrix();
    const glm::mat4 inv = glm::inverse(m);
    const glm::vec3 la(inv * glm::vec4(a, 1.0f)), lb(inv * glm::vec4(b, 1.0f));
    const glm::vec3 c = box.center(), half = 0.5f * glm::abs(box.size);
    constexpr float c_Spare = 0.01f;
    bool outside = false;
    float t0 = 0.0f, t1 = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float scale = glm::length(glm::vec3(m[i]));
        if (!(scale > 1e-6f)) return false;
        // Dividing by the axis scale makes the margin a centimetre in world space: with scale 2 it
        // is 0.005 in local units. The shrunken half size tests the passage and the grown one
        // tests the start, so borderline cases come out as no and are left to a real cast.
        const float inner = half[i] - c_Spare / scale, outer = half[i] + c_Spare / scale;
        if (!(inner > 0.0f)) return false;
        if (std::abs(la[i] - c[i]) > outer) outside = true;
        const float lo = c[i] - inner, hi = c[i] + inner, d = lb[i] - la[i];
        if (std::abs(d) < 1e-9f) {
            if (la[i] < lo || la[i] > hi) return false;
            continue;
        }
        float u = (lo - la[i]) / d, v = (hi - la[i]) / d;
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return outside;
}

// The box a memo keeps: only a static box (one that no body carries).
BoxCollider* MemoBox(Collider* c) {
    auto* box = dynamic_cast<BoxCollider*>(c);
    return box && !box->attachedRigidbody() ? box : nullptr;
}
} // namespace

// Tells whether there is ground within 100 units above or below p. The work goes from cheap to
// dear: the two boxes in the memo, the caller's hint, a 4 unit ray, then the 200 unit ray. The
// memo may be null, and a zero groundMask in it means the Ground layer.
bool Car::HasGroundBelow(const glm::vec3& p, GroundMemo* memo) {
    const int mask = memo && memo->groundMask ? memo->groundMask : Layers::Mask({"Ground"});
    const glm::vec3 top = p + c_Up * 100.0f, bottom = p - c_Up * 100.0f;
    // The answer is whether the long ray hits: a box a recent one hit, if that ray would
    // still hit it (a sensor over the same stretch of road), settles it without a cast.
    auto settles = [&](BoxCollider* box) {
        // A remembered box may since have been destroyed, disabled, made a trigger, moved to
        // another layer or given a body, so each condition is asked again.
        return box && box->isActiveAndEnabled() && !box->isTrigger() && !box->attachedRigidbody() &&
               (mask & (1 << box->gameObject()->layer())) != 0 && SegmentEntersBox(*box, top, bottom);
    };
    auto remember = [memo](BoxCollider* box) {
        // Keeps the last two different boxes, newest first. If the box sits in the second slot,
        // the two slots just change places, so one box does not fill both.
        if (!box || memo->boxes[0] == box) return;
        memo->boxes[1] = memo->boxes[0];
        memo->boxes[0].Reset(box);
    };
    if (memo) {
        for (const Handle<BoxCollider>& h : memo->boxes)
            if (settles(h.Get())) return true;
        if (BoxCollider* box = MemoBox(memo->hint); settles(box)) {
            remember(box);
            return true;
        }
    }
    RaycastHit hit;
    // The short ray lies inside the long one, so a hit on it is a hit on the long one.
    if (!Physics::Raycast(p + c_Up * 2.0f, -c_Up, &hit, 4.0f, mask) &&
        !Physics::Raycast(top, -c_Up, &hit, 200.0f, mask))
        return false;
    if (memo) remember(MemoBox(hit.collider));
    return true;
}

float Car::RaycastGroundHeight(const glm::vec3& p) {
    RaycastHit hit;
    if (Physics::Raycast(p + c_Up * 100.0f, -c_Up, &hit, 200.0f, Layers::Mask({"Ground"}))) return hit.point.y;
    return -std::numeric_limits<float>::infinity();
}

const Engine::FieldTable& Car::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("matIndex", &Car::m_matIndex),
        Engine::Field("maxVelocity", &Car::m_maxVelocity),
        Engine::Field("acceleration", &Car::m_acceleration),
        Engine::Field("steering", &Car::m_steering),
        Engine::Field("weight", &Car::m_weight),
        Engine::Field("useBlobShadow", &Car::m_useBlobShadow),
        Engine::Field("maxKillDistanceForFeedbacks", &Car::m_maxKillDistanceForFeedbacks),
    };
    return table;
}

void Car::Deserialize(const Fields& f) {
    if (f.Has("extraColoredRenderers"))
        for (const Fields& e : f.Array("extraColoredRenderers")) {
            ColoredRendererIndex r;
            e.Get("Renderer", r.Renderer);
            e.Get("Index", r.Index);
            if (r.Renderer.empty()) e.Fail("Renderer", "expected the path of a renderer under the car");
            if (r.Index < 0) e.Fail("Index", "must not be negative");
            e.CheckAllRead();
            m_extraColoredRenderers.push_back(r);
        }
    // Written as !(x > 0) to reject NaN as well, which x <= 0 would let through. GetSpeed divides
    // by m_acceleration and LookTarget by m_maxVelocity, so neither may be zero.
    if (!(m_maxVelocity > 0.0f)) f.Fail("maxVelocity", "must be positive");
    if (!(m_acceleration > 0.0f)) f.Fail("acceleration", "must be positive");
    if (!(m_weight > 0.0f)) f.Fail("weight", "must be positive");
}

// ------------------------------------------------------------------ creation

bool Car::FindParts() {
    // The nodes are looked up successfully just once per car. A second search by the same paths
    // would fail, because the code below moves the front wheels under pivots and the shadow under
    // ModelRoot. Several set-up methods call this themselves, so they do not depend on Awake
    // having run; after a failure the next call searches again.
    if (m_partsFound) return true;
    Transform* root = transform();
    for (const std::string& node : c_Layout)
        if (!root->Find(node)) {
            Log::Error("[Car] " + gameObject()->name() + ": missing node '" + node + "'; the car is disabled");
            return false;
        }
    m_rollingSphere = root->Find("RollingSphere")->gameObject()->GetComponent<Rigidbody>();
    m_carCollider = root->Find("CarCollider")->gameObject()->GetComponent<Rigidbody>();
    if (!m_rollingSphere || !m_carCollider) {
        Log::Error("[Car] " + gameObject()->name() + ": RollingSphere and CarCollider need a Rigidbody");
        return false;
    }
    if (Transform* t = m_carCollider->transform()->Find("CarTrigger"))
        m_triggerBox = t->gameObject()->GetComponent<BoxCollider>();
    m_groundHug = root->Find("GroundHug");
    m_carModel = m_groundHug->Find("ModelRoot");
    m_lookDummy = root->Find("LookDummy");
    m_bodyTransform = m_carModel->Find("Model");
    m_wheelFrontL = m_bodyTransform->Find("Wheels/WheelFrontL");
    m_wheelFrontR = m_bodyTransform->Find("Wheels/WheelFrontR");
    m_wheelBackL = m_bodyTransform->Find("Wheels/WheelBackL");
    m_wheelBackR = m_bodyTransform->Find("Wheels/WheelBackR");
    m_bodyNode = m_bodyTransform->Find("Body");
    m_extraContent = m_bodyNode->Find("ExtraContent");
    m_stickerNode = m_bodyNode->Find("Sticker"); // optional: cars without one show no sticker
    m_trailBoost = m_extraContent->Find("BoosterTrail")->gameObject()->GetComponent<ParticleSystem>();
    m_blobShadow = m_extraContent->Find("Shadow");
    m_partsFound = true;

    MakeSteeringPivots();
    // The shadow stays flat under the car, not rolled with the body.
    m_blobShadow->SetParent(m_carModel, true);

    // Offset from the sphere's centre to the car's origin, which sits at the sphere's lowest
    // point: a sphere one unit across, at scale 2, gives y = -1. GroundAndSteering adds it in
    // sphere mode and subtracts it in box mode.
    glm::vec3 off = m_carModel->localPosition() - m_rollingSphere->transform()->localPosition();
    off.y = -0.5f * m_rollingSphere->transform()->localScale().y;
    m_carOffset = off;
    m_startSpherePosition = m_rollingSphere->transform()->localPosition();
    m_bodyPosition = m_bodyTransform->localPosition();
    m_bodyRotation = m_bodyTransform->localEulerAngles();
    return true;
}

// Puts a new node between each front wheel and its parent, at the wheel's place and with no
// rotation of its own. TurnWheels then steers the pivot and rolls the wheel, so the two angles
// stay in separate rotations. The wheel keeps its world pose through the change of parent.
void Car::MakeSteeringPivots() {
    auto make = [&](Transform* wheel, const char* name) -> Transform* {
        if (!wheel) return nullptr;
        GameObject* pivot = gameObject()->world()->CreateObject(name, wheel->parent());
        pivot->transform()->SetLocalPosition(wheel->localPosition());
        pivot->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
        pivot->transform()->SetLocalScale(glm::vec3(1.0f));
        wheel->SetParent(pivot->transform(), true);
        return pivot->transform();
    };
    m_leftSteer = make(m_wheelFrontL, "leftSteer");
    m_rightSteer = make(m_wheelFrontR, "rightSteer");
}

void Car::Awake() {
    if (!FindParts()) {
        SetEnabled(false);
        return;
    }
    if (m_useBlobShadow) {
        for (MeshRenderer* r : m_bodyTransform->gameObject()->GetComponentsInChildren<MeshRenderer>(true))
            r->castShadows = false;
        m_blobShadow->gameObject()->SetActive(true);
    } else {
        m_blobShadow->gameObject()->SetActive(false);
    }
    m_wallMask = Layers::Mask({"Wall"});
    m_groundMask = Layers::Mask({"Ground"});
    m_carsMask = Layers::Mask({"CarTrigger"});
    // The spin the drive gives the sphere is far above the default cap.
    m_rollingSphere->SetMaxAngularVelocity(std::max(m_rollingSphere->maxAngularVelocity(), 7.0f));
    if (MeshRenderer* r = BodyRenderer())
        if (m_matIndex >= 0 && static_cast<size_t>(m_matIndex) < r->materials.size())
            m_color = r->materials[static_cast<size_t>(m_matIndex)].color;
}

void Car::Start() {
    if (!m_partsFound) return;
    m_rollingSphere->SetVelocity(glm::vec3(0.0f));
    m_rollingSphere->SetAngularVelocity(glm::vec3(0.0f));
    m_isAlive = true;
    m_isPlaying = false;
}

// Calls f on the listeners in the car, inactive children included. They are gathered as handles
// first, because a callback may add or destroy components: one destroyed along the way gives a
// null handle and is skipped, and one added during the round is not called.
template <class F>
void Car::ForListeners(F f) {
    std::vector<Handle<Component>> found;
    for (Component* c : gameObject()->GetComponentsInChildren<Component>(true))
        if (ComponentCast<CarListener>(c)) found.emplace_back(c);
    for (auto& h : found)
        if (Component* c = h.Get()) f(*ComponentCast<CarListener>(c));
}

// A world-space sphere around the trigger box, cached until the transform's version, the box's
// centre or its size changes. The radius is half the diagonal: a box of 2 by 4 by 4 at scale 1
// gives sqrt(1 + 4 + 4) = 3. Needs the CarTrigger box that FindParts looks for.
Car::Sphere Car::TriggerSphere() const {
    const BoxCollider* box = m_triggerBox;
    const Transform* t = box->transform();
    TriggerMemo& memo = m_triggerMemo;
    const unsigned version = t->version();
    if (memo.known && memo.version == version && memo.center == box->center() && memo.size == box->size)
        return memo.sphere;
    const glm::mat4& m = t->localToWorldMatrix();
    float radius2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float half = 0.5f * box->size[i];
        radius2 += glm::dot(glm::vec3(m[i]), glm::vec3(m[i])) * half * half;
    }
    memo = {
        true, version, box->center(), box->size, {glm::vec3(m * glm::vec4(box->center(), 1.0f)), std::sqrt(radius2)}};
    return memo.sphere;
}

MeshRenderer* Car::BodyRenderer() const {
    return m_bodyNode ? m_bodyNode->gameObject()->GetComponent<MeshRenderer>() : nullptr;
}

void Car::Haptic(int kind) const { m_context->Haptic(static_cast<CarHaptic>(kind)); }

void Car::ForEachListener(const std::function<void(CarListener&)>& f) { ForListeners(f); }

CarSoundEngine* Car::GetSoundEngine() const {
    // The director asks every frame; the search walks the whole car.
    CarSoundEngine* se = m_soundEngine.Get();
    if (!se || !se->transform()->IsChildOf(transform())) {
        se = gameObject()->GetComponentInChildren<CarSoundEngine>(true);
        m_soundEngine.Reset(se);
    }
    return se;
}

// ------------------------------------------------------------------ set-up

void Car::SetStartPosition(const glm::vec3& position, const glm::vec3& lookPoint) {
    if (!FindParts()) return;
    transform()->SetPosition(position);
    glm::vec3 d = lookPoint - position;
    d.y = 0.0f;
    if (glm::length(d) > 1e-5f) {
        float yaw = glm::degrees(std::atan2(d.x, d.z)); // 0 along +z, positive toward +x (right)
        m_carModel->Rotate(glm::vec3(0.0f, yaw, 0.0f), false);
    }
}

// Zero or negative velocity, acceleration or weight means keep the present value, which upholds
// the rule from Deserialize that all three are positive. Steering is taken as given, zero
// included.
void Car::InitStats(float velocity, float acceleration, float steering, float damagesMultiplier, float weight) {
    if (velocity > 0.0f) m_maxVelocity = velocity;
    if (acceleration > 0.0f) m_acceleration = acceleration;
    m_steering = steering;
    if (weight > 0.0f) m_weight = weight;
    if (CarDamageModel* d = GetDamages()) d->SetDamageMultiplier(damagesMultiplier);
}

void Car::SetColor(const glm::vec4& color, const std::string& decal, bool updateSubRenderers) {
    if (!FindParts() || m_matIndex < 0) return;
    PropertyBlock block;
    if (MeshRenderer* r = BodyRenderer()) {
        // Starts from the block already on the material, so properties other than these two
        // survive the new paint.
        if (const PropertyBlock* b = r->GetPropertyBlock(m_matIndex)) block = *b;
        block.colors["_Color"] = color;
        block.floats["_UseDecal"] = 0.0f;
        r->SetPropertyBlock(block, m_matIndex);
    }
    m_color = color;
    m_decal = decal;
    // The sticker patches wear the paint, with the sticker's picture over it.
    if (m_stickerNode) {
        m_stickerNode->gameObject()->SetActive(!decal.empty());
        PropertyBlock sticker;
        sticker.colors["_Color"] = color;
        sticker.floats["_UseDecal"] = decal.empty() ? 0.0f : 1.0f;
        sticker.textures["_DecalTex"] = decal;
        for (MeshRenderer* r : m_stickerNode->gameObject()->GetComponentsInChildren<MeshRenderer>(true))
            r->SetPropertyBlock(sticker, 0);
    }
    if (!updateSubRenderers) return;
    for (const ColoredRendererIndex& e : m_extraColoredRenderers)
        if (Transform* t = transform()->Find(e.Renderer))
            if (auto* r = t->gameObject()->GetComponent<MeshRenderer>()) r->SetPropertyBlock(block, e.Index);
}

void Car::SetPlayer(bool isPlayer, bool canDie) {
    m_isPlayer = isPlayer;
    m_canDie = canDie;
    if (Transform* s = GetSensorsRoot()) s->gameObject()->SetActive(!isPlayer);
}

// Puts the car into sphere mode at rest: velocities zeroed, the box kinematic, the sphere free and
// the body back in its rest pose. The flags are set to match before UpdateControlMode runs, so for
// a living car it finds nothing to switch, while a dead one goes over to the box.
void Car::ResetPhysics() {
    if (!m_partsFound) return;
    for (Rigidbody* rb : {m_rollingSphere, m_carCollider}) {
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
    }
    m_rollingSphere->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    m_groundHug->SetLocalRotation(glm::quat(1, 0, 0, 0));
    m_groundHug->SetLocalPosition(glm::vec3(0.0f));
    m_carCollider->transform()->SetLocalPosition(glm::vec3(0.0f));
    m_carCollider->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    m_carCollider->SetKinematic(true);
    m_rollingSphere->SetKinematic(false);
    m_bodyTransform->SetLocalPosition(m_bodyPosition);
    m_bodyTransform->SetLocalEulerAngles(m_bodyRotation);
    m_onGround = true;
    m_controlledBySphere = true;
    m_canSwitchState = true;
    UpdateControlMode();
}

void Car::Reset() {
    if (!FindParts()) return;
    m_maxDamageParticlesCount = 0;
    m_targetSpeed = m_turningSpeed = m_currentSpeed = m_currentTurn = 0.0f;
    // Set before ResetPhysics, whose UpdateControlMode would hand a dead car to the box.
    m_isAlive = true;
    m_isPlaying = false;
    gameObject()->SetActive(true);
    ResetPhysics();
    m_rollingSphere->transform()->SetLocalPosition(m_startSpherePosition);
    m_rollingSphere->SetKinematic(true); // holds still until StartGame
    m_lastAttacker.Reset();
    m_aboveVoid = false;
    m_lookDistance = 0.0f;
    m_airRotation = glm::vec3(0.0f);
    if (CarDamageModel* d = GetDamages()) d->ResetDamages();
    m_canDrive = true;
}

void Car::StartGame() {
    if (!FindParts()) return;
    // Forgets the cached driver, so that GetDriver searches again and sees the components the car
    // has now.
    m_driver.Reset();
    m_isPlaying = true;
    m_rollingSphere->SetKinematic(false);
    m_bodyTransform->SetLocalPosition(m_bodyPosition);
    if (CarDriver* p = GetDriver()) p->StartGame();
    ForListeners([](CarListener& l) { l.OnCarStartGame(); });
}

void Car::EndGame() {
    m_isPlaying = false;
    if (CarDriver* p = GetDriver()) p->StopGame();
    RemoveBonuses();
    StopAcceleration();
    ForListeners([](CarListener& l) { l.OnCarEndGame(); });
}

void Car::Startup() {
    ForListeners([](CarListener& l) { l.OnCarStartup(); });
}

void Car::EnterGarageMode(bool withShadow) {
    if (!FindParts()) return;
    // Reset comes first because it switches the car object on and sets the state of the bodies,
    // which are turned off after it. m_isGarageMode then makes LateUpdate and FixedUpdate return
    // at once, so neither moves the car any more.
    Reset();
    if (Transform* s = GetSensorsRoot()) s->gameObject()->SetActive(false);
    m_rollingSphere->gameObject()->SetActive(false);
    m_carCollider->gameObject()->SetActive(false);
    if (CarDamageModel* d = GetDamages()) {
        d->ResetDamages();
        d->RemoveFromCar();
    }
    m_isGarageMode = true;
    m_blobShadow->gameObject()->SetActive(withShadow && m_useBlobShadow);
}

// ------------------------------------------------------------------ driving

void Car::SetSpeed(float speedFactor) {
    if (!std::isfinite(speedFactor)) speedFactor = 0.0f;
    m_targetSpeed = m_acceleration * speedFactor;
}

// Derives the turn from the target speed, so SetSpeed has to come first in the frame. The turn
// takes the sign of the speed and is half as strong again in reverse: with steer 0.5 and steering
// 1, a target of 200 gives 100 and one of -200 gives -150.
void Car::SetSteer(float steer) {
    if (!std::isfinite(steer)) steer = 0.0f;
    m_turningSpeed = m_targetSpeed * steer * (m_targetSpeed >= 0.0f ? 1.0f : 1.5f) * m_steering;
}

glm::vec3 Car::GetPosition() const { return m_carModel ? m_carModel->position() : transform()->position(); }
glm::vec3 Car::GetDirection() const { return m_carModel ? m_carModel->forward() : c_Forward; }
glm::vec3 Car::GetGroundUp() const { return m_groundHug ? m_groundHug->up() : c_Up; }
glm::vec3 Car::GetVelocity() const { return m_rollingSphere ? m_rollingSphere->velocity() : glm::vec3(0.0f); }
float Car::GetSpeed() const { return m_acceleration != 0.0f ? m_targetSpeed / m_acceleration : 0.0f; }

// 1 means the car moves where it points, 0 that it slides sideways or stands still, since a zero
// velocity normalises to zero. In reverse the back of the car counts as its front.
float Car::GetDriftDot() const {
    if (!m_partsFound) return 1.0f;
    glm::vec3 v = SafeNormalize(m_rollingSphere->velocity());
    glm::vec3 f = m_carModel->forward();
    return glm::dot(v, m_currentSpeed < 0.0f ? -f : f);
}

Transform* Car::GetSensorsRoot() const { return m_carModel ? m_carModel->Find("Sensors") : nullptr; }

CarDriver* Car::GetDriver() {
    if (!m_driver)
        for (auto& c : gameObject()->components())
            if (dynamic_cast<CarDriver*>(c.get())) {
                m_driver.Reset(c.get());
                break;
            }
    return dynamic_cast<CarDriver*>(m_driver.Get());
}

CarDamageModel* Car::GetDamages() const {
    // A component added later comes after the one found, so the first stays first until it
    // is destroyed; none found is looked for again on the next ask.
    if (m_damagesComponent) return m_damages;
    for (auto& c : gameObject()->components())
        if (auto* d = dynamic_cast<CarDamageModel*>(c.get())) {
            // The handle guards the plain pointer: m_damages is used only while the component
            // behind it still exists.
            m_damagesComponent.Reset(c.get());
            m_damages = d;
            return d;
        }
    return nullptr;
}

float Car::GetMinimumCondition() const {
    CarDamageModel* d = GetDamages();
    return d ? d->GetMinimumCondition() : 1.0f;
}

bool Car::IsBigSized() const { return m_carCollider && m_carCollider->transform()->localScale().x > 1.1f; }

bool Car::IsShielded() const {
    Transform* s = m_extraContent ? m_extraContent->Find("Shield") : nullptr;
    return s && s->gameObject()->activeSelf();
}

std::string Car::ActiveBonus() const {
    // The computer drivers ask every frame; bonus effects come and go as components, so the
    // listeners are sorted out again only when the list of components changed.
    const auto& components = gameObject()->components();
    bool same = components.size() == m_seenComponents.size();
    for (size_t i = 0; same && i < components.size(); ++i) same = m_seenComponents[i].Get() == components[i].get();
    if (!same) {
        m_seenComponents.clear();
        m_listeners.clear();
        for (auto& c : components) {
            m_seenComponents.emplace_back(c.get());
            if (auto* l = dynamic_cast<const CarListener*>(c.get())) m_listeners.emplace_back(c.get(), l);
        }
    }
    // The first enabled listener in component order that names a bonus wins. enabled is asked on
    // each call, since switching a component on or off does not change the list compared above.
    for (const auto& [c, l] : m_listeners)
        if (const char* id = l->ActiveBonus(); id && c->enabled()) return id;
    return {};
}

float Car::GetDefenseDamageMultiplier() const {
    if (IsBigSized()) return 0.33f;
    if (IsShielded()) return 0.0f;
    return 1.0f;
}

float Car::GetAttackDamageMultiplier() const { return IsBigSized() ? 4.0f : 1.0f; }

// ------------------------------------------------------------------ per frame

void Car::LateUpdate() {
    if (m_isGarageMode || !m_partsFound) return;
    const float dt = Time::deltaTime;
    float accel = 1.0f;
    if (CarDamageModel* d = GetDamages()) accel = d->AccelerationMultiplier();
    m_targetSpeed *= accel;
    // The current values, not the targets, are what the steps below and the next FixedUpdate work
    // with. A target of -300 stays -300 here, while the target itself drops to -100, and GetSpeed
    // reports from that.
    m_currentSpeed = m_targetSpeed;
    m_currentTurn = m_turningSpeed;
    // Reverse pushes as hard but reports a third; the driver writes the target again next frame.
    if (m_targetSpeed < 0.0f) m_targetSpeed /= 3.0f;
    if (!m_canDrive) m_currentSpeed = m_currentTurn = 0.0f;
    if (!m_isPlaying) m_rollingSphere->SetAngularVelocity(glm::vec3(0.0f));

    Slipstream();
    GroundAndSteering(dt);
    WheelsAndBody();
    if (m_useBlobShadow) m_blobShadow->gameObject()->SetActive(m_onGround);
    m_maxDamageParticlesCount = std::max(0, m_maxDamageParticlesCount - 1);
}

// Raises the player's current speed behind another car, by up to 15 percent: at a distance of 20
// the factor is 1 + 0.15 * 0.8 = 1.12. The other car must head within 60 degrees of the same way;
// one that does not still ends the search. m_onGround is from the frame before, as the ground ray
// runs later.
void Car::Slipstream() {
    if (!m_isPlayer || !m_onGround || m_targetSpeed < 0.0f) return;
    glm::vec3 fwd = m_carModel->forward();
    for (const RaycastHit& hit :
         Physics::RaycastAll(m_carModel->position(), fwd, 100.0f, m_carsMask, QueryTriggerInteraction::Collide)) {
        Car* other = hit.collider->gameObject()->GetComponentInParent<Car>();
        if (!other || other == this) continue;
        if (glm::dot(other->GetDirection(), fwd) > 0.5f)
            m_currentSpeed *= 1.0f + 0.15f * (1.0f - hit.distance / 100.0f);
        return; // the nearest other car decides
    }
}

void Car::GroundAndSteering(float dt) {
    RaycastHit hit;
    glm::vec3 origin = m_carModel->position() + c_Up;
    if (Physics::Raycast(origin, -m_carModel->up(), &hit, 6.0f, m_groundMask)) {
        m_onGround = true;
        m_groundPoint = hit.point;
        m_groundNormal = hit.normal;
        m_groundCollider.Reset(hit.collider);
        glm::quat target = FromTo(m_groundHug->up(), hit.normal) * m_groundHug->localRotation();
        // Goes a fifth of the way to the surface normal in each frame, so the car eases over edges
        // in the ground instead of snapping.
        m_groundHug->SetLocalRotation(Nlerp(m_groundHug->localRotation(), target, 0.2f));
    } else {
        m_onGround = false;
        m_groundCollider.Reset();
    }

    float influence = 0.0f;
    if (CarDamageModel* d = GetDamages()) influence = d->SteeringInfluence();
    m_currentTurn += influence * std::abs(m_currentSpeed) * m_steering;
    m_carModel->Rotate(glm::vec3(0.0f, m_currentTurn * dt, 0.0f), false);

    // Runs after the ground ray, whose result it needs, and before the placement below, which must
    // follow the mode just chosen.
    UpdateControlMode();

    glm::vec3 offset = FromTo(c_Up, m_groundHug->up()) * m_carOffset;
    // In sphere mode the visible car and the box follow the sphere; in box mode the visible car
    // and the sphere follow the box. Using one offset with opposite signs keeps the two in step,
    // so a hand-over does not make the car jump.
    if (m_controlledBySphere) {
        m_groundHug->SetPosition(m_rollingSphere->transform()->position() + offset);
        m_carCollider->transform()->SetPositionAndRotation(m_groundHug->position(), m_carModel->rotation());
    } else {
        m_turningSpeed *= 0.2f;
        m_carModel->SetLocalPosition(glm::vec3(0.0f));
        m_carModel->SetLocalRotation(glm::quat(1, 0, 0, 0));
        m_groundHug->SetPositionAndRotation(m_carCollider->transform()->position(),
                                            m_carCollider->transform()->rotation());
        m_rollingSphere->transform()->SetPosition(m_groundHug->position() - offset);
    }

    m_rollingSphere->AddRelativeTorque(m_airRotation, ForceMode::VelocityChange);
    m_carCollider->AddRelativeTorque(m_airRotation, ForceMode::VelocityChange);
    m_airRotation *= 0.75f;

    glm::vec3 v = m_rollingSphere->velocity();
    float speed = glm::length(v);
    // A soft cap that takes off a twentieth of the excess per frame: 30 with a limit of 20 becomes
    // 29.5. The direction is kept, and the test also keeps the division away from a zero speed.
    if (speed > m_maxVelocity) m_rollingSphere->SetVelocity(v / speed * (speed + (m_maxVelocity - speed) * 0.05f));
}

// Hands the car from one body to the other. Losing either the ground or its life sends the car to
// the box, so a wreck leaves the sphere even on level ground; getting back to the sphere takes
// both.
void Car::UpdateControlMode() {
    if (!m_canSwitchState) return;
    // A car whose ground ray found the floor is over it; only one off the ground looks all the
    // way down (the long ray is the dearer one, and most cars are on the ground).
    if (m_onGround) {
        m_aboveVoid = false;
    } else {
        float h = m_context->GroundHeight(m_carModel->position());
        m_aboveVoid = std::isinf(h) && h < 0.0f;
    }
    if (m_aboveVoid) return; // a car flying off the arena keeps its last mode
    CancelInvoke("UnlockMode");
    if (m_onGround && m_isAlive) {
        if (!m_controlledBySphere) {
            // The velocity is copied before the box's is zeroed, so the car keeps its motion on
            // landing. The same order holds in the other direction.
            m_rollingSphere->SetVelocity(m_carCollider->velocity());
            m_carCollider->SetVelocity(glm::vec3(0.0f));
            m_carCollider->SetAngularVelocity(glm::vec3(0.0f));
            m_carCollider->SetKinematic(true);
            m_rollingSphere->SetKinematic(false);
            m_airRotation = glm::vec3(0.0f);
            m_controlledBySphere = true;
            Invoke("UnlockMode", 0.05f, [this] { UnlockMode(); });
        }
    } else if (m_controlledBySphere) {
        m_carCollider->SetVelocity(m_rollingSphere->velocity());
        m_rollingSphere->SetVelocity(glm::vec3(0.0f));
        m_carCollider->SetKinematic(false);
        m_rollingSphere->SetKinematic(true);
        m_controlledBySphere = false;
        // While this is false the method returns at its first line, so a short bounce cannot flip
        // the mode back before UnlockMode is due, 0.05 seconds on.
        m_canSwitchState = false;
        Invoke("UnlockMode", 0.05f, [this] { UnlockMode(); });
    }
}

void Car::WheelsAndBody() {
    if (s_wheelsTurned) TurnWheels();
    // Leans the body by the turn: 150 gives 10 degrees, and from 225 on it stays at 15.
    float roll = std::clamp(m_currentTurn / 15.0f, -15.0f, 15.0f);
    glm::quat rest = EulerToQuat(m_bodyRotation + glm::vec3(roll, 0.0f, 0.0f));
    m_bodyTransform->SetLocalRotation(Nlerp(m_bodyTransform->localRotation(), rest, 0.15f));
}

void Car::TurnWheels() {
    float steerAngle = std::clamp(m_currentTurn / 5.0f, -25.0f, 25.0f);
    // SetSteer gives the turn the sign of the speed, so in reverse it is flipped back and the
    // wheels point to the side being steered to.
    if (m_currentSpeed < 0.0f) steerAngle = -steerAngle;
    if (m_leftSteer && m_rightSteer) {
        glm::quat target = AngleAxis(steerAngle, glm::vec3(0, 0, 1));
        glm::quat q = Nlerp(m_leftSteer->localRotation(), target, 0.3f);
        m_leftSteer->SetLocalRotation(q);
        m_rightSteer->SetLocalRotation(q);
    }
    glm::vec3 v = SafeNormalize(m_rollingSphere->velocity());
    // Scaled by how well motion and heading agree: a car sliding sideways does not roll its
    // wheels, and one going backwards rolls them the other way.
    float spin = glm::dot(v, m_carModel->forward()) * glm::length(m_rollingSphere->angularVelocity()) * -2.0f;
    for (Transform* w : {m_wheelFrontL, m_wheelFrontR, m_wheelBackL, m_wheelBackR})
        if (w) w->Rotate(glm::vec3(0.0f, spin, 0.0f), false);
}

// ------------------------------------------------------------------ per physics step

void Car::FixedUpdate() {
    if (m_isGarageMode || !m_partsFound) return;
    const float dt = Time::fixedDeltaTime;
    glm::vec3 v = m_rollingSphere->velocity();
    if (Physics::Raycast(m_carModel->position() + c_Up, v, 8.0f, m_wallMask))
        m_rollingSphere->AddForce(-0.5f * v, ForceMode::Impulse);
    if (m_canDrive) {
        if (std::abs(m_currentSpeed) > 0.1f) {
            glm::vec3 fwd = m_carModel->forward();
            glm::vec3 side = glm::cross(c_Up, fwd);
            // Up cross forward is the axle: with forward along +z it gives +x, and a turn about +x
            // rolls the sphere toward +z. A negative speed reverses both this torque and the push
            // below.
            m_rollingSphere->AddTorque(side * m_currentSpeed * dt, ForceMode::VelocityChange);
            m_rollingSphere->AddForce(fwd * std::min(m_maxVelocity, m_currentSpeed / 100.0f * dt),
                                      ForceMode::VelocityChange);
        } else {
            m_rollingSphere->SetVelocity(m_rollingSphere->velocity() * 0.95f);
            m_rollingSphere->SetAngularVelocity(m_rollingSphere->angularVelocity() * 0.95f);
        }
    }
    LookTarget();
}

void Car::LookTarget() {
    if (!m_isPlayer) return;
    float sphereSpeed = glm::length(m_rollingSphere->velocity());
    // The dummy leads by a quarter of the speed, 5 units at 20. Over the void the last distance is
    // held, so the look point does not run ahead with the growing speed of a falling car.
    if (!m_aboveVoid || m_lookDistance == 0.0f)
        m_lookDistance = 0.25f * (m_onGround ? sphereSpeed : glm::length(m_carCollider->velocity()));
    float s = m_currentSpeed >= 0.0f ? 1.0f : -1.0f;
    glm::vec3 goal = m_rollingSphere->transform()->position() + m_carModel->forward() * s * m_lookDistance;
    glm::vec3 p = m_lookDummy->position();
    m_lookDummy->SetPosition(p + (goal - p) * 0.15f);
    float ratio = sphereSpeed / m_maxVelocity;
    // Drift lowers the ratio: half the top speed at a drift dot of 0.5 gives 0.5 - 0.2 = 0.3.
    // Below a speed of 0.1 the direction of travel means little, so the term is left out.
    if (sphereSpeed >= 0.1f) ratio -= (1.0f - std::abs(GetDriftDot())) * 0.4f;
    if (CarDriver* driver = GetDriver()) driver->OnLookAhead(ratio, m_carModel->forward());
}

// ------------------------------------------------------------------ end of life

void Car::StopAcceleration() { m_targetSpeed = m_turningSpeed = m_currentSpeed = m_currentTurn = 0.0f; }

void Car::RemoveBonuses() {
    ForListeners([](CarListener& l) { l.OnCarRemoveBonuses(); });
}

namespace {
// The scorch mark an explosion leaves.
const bool s_poolUses = Pool::DeclareUse({"explosion_projector"});
} // namespace

void Car::Explode() {
    // A living car explodes once; further calls return here until m_isAlive is set again, as Reset
    // does.
    if (!m_isAlive || !m_partsFound) return;
    Haptic(static_cast<int>(CarHaptic::Heavy));
    glm::vec3 at = m_carModel->position();
    if (GameObject* fx = m_context->Particle("car_explosion", at)) fx->transform()->SetLocalScale(glm::vec3(4.0f));
    if (Transform* mark = m_context->Pooled("explosion_projector")) {
        mark->SetParent(m_context->LevelNode(), true);
        mark->SetPosition(at + c_Up);
    }
    m_rollingSphere->SetVelocity(glm::vec3(0.0f));
    m_rollingSphere->SetAngularVelocity(glm::vec3(0.0f));
    // Cleared before the listeners are called, so a call back into Explode from one of them
    // returns at once. With it false, UpdateControlMode will give the wreck to the box.
    m_isAlive = false;
    StopAcceleration();
    int rank = std::max(1, m_context->CarsAlive());
    ForListeners([rank](CarListener& l) { l.OnCarRank(rank); });

    Car* attacker = m_lastAttacker.Get();
    if (attacker == this) attacker = nullptr;
    if (attacker && attacker->IsPlayer()) {
        if (GameObject* fx = m_context->Particle("bolts", at))
            fx->transform()->SetRotation(AngleAxis(-90.0f, glm::vec3(1, 0, 0)));
        float d = glm::distance(attacker->GetPosition(), at);
        bool played = m_context->AnnounceKill();
        if (d <= m_maxKillDistanceForFeedbacks && played) m_context->SlowMo(0.5f, 0.2f);
    }
    m_context->CarOut(*this, CarOutCause::Wreck, attacker);
    if (m_isPlayer) {
        m_context->AnnounceDeath();
        m_context->DeadSnapshot();
    }
    // Charred paint. The empty decal also hides the sticker node, and the extra coloured parts
    // keep their own paint.
    SetColor(glm::vec4(0.15f, 0.15f, 0.15f, 1.0f), "", false);
    m_carCollider->SetMass(0.3f);
    ForListeners([](CarListener& l) { l.OnCarExplode(); });
    RemoveBonuses();
}

// Takes the car out without an explosion, for a fall. Unlike Explode it does not ask whether the
// car is still alive, so a wreck that falls is switched off as well.
void Car::Kill() {
    if (!m_partsFound) return;
    m_rollingSphere->SetVelocity(glm::vec3(0.0f));
    m_rollingSphere->SetAngularVelocity(glm::vec3(0.0f));
    m_rollingSphere->SetKinematic(true);
    m_isAlive = false;
    int rank = std::max(1, m_context->CarsAlive());
    ForListeners([rank](CarListener& l) { l.OnCarRank(rank); });
    StopAcceleration();
    gameObject()->SetActive(false);
    m_context->CarOut(*this, CarOutCause::Fall, nullptr); // the director keeps one record per car
    // The car object is already inactive here; its listeners are still reached because
    // ForListeners asks for inactive ones too.
    RemoveBonuses();
}

// Sets the car back on the ground below the sphere. The ray comes first, so when it finds no
// ground the method returns false and has changed nothing.
bool Car::Recover() {
    if (!m_partsFound) return false;
    RaycastHit hit;
    glm::vec3 from = m_rollingSphere->transform()->position() + c_Up * 2.0f;
    if (!Physics::Raycast(from, -c_Up, &hit, 100.0f, m_groundMask)) return false;
    ResetPhysics();
    // Half the sphere's height above the hit leaves it just touching the ground: 1 unit up at a
    // scale of 2.
    m_rollingSphere->Teleport(hit.point + c_Up * (0.5f * m_rollingSphere->transform()->lossyScale().y),
                              m_rollingSphere->transform()->rotation());
    {
        // Asked for the position after the teleport. A zero heading leaves the model as it is;
        // otherwise the world rotation is brought under the parent, since inverse(parent) * world
        // is the local rotation that yields world again.
        glm::vec3 t = SafeNormalize(m_context->RecoveryHeading(m_rollingSphere->transform()->position()));
        if (t != glm::vec3(0.0f)) {
            glm::quat world = LookRotation(t, c_Up);
            Transform* parent = m_carModel->parent();
            m_carModel->SetLocalRotation(parent ? glm::inverse(parent->rotation()) * world : world);
        }
    }
    return true;
}

// Moves just the sphere; in sphere mode the box and the visible car follow in the next LateUpdate.
// A non-finite move is dropped, since adding it would ruin the position for good.
void Car::Translate(const glm::vec3& v) {
    if (!m_partsFound || !IsFinite(v)) return;
    Transform* t = m_rollingSphere->transform();
    m_rollingSphere->Teleport(t->position() + v, t->rotation());
}

void Car::SetScale(float scale) {
    if (!m_partsFound || !(scale > 0.0f)) return;
    if (m_isPlayer) Haptic(static_cast<int>(CarHaptic::Medium));
    glm::vec3 fromBox = m_carCollider->transform()->localScale();
    glm::vec3 fromModel = m_carModel->localScale();
    glm::vec3 to(scale);
    Transform* box = m_carCollider->transform();
    Transform* model = m_carModel;
    // The values go in as parameters, not captures: a coroutine keeps copies of its parameters,
    // while captures would be gone with this temporary lambda once the routine is suspended.
    StartRoutine([](Transform* box, Transform* model, glm::vec3 fromBox, glm::vec3 fromModel, glm::vec3 to) -> Routine {
        const float duration = 0.5f;
        for (float t = 0.0f; t < duration;) {
            co_await NextFrame();
            t += Time::deltaTime;
            float k = std::min(1.0f, t / duration);
            // Fast at first, then slowing: halfway through the time e is 0.75, so a change from 1
            // to 2 has reached 1.75.
            float e = 1.0f - (1.0f - k) * (1.0f - k); // ease-out quad
            box->SetLocalScale(fromBox + (to - fromBox) * e);
            model->SetLocalScale(fromModel + (to - fromModel) * e);
        }
    }(box, model, fromBox, fromModel, to));
}

void Car::AddSpeedBoost(const glm::vec3& force, bool enter) {
    if (!m_partsFound) return;
    if (enter) {
        Haptic(static_cast<int>(CarHaptic::Medium));
        if (m_trailBoost) {
            m_trailBoost->Play(true);
            // A second boost within the second restarts the timer, so the stop queued by the first
            // does not cut its trail short.
            CancelInvoke("StopBoostTrail");
            Invoke("StopBoostTrail", 1.0f, [this] {
                if (m_trailBoost) m_trailBoost->Stop(true);
            });
        }
    }
    m_rollingSphere->AddForce(force, ForceMode::VelocityChange);
}

// Sends the body node, not the physics bodies, along an arc to the destination, while a second
// routine tumbles it by one random step repeated in each frame. The returned id is that of the
// arc; it is empty when the car is not set up or not active.
RoutineId Car::JumpTo(const glm::vec3& destination, float duration, float delay) {
    if (!m_partsFound || !isActiveAndEnabled()) return {};
    ForListeners([](CarListener& l) { l.OnCarJump(); });
    glm::vec3 euler = QuatToEuler(glm::normalize(glm::quat(Rng::Value(), Rng::Value(), Rng::Value(), Rng::Value())));
    glm::vec3 step = SafeNormalize(euler) * Rng::Range(5.0f, 10.0f) * duration;
    Transform* body = m_bodyTransform;
    StartRoutine([](Transform* body, glm::vec3 step) -> Routine {
        for (;;) {
            body->Rotate(step, false);
            co_await NextFrame();
        }
    }(body, step));
    return StartRoutine([](Transform* body, glm::vec3 to, float duration, float delay) -> Routine {
        if (delay > 0.0f) co_await WaitForSeconds(delay);
        // Read after the delay, so the arc starts from where the body is by then.
        glm::vec3 from = body->position();
        for (float t = 0.0f; t < duration;) {
            co_await NextFrame();
            t += Time::deltaTime;
            float k = duration > 0.0f ? std::min(1.0f, t / duration) : 1.0f;
            glm::vec3 p = from + (to - from) * k;
            // A parabola that is zero at both ends: k = 0.25 adds 7.5, k = 0.5 adds 10 and k = 1
            // adds nothing, so the body comes down exactly on the destination.
            p.y += 10.0f * 4.0f * k * (1.0f - k); // one jump, 10 high at the middle
            body->SetPosition(p);
        }
    }(body, destination, duration, delay));
}
