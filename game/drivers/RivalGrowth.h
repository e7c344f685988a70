#pragma once
// How the computer rivals grow with the player's rank: extra upgrade levels for every computer
// car (one per c_RankPerExtraStat ranks above the first) and, from rank 3 to 30, up to
// c_RankSkill more driving skill and c_RankAgressivity more aggressiveness.
namespace RivalGrowth {
constexpr int c_RankPerExtraStat = 6;
constexpr float c_RankSkill = 0.3f;
constexpr float c_RankAgressivity = 0.15f;

inline int ExtraStats(int rank) { return rank > 1 ? (rank - 1) / c_RankPerExtraStat : 0; }
// 0 up to rank 3, 1 from rank 30.
inline float Driving(int rank) {
    const float t = static_cast<float>(rank - 3) / 27.0f;
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}
} // namespace RivalGrowth
