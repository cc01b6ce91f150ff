#pragma once
// What the platforms' own full screens share (the leaderboard, the profile
// picker, the waiting room, a full-screen ad): each covers the game, which is
// suspended behind it, and takes every input, used or not. A button is
// clicked by a press and a release on it, by the mouse or any finger, each
// pointer tracked by its id.

#include <initializer_list>
#include <map>
#include <span>
#include <string>

#include "engine/core/overlay.h"
#include "engine/math.h"

namespace engine {

class ModalScreen : public Overlay {
  public:
    bool modal() const final { return true; }
    bool pointerDown(int id, Vec2 px) final;
    bool pointerUp(int id, Vec2 px) final;
    bool controlDown(const std::string& name) final;
    bool controlUp(const std::string&) final { return true; }
    bool textInput(const std::string& utf8) final;

  protected:
    // The buttons a pointer can click now, logical pixels; clicked() gets the
    // index into them.
    virtual std::span<const Rect> buttons() const = 0;
    // A press and a release on the same button.
    virtual void clicked(std::size_t button) = 0;
    // A control went down (key or gamepad button, as engine/core/input.h names them).
    virtual void control(const std::string& /*name*/) {}
    // Typed characters, UTF-8.
    virtual void typed(const std::string& /*utf8*/) {}
    // Presses under way are dropped, for a screen shown afresh.
    void forgetPresses() { pressed_.clear(); }

    static bool isAny(const std::string& name, std::initializer_list<const char*> names);

  private:
    static constexpr int kNone = -1;
    int hit(Vec2 px) const;

    std::map<int, int> pressed_;  // pointer id -> the button it went down on, or kNone
};

}  // namespace engine
