#pragma once
#include <functional>

namespace Veko::Core {

struct Helper {
    // True when the pointer (mouse or first touch) is over some UI element. The UI's event
    // system answers; with no UI nothing is hit.
    static bool IsPointerOverUIObject();
    static void SetPointerOverUIQuery(std::function<bool()> query);
};

} // namespace Veko::Core

using Veko::Core::Helper;
