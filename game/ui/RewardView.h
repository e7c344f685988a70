#pragma once
// The reward screen, on top of the others: what a rank reached unlocked (an arena, a car, a
// weapon) or a gift of coins or energy, with its name and one button. An unlocked car (in
// the player's paint) or weapon crate turns on the garage's stand, whose stage the screen
// borrows while it shows one (the screens under it step aside, the menu camera films the
// stand) and gives back as it found it; an arena shows its preview picture, a gift the coin
// or energy icon. Rewards handed over
// together are shown one after the other; an unlock moves on by itself after
// m_autoSkipSeconds (the button goes faster), a gift waits for its button. What a reward
// grants is applied by whoever claims it (the progression); this screen only shows it.
#include <deque>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/progression/UnlockData.h"
#include "game/ui/UIView.h"

namespace Engine {
class Text;
class UIImage;
class Button;
class CanvasGroup;
class GameObject;
} // namespace Engine

class RewardView : public Engine::ComponentT<RewardView, UIView> {
public:
    static constexpr const char* c_TypeName = "RewardView";
    // Unlocks move on by themselves (editor value), this long after the screen has faded in
    // (real time).
    bool m_autoSkip = true;
    float m_autoSkipSeconds = 2.5f;
    // How the menu camera frames a model on the borrowed stand: where it looks (relative to
    // the stand) and its vertical field of view, so the model turns inside the ring.
    glm::vec3 m_standLookAt{0.0f, 0.3f, 0.0f};
    float m_standFieldOfView = 50.0f;

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Initialize() override;
    void Close() override;
    void CloseComplete() override;
    void OnDisable() override;

    // Shows the rewards one after the other (opens the view on top).
    void ShowUnlocks(const std::vector<UnlockContent>& rewards);
    void SetupUnlock(const UnlockContent& content);
    // A gift of coins or energy; credit adds it to the wallet first (false: the caller
    // already granted it).
    void SetupCoins(int value, bool credit);
    void SetupEnergy(int value, bool credit);
    // The button: the next reward, or closes the screen.
    void OnButton();
    // Back is the button: the next reward, or the screen closes (nothing is lost).
    bool OnBack() override;
    const UnlockContent& Current() const { return m_current; }
    size_t Waiting() const { return m_queue.size(); }

    // An unlock on screen moves on by itself (false for a gift, and once it did).
    bool AutoSkipPending() const { return static_cast<bool>(m_skipRoutine); }
    // The garage stage is borrowed: a car or weapon turns on its stand behind the screen.
    bool ShowsModel() const { return m_loan.active; }

    // Title and button texts of a reward, by its kind; picture is its sprite.
    static std::string TitleFor(const ScreenContext& ctx, const UnlockContent& c, std::string& button,
                                std::string& picture);
    // The picture of a reward: an arena's preview, a weapon's or a car's own picture (its
    // family's without one), the coin or the energy icon.
    static std::string PictureFor(const ScreenContext& ctx, const UnlockContent& c);

private:
    // What the stage and the screens under this one were before the stage was borrowed.
    struct StageLoan {
        bool active = false;
        bool stageWasShown = false, arenaBoothWasShown = false;
        float turnAngle = 0.0f;
        glm::vec3 lookAt{0.0f};
        std::string camera; // the live virtual camera before, "" to leave the camera as it is
        std::vector<std::pair<Engine::Handle<Engine::CanvasGroup>, float>> hidden;
    };
    void Fill(const UnlockContent& c);
    // The car or the crate on the borrowed stand; false when there is no stage to show it on.
    bool ShowModel(const UnlockContent& c);
    void BorrowStage();
    void ReturnStage();
    // The dim backdrop lets the stand show through while a model is on it.
    void SeeThrough(bool on);
    // A gift (shop coins, refill energy) has no "rank up" banner.
    void ShowGift(const UnlockContent& c);
    // Shows the next reward waiting, or closes the screen; skipped: by the timer.
    void Next(bool skipped);
    Engine::Routine AutoSkip();
    Engine::Handle<Engine::GameObject> m_header;
    Engine::Handle<Engine::Text> m_title, m_subtitle, m_buttonText;
    Engine::Handle<Engine::UIImage> m_image, m_dim;
    Engine::Handle<Engine::GameObject> m_disc;
    glm::vec4 m_dimColor{0.0f};
    StageLoan m_loan;
    Engine::Handle<Engine::Button> m_button;
    Engine::Subscription m_sub;
    Engine::RoutineId m_skipRoutine;
    std::deque<UnlockContent> m_queue;
    UnlockContent m_current;
};
