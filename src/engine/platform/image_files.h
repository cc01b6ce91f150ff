#pragma once
// Internal to the platform module: PNG (and other image) files through
// SDL_image, kept behind these two calls so SDL_image's header stays in one
// source file.

#include <SDL.h>

namespace engine::gfx::detail {

// IMG_Load: the image as a surface the caller frees; null with SDL's error
// set when it cannot be read.
SDL_Surface* readImageFile(const char* path);

// IMG_SavePNG: 0 when written; otherwise -1 with SDL's error set.
int writePngFile(SDL_Surface* surface, const char* path);

}  // namespace engine::gfx::detail
