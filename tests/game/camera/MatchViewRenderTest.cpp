// What the match camera shows, drawn with the GL renderer on software GL: the player's car
// carries its marker, and a wall between the camera and the car fades so the car stays in
// sight (the docks' containers, the canyon's track walls).
#include <string>

#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "game/camera/CameraOcclusion.h"
#include "game/cars/Car.h"
#include "game/match/PlayerMarker.h"
#include "tests/engine/render/RenderTestUtil.h"

namespace {

class MatchViewTest : public RenderFixture {
protected:
    static constexpr int c_Size = 160;
    void SetUp() override {
        RenderFixture::SetUp();
        Engine::Resources::SetRoots({SKIDLARK_CONTENT_DIR});
        Engine::Templates::ClearCache();
        Engine::Layers::Load();
        Engine::Physics::LoadSettings();
        ASSERT_TRUE(renderer->SetOffscreenTarget(c_Size, c_Size));
    }
    void DrawFrom(Engine::Camera* camera) {
        world->Frame(1.0f / 60.0f);
        renderer->Render(*world, camera, Engine::Viewport{0, 0, c_Size, c_Size});
        ASSERT_TRUE(renderer->ReadPixels(Engine::Viewport{0, 0, c_Size, c_Size}, pixels));
    }
    template <class Pred>
    int Count(Pred pred) const {
        int n = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            if (pred(glm::vec3(pixels[i], pixels[i + 1], pixels[i + 2]) / 255.0f)) ++n;
        return n;
    }
    // A car painted a colour nothing else in the arenas has.
    Car* PaintedCar(const glm::vec3& at) {
        Car* car = Car::Spawn("cars/car_rally");
        car->transform()->SetPosition(at);
        for (Engine::MeshRenderer* mr : car->gameObject()->GetComponentsInChildren<Engine::MeshRenderer>(true)) {
            for (auto& m : mr->materials) m.color = glm::vec4(1, 0, 1, 1);
            mr->ClearPropertyBlocks();
            mr->MarkChanged();
        }
        return car;
    }
    static bool Magenta(const glm::vec3& c) { return c.r > 0.45f && c.b > 0.45f && c.g < 0.5f * std::min(c.r, c.b); }
};

TEST_F(MatchViewTest, ThePlayersCarCarriesItsMarker) {
    // The game camera's view of a car on plain ground: the marker's cyan shows only on the
    // player's car.
    MakeMesh("Ground", "box", {80, 1, 80}, {0, -0.5f, 0}, {0.5f, 0.5f, 0.5f, 1});
    Car* player = Car::Spawn("cars/car_rally");
    player->transform()->SetPosition({0, 0, 0});
    Car* rival = Car::Spawn("cars/car_rally");
    rival->transform()->SetPosition({9, 0, 0});
    ASSERT_NE(PlayerMarker::Attach(player), nullptr);
    EXPECT_EQ(PlayerMarker::Attach(player), PlayerMarker::Attach(player)) << "one marker per car";
    Engine::Camera* cam = MakeCamera({4.5f, 24, -20}, {4.5f, 0, 0}, 55.0f);
    DrawFrom(cam);
    auto cyan = [](const glm::vec3& c) { return c.g > 0.7f && c.b > 0.75f && c.r < 0.55f; };
    int left = 0, right = 0;
    for (int y = 0; y < c_Size; ++y)
        for (int x = 0; x < c_Size; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * c_Size + static_cast<size_t>(x)) * 4];
            if (!cyan(glm::vec3(p[0], p[1], p[2]) / 255.0f)) continue;
            (x < c_Size / 2 ? left : right)++;
        }
    // The player stands at x 0, the rival at x 9: seen from behind (looking along +z) the
    // player is on the left half of the picture and the rival on the right.
    EXPECT_GT(left, 40) << "the marker is drawn over the player's car";
    EXPECT_EQ(right, 0) << "the rival carries none";
}

struct BlockedView {
    const char* arena;
    // Finds a wall of the arena and returns where the car stands behind it and the camera's
    // offset from the car.
    bool (*place)(Engine::GameObject* arena, glm::vec3& car, glm::vec3& offset);
};

bool BehindContainer(Engine::GameObject* arena, glm::vec3& car, glm::vec3& offset) {
    Engine::Transform* box = arena->transform()->Find("Container0");
    if (!box) return false;
    // Just north of it, with the fight camera south of the car and above it.
    car = box->position() + glm::vec3(0, -1.5f, 3.3f);
    offset = {0, 24, -20};
    return true;
}

bool BehindTrackWall(Engine::GameObject* arena, glm::vec3& car, glm::vec3& offset) {
    // A wall piece running east-west with the road on its north side: the race camera
    // (south of the car and high above it) looks over it at the car.
    for (size_t i = 0; i < arena->transform()->childCount(); ++i) {
        Engine::Transform* w = arena->transform()->GetChild(i);
        if (w->gameObject()->name().rfind("Wall", 0) != 0) continue;
        glm::vec3 along = w->forward();
        if (std::abs(along.x) < 0.99f) continue;
        for (float side : {-1.0f, 1.0f}) {
            glm::vec3 p = w->position() + glm::vec3(0, 0, side * 2.4f);
            // The road side is the one with the track's centre further in that direction.
            Engine::RaycastHit hit;
            if (!Engine::Physics::Raycast(p + glm::vec3(0, 5, 0), {0, -1, 0}, &hit, 20.0f,
                                          Engine::Layers::Mask({"Ground"})))
                continue;
            if (side < 0) continue; // the camera must be on the wall's far side (south)
            car = glm::vec3(p.x, hit.point.y, p.z);
            offset = {0, 90, -75};
            return true;
        }
    }
    return false;
}

class BlockedViewTest : public MatchViewTest, public ::testing::WithParamInterface<BlockedView> {};

TEST_P(BlockedViewTest, AWallBetweenCameraAndCarFades) {
    const BlockedView& c = GetParam();
    Engine::GameObject* arena = Engine::Templates::Instantiate(std::string("arenas/") + c.arena);
    ASSERT_NE(arena, nullptr);
    world->Frame(1.0f / 60.0f);
    Engine::Physics::SyncTransforms();
    glm::vec3 at, offset;
    ASSERT_TRUE(c.place(arena, at, offset)) << "no wall to hide behind in " << c.arena;
    PaintedCar(at);
    glm::vec3 eye = at + offset;
    Engine::Camera* cam = MakeCamera(eye, at, offset.y > 50 ? 24.0f : 55.0f);
    auto* occlusion = cam->gameObject()->AddComponent<CameraOcclusion>();
    occlusion->SetEnabled(false); // driven by hand here; first the plain view: the wall hides the car
    DrawFrom(cam);
    int hidden = Count(Magenta);
    occlusion->Apply(eye, at + glm::vec3(0, 0.8f, 0), 0.0f);
    EXPECT_GE(occlusion->FadedCount(), 1u);
    DrawFrom(cam);
    int shown = Count(Magenta);
    EXPECT_GT(shown, 30) << c.arena << ": the car is in sight";
    EXPECT_GT(shown, hidden * 2) << c.arena << ": the wall hid the car (" << hidden << " pixels) and fades";
    // Out of the way again, the wall comes back solid.
    occlusion->Apply(eye + glm::vec3(0, 0, 400), at + glm::vec3(0, 0, 400), 1.0f);
    EXPECT_EQ(occlusion->FadedCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Arenas, BlockedViewTest,
                         ::testing::Values(BlockedView{"docks", BehindContainer},
                                           BlockedView{"canyon", BehindTrackWall}),
                         [](const auto& info) { return std::string(info.param.arena); });

} // namespace
