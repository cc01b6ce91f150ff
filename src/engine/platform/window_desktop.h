#pragma once
// The desktop behind a real window: web addresses go to SDL's URL opener
// (the system's browser), fullscreen to the window, and the window gets the
// game's icon.

#include <memory>
#include <string>

#include "engine/platform/desktop.h"

namespace engine::gfx {

class Renderer;

// The renderer must outlive the returned desktop. An icon that cannot be
// read leaves the window's default icon; an empty path sets none (see setWindowIcon).
std::unique_ptr<Desktop> makeWindowDesktop(Renderer& renderer, const std::string& iconPath);

// Gives the window the icon in the PNG file; one that cannot be read changes nothing.
void setWindowIcon(Renderer& renderer, const std::string& iconPath);

}  // namespace engine::gfx
