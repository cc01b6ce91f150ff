#pragma once
// The view's followers: the camera ahead of the scooter, the background at a
// fixed height under it, scenery layers carried along at their own height,
// and clouds drifting to and fro.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/component.h"

#include "engine/math.h"

namespace engine {
class Body;
class Camera2D;
class ChainCollider;
class GameObject;
class Shape;
class TypeRegistry;
}  // namespace engine

// Keeps `target` a quarter of the view's width from its left edge and 46 % of its height from
// the bottom, 8 in front of it, and zooms out with speed: close enough at rest that the
// scooter is a tenth of the screen's width, far enough at speed that the road ahead is in view.
// Without a Camera2D on its object it stays 6 ahead of and 2 above `target`.
class FollowCamera : public engine::Component {
  public:
    engine::GameObject* target = nullptr;  // the followed object (scene)
    void start() override;
    void update() override;
    // A small shake of the view, `metres` at its start, dying away in about
    // kShakeSeconds: a hard landing or a fall. Nothing when the settings turn it off.
    void shake(float metres);
    float shaking() const { return shake_; }

    static constexpr float kShakeSeconds = 0.35f;
    static constexpr float kRestSize = 4.0f;      // half the view's height at rest, metres
    static constexpr float kTopSize = 7.5f;       // ... at speed
    static constexpr float kSizePerSpeed = 0.2f;  // metres of half-height per m/s
    static constexpr float kZoomSeconds = 0.8f;   // time constant of the zoom
    static constexpr float kAcross = 0.25f;       // the scooter's place across the view
    static constexpr float kUp = 0.46f;           // ... and up it
    static constexpr float kAspect = 16.f / 9.f;  // the logical screen, 1280 x 720

    // The middle of the view this camera gives of a target at `at` with half-height `size`.
    static engine::Vec2 viewCentre(engine::Vec3 at, float size) {
        return {at.x + size * kAspect * (1 - 2 * kAcross), at.y + size * (1 - 2 * kUp)};
    }

  private:
    engine::Body* body_ = nullptr;  // the followed object's body, for its speed
    float shake_ = 0;               // metres, the shake's size now
    float shakeTime_ = 0;           // seconds the shake has run
};

// Carries a band of scenery along under a rider: across with it, and up and
// down by the share of its climbs the band's parallax leaves (a far band
// hardly moves on screen, a near one sinks a little as the road climbs), so
// the band stays in view at every height of the level.
class SceneryCarrier {
  protected:
    void begin(engine::GameObject& band, engine::GameObject* rider);
    // dt: seconds of game time since the last carry.
    void carry(engine::GameObject& band, engine::GameObject* rider, float dt);

  public:
    // A band's vertical parallax over its horizontal one: bands sink on screen
    // as the road climbs by this share of their parallax, and stay in view.
    static constexpr float kClimbShare = 0.25f;
    static constexpr float kHoldSeconds = 0.4f;  // time constant of the held road height
    // The stretch of road the band stands on, metres from the rider, how far
    // below the rider a road may lie and still count (deeper is a pit), and
    // how far above it a climb ahead counts.
    static constexpr float kSeenFrom = -6, kSeenTo = 18, kDeepest = 6, kHighest = 1.5f;

  private:
    float bandY_ = 0;                         // the band's height in the scene, metres
    float roadInView(engine::Vec3 at) const;  // the road's mean height in view of a rider at `at`

    float riderY_ = 0;  // the road's height in view when the band was placed, metres
    float heldY_ = 0;   // the road's height in view, held back (kHoldSeconds), metres
    std::vector<const engine::ChainCollider*> roads_;  // the level's ground
    float follow_ = 1;  // share of the rider's climb the band rises by
};

// Keeps its object under `target`, depth 0, rising with it as SceneryCarrier does.
class BackgroundFollower : public engine::Component, SceneryCarrier {
  public:
    engine::GameObject* target = nullptr;  // the followed object (scene)
    void start() override;
    void update() override;
};

// Carries its object along with the scooter, rising with it as SceneryCarrier does.
class LayerFollower : public engine::Component, SceneryCarrier {
  public:
    engine::GameObject* scooter = nullptr;  // the object tagged "Player"
    void start() override;
    void update() override;
};

