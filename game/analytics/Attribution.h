#pragma once
// The attribution service stand-in: records that it started and the tracking opt-in.
namespace Quasar::Analytics {

class Attribution {
public:
    static void Initialize();
    static bool IsInitialized();
    static void SetTracking(bool enabled);
};

} // namespace Quasar::Analytics
