#pragma once
// The browser side of the platform layer (the emscripten build only): what the page gives the
// game besides SDL's canvas, touch and keys. The page's own script (web/pre.js) mounts the
// save folder on IndexedDB before main runs and keeps the facts read here up to date (safe
// area, visibility); these calls reach it.
#include <string>

namespace Engine::Web {

// Where the browser build keeps its saved data: a folder mounted on IndexedDB.
constexpr const char* c_ProfileDir = "/profile";

// Called once at start-up, before the profile is opened.
void Start();

// Copies the save folder into IndexedDB (asynchronously; requests made while a copy runs are
// joined into one more copy after it). Returns the last known problem of that storage, ""
// when it keeps the saves.
std::string SyncStorage();
// The game has ended (its loop stopped, its saves flushed): the page says so, or with restart
// (the progress reset) loads itself again once the saves are in IndexedDB.
void Ended(bool restart);
// Called every browser frame: while the storage refuses the saves, a copy is tried again every
// few seconds (the player may free space meanwhile).
void Tick(float realDt);
// Problem of the browser's storage as last reported ("" when it keeps the saves).
std::string StorageProblem();

// The deep link given by the page address (?link=...), checked: "" when there is none or it
// was refused (with a log line saying why).
std::string PageLink();

// The page's origin ("https://host:port"), empty when unknown.
std::string PageOrigin();

// Language and country of the browser's first preferred language, as "fr_FR" (or "fr").
std::string LocaleString();

// The phone's vibration motor (navigator.vibrate); false where the browser has none.
bool Vibrate(float seconds);

// Opens a web address in a new tab (the caller checked it).
void OpenURL(const std::string& url);

// The safe-area insets of the page (CSS env(safe-area-inset-*)) in drawable pixels.
struct Insets {
    float top = 0, right = 0, bottom = 0, left = 0;
};
Insets SafeAreaInsets();

// Parses an absolute address with the browser's URL parser: false when it is not one.
bool ParseUrl(const std::string& url, std::string& scheme, std::string& host, std::string& origin);

} // namespace Engine::Web
