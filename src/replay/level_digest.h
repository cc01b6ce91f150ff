#pragma once
// The digest a replay carries of its level: SHA-256 over the level's scene
// and every prefab it builds from (recursively, each once, by name), so a
// changed road, coin, scooter or race screen gives another digest and an old
// replay is refused rather than ridden on ground it never saw. A level made
// from a level file is taken as the scene the file builds, so a change to the
// builder or a theme's looks counts as a change of the level.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "replay/replay_file.h"

namespace replay {

// Makes a level's scene from its source file's text (the scene list's builder).
using SceneMaker = std::function<nlohmann::json(const std::string& text, const std::string& file)>;
// The scene document the game already holds for this text of the file (as
// `build` would make it, or parsed when there is no builder); null if none.
using KnownScene =
    std::function<const nlohmann::json*(const std::string& text, const std::string& file)>;

// The digest of the scene file at `assetFolder / sceneFile` (prefabs are read
// from assetFolder/prefabs), or of the scene `build` makes of that file when
// it is given; nullopt and *error when a file cannot be read, parsed or built.
// A scene file given by an absolute path (a player's level file) is digested
// under one name wherever it lies, so only its contents count. With `known`,
// a scene the game has just loaded is neither built nor parsed again.
std::optional<Digest> levelDigest(const std::filesystem::path& assetFolder,
                                  const std::string& sceneFile, std::string* error,
                                  const SceneMaker& build = {}, const KnownScene& known = {});

// The digest as 64 lower-case hexadecimal digits.
std::string hex(const Digest& d);

}  // namespace replay
