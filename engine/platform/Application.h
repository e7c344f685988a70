#pragma once
// What the game asks of the platform: quitting, the frame-rate target, deep links, focus and
// pause events, the profile folder and the headless flag.
#include <string>

#include "engine/core/Event.h"

namespace Engine {

class Application {
public:
    static void Quit(int exitCode = 0);
    static bool IsQuitting();
    static int ExitCode();
    static void ResetQuit();
    // Quits like Quit(0) and asks the program's entry point to start it again once the shutdown
    // is done (a fresh start after the saved data was reset).
    static void Restart();
    static bool RestartRequested();
    // SIGINT and SIGTERM ask for a quit (IsQuitting() turns true, the loop ends and the game
    // shuts down as for any quit; the exit code is then 128 + the signal); a second one while
    // that runs ends the program at once.
    static void InstallQuitSignals();
    // The signal that asked for the quit, 0 when none did.
    static int QuitSignal();

    static void SetTargetFrameRate(int fps);
    static int TargetFrameRate();

    static bool IsHeadless();
    static void SetHeadless(bool headless);

    // Folder of the player's saved data (--profile or $XDG_DATA_HOME/skidlark).
    static const std::string& ProfileDir();
    static void SetProfileDir(const std::string& dir);
    static std::string DefaultProfileDir();
    // The player's settings files ($XDG_CONFIG_HOME/skidlark), files the game can make again
    // ($XDG_CACHE_HOME/skidlark) and the run logs' parent ($XDG_STATE_HOME/skidlark). With a
    // profile given by SetProfileDir (--profile), all three are that folder: everything of a
    // run then stays under it.
    static std::string ConfigDir();
    static std::string CacheDir();
    static std::string StateDir();
    // Moves the file name from the profile folder into folder (made when missing) when it is
    // there and folder has no such file yet; a file in both places is left alone, with a
    // warning. Keeps the file's bits across file systems (copy, then remove). False when a
    // move was due and failed (logged; the old file stays where it was).
    static bool MoveFromProfile(const std::string& name, const std::string& folder);
    // Takes the profile folder's lock file (held until the process ends), so that a second
    // game on the same profile cannot write over the first one's progress.
    enum class ProfileLock { Taken, HeldByAnother, Unavailable };
    static ProfileLock LockProfile(std::string& detail);

    // Raised with the address of a deep link ("skidlark://survey").
    static Event<const std::string&>& OnDeepLinkActivated();
    static void DeliverDeepLink(const std::string& url);

    // Opens a web address (http:// or https://, no blanks or control characters) in the
    // system browser; headless runs only log it. Anything else is refused with a warning and
    // false, so an address that comes from content or the network cannot start a program.
    static bool OpenURL(const std::string& url);
    static bool IsOpenableURL(const std::string& url);
    // The last address opened (refused ones are not kept).
    static const std::string& LastOpenedURL();

    // Device facts: ISO language and country codes from the locale settings.
    static std::string SystemLanguage();
    static std::string SystemCountry();
};

} // namespace Engine
