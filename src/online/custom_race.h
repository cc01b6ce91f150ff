#pragma once
// Races on levels that are not the game's own (MY LEVELS, --level-file): the game remembers here
// which level file's key the scene played from a file now rides, so a finish there goes to the
// game-services store under that key (never to the save file). One per game
// (Game::platform<online::CustomRaces>()).

#include <map>
#include <string>

#include "engine/core/services.h"

namespace online {

struct CustomRace {
    engine::LevelKey key{};  // the SHA-256 of the level file's bytes
    // The player made the level (not a download): their best finish is its author's time,
    // which its medals are measured by and a publish sends.
    bool authored = false;
};

struct CustomRaces {
    std::map<std::string, CustomRace> byScene;
    const CustomRace* find(const std::string& scene) const {
        auto it = byScene.find(scene);
        return it == byScene.end() ? nullptr : &it->second;
    }
};

}  // namespace online
