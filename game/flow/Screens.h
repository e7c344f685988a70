#pragma once
// What the flow asks of the screens. The flow sits below the user interface, so it reaches
// the screens through this interface: the UI manager implements it and the composition root
// (GameBoot) hands it to the game manager. The flow decides what is shown when; the screens
// decide how.
#include <any>
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "game/core/GameState.h"

class Car;
class MatchView;

// What the match screen is handed to show one match: the match itself and the crates taken
// in it (the bonus manager's feed; empty when there is none).
struct MatchFeed {
    MatchView* match = nullptr;
    Engine::Event<Car&, const std::string&>* bonusTaken = nullptr;
};

class Screens {
public:
    virtual ~Screens() = default;
    // Shows the screen of a state and sets the header's buttons for it.
    virtual void ShowState(GameState state) = 0;
    // Makes a view the current one (a pop-up opens on top); OpenViewOnTop always on top.
    virtual void OpenView(const std::string& viewId, std::any parameters = {}) = 0;
    virtual void OpenViewOnTop(const std::string& viewId, std::any parameters = {}) = 0;
    virtual void CloseView(const std::string& viewId) = 0;
    virtual bool HasView(const std::string& viewId) const = 0;
    virtual bool IsViewOpen(const std::string& viewId) const = 0;
    // The state a view was opened from (None when it was given none).
    virtual GameState ViewOrigin(const std::string& viewId) const = 0;
    // True once the loading screen has shown long enough (at once without one).
    virtual bool LoadingDone() const = 0;
    // Covers the whole screen (the transition shape closes), then calls covered; Uncover
    // opens it again.
    virtual void Cover(std::function<void()> covered) = 0;
    virtual void Uncover() = 0;
    // The back key on the results screen (it banks the coins and goes back to the menu when
    // it is open); false when there is no results screen to take it.
    virtual bool BackOnResults() = 0;
    // The match screen shows a freshly built match: its intro and start countdown, then
    // startPlay. restart runs the screen's whole opening again (a retry, the state stays).
    virtual void PlayMatch(const MatchFeed& feed, std::function<void()> startPlay, bool restart) = 0;
};
