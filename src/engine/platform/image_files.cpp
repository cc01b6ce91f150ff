/*
 * Forwards image reading and PNG writing straight to SDL_image, handing its results back
 * unchanged.
 */
#include "engine/platform/image_files.h"

#include <SDL_image.h>

namespace engine::gfx::detail {

SDL_Surface* readImageFile(const char* path) {
    return IMG_Load(path);
}

int writePngFile(SDL_Surface* surface, const char* path) {
    return IMG_SavePNG(surface, path);
}

}  // namespace engine::gfx::detail
