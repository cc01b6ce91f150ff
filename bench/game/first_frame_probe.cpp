// Preloaded into the game by bench_startup: notes the moment the first frame
// is done and writes it, as steady clock nanoseconds, to the file named by
// BENCH_FIRST_FRAME_FILE, followed by SDL's video driver and, on a line of
// its own, the moment the second frame is done, if there is one ("x11", or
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

std::atomic<int> seen{0};

void note() {
    const int n = seen.fetch_add(1);
    if (n > 1) return;
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    if (n == 1) {
        // The second frame: its time goes after the first's, for the gap.
        if (const char* path = std::getenv("BENCH_FIRST_FRAME_FILE"))
            if (FILE* f = std::fopen(path, "a")) {
                std::fprintf(f, "%lld\n",
                             static_cast<long long>(std::chrono::nanoseconds(now).count()));
                std::fclose(f);
            }
        return;
    }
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
