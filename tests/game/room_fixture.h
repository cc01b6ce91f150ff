#pragma once
// A game-services backend of the tests with one real-time room in the same
// process: the test decides who is in it and when it connects, and reads what
// the game sent. Notifications reach the listener as a platform delivers
// them, posted to the frame thread.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game.h"
#include "engine/core/services.h"

namespace testing_support {

// What the backend saw; shared, so a test can read it after the game is gone.
struct RoomRecord {
    std::vector<std::string> sent;  // payloads, in order
    int requests = 0;
    int variant = 0;
    int waitingShown = 0;
    int leaves = 0;
    engine::RoomListener* listener = nullptr;
    std::vector<engine::RoomListener*> cleared;  // clearRoomListener calls
};

class TestRooms : public engine::OfflineServices {
  public:
    TestRooms(engine::Game& game, std::shared_ptr<RoomRecord> record)
        : OfflineServices([&game](engine::FrameTask f) { game.post(std::move(f)); }),
          game_(game),
          record_(std::move(record)) {}

    // The room as the platform would report it once connected.
    engine::Participant self;
    std::vector<engine::Participant> members;
    // Refuses every request with this reason (a platform without rooms).
    std::string refusal;
    // A game server that opens the gate and takes the finishes.
    bool raceClock = false;
    bool keepsRaceClock() const override { return raceClock; }

    bool requestQuickGame(int, int, int variant, engine::RoomListener* listener) override {
        ++record_->requests;
        if (!refusal.empty()) return false;
        record_->variant = variant;
        record_->listener = listener;
        return true;
    }
    void showWaitingRoom() override { ++record_->waitingShown; }
    std::string roomError() const override { return refusal; }
    engine::Participant localParticipant() const override { return self; }
    std::vector<engine::Participant> participants() const override { return members; }
    void clearRoomListener(engine::RoomListener* l) override {
        record_->cleared.push_back(l);
        if (record_->listener == l) record_->listener = nullptr;
    }
    void leaveRoom() override {
        ++record_->leaves;
        if (auto* l = record_->listener)
            game_.post([record = record_, l] {
                if (record->listener == l) l->leftroom();
            });
    }
    void sendUnreliableToAll(std::span<const std::uint8_t> payload) override {
        record_->sent.emplace_back(reinterpret_cast<const char*>(payload.data()), payload.size());
    }
    std::uint64_t messagesSent() const override { return record_->sent.size(); }

    // Notifications, delivered between frames as the platform does.
    void progress(float percent) {
        post([percent](engine::RoomListener& l) { l.roomsetupprogress(percent); });
    }
    void connect(bool success) {
        post([success](engine::RoomListener& l) { l.roomconnected(success); });
    }
    void leave(const engine::Participant& who) {
        post([who](engine::RoomListener& l) { l.participantleft(who); });
    }
    void deliver(const std::string& sender, const std::string& text, bool reliable = false) {
        post([=](engine::RoomListener& l) {
            l.messagereceived(reliable, sender,
                              {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        });
    }

  private:
    template <class F>
    void post(F f) {
        game_.post([record = record_, f] {
            if (record->listener) f(*record->listener);
        });
    }
    engine::Game& game_;
    std::shared_ptr<RoomRecord> record_;
};

}  // namespace testing_support
