// Preloaded into the game by bench_startup: notes the moment the first frame
// is done and writes it, as steady clock nanoseconds, to the file named by
// BENCH_FIRST_FRAME_FILE, followed by SDL's video driver ("x11", or
// "offscreen" and "dummy", which draw nowhere; "none" before video starts). In a window that is the
// return of the first SDL_RenderPresent; offscreen, where nothing is presented, the first read back
// of a drawn frame (SDL_RenderReadPixels, as a screenshot starts). The game itself is unchanged;
// the calls go on to SDL as usual.

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<bool> seen{false};

void note() {
    if (seen.exchange(true)) return;
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    using Driver = const char* (*)();
    auto driverOf = reinterpret_cast<Driver>(dlsym(RTLD_DEFAULT, "SDL_GetCurrentVideoDriver"));
    const char* driver = driverOf ? driverOf() : nullptr;
    if (const char* path = std::getenv("BENCH_FIRST_FRAME_FILE")) {
        if (FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "%lld %s\n",
                         static_cast<long long>(std::chrono::nanoseconds(now).count()),
                         driver && *driver ? driver : "none");
            std::fclose(f);
        }
    }
}

}  // namespace

extern "C" {

struct SDL_Renderer;
struct SDL_Rect;

void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (real) real(renderer);
    note();
}

int SDL_RenderReadPixels(SDL_Renderer* renderer, const SDL_Rect* rect, unsigned format,
                         void* pixels, int pitch) {
    note();
    using Read = int (*)(SDL_Renderer*, const SDL_Rect*, unsigned, void*, int);
    static Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "SDL_RenderReadPixels"));
    return real ? real(renderer, rect, format, pixels, pitch) : -1;
}
}
