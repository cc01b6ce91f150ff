#pragma once
// Reads the operating system's input queue and hands back engine input events.

#include <memory>
#include <vector>

#include "engine/platform/input.h"

namespace engine::gfx {
class Renderer;
}

namespace engine::input {

struct EventPumpOptions {
    // With a window, F11 and Alt+Enter switch it to and from fullscreen here
    // and are not passed on as keys.
    bool handleFullscreenKeys = true;
    float pressAt = 0.5f;    // trigger/stick travel (0..1) that makes a digital press
    float releaseAt = 0.3f;  // travel below which that press is released
};

class EventPump {
  public:
    // Starts SDL's event, video and game controller subsystems (reference
    // counted, so several pumps may live at once). window may be null; with
    // one, touches map through its letterbox and the fullscreen keys work.
    explicit EventPump(gfx::Renderer* window = nullptr, const EventPumpOptions& options = {});
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // Drains the queue. The returned events stay valid until the next poll().
    const std::vector<Event>& poll();

    // Start or stop delivering TextInput events (name entry); on by default.
    void setTextInput(bool on);

    int gamepadCount() const;    // pads currently open
    int fingersDown() const;     // touch points currently down
    bool quitRequested() const;  // a Quit event has been seen

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::input
