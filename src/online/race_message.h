#pragma once
// The race messages between the games of an online room: UTF-8 text, fields
// separated by ":", the first naming the type.
//   "player1:" X ":" Y ":" R ":" S
//                              the sender's marker (slot in the type), R the z of its rotation,
//                              S the moment of that position on the sender's clock (whole
//                              milliseconds, 0 to 2^53)
//   "ready:" N                 the sender's slot N is ready
//   "finish:" NAME ":" T       the sender finished in T seconds
// Numbers are written and read in one format on every machine, whatever its
// locale: "." before the decimals, at most 7 significant digits, exponent
// notation outside 1e-4 to 1e7 ("1E-05"), no group separators.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace race {

struct Message {
    enum class Kind { kPosition, kReady, kFinish };
    Kind kind = Kind::kPosition;
    int slot = 0;  // position and ready: the slot 1..4 the message is about
    float x = 0;   // position: world metres, within +-1e6
    float y = 0;
    float rotationZ = 0;  // position: z of the sender's rotation quaternion, sin(angle / 2)
    // position: when the sender's scooter stood there, in milliseconds of the sender's own clock
    // (any origin); none when the sender did not say
    std::optional<std::int64_t> sentMs;
    std::string name;  // finish: the racer's name as the sender shows it (never empty)
    float time = 0;    // finish: seconds
};

// Reads one received payload. Empty pieces (separators side by side, at the
// start or the end) are dropped. Nothing comes back for an unknown type, a
// missing piece, a number that does not read whole (or is not finite, or a
// position outside the world's bounds), a "ready" slot outside 1..4 or
// outside 16 bits. Bytes that are not UTF-8 read as U+FFFD, as a text decoder
// gives them.
std::optional<Message> parse(std::span<const std::uint8_t> payload);

// The payloads the game sends.
std::string position(int slot, float x, float y, float rotationZ, std::int64_t sentMs);
std::string ready(int slot);
std::string finish(std::string_view name, float time);

// One number piece as the messages write them; nothing unless the whole text reads.
std::optional<float> readNumber(std::string_view text);

}  // namespace race
