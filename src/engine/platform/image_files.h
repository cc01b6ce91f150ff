#pragma once
// Internal to the platform module: PNG (and other image) files through
// SDL_image, which is opened the first time a file is read or written. Most
// runs never touch one before their first frame (the window's icon comes
// after it), and the image libraries cost every start-up a few milliseconds
// of loading.

#include <SDL.h>

namespace engine::gfx::detail {

// IMG_Load: the image as a surface the caller frees; null with SDL's error
// set when it cannot be read (or SDL_image cannot be opened).
SDL_Surface* readImageFile(const char* path);

// IMG_SavePNG: 0 when written; otherwise -1 with SDL's error set.
int writePngFile(SDL_Surface* surface, const char* path);

}  // namespace engine::gfx::detail
