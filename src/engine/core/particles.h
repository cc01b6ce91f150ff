#pragma once
// A small pool of short-lived specks drawn in one call: dust, spray, sparks,
// debris, puffs and speed lines. Effects only: the pool draws its own
// seeded random numbers, the same frame by frame on every run, and never the
// game's, so a replay looks the same every time and plays the same.

#include <cstdint>
#include <vector>

#include "engine/core/drawables.h"

namespace engine {

// How a burst of specks leaves: where, how fast, how they look and fade.
struct Burst {
    Vec2 at;             // metres
    Vec2 velocity;       // m/s, the burst's mean
    Vec2 spread{1, 1};   // m/s added at random across each axis (+-)
    Vec2 scatter{0, 0};  // metres added at random to where each leaves (+-)
    int count = 1;
    float life = 0.5f;        // seconds
    float lifeSpread = 0.2f;  // seconds added at random (+-)
    float size = 0.05f;       // metres, radius at birth
    float grow = 0;           // metres a second the radius grows by
    Color color{1, 1, 1, 1};
    Color color2{1, 1, 1, 1};  // each speck takes a random mix of the two
    float drag = 1;            // 1/s
    float gravity = 0;         // metres a second squared, downwards
    bool streak = false;       // drawn as a line along its motion (sparks, speed lines)
};

class Particles : public Drawable {
  public:
    int capacity = 256;  // the pool: a burst beyond it takes the places of the oldest
    int seed = 1;        // the pool's own random numbers

    void start() override;
    void update() override;
    void draw(DrawContext& ctx) override;
    bool inView(const View& view) override;

    void emit(const Burst& b);
    // Moves and ages every speck by dt seconds (update() does with the game's frame time).
    void step(float dt);
    int alive() const;
    // The most alive at once since the pool was made.
    int mostAlive() const { return most_; }
    // A random number in [0, 1) from the pool's own sequence.
    float random01();

  private:
    struct Speck {
        Vec2 position, velocity;
        float age = 0, life = 0, size = 0, grow = 0, drag = 0, gravity = 0;
        Color color;
        bool streak = false;
    };
    std::vector<Speck> pool_;
    std::size_t next_ = 0;  // where the next speck goes when none is free
    std::uint32_t state_ = 1;
    int most_ = 0;
    Vec2 lo_{0, 0}, hi_{0, 0};  // the live specks' bounds after the last step, metres
};

void registerParticleTypes(TypeRegistry& types);

}  // namespace engine
