#pragma once

namespace Veko::Core {

struct Helper {
    // True when the pointer (mouse or first touch) is over some UI element the event system
    // hits; with no UI nothing is hit.
    static bool IsPointerOverUIObject();
};

} // namespace Veko::Core

using Veko::Core::Helper;
