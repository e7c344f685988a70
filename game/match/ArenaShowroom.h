#pragma once
// The menu's showroom an arena may carry (the camera rig's photo booth implements it): the
// arena switches it on for the menu and off for a match.
class ArenaShowroom {
public:
    virtual ~ArenaShowroom() = default;
    virtual void SetShowroomActive(bool active) = 0;
};
