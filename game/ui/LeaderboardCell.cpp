/*
 * Fills one row of a leaderboard. BindNodes looks up the row's child nodes and has to run first,
 * since Init writes to them without testing the handles. Init sets every bound node on each call,
 * so a row can be filled again with other data.
 */
#include "game/ui/LeaderboardCell.h"

#include "engine/core/FieldTable.h"
#include "engine/localize/Formats.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"
#include "game/progression/InventoryManager.h"

REGISTER_COMPONENT(LeaderboardCell)

const Engine::FieldTable& LeaderboardCell::FieldList() {
    static const Engine::FieldTable table{
        Engine::Field("colorOdd", &LeaderboardCell::m_colorOdd),
        Engine::Field("colorEven", &LeaderboardCell::m_colorEven),
        Engine::Field("playerColor", &LeaderboardCell::m_playerColor),
    };
    return table;
}

void LeaderboardCell::BindNodes() {
    bound = true;
    m_background.Reset(RequireChild<Engine::UIImage>("Bg"));
    m_rank.Reset(RequireChild<Engine::Text>("Rank/Label"));
    for (int i = 0; i < 3; ++i) m_badges[i].Reset(RequireChild<Engine::GameObject>(std::string("Rank/") + c_Badges[i]));
    m_name.Reset(RequireChild<Engine::Text>("Name"));
    m_score.Reset(RequireChild<Engine::Text>("Score/ScoreText"));
    m_car.Reset(RequireChild<Engine::UIImage>("Car"));
}

std::string LeaderboardCell::RankText(int rank) { return rank <= 0 ? "-" : std::to_string(rank); }

// The range test also guards the array index: rank 2 reads c_Badges[1], "Silver", while ranks 0
// and 4 give an empty string.
std::string LeaderboardCell::BadgeFor(int rank) { return rank >= 1 && rank <= 3 ? c_Badges[rank - 1] : ""; }

void LeaderboardCell::Init(const std::string& nickname, int rank, int score, const std::string& carId, bool isPlayer,
                           bool isRace, bool isOdd) {
    const std::string badge = BadgeFor(rank);
    m_rank->SetText(RankText(rank));
    // An empty badge name matches none of the three, so rank 4 shows its number alone; rank 1
    // hides the number and shows only Gold.
    m_rank->gameObject()->SetActive(badge.empty());
    for (int i = 0; i < 3; ++i) m_badges[i]->SetActive(badge == c_Badges[i]);
    m_background->SetColor(isPlayer ? m_playerColor : (isOdd ? m_colorOdd : m_colorEven));
    m_name->SetText(nickname);
    // Races divide the hundredths: 6543 is formatted as 65.43 seconds.
    m_score->SetText(isRace ? Engine::Formats::RaceTime(static_cast<float>(score) / 100.0f)
                            : Engine::Formats::Number(static_cast<double>(score)));
    InventoryManager* inv = Ctx().wallet.Get();
    InventoryItem* car = inv && !carId.empty() ? inv->GetItem(carId) : nullptr;
    // Without an inventory, a known car item or an icon the picture is hidden, so a sprite set
    // earlier can't show.
    const bool showCar = car && car->HasType("car") && !car->Icon.empty();
    if (showCar) m_car->SetSprite(car->Icon);
    m_car->gameObject()->SetActive(showCar);
}
