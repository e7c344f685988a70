#pragma once
// The attribution service stand-in: started once on the first menu, then told the player's
// consent (tracking stopped or resumed, opted in, data sharing limited). It keeps its state
// and logs each change; nothing leaves the machine.
namespace Quasar::Analytics {

class Attribution {
public:
    static void Initialize();
    static bool IsInitialized();
    static void StopAllTracking();
    static void ResumeAllTracking();
    static void OptInTracking();
    static bool IsAllTrackingStopped();
    static void LimitDataSharing(bool limit);
    static bool IsDataSharingLimited();
    static bool IsOptedIn();
    static void Reset();
};

} // namespace Quasar::Analytics
