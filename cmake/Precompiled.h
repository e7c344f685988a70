// Headers nearly every source file of the engine, the game, the backend and the tests reads,
// compiled once per target instead of once per file (the build on a small machine spends most
// of its time parsing these). Only outside headers belong here: a project header in it would
// hide a missing include from the layer check.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
