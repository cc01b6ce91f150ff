#pragma once
// Reading and writing clips as 16-bit PCM WAV files (RIFF, little-endian).

#include <optional>
#include <string>

#include "engine/sound/sound.h"

namespace engine::sound {

// Writes the clip as 16-bit PCM at its own rate and channel count; values
// outside [-1, 1] are clamped. False if the file cannot be written.
bool writeWav(const std::string& path, const Clip& clip);

// Reads a 16-bit PCM WAV file with one or two channels into a clip named
// `name`; nothing for a missing, unreadable or differently encoded file.
std::optional<Clip> readWav(const std::string& path, const std::string& name = {});

}  // namespace engine::sound
