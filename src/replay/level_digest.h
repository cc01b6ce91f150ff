#pragma once
// The digest a replay carries of its level: SHA-256 over the level's scene
// file and every prefab it builds from (recursively, each once, by name), so
// a changed road, coin, scooter or race screen gives another digest and an
// old replay is refused rather than ridden on ground it never saw.

#include <filesystem>
#include <optional>
#include <string>

#include "replay/replay_file.h"

namespace replay {

// The digest of the scene file at `assetFolder / sceneFile` (prefabs are read
// from assetFolder/prefabs); nullopt and *error when a file cannot be read or parsed.
std::optional<Digest> levelDigest(const std::filesystem::path& assetFolder,
                                  const std::string& sceneFile, std::string* error);

// The digest as 64 lower-case hexadecimal digits.
std::string hex(const Digest& d);

}  // namespace replay
