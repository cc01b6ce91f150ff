#pragma once
// How the race view answers the ride, as the player set it: one per game
// (Game::provide), written by the settings and read by the race camera, so
// neither sees the other's folder.

struct ViewFeel {
    bool shake = true;  // the view shakes a little on hard landings and falls
};
