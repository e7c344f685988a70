#pragma once
// The garage: the car on the photo booth's stand (the equipped one, or the one browsed to,
// dark when not owned yet), arrows and swipes through the catalogue, buying a car, the three
// upgrades with their costs, and the paint and sticker panels.
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "game/ui/ScreenView.h"

namespace Engine {
class Button;
class Text;
class UIImage;
class Transform;
} // namespace Engine
class PhotoBooth;

class LevelManager;

class GarageView : public Engine::ComponentT<GarageView, ScreenView> {
public:
    static constexpr const char* c_TypeName = "GarageView";
    std::string m_colorButtonTemplate = "ui/widgets/color_button";
    std::string m_decalButtonTemplate = "ui/widgets/decal_button";
    glm::vec4 m_warningColor{1.0f, 0.33f, 0.36f, 1.0f};
    // Where the photo booth's camera looks while the garage is open (relative to the car),
    // so that the car stands clear of the panels.
    glm::vec3 m_lookAtOffset{0.0f, -3.0f, 0.0f};

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    void Close() override;
    void OnLocaleChanged() override;
    // An open paint or sticker panel closes first; then the flow leaves the garage.
    bool OnBack() override;
    // Puts the shown car back on the stand as it was (after the reward screen borrowed it).
    void RestoreStand();

    void Show(int index);
    void Next() { Show(m_index + 1); }
    void Previous() { Show(m_index - 1); }
    const std::string& ShownCar() const { return m_currentCarId; }
    // Buys the shown car with coins (a message when short).
    bool BuyShown();
    // One level of "speed", "steer" or "strength" for the shown car.
    bool Upgrade(int stat);
    void SelectColor(int index);
    void SelectSticker(const std::string& stickerId); // "" removes the sticker
    // The photo booth of the built arena (nullptr when none).
    // The stand the garage shows its car on: the garage's own stage, or the menu arena's
    // photo booth without one.
    PhotoBooth* Booth() const;
    static PhotoBooth* BoothOf(const ScreenContext& ctx);
    // The menu arena's photo booth (inactive ones too).
    static PhotoBooth* ArenaBooth(const LevelManager* levels);

private:
    struct StatBar {
        Engine::Handle<Engine::Text> level, cost;
        Engine::Handle<Engine::UIImage> fill;
        Engine::Handle<Engine::Button> button;
    };
    void Refresh();
    void RefreshStats();
    void RefreshPanels();
    void BuildPanels();
    void ShowPanel(int which); // 0 none, 1 paint, 2 stickers
    bool Owns(const std::string& carId);

    glm::vec3 m_savedLookAt{0.0f};
    bool m_lookAtSaved = false;
    std::vector<std::string> m_cars;
    int m_index = 0;
    std::string m_currentCarId;
    bool m_shownOwned = false;
    StatBar m_bars[3];
    Engine::Handle<Engine::Text> m_carName, m_unlockLabel, m_buyLabel, m_stickerName;
    Engine::Handle<Engine::UIImage> m_stickerBadge;
    Engine::Handle<Engine::Button> m_left, m_right, m_playButton, m_buyButton, m_paintButton, m_stickerButton;
    Engine::Handle<Engine::Button> m_paintClose, m_stickerClose;
    Engine::Handle<Engine::GameObject> m_lockedBloc, m_paintPanel, m_stickerPanel, m_stats;
    Engine::Handle<Engine::GameObject> m_paintContent, m_stickerContent;
    std::vector<Engine::Handle<Engine::GameObject>> m_colorButtons;
    std::vector<std::pair<std::string, Engine::Handle<Engine::GameObject>>> m_decalButtons;
    Engine::SubscriptionSet m_subs, m_swipeSubs, m_buttonSubs;
};
