#pragma once
// Notifications of the ads platform: a list of handlers that a subscriber
// leaves by dropping its Connection. A component that dies before the ad it
// listened to therefore never hears from it again.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine::ads {

// Keeps one handler subscribed while it lives; move-only.
class Connection {
  public:
    Connection() = default;
    explicit Connection(std::weak_ptr<bool> live) : live_(std::move(live)) {}
    ~Connection() { disconnect(); }
    Connection(Connection&& o) noexcept : live_(std::move(o.live_)) {}
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            disconnect();
            live_ = std::move(o.live_);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Unsubscribes the handler; harmless when already gone.
    void disconnect() {
        if (auto live = live_.lock()) *live = false;
        live_.reset();
    }
    // True while the handler is subscribed and its signal exists.
    bool connected() const {
        auto live = live_.lock();
        return live && *live;
    }

  private:
    std::weak_ptr<bool> live_;
};

template <class... Args>
class Signal {
  public:
    // Subscribes fn until the returned connection is dropped or disconnected.
    [[nodiscard]] Connection connect(std::function<void(Args...)> fn) {
        auto live = std::make_shared<bool>(true);
        slots_.push_back({std::move(fn), live});
        return Connection(live);
    }

    // Calls every subscribed handler in subscription order. Handlers may
    // subscribe or unsubscribe others; new ones hear from the next emit on.
    void emit(const Args&... args) {
        std::erase_if(slots_, [](const Slot& s) { return !*s.live; });
        auto snapshot = slots_;
        for (auto& s : snapshot)
            if (*s.live) s.fn(args...);
    }

    // Handlers still subscribed.
    std::size_t size() const {
        std::size_t n = 0;
        for (auto& s : slots_) n += *s.live ? 1 : 0;
        return n;
    }

  private:
    struct Slot {
        std::function<void(Args...)> fn;
        std::shared_ptr<bool> live;
    };
    std::vector<Slot> slots_;
};

}  // namespace engine::ads
