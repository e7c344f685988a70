/*
 * Creates twelve computer players and posts their scores for a month to the store. Seed drives the
 * work, and the rival's index decides nearly everything: 0 is the best, 11 the last. Skill turns
 * that index into a strength, and Draw adds a small variation hashed from the rival, the board and
 * the month. No random state is kept, so a repeated run computes the same scores.
 */
#include "game/services/RivalBoards.h"

#include <cmath>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/StringUtils.h"
#include "server/Store.h"

namespace Game::Backend {

namespace {
const char* const c_Countries[] = {"FR", "DE", "ES", "GB", "US", "IT", "BR", "CA", "PL", "NL", "SE", "JP"};
const char* const c_Cars[] = {"car_rally", "car_buggy", "car_van", "car_muscle", "car_formula", "car_monster"};

// A number in [0, 1) from the rival, the board and the month: the same on every install.
double Draw(int rival, const std::string& board, const std::string& month) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const std::string& s) {
        for (char c : s) {
            h ^= static_cast<uint8_t>(c);
            h *= 1099511628211ull;
        }
        // Closes each string with a byte that UTF-8 text cannot contain. Without it, "1" followed
        // by "12" would mix the same bytes as "11" followed by "2".
        h ^= 0xff;
        h *= 1099511628211ull;
    };
    mix(std::to_string(rival));
    mix(board);
    mix(month);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    // Keeps the top 53 bits, which a double holds exactly, so the quotient stays below 1.
    return static_cast<double>(h >> 11) / static_cast<double>(1ull << 53);
}

// 1 for the best rival, falling to 0 for the last.
double Skill(int rival) { return 1.0 - static_cast<double>(rival) / (RivalBoards::c_Count - 1); }
} // namespace

bool RivalBoards::IsRival(const std::string& nickname) {
    const std::string marker = c_Marker;
    // The length test comes first because a name shorter than the marker would make the start
    // position wrap around.
    return nickname.size() >= marker.size() &&
           nickname.compare(nickname.size() - marker.size(), marker.size(), marker) == 0;
}

std::vector<RivalBoards::Race> RivalBoards::RacesOfContent() {
    std::vector<Race> races;
    for (const std::string& name : Engine::Resources::List("levels")) {
        std::optional<Engine::Json> j = Engine::Resources::LoadJson(name);
        if (!j || !j->IsObject() || !j->GetBool("RaceMode")) continue;
        Race r;
        r.levelId = j->GetString("LevelId");
        r.fastSeconds = static_cast<float>(j->GetDouble("DevRaceTime"));
        // The last rival is placed 8% past the bronze time: a bronze of 100 s gives 108 s.
        r.slowSeconds = static_cast<float>(j->GetDouble("BronzeRaceTime")) * 1.08f;
        // TimeOf needs a positive spread between the two times, so a level without one gets no
        // rivals at all.
        if (r.levelId.empty() || r.fastSeconds <= 0 || r.slowSeconds <= r.fastSeconds) {
            Engine::Log::Warning("[RivalBoards] No rivals on " + name + ": its medal times are missing");
            continue;
        }
        races.push_back(r);
    }
    return races;
}

std::vector<std::string> RivalBoards::Names() {
    std::vector<std::string> names;
    if (std::optional<std::string> text = Engine::Resources::LoadText("names", {".txt"})) {
        size_t start = 0;
        while (start < text->size() && static_cast<int>(names.size()) < c_Count) {
            size_t end = text->find('\n', start);
            if (end == std::string::npos) end = text->size();
            std::string line = Engine::Trim(text->substr(start, end - start));
            if (!line.empty()) names.push_back(line + c_Marker);
            start = end + 1;
        }
    }
    // Fills up to the full count, since Seed indexes a name for every rival. With ten names in the
    // resource, the first one added is "Rival 11 (CPU)".
    while (static_cast<int>(names.size()) < c_Count)
        names.push_back("Rival " + std::to_string(names.size() + 1) + c_Marker);
    return names;
}

// The power pulls the middle rivals below a straight line: rival 5, with a skill of about 0.55,
// gets about 25 of the 62 instead of 34. The draw then adds less than 6.
int64_t RivalBoards::KillsOf(int rival, const std::string& month) {
    // From about 70 kills a month for the best down to about 8 for the last.
    return 8 + std::lround(62.0 * std::pow(Skill(rival), 1.5) + 6.0 * Draw(rival, "kills", month));
}

// With a fast time of 60 s and a slow one of 100 s, the best rival lands between 6000 and 6320
// hundredths and the last between 10000 and 10320. The draw adds less than 8% of the spread, while
// neighbours are a full eleventh apart, so it cannot reorder them.
int64_t RivalBoards::TimeOf(int rival, const Race& race, const std::string& month) {
    const double spread = race.slowSeconds - race.fastSeconds;
    const double seconds = race.fastSeconds + spread * (1.0 - Skill(rival)) +
                           0.08 * spread * Draw(rival, race.levelId, month);
    return std::lround(seconds * 100.0);
}

int RivalBoards::Seed(SkidlarkServer::Store& store, const std::vector<Race>& races, int64_t now) {
    using SkidlarkServer::BoardKind;
    const std::string month = SkidlarkServer::Store::MonthOf(now);
    const std::string first = std::string(c_IdPrefix) + "1";
    // The last rival posts last: once it is on this month's boards, every rival is.
    const std::string last = std::string(c_IdPrefix) + std::to_string(c_Count);
    if (store.ReadBoard(BoardKind::Kills, "", month, "", last, 1).playerRanked) return 0;
    const std::vector<std::string> names = Names();
    int posted = 0;
    for (int i = 0; i < c_Count; ++i) {
        const std::string id = std::string(c_IdPrefix) + std::to_string(i + 1);
        const auto n = static_cast<size_t>(i);
        const std::string country = c_Countries[n % std::size(c_Countries)];
        store.CreatePlayer(id, names[n], country, now);
        store.UpdateCar(id, c_Cars[n % std::size(c_Cars)], std::to_string((i * 3) % 10), "");
        // Each score is posted only while the rival is missing from that board, so a run that
        // follows a partial one fills the gaps without posting twice.
        for (const Race& race : races)
            if (!store.ReadBoard(BoardKind::Times, race.levelId, month, "", id, 1).playerRanked &&
                store.AddScore(BoardKind::Times, id, country, race.levelId, TimeOf(i, race, month), now))
                ++posted;
        // Kills must stay after the times: the early return above tests the last rival's kills, so
        // that score has to be the final one written.
        if (!store.ReadBoard(BoardKind::Kills, "", month, "", id, 1).playerRanked &&
            store.AddScore(BoardKind::Kills, id, country, "", KillsOf(i, month), now))
            ++posted;
    }
    Engine::Log::Info("[RivalBoards] " + std::to_string(posted) + " rival scores for " + month);
    return posted;
}

} // namespace Game::Backend