// Drifts forward for 5 s and back for 5 s at a random speed.
// A cloud farther than kStillBeyond from the scooter (far out of any view)
// holds still, its body taken out of the physics world so that it costs the
// step nothing; its cycle runs on, and it drifts again, with a body built
// where it stands, as the scooter comes near.
// Its drawing (the child object, if it has one) is far sky: it passes at
// kParallax of the view's motion, in a band of the screen between the
// road and the HUD whatever the road's height, and keeps its size on screen.
// A cloud farther still, out of reach of the view, rests out of the frame's
// updates (its drawing put by its own place, out of view) until the scooter
// comes within reach: the first cloud of the scene wakes it, and it takes up
// the drift cycle every cloud started with, so that it drifts as it would
// have and a level of hundreds of clouds costs a frame only the few in reach.
class CloudDrift : public engine::Component {
  public:
    static constexpr float kStillBeyond = 60;  // metres along the road
    static constexpr float kParallax = 0.35f;  // share of the view's motion the drawing shows
    // The band of the screen the drawing's middle stays in, as shares of the
    // screen's height from its top (the HUD ends at 0.155).
    static constexpr float kBandTop = 0.24f, kBandBottom = 0.32f;
    static constexpr float kHudBottom = 0.155f;  // the HUD's lower edge, share of the height
    engine::GameObject* puff = nullptr;          // the drawn cloud: the first child, if any
    engine::Camera2D* lens = nullptr;            // the following camera's lens, if any
    engine::Body* body = nullptr;                // the cloud's own body
    engine::GameObject* rider = nullptr;         // the object tagged "Player", if any
    float cycleTime = 0;                         // seconds into the drift cycle
    float speed = 0;                             // drift speed, world units per second
    bool still = false;                          // held still, far from the scooter
    void start() override;
    void update() override;
    void onDestroy() override;
    // Resting out of the frame's updates, far from the scooter.
    bool resting() const;
    // Metres along x from the scooter within which no cloud rests, as the
    // view is now: its drawing could come into view or its body near.
    float reach() const;
    static constexpr float kWakeMargin = 10;  // metres the reach keeps to spare
    static constexpr float kRestMargin = 20;  // ... and further, before one rests

    // Metres a drawn cloud keeps above the road under it and above the
    // scooter's origin (under its rider's head); a climbing road pushes it
    // up, towards the HUD, and where even that is too low it fades away.
    static constexpr float kRoadClearance = 1.0f;
    static constexpr float kScooterClearance = 2.2f;
    static constexpr float kFadeMetres = 0.8f;  // overlap over which it fades out

    // How far the drawing has faded to keep clear: 1 not at all, 0 gone.
    float fade() const { return fade_; }
    // The drawing's box this frame, world metres (lower left, upper right).
    engine::Vec2 drawnLow() const { return drawnLo_; }
    engine::Vec2 drawnHigh() const { return drawnHi_; }

  private:
    // What the clouds of a scene share; the first to start leads and never rests.
    struct Sky {
        CloudDrift* leader = nullptr;
        std::uint64_t startFrame = 0;  // the frame the clouds started at
        float cycleBefore = 0;         // the cycle's time before this frame's step
        float widest = 0;              // the widest drawing at the view's top zoom, metres
        std::vector<std::pair<float, CloudDrift*>> resting;  // by their x, metres
    };
    void wakeNear();
    void rest();

    // The road's highest point between world x0 and x1, metres; -inf without a road.
    float roadTop(float x0, float x1) const;

    std::shared_ptr<Sky> sky_;

    float band_ = 0;  // 0 to 1 across the band, from the cloud's place in the scene
    std::vector<const engine::ChainCollider*> roads_;  // the level's road chains
    engine::Shape* shape_ = nullptr;                   // the drawing, if it is a shape
    engine::Vec2 lo_{0, 0}, hi_{0, 0};  // the drawing's box at its own size, local metres
    engine::Color tint_{1, 1, 1, 1};    // the drawing's colour, unfaded
    float fade_ = 1;
    engine::Vec2 drawnLo_{0, 0}, drawnHi_{0, 0};
};

void registerFollowerTypes(engine::TypeRegistry& types);
