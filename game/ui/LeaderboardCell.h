#pragma once
// One row of a leaderboard: the rank (a gold, silver or bronze badge for the podium, the
// number below it, "-" when unranked), the car's icon, the nickname and the score (a race
// time or a number of kills). Rows alternate two colours on "Bg"; the player's own row
// stands out.
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/ui/ScreenContext.h"

namespace Engine {
class GameObject;
class Text;
class UIImage;
} // namespace Engine

class LeaderboardCell : public Engine::ComponentT<LeaderboardCell> {
public:
    // What the screens are handed (the context of the view this sits in).
    const ScreenContext& Ctx() const { return ScreenContextOf(*this); }
    static constexpr const char* c_TypeName = "LeaderboardCell";
    static constexpr const char* c_Badges[3] = {"Gold", "Silver", "Bronze"};

    glm::vec4 m_colorOdd{1.0f};
    glm::vec4 m_colorEven{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec4 m_playerColor{1.0f, 0.92f, 0.016f, 1.0f};

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    // score: kills, or a race time in hundredths of a second.
    void Init(const std::string& nickname, int rank, int score, const std::string& carId, bool isPlayer, bool isRace,
              bool isOdd);

    // What the rank column shows: "-" for no rank, else the number.
    static std::string RankText(int rank);
    // The podium badge for a rank ("Gold", "Silver", "Bronze"), or "" for the number.
    static std::string BadgeFor(int rank);

    bool bound = false; // for Widget<>

private:
    Engine::Handle<Engine::UIImage> m_background, m_car;
    Engine::Handle<Engine::Text> m_rank, m_name, m_score;
    Engine::Handle<Engine::GameObject> m_badges[3];
};
