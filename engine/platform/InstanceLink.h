#pragma once
// One running game per profile hears the links of later launches: the first game listens on
// a local socket in its profile folder (<profile>/instance.sock, owner only); a second launch
// that was given links (a clicked "skidlark://" address) hands them over and exits. Only a
// process of the same user is heard, and only short single-line links are passed on. A
// windowed second launch also asks the first game to bring its window to the front (the
// line c_RaiseLine), with or without links.
#include <string>
#include <vector>

namespace Engine {

class InstanceLink {
public:
    // True when a game already listens for this profile and took the links (and, with raise,
    // the request to bring its window to the front). False with no link and no raise.
    static bool HandOff(const std::string& profileDir, const std::vector<std::string>& links, bool raise = false);
    // Starts listening (false when the socket cannot be made; the game runs on without it).
    static bool Listen(const std::string& profileDir);
    // Takes the links sent since the last call and delivers each as a deep link.
    static void Poll();
    static void Close();
    static bool IsListening();
    static constexpr size_t c_MaxLink = 2048;
    static constexpr const char* c_RaiseLine = "raise";
};

} // namespace Engine
