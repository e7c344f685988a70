/*
 * Builds the string keys of authored content from its id and looks them up through the localizer
 * at each call, so a text asked for after a language change comes in the new language.
 */
#include "game/ui/ContentText.h"

#include "engine/localize/Localizer.h"

namespace ContentText {

std::string NameKey(const std::string& id) { return "content." + id + ".name"; }
std::string TagLineKey(const std::string& id) { return "content." + id + ".tagline"; }
std::string Name(const std::string& id) { return Engine::Localize(NameKey(id)); }
std::string TagLine(const std::string& id) { return Engine::Localize(TagLineKey(id)); }

std::string NameWithTagLine(const std::string& id) { return Name(id) + "\n<size=40%>" + TagLine(id) + "</size>"; }

std::string RankGauge(int rank) { return Engine::LocalizeFormat("common.rank_gauge", {std::to_string(rank)}); }

// Only the exact positions 1, 2 and 3 have their own string; 4 or 11, for example, takes the
// common one.
std::string OrdinalSuffix(int position) {
    switch (position) {
    case 1: return Engine::Localize("common.ordinal.1");
    case 2: return Engine::Localize("common.ordinal.2");
    case 3: return Engine::Localize("common.ordinal.3");
    default: return Engine::Localize("common.ordinal.other");
    }
}

} // namespace ContentText
