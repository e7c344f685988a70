#include "game/progression/ProgressionShared.h"

#include "game/core/DateHelper.h"
#include "game/services/RemoteConfigManager.h"

namespace ProgressionShared {

int RemoteInt(const char* key) {
    RemoteConfigManager* rc = RemoteConfigManager::Instance();
    if (rc && rc->HasDefaults()) return rc->GetIntValue(key);
    // Before the game manager registered the defaults (or in a scene without the remote
    // configuration), the local defaults table answers.
    static const auto table = RemoteConfigManager::DefaultTable();
    auto it = table.find(key);
    if (it != table.end())
        if (auto* i = std::get_if<int>(&it->second)) return *i;
    Engine::Log::Error(std::string("[Progression] No default for remote key : ") + key);
    return 0;
}

std::string NowLocalText() { return DateHelper::Format(DateHelper::ToLocal(DateHelper::NowUnix())); }

std::optional<double> SecondsSince(const std::string& localText) {
    std::optional<DateTime> dt = DateHelper::Parse(localText);
    if (!dt) return std::nullopt;
    // The stored text is local wall-clock time without a zone. It is turned back into an
    // absolute instant with the zone rules in force at that date, so a daylight-saving change
    // between the two moments does not add or remove an hour.
    return static_cast<double>(DateHelper::NowUnix() - DateHelper::FromLocal(*dt));
}

} // namespace ProgressionShared
