#pragma once
// The reward road: every rank's reward as a tile, three a row, joined by lines; the player
// claims the rewards the rank reached, strictly one after another in rank order.
#include <vector>

#include "engine/core/Handle.h"
#include "game/progression/UnlockData.h"
#include "game/ui/MenuRules.h"
#include "game/ui/ScreenView.h"

namespace Engine {
class Button;
class ScrollRect;
class Text;
class Transform;
class UIImage;
} // namespace Engine

class TrophyRoadView : public Engine::ComponentT<TrophyRoadView, ScreenView> {
public:
    static constexpr const char* c_TypeName = "TrophyRoadView";
    std::string m_tileTemplate = "ui/widgets/trophy_tile";
    std::string m_emptyTemplate = "ui/widgets/trophy_empty";
    glm::vec4 m_disabledColor{0.45f, 0.45f, 0.55f, 1.0f};

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    void OnLocaleChanged() override;

    // Claims the first available reward; false when none waits.
    bool Claim();
    int TileCount() const { return static_cast<int>(m_tiles.size()); }
    // The reward tile to claim (-1 when none).
    int ToClaim() const { return m_toClaim; }
    // A player-readable line for a reward ("Car unlocked: Buggy").
    static std::string Describe(const UnlockContent& content);
    // Tells the player of every car the road gave that they had bought for coins before: its
    // price came back ("reward.car_refund"). Called after a claim, here and on the results.
    static void TellCarRefunds(const ScreenContext& ctx);
    static std::string CarRefundText(const std::string& carId, int coins);
    // The picture of a reward: its kind's icon, or the arena's preview.
    static std::string Picture(const ScreenContext& ctx, const UnlockContent& content);

private:
    struct Tile {
        UnlockContent content;
        Engine::Handle<Engine::GameObject> go;
        MenuRules::TileState state = MenuRules::TileState::Locked;
    };
    void Build();
    void RefreshStates();
    void ScrollToClaimed();

    Engine::Handle<Engine::ScrollRect> m_scroll;
    Engine::Handle<Engine::GameObject> m_content;
    Engine::Handle<Engine::Button> m_claimButton;
    Engine::Handle<Engine::UIImage> m_claimPrize, m_gaugeFill;
    Engine::Handle<Engine::Text> m_gaugeRank, m_gaugeNext;
    std::vector<Tile> m_tiles;
    std::vector<Engine::Handle<Engine::GameObject>> m_cells;
    int m_toClaim = -1;
    Engine::SubscriptionSet m_subs, m_tileSubs;
};
