#pragma once
// What the desktop around the game offers: opening a web address in the
// player's browser, switching the window to and from fullscreen and turning
// vsync (presenting in step with the display) on and off. The
// window loop provides the real one; headless runs and tests get a desktop
// that only records what it was asked, so no browser ever starts from them.

#include <string>
#include <vector>

namespace engine {

class Desktop {
  public:
    virtual ~Desktop() = default;
    // Hands the address to the system's opener; false when it refused.
    virtual bool openUrl(const std::string& url) = 0;
    virtual void setFullscreen(bool on) = 0;
    virtual bool fullscreen() const = 0;
    virtual void setVsync(bool on) = 0;
    virtual bool vsync() const = 0;  // presenting waits for the display
};

// Records the addresses and the fullscreen switch; opens nothing.
class RecordingDesktop : public Desktop {
  public:
    bool openUrl(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    void setFullscreen(bool on) override { fullscreen_ = on; }
    bool fullscreen() const override { return fullscreen_; }
    void setVsync(bool on) override { vsync_ = on; }
    bool vsync() const override { return vsync_; }
    std::vector<std::string> opened;  // every address asked for, in order

  private:
    bool fullscreen_ = false;
    bool vsync_ = true;
};

}  // namespace engine
