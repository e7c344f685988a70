#pragma once
// Random picks and shuffles on the engine's seeded generator.
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/core/Rng.h"

namespace Veko::Core {

struct ListUtils {
    // For i from 1 to n-1: pick j in [i-1, n) and swap elements i-1 and j.
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        const int n = static_cast<int>(list.size());
        for (int i = 1; i < n; ++i) {
            int j = Engine::Rng::Range(i - 1, n);
            std::swap(list[static_cast<size_t>(i - 1)], list[static_cast<size_t>(j)]);
        }
    }
    // An element at a uniformly random index in [0, count). The list must not be empty.
    template <class T>
    static const T& Random(const std::vector<T>& list) {
        return list[static_cast<size_t>(Engine::Rng::Range(0, static_cast<int>(list.size())))];
    }
};

} // namespace Veko::Core

using Veko::Core::ListUtils;
