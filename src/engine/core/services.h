#pragma once
// The game-services platform as the game sees it: real-time rooms and their
// messages (sign-in, achievements and leaderboards join it later). Completion
// handlers and notifications run on the frame thread, between frames.

#include <cstdint>
#include <span>

namespace engine {

class GameServices {
public:
    virtual ~GameServices() = default;
    // Leaves the current real-time room; harmless when no room is open.
    virtual void leaveRoom() = 0;
    // Sends a payload to every other participant of the room, unreliable.
    // Without a room there is nobody to send to and nothing leaves.
    virtual void sendUnreliableToAll(std::span<const std::uint8_t> payload) = 0;
    // Messages sent so far (for tools and tests).
    virtual std::uint64_t messagesSent() const = 0;
};

// A platform with no network: no room is ever open.
class OfflineServices : public GameServices {
public:
    void leaveRoom() override {}
    void sendUnreliableToAll(std::span<const std::uint8_t>) override {}
    std::uint64_t messagesSent() const override { return 0; }
};

}  // namespace engine
