#pragma once
// Identifier lists: the valid ids of one kind (states, views, pools, particles, sounds...).
// The stored lists live in content/ids/<Name>.json as {"Ids": [...]}.
#include <optional>
#include <string>
#include <vector>

#include "game/core/ConstantKeys.h"

namespace Veko::Core {

class IdList {
public:
    virtual ~IdList() = default;
    std::vector<std::string> Ids;
    // Exact, case-sensitive comparison; false for an empty list.
    bool Exists(const std::string& value) const;
    // Loads the stored list of that name into Ids; false when the file does not exist.
    // Throws ContentError when it exists but is malformed.
    bool LoadFromResources(const std::string& name);
};

struct StateIds : IdList {
    StateIds() { Ids = {StateId::Menu, StateId::Game, StateId::Success, StateId::Failed}; }
};
struct ViewIds : IdList {
    ViewIds() {
        Ids = {ViewId::Menu, ViewId::Game, ViewId::Success, ViewId::Failed, ViewId::Message, ViewId::Settings};
    }
};
struct PoolIds : IdList {};
struct ParticleIds : IdList {};
struct SoundIds : IdList {};
struct SoundGroupIds : IdList {
    SoundGroupIds() { Ids = {"Music", "Effects", "Voices"}; }
};
struct LevelIds : IdList {};
struct NotificationIds : IdList {};
struct BuyMethodIds : IdList {
    BuyMethodIds() { Ids = {"currency", "rewarded", "free"}; }
};
struct CurrencyIds : IdList {
    CurrencyIds() { Ids = {"coin"}; }
};
struct ItemIds : IdList {};
struct ItemTypeIds : IdList {
    ItemTypeIds() { Ids = {"skin", "decoration"}; }
};

} // namespace Veko::Core

using Veko::Core::IdList;
