#include "engine/platform/image_files.h"

#include <dlfcn.h>

#include <mutex>

namespace engine::gfx::detail {

namespace {

struct ImageLibrary {
    SDL_Surface* (*load)(const char*) = nullptr;
    int (*savePng)(SDL_Surface*, const char*) = nullptr;
    const char* error = nullptr;  // why it could not be opened
};

const ImageLibrary& library() {
    static ImageLibrary lib;
    static std::once_flag opened;
    std::call_once(opened, [] {
        // Kept open for the rest of the process, as a linked library would be.
        void* handle = dlopen(SCOOTER_SDL_IMAGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            lib.error = "SDL_image could not be opened";
            return;
        }
        lib.load = reinterpret_cast<SDL_Surface* (*)(const char*)>(dlsym(handle, "IMG_Load"));
        lib.savePng =
            reinterpret_cast<int (*)(SDL_Surface*, const char*)>(dlsym(handle, "IMG_SavePNG"));
        if (!lib.load || !lib.savePng) lib.error = "SDL_image lacks IMG_Load or IMG_SavePNG";
    });
    return lib;
}

}  // namespace

SDL_Surface* readImageFile(const char* path) {
    const ImageLibrary& lib = library();
    if (lib.error) {
        SDL_SetError("%s", lib.error);
        return nullptr;
    }
    return lib.load(path);
}

int writePngFile(SDL_Surface* surface, const char* path) {
    const ImageLibrary& lib = library();
    if (lib.error) {
        SDL_SetError("%s", lib.error);
        return -1;
    }
    return lib.savePng(surface, path);
}

}  // namespace engine::gfx::detail
