#pragma once
// One block of the career: a board's title, the top three, the player's name, score and rank,
// and for races the medals of the local best and the new-best dot. Its detail button ("Btn+")
// opens the full leaderboard of the board. Locked race blocks show "?????" and no data.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "game/services/RaceTopData.h"
#include "game/ui/ScreenContext.h"

namespace Engine {
class Button;
class GameObject;
class Text;
class UIImage;
} // namespace Engine

class CareerBloc : public Engine::ComponentT<CareerBloc> {
public:
    // What the screens are handed (the context of the view this sits in).
    const ScreenContext& Ctx() const { return ScreenContextOf(*this); }
    static constexpr const char* c_TypeName = "CareerBloc";
    static constexpr const char* c_Medals[4] = {"Bronze", "Silver", "Gold", "Dev"};

    void BindNodes() override;
    void Awake() override;
    // title "" keeps the authored one; raceSprite "" keeps the authored picture.
    void Init(const std::string& title, const std::string& levelId, const std::string& raceSprite, bool unlocked,
              bool race, int medals);
    // Writes both layers of the title ("?????" when locked).
    void SetTitle(const std::string& title);
    // Names "-----", scores "--:--.--" (races, in the language's digits) or "----" (kills),
    // rank "--", the player's name.
    void Clear();
    // Ignored for locked blocks.
    void SetData(const Game::Backend::RaceTopData& data);
    // Opens the board's leaderboard.
    void OnDetail();

    const std::string& LevelId() const { return m_levelId; }
    bool IsUnlocked() const { return m_isUnlocked; }
    bool IsRace() const { return m_isRace; }

    bool bound = false; // for Widget<>

private:
    Engine::Handle<Engine::GameObject> m_medalsBloc, m_medals[4], m_notif;
    Engine::Handle<Engine::Text> m_nicknames[3], m_scores[3];
    Engine::Handle<Engine::Text> m_nicknamePlayer, m_scorePlayer, m_rankPlayer, m_title, m_titleFront;
    Engine::Handle<Engine::UIImage> m_preview;
    Engine::Handle<Engine::Button> m_detail;
    Engine::Subscription m_detailSub;
    bool m_isRace = false;
    std::string m_levelId;
    bool m_isUnlocked = true;
};
