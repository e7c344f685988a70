#pragma once
// Console commands of the outside services: "ads" (the test ad network's state, and the
// outcome of its next start, loads and shows), "analytics" (the records the engines sent)
// and "notifications" (the schedule). See docs/automation.md.
class ServicesConsole {
public:
    static void Register();
};
