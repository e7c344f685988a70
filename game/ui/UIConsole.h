#pragma once
// Automation commands for the UI: click, text, type, views, pointer, swipe.
class UIConsole {
public:
    static void Register();
};
