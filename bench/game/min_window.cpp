// The yardstick for the game's start-up in a window: the least a program
// does to show a frame with content in the same window: SDL's video, a
// 1280x720 resizable window, the OpenGL renderer with the game's logical
// size, one cleared frame with a filled rectangle, presented once. Nothing of
// the game is linked. bench_startup times it beside the game.

#include <SDL.h>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("ScooterRush", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, 1280, 720, SDL_WINDOW_RESIZABLE);
    if (!window) return 1;
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return 1;
    SDL_RenderSetLogicalSize(renderer, 1280, 720);
    SDL_SetRenderDrawColor(renderer, 58, 123, 213, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, 141, 110, 79, 255);
    SDL_Rect ground{0, 480, 1280, 240};
    SDL_RenderFillRect(renderer, &ground);
    SDL_RenderPresent(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
