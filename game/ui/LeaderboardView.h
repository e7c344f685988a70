#pragma once
// The full list of one board: arena kills, or the times of one race (its picture, colour and
// the medals of the local best in the title). The player's own row is pinned under the title;
// the region and period filters reload the list. A loader turns while the list is asked for
// and stays when the backend cannot be reached.
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "game/services/RankedPlayerData.h"
#include "game/ui/LeaderboardFilters.h"
#include "game/ui/ScreenView.h"

namespace Engine {
class GameObject;
class RectTransform;
class ScrollRect;
class Text;
class UIImage;
} // namespace Engine
class LeaderboardCell;
class ToggleButtonLeaderboard;

class LeaderboardView : public Engine::ComponentT<LeaderboardView, ScreenView> {
public:
    static constexpr const char* c_TypeName = "LeaderboardView";
    static constexpr const char* c_KillsTarget = "kills";
    // Anchored y of the title with and without the medals under it.
    static constexpr float c_TitleYWithMedals = -200.0f, c_TitleY = -285.0f;

    std::string m_cellTemplate = "ui/widgets/leaderboard_cell";

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    void Close() override;

    // A race level id, "kills" or "" (both: the arena kills board).
    void SetTarget(const std::string& target);
    void SetOrigin(const std::string& origin) { m_origin = origin; }
    const std::string& Target() const { return m_arena; }
    bool IsRace() const { return m_isRace; }
    bool IsLoading() const { return m_filters.m_locked; }
    // Asks the backend for the list again with the current filters.
    void Reload();

private:
    void RefreshMedals();
    void RefreshHeader();
    void ClearCells();
    void Fill(int playerRank, int playerScore, const std::string& playerCar,
              const std::vector<Game::Backend::RankedPlayerData>& list);
    void OnLocaleChanged() override;

    std::string m_arena;
    bool m_isRace = false;
    Engine::Handle<Engine::GameObject> m_content, m_loader, m_empty, m_medalsBloc, m_medals[4];
    Engine::Handle<Engine::Text> m_title, m_title2, m_headerTime, m_loaderLabel;
    bool m_offline = false; // the last request failed: the loader says so
    Engine::Handle<Engine::RectTransform> m_titleRect;
    Engine::Handle<Engine::ScrollRect> m_scrollRect;
    Engine::Handle<LeaderboardCell> m_playerCell;
    Engine::Handle<ToggleButtonLeaderboard> m_toggleRegion, m_togglePeriod;
    Engine::Handle<Engine::UIImage> m_backgroundPicture, m_backgroundColor;
    std::vector<Engine::Handle<Engine::GameObject>> m_cells;
    LeaderboardFilters m_filters;
    // Counts requests, so that an answer for an older request or a closed view is dropped.
    unsigned m_request = 0;
};
