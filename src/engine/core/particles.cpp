/*
 * Simulates and draws short-lived specks in a fixed pool. emit() fills places, step() ages and
 * moves the specks and rebuilds the bounding box that inView() tests, and draw() turns the living
 * ones into triangles for one call. A speck lives while its age is below its life, and expired
 * places are reused without allocation. The random numbers come from the seed, so the same seed
 * and calls give the same specks.
 */
#include "engine/core/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/platform/renderer.h"

namespace engine {

void Particles::start() {
    pool_.assign(static_cast<std::size_t>(std::clamp(capacity, 1, 4096)), Speck{});
    // The added 1 gives seed 0 a state of 1; from a state of 0 the shifts in random01() would
    // yield zeros for ever.
    state_ = static_cast<std::uint32_t>(seed) * 2654435761u + 1u;
}

float Particles::random01() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The upper 24 bits divided by 2^24: a float holds them exactly, so the result stays below 1.
    return static_cast<float>(state_ >> 8) * (1.0f / 16777216.0f);
}

void Particles::emit(const Burst& b) {
    // Makes the pool if a burst comes before start(); with an empty pool the modulo below would
    // divide by zero.
    if (pool_.empty()) start();
    auto pm = [&] { return random01() * 2 - 1; };
    for (int i = 0; i < b.count; ++i) {
        // A free place, else the next in turn (the oldest, as they were filled in turn).
        std::size_t at = pool_.size();
        for (std::size_t k = 0; k < pool_.size(); ++k) {
            const std::size_t j = (next_ + k) % pool_.size();
            if (pool_[j].age >= pool_[j].life) {
                at = j;
                break;
            }
        }
        if (at == pool_.size()) at = next_;
        // With an empty pool of 3, a burst of 5 fills places 0, 1 and 2, then overwrites 0 and 1.
        next_ = (at + 1) % pool_.size();
        Speck& s = pool_[at];
        s.position = {b.at.x + b.scatter.x * pm(), b.at.y + b.scatter.y * pm()};
        s.velocity = {b.velocity.x + b.spread.x * pm(), b.velocity.y + b.spread.y * pm()};
        s.age = 0;
        // The floor keeps life above zero, as draw() divides by it.
        s.life = std::max(0.05f, b.life + b.lifeSpread * pm());
        s.size = b.size * (0.7f + 0.6f * random01());
        s.grow = b.grow;
        s.drag = b.drag;
        s.gravity = b.gravity;
        s.color = b.color.lerp(b.color2, random01());
        s.streak = b.streak;
    }
    const int n = alive();
    most_ = std::max(most_, n);
}

void Particles::step(float dt) {
    // Written this way to turn away NaN as well as zero; the specks and their box then stay as
    // they were.
    if (!(dt > 0)) return;
    // Starts inside out, so with no living speck the box overlaps no view and inView() is false.
    lo_ = {1e9f, 1e9f};
    hi_ = {-1e9f, -1e9f};
    for (Speck& s : pool_) {
        if (s.age >= s.life) continue;
        s.age += dt;
        s.velocity.y -= s.gravity * dt;
        // Dividing keeps the factor positive however long the step: drag 3 over 1 s gives 0.25,
        // where 1 - 3 would reverse the motion.
        const float keep = 1 / (1 + s.drag * dt);
        s.velocity = {s.velocity.x * keep, s.velocity.y * keep};
        s.position = {s.position.x + s.velocity.x * dt, s.position.y + s.velocity.y * dt};
        s.size = std::max(0.005f, s.size + s.grow * dt);
        // The 0.05 s of motion is the tail length used in draw(); change both together, or streaks
        // may be culled while still visible.
        const float r = s.size + (s.streak ? s.velocity.length() * 0.05f : 0);
        lo_ = {std::min(lo_.x, s.position.x - r), std::min(lo_.y, s.position.y - r)};
        hi_ = {std::max(hi_.x, s.position.x + r), std::max(hi_.y, s.position.y + r)};
    }
}

void Particles::update() {
    step(game().time().deltaTime);
}

int Particles::alive() const {
    return static_cast<int>(
        std::count_if(pool_.begin(), pool_.end(), [](const Speck& s) { return s.age < s.life; }));
}

bool Particles::inView(const View& view) {
    return hi_.x >= view.left() && lo_.x <= view.right() && hi_.y >= view.bottom() &&
           lo_.y <= view.top();
}

void Particles::draw(DrawContext& ctx) {
    auto& v = ctx.vertices;
    v.clear();
    const float ppm = ctx.view.pixelsPerMetre;
    for (const Speck& s : pool_) {
        if (s.age >= s.life) continue;
        // Fading out over the last half of the life.
        const float fade = std::clamp(2 * (1 - s.age / s.life), 0.f, 1.f);
        // fade is 1 up to half the life and then falls evenly: at three quarters it is 2 * (1 -
        // 0.75) = 0.5.
        Color c = s.color.withAlpha(s.color.a * fade);
        c = {c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a};
        if (c.a <= 0.003f) continue;
        const Vec2 p = ctx.view.toScreen(s.position);
        if (s.streak) {
            // A line back along the motion, its tail clear.
            const Vec2 tail = ctx.view.toScreen(
                {s.position.x - s.velocity.x * 0.05f, s.position.y - s.velocity.y * 0.05f});
            Vec2 d = p - tail;
            const float len = d.length();
            // Too short to show, and the division by len below needs it above zero.
            if (!(len > 0.5f)) continue;
            // Across the motion, half the width long: a size of 0.1 m at 50 pixels per metre is 5
            // pixels wide, so n is 2.5 long.
            const Vec2 n = Vec2{-d.y, d.x} * (std::max(1.f, s.size * ppm) * 0.5f / len);
            const Color clear = c.withAlpha(0);
            v.insert(v.end(), {{p + n, c}, {p - n, c}, {tail, clear}});
            continue;
        }
        // A hexagon, its rim clear: soft at any size.
        const float r = std::max(1.f, s.size * ppm);
        const Color rim = c.withAlpha(0);
        constexpr float kHex[7][2] = {{1, 0},           {0.5f, 0.866f},  {-0.5f, 0.866f}, {-1, 0},
                                      {-0.5f, -0.866f}, {0.5f, -0.866f}, {1, 0}};
        // The table repeats its first corner at the end, so k + 1 needs no wrap for the last
        // triangle.
        for (int k = 0; k < 6; ++k)
            v.insert(v.end(), {{p, c},
                               {{p.x + r * kHex[k][0], p.y + r * kHex[k][1]}, rim},
                               {{p.x + r * kHex[k + 1][0], p.y + r * kHex[k + 1][1]}, rim}});
    }
    if (!v.empty()) ctx.renderer.fillTriangles(v);
}

void registerParticleTypes(TypeRegistry& types) {
    // The casts turn pointers to Drawable's members into pointers to members of Particles, the
    // type being registered.
    types.add<Particles>("Particles")
        .field("order", static_cast<int Particles::*>(&Drawable::order))
        .field("color", static_cast<Color Particles::*>(&Drawable::color))
        .field("capacity", &Particles::capacity, Range{1, 4096})
        .field("seed", &Particles::seed);
}

}  // namespace engine
