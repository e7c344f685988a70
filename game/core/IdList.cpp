/*
 * Searches identifiers one by one and fills a list from its JSON file, reporting malformed content
 * with file and position.
 */
#include "game/core/IdList.h"

#include <algorithm>

#include "engine/core/Resources.h"

namespace Veko::Core {

bool IdList::Exists(const std::string& value) const { return std::find(Ids.begin(), Ids.end(), value) != Ids.end(); }

bool IdList::LoadFromResources(const std::string& name) {
    auto j = Engine::Resources::LoadJson("ids/" + name);
    if (!j) return false;
    const std::string file = "ids/" + name + ".json";
    const Engine::Json& ids = j->At("Ids");
    if (!ids.IsArray()) throw Engine::ContentError(file, "/Ids", "expected an array of identifiers");
    std::vector<std::string> out;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!ids[i].IsString()) throw Engine::ContentError(file, "/Ids/" + std::to_string(i), "expected a string");
        out.push_back(ids[i].AsString());
    }
    // Replaced only once every entry has passed, so a missing file or a throw leaves the previous
    // ids untouched.
    Ids = std::move(out);
    return true;
}

} // namespace Veko::Core
