/*
 * Passes desktop requests straight to SDL or the Renderer and stores no settings of its own, so a
 * query reports what the renderer says at that moment.
 */
#include "engine/platform/window_desktop.h"

#include <SDL.h>

#include "engine/platform/image_files.h"
#include "engine/platform/renderer.h"

namespace engine::gfx {

namespace {

class WindowDesktop : public Desktop {
  public:
    explicit WindowDesktop(Renderer& renderer) : renderer_(renderer) {}
    bool openUrl(const std::string& url) override { return SDL_OpenURL(url.c_str()) == 0; }
    void setFullscreen(bool on) override { renderer_.setFullscreen(on); }
    bool fullscreen() const override { return renderer_.isFullscreen(); }
    void setVsync(bool on) override { renderer_.setVsync(on); }
    bool vsync() const override { return renderer_.vsyncActive(); }

  private:
    Renderer& renderer_;
};

}  // namespace

void setWindowIcon(Renderer& renderer, const std::string& iconPath) {
    // An id that matches no window gives null, and the icon file is then not read.
    if (SDL_Window* window = SDL_GetWindowFromID(renderer.windowId())) {
        if (SDL_Surface* icon = detail::readImageFile(iconPath.c_str())) {
            SDL_SetWindowIcon(window, icon);
            // SDL_SetWindowIcon makes its own copy, so the surface is ours to free.
            SDL_FreeSurface(icon);
        }
    }
}

std::unique_ptr<Desktop> makeWindowDesktop(Renderer& renderer, const std::string& iconPath) {
    if (!iconPath.empty()) setWindowIcon(renderer, iconPath);
    return std::make_unique<WindowDesktop>(renderer);
}

}  // namespace engine::gfx
