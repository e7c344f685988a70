// A computer car's sensor box against the other cars' trigger boxes: which car it reports at
// a table of poses (apart, overlapping, touching, turned, on a scaled parent, its own car, a
// wrecked or vanished car), a car wrecked inside, and the verdict a physics trigger of the same
// box gave at random poses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Rng.h"
#include "engine/core/Template.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "game/drivers/CarSensor.h"
#include "tests/game/cars/CarTestWorld.h"

namespace {
class CarSensorTest : public CarTestWorld {
protected:
    void SetUp() override {
        CarTestWorld::SetUp();
        FlatGround();
        m_own = MakeCar({60, 0, 0}, {60, 0, 10});
        m_other = MakeCar({0, 0, 0}, {0, 0, 10});
        m_context.cars = {m_own, m_other};
        // The probe hangs under the own car (that is how it knows its car), on a mount that
        // carries the pose and the scale of each case.
        m_mount = m_world->CreateObject("Mount", m_own->transform())->transform();
        Engine::GameObject* probe = m_world->CreateObject("Probe", m_mount);
        m_sensor = probe->AddComponent<CarSensor>();
        m_sensor->Init();
    }
    // Puts the probe at offset from the centre of car's trigger box, along that box's axes,
    // turned from them by turn, on a mount of that scale.
    void PlaceAt(Car* car, const glm::vec3& offset, const glm::quat& turn, const glm::vec3& scale) {
        const Engine::BoxCollider* box = car->TriggerBox();
        ASSERT_NE(box, nullptr);
        const glm::mat4& m = box->transform()->localToWorldMatrix();
        const glm::quat r = box->transform()->rotation();
        m_mount->SetPositionAndRotation(glm::vec3(m * glm::vec4(box->center(), 1.0f)) + r * offset, r * turn);
        m_mount->SetLocalScale(scale);
    }
    static glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }
    glm::vec3 HalfTrigger(Car* car) const { return car->TriggerBox()->size * 0.5f; }

    Car* m_own = nullptr;
    Car* m_other = nullptr;
    Engine::Transform* m_mount = nullptr;
    CarSensor* m_sensor = nullptr;
};
} // namespace

