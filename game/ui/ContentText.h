#pragma once
// Player-facing names of authored content, in the player's language. The keys come from the
// content ids: "content.<id>.name" for a car, sticker, level or weapon (bonus id) and
// "content.<id>.tagline" for the line under a car or level; the content files keep the
// English text for reading them, the string files hold what is shown.
#include <string>

namespace ContentText {

std::string NameKey(const std::string& id);
std::string TagLineKey(const std::string& id);
// The localised name and tag line of a content id.
std::string Name(const std::string& id);
std::string TagLine(const std::string& id);
// A name above its smaller tag line, as the garage and the stage select show them.
std::string NameWithTagLine(const std::string& id);
// "RANK" over the number, as the rank gauges show it.
std::string RankGauge(int rank);
// The ordinal suffix of a finishing position ("st", "nd", "rd", "th" in English).
std::string OrdinalSuffix(int position);

} // namespace ContentText
