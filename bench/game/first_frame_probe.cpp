// Preloaded into the game by bench_startup: notes the moment the first frame
// has reached the window (the first SDL_RenderPresent returns) and writes it, as steady
// clock nanoseconds, to the file named by BENCH_FIRST_FRAME_FILE. The game
// itself is unchanged; the call goes on to SDL as usual.

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

extern "C" {

struct SDL_Renderer;

void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    static std::atomic<bool> seen{false};
    if (real) real(renderer);
    if (!seen.exchange(true)) {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        if (const char* path = std::getenv("BENCH_FIRST_FRAME_FILE")) {
            if (FILE* f = std::fopen(path, "w")) {
                std::fprintf(f, "%lld\n",
                             static_cast<long long>(std::chrono::nanoseconds(now).count()));
                std::fclose(f);
            }
        }
    }
}
}
