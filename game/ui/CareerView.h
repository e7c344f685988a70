#pragma once
// The career: one block for the arena-kills board, then one per race arena in the level
// order (locked ones hidden behind "?????"), each with its top three and the player's place.
// The region and period filters reload every block at once.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "game/services/RaceTopData.h"
#include "game/ui/LeaderboardFilters.h"
#include "game/ui/ScreenView.h"

namespace Engine {
class GameObject;
class ScrollRect;
class Text;
} // namespace Engine
class CareerBloc;
class ToggleButtonLeaderboard;

class CareerView : public Engine::ComponentT<CareerView, ScreenView> {
public:
    static constexpr const char* c_TypeName = "CareerView";
    static constexpr const char* c_KillsBloc = "kills";

    std::string m_killsBlocTemplate = "ui/widgets/career_kills_bloc";
    std::string m_raceBlocTemplate = "ui/widgets/career_race_bloc";
    std::string m_lockedRaceBlocTemplate = "ui/widgets/career_race_locked";

    void Deserialize(const Engine::Fields& f) override;

    static const Engine::FieldTable& FieldList();
    void BindNodes() override;
    void Initialize() override;
    void Open(std::any parameters = {}) override;
    void Close() override;
    void OnLocaleChanged() override;

    void SetOrigin(const std::string& origin) { m_origin = origin; }
    // Asks the backend for every board again with the current filters.
    void Reload();
    bool IsLoading() const { return m_filters.m_locked; }
    // The block of "kills" or of a race id (null when there is none).
    CareerBloc* Bloc(const std::string& id) const;

    // How many medals a local best earns against a race's times (0 to 4).
    static int MedalCount(float best, float bronze, float silver, float gold, float dev);

private:
    void BuildBlocs();
    void OnAnswer(const std::string& error, const std::vector<Game::Backend::RaceTopData>& boards);

    Engine::Handle<Engine::GameObject> m_content, m_loader;
    Engine::Handle<Engine::Text> m_loaderLabel;
    bool m_offline = false; // the last request failed: the loader says so
    Engine::Handle<Engine::ScrollRect> m_scrollRect;
    Engine::Handle<ToggleButtonLeaderboard> m_toggleRegion, m_togglePeriod;
    std::vector<std::string> m_racesList;
    std::map<std::string, Engine::Handle<CareerBloc>> m_blocs;
    LeaderboardFilters m_filters;
    unsigned m_request = 0;
};