TEST_F(CarSensorTest, SeesALivingOtherCarWhoseTriggerItsBoxOverlaps) {
    enum class Target { Other, Own };
    enum class State { Alive, Wrecked, Gone };
    struct Case {
        const char* name;
        Target target;
        // Where the probe's centre lies from the trigger's: a multiple of the trigger's half
        // size, plus metres (the probe's own half size, a gap or an overlap).
        glm::vec3 halves, metres;
        float yaw;
        glm::vec3 size, scale;
        State state;
        bool in;
    };
    const glm::vec3 one(1.0f);
    // A 2 m cube turned 45 degrees reaches 1 m along the diagonal; placed 1.05 m out along the
    // diagonal from the trigger's corner, its square hull still covers the corner.
    const float diag = 1.05f / std::sqrt(2.0f);
    const State alive = State::Alive;
    const Target other = Target::Other;
    // clang-format off
    const Case cases[] = {
        {"centred on the other car",          other, {0, 0, 0}, {0, 0, 0},        0,  {2, 2, 2}, one, alive, true},
        {"far beside it",                     other, {1, 0, 0}, {5, 0, 0},        0,  {2, 2, 2}, one, alive, false},
        {"a millimetre into its side",        other, {1, 0, 0}, {0.999f, 0, 0},   0,  {2, 2, 2}, one, alive, true},
        {"a millimetre off its side",         other, {1, 0, 0}, {1.001f, 0, 0},   0,  {2, 2, 2}, one, alive, false},
        {"a millimetre into its nose",        other, {0, 0, 1}, {0, 0, 0.999f},   0,  {2, 2, 2}, one, alive, true},
        {"over its corner, square",           other, {1, 0, 1}, {diag, 0, diag},  0,  {2, 2, 2}, one, alive, true},
        {"off its corner, turned 45 degrees", other, {1, 0, 1}, {diag, 0, diag},  45, {2, 2, 2}, one, alive, false},
        {"long, turned 45 degrees, its end across the side",
                                              other, {1, 0, 0}, {2.5f, 0, 0},     45, {1, 2, 8}, one, alive, true},
        {"a metre off, parent scaled twice",  other, {1, 0, 0}, {2, 0, 0},        0,  {2, 2, 2}, {2, 2, 2}, alive, true},
        {"a metre off, unscaled",             other, {1, 0, 0}, {2, 0, 0},        0,  {2, 2, 2}, one, alive, false},
        {"a metre off, parent stretched along the gap",
                                              other, {1, 0, 0}, {2, 0, 0},        0,  {2, 2, 2}, {2, 1, 1}, alive, true},
        {"a metre off, parent stretched across the gap",
                                              other, {1, 0, 0}, {2, 0, 0},        0,  {2, 2, 2}, {1, 1, 2}, alive, false},
        {"on its own car only",         Target::Own, {0, 0, 0}, {0, 0, 0},        0,  {2, 2, 2}, one, alive, false},
        {"on a wrecked car",                  other, {0, 0, 0}, {0, 0, 0},        0,  {2, 2, 2}, one, State::Wrecked, false},
        {"on a car gone from the match",      other, {0, 0, 0}, {0, 0, 0},        0,  {2, 2, 2}, one, State::Gone, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_other->Reset();
        m_other->StartGame();
        m_sensor->Reset(); // nothing seen before the case
        Car* target = c.target == Target::Own ? m_own : m_other;
        PlaceAt(target, HalfTrigger(target) * c.halves + c.metres, Yaw(c.yaw), c.scale);
        if (c.state == State::Wrecked) m_other->Explode();
        if (c.state == State::Gone) m_other->Kill(); // fell out: the car's object is off
        m_sensor->size = c.size;
        EXPECT_EQ(m_sensor->InCar(), c.in);
        // The box's centre moves it like the object's position does.
        m_sensor->center = glm::vec3(0, 0, 30);
        EXPECT_FALSE(m_sensor->InCar());
        m_sensor->center = glm::vec3(0.0f);
    }
}

// The other car's box is placed once per change: after each change of the car (moved, turned,
// scaled, its box resized or moved in the car) the sensor, which stays put, answers for the box
// as it is now.
TEST_F(CarSensorTest, FollowsTheOtherCarsBoxThroughEveryKindOfChange) {
    m_sensor->size = {2, 2, 2};
    Engine::BoxCollider* box = m_other->TriggerBox();
    const glm::vec3 half = HalfTrigger(m_other);
    // The probe 30 m off the box's side: far out of the sphere round the box, until a change
    // brings the box 31 m further out.
    PlaceAt(m_other, glm::vec3(half.x + 31.0f, 0, 0), Yaw(0), glm::vec3(1.0f));
    ASSERT_FALSE(m_sensor->InCar());
    Engine::Transform* car = m_other->transform();
    const glm::vec3 home = car->position();
    const glm::vec3 side = box->transform()->rotation() * glm::vec3(1, 0, 0);
    const float grown = (half.x + 31.0f) / half.x;
    struct Step {
        const char* name;
        std::function<void()> change;
        bool in;
    };
    const Step steps[] = {
        {"the car moved toward the probe", [&] { car->SetPosition(home + side * 31.0f); }, true},
        {"moved back", [&] { car->SetPosition(home); }, false},
        {"the box grown", [&] { box->size.x += 62.0f; }, true},
        {"the box back to its size", [&] { box->size.x -= 62.0f; }, false},
        {"the box moved in its car", [&] { box->SetCenter(box->center() + glm::vec3(31.0f, 0, 0)); }, true},
        {"the box back in place", [&] { box->SetCenter(box->center() - glm::vec3(31.0f, 0, 0)); }, false},
        {"the car scaled", [&] { car->SetLocalScale(glm::vec3(grown)); }, true},
        {"the car at its size", [&] { car->SetLocalScale(glm::vec3(1.0f)); }, false},
    };
    for (const Step& st : steps) {
        st.change();
        EXPECT_EQ(m_sensor->InCar(), st.in) << st.name;
        EXPECT_EQ(m_sensor->InCar(), st.in) << st.name << ", asked again";
    }
}

// As the trigger did: a car that came in living stays an obstacle when wrecked inside, until
// it is out; a wreck that comes in is none.
TEST_F(CarSensorTest, ACarWreckedInsideStaysSeenUntilItIsOut) {
    m_sensor->size = {2, 2, 2};
    const glm::vec3 beside(HalfTrigger(m_other).x + 5.0f, 0, 0);
    PlaceAt(m_other, glm::vec3(0.0f), Yaw(0), glm::vec3(1.0f));
    ASSERT_TRUE(m_sensor->InCar());
    m_other->Explode();
    EXPECT_TRUE(m_sensor->InCar());
    EXPECT_TRUE(m_sensor->InCar());
    PlaceAt(m_other, beside, Yaw(0), glm::vec3(1.0f));
    EXPECT_FALSE(m_sensor->InCar());
    PlaceAt(m_other, glm::vec3(0.0f), Yaw(0), glm::vec3(1.0f));
    EXPECT_FALSE(m_sensor->InCar());
}

TEST_F(CarSensorTest, AnInactiveSensorOrOneOutsideAMatchSeesNoCar) {
    PlaceAt(m_other, glm::vec3(0.0f), Yaw(0), glm::vec3(1.0f));
    m_sensor->size = {2, 2, 2};
    ASSERT_TRUE(m_sensor->InCar());
    m_sensor->gameObject()->SetActive(false);
    EXPECT_FALSE(m_sensor->InCar());
    m_sensor->gameObject()->SetActive(true);
    m_context.cars.clear(); // a car built on its own knows of no other
    EXPECT_FALSE(m_sensor->InCar());
}

namespace {
// What the sensor used to be: a physics trigger box, told by the physics step of the
// triggers it touches.
struct TriggerWatch : Engine::ComponentT<TriggerWatch> {
    static constexpr const char* c_TypeName = "TriggerWatch";
    std::vector<Engine::Collider*> touching;
    void OnTriggerEnter(Engine::Collider* other) override { touching.push_back(other); }
    void OnTriggerExit(Engine::Collider* other) override { std::erase(touching, other); }
};
REGISTER_COMPONENT(TriggerWatch)
} // namespace

// The sensor answers as a physics trigger of its box would have after the next step. Poses
// within 5 cm of the boundary are left out: the two tests may round apart there.
TEST_F(CarSensorTest, AnswersAsAPhysicsTriggerOfItsBoxAtRandomPoses) {
    Engine::GameObject* probe = m_sensor->gameObject();
    probe->SetLayer(Engine::Layers::NameToLayer("Sensor"));
    auto* trigger = probe->AddComponent<Engine::BoxCollider>();
    trigger->SetTrigger(true);
    auto* watch = probe->AddComponent<TriggerWatch>();
    const Engine::BoxCollider* box = m_other->TriggerBox();
    const glm::vec3 reach = HalfTrigger(m_other) + glm::vec3(3.0f);
    Engine::Rng::Seed(11);
    int compared = 0, seen = 0;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const glm::vec3 offset(Engine::Rng::Range(-reach.x, reach.x), Engine::Rng::Range(-reach.y, reach.y),
                               Engine::Rng::Range(-reach.z, reach.z));
        const glm::vec3 axis = Engine::SafeNormalize(glm::vec3(
            Engine::Rng::Range(-1.0f, 1.0f), Engine::Rng::Range(-1.0f, 1.0f), Engine::Rng::Range(-1.0f, 1.0f)));
        const glm::quat turn = axis == glm::vec3(0.0f) ? glm::quat(1, 0, 0, 0)
                                                       : glm::angleAxis(Engine::Rng::Range(0.0f, 6.28f), axis);
        const glm::vec3 size(Engine::Rng::Range(0.5f, 4.0f), Engine::Rng::Range(0.5f, 4.0f),
                             Engine::Rng::Range(0.5f, 8.0f));
        PlaceAt(m_other, offset, turn, glm::vec3(1.0f));
        m_sensor->size = size - glm::vec3(0.1f);
        const bool inner = m_sensor->InCar();
        m_sensor->size = size + glm::vec3(0.1f);
        const bool outer = m_sensor->InCar();
        m_sensor->size = trigger->size = size;
        trigger->ShapeChanged();
        const bool asked = m_sensor->InCar();
        Step(1);
        if (inner != outer) continue;
        ++compared;
        const bool reported = std::find(watch->touching.begin(), watch->touching.end(), box) != watch->touching.end();
        seen += reported ? 1 : 0;
        EXPECT_EQ(asked, reported);
    }
    // Both answers came up often enough for the comparison to mean something.
    EXPECT_GT(seen, 20);
    EXPECT_GT(compared - seen, 20);
}
