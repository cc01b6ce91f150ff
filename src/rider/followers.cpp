#include "rider/followers.h"

#include <cmath>

#include <algorithm>
#include <limits>

#include "common/names.h"
#include "common/view_feel.h"
#include "engine/core/drawables.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"

// The followers are drawn with the scooter's drawn pose, which runs smoothly
// between physics steps; placed from its physics pose alone, the view would
// judder against it.

void FollowCamera::start() {
    body_ = target ? target->get<engine::Body>() : nullptr;
    if (auto* lens = object().get<engine::Camera2D>()) {
        lens->size = kRestSize;
        lens->restSize = kRestSize;
    }
}

void FollowCamera::update() {
    if (!target) return;
    engine::Vec3 p = target->position();
    auto* lens = object().get<engine::Camera2D>();
    if (!lens) {
        object().setPosition({p.x + 6, p.y + 2, p.z - 8});
        object().drawWith(target);
        return;
    }
    // The zoom follows the speed smoothly, so a bump or a landing does not shake the view.
    const float speed = body_ ? body_->velocity().length() : 0.f;
    const float goal = std::clamp(kRestSize + kSizePerSpeed * speed, kRestSize, kTopSize);
    const float dt = game().time().deltaTime;
    lens->size += (goal - lens->size) * std::min(1.f, dt / kZoomSeconds);
    engine::Vec2 centre = viewCentre(p, lens->size);
    if (shake_ > 0.001f) {
        // Two sines of unrelated rates: a shake the same on every run.
        shakeTime_ += dt;
        centre.x += shake_ * std::sin(shakeTime_ * 57.f);
        centre.y += shake_ * std::sin(shakeTime_ * 43.f + 1.f);
        shake_ *= std::exp(-dt / (kShakeSeconds / 3));
    } else {
        shake_ = 0;
    }
    object().setPosition({centre.x - lens->offset.x, centre.y - lens->offset.y, p.z - 8});
    object().drawWith(target);
}

void SceneryCarrier::begin(engine::GameObject& band, engine::GameObject* rider) {
    bandY_ = band.position().y;
    roads_.clear();
    for (engine::GameObject* g : band.scene().findAllWithTag(names::kGroundTag))
        if (auto* chain = g->get<engine::ChainCollider>()) roads_.push_back(chain);
    riderY_ = rider ? roadInView(rider->position()) : 0;
    heldY_ = riderY_;
    const auto* hills = band.get<engine::Hills>();
    follow_ = 1 - kClimbShare * std::clamp(hills ? hills->parallax : 0.f, 0.f, 1.f);
}

float SceneryCarrier::roadInView(engine::Vec3 at) const {
    if (roads_.empty()) return at.y;
    float sum = 0;
    int count = 0;
    for (float dx = kSeenFrom; dx <= kSeenTo; dx += 1) {
        float top = -1e9f;
        for (const engine::ChainCollider* chain : roads_) {
            const auto& path = chain->path();
            const engine::Vec3 o = chain->object().position();
            const float x = at.x + dx - o.x;
            auto it = std::lower_bound(path.begin(), path.end(), x,
                                       [](engine::Vec2 p, float v) { return p.x < v; });
            if (it == path.begin() || it == path.end()) continue;
            const engine::Vec2 b = *it, a = *(it - 1);
            top = std::max(top, o.y + a.y + (b.y - a.y) * (x - a.x) / std::max(b.x - a.x, 1e-4f));
        }
        // A pit's floor is no road: the void before the scenery hides it.
        if (top > -1e8f && top > at.y - kDeepest) {
            // A wall ahead counts no higher than kHighest over the rider.
            sum += std::min(top, at.y + kHighest);
            ++count;
        }
    }
    return count ? sum / static_cast<float>(count) : at.y;
}

void SceneryCarrier::carry(engine::GameObject& band, engine::GameObject* rider, float dt) {
    if (!rider) return;
    const engine::Vec3 at = rider->position();
    // The road's mean height in view, held back a little: the band stands on
    // it, so a jump does not lift it, a climb ahead does not hide it and the
    // road falling away ahead does not bare its foot.
    heldY_ += (roadInView(at) - heldY_) * std::min(1.f, dt / kHoldSeconds);
    band.setPosition({at.x, bandY_ + follow_ * (heldY_ - riderY_), 0});
    // Drawn with the rider's smooth pose: the share it does not follow is small.
    band.drawWith(rider, engine::GameObject::Follow::XY);
}

void FollowCamera::shake(float metres) {
    if (auto* feel = game().platform<ViewFeel>(); feel && !feel->shake) return;
    if (metres > shake_) {
        shake_ = metres;
        shakeTime_ = 0;
    }
}

void BackgroundFollower::start() {
    begin(object(), target);
}

void BackgroundFollower::update() {
    carry(object(), target, game().time().deltaTime);
}

void LayerFollower::start() {
    scooter = game().scene().findWithTag(names::kPlayerTag);
    begin(object(), scooter);
}

void LayerFollower::update() {
    carry(object(), scooter, game().time().deltaTime);
}

void CloudDrift::start() {
    body = object().get<engine::Body>();
    rider = game().scene().findWithTag(names::kPlayerTag);
    cycleTime = 0;
    speed = game().random().range(0, 0.5f);
    float alpha = game().random().range(0.3f, 0.7f);
    puff = object().children().empty() ? nullptr : object().children().front();
    for (auto* cam : game().scene().all<engine::Camera2D>())
        if (cam->object().get<FollowCamera>()) lens = cam;
    engine::Color tint{1, 1, 1, alpha};
    if (puff) {
        // Drawn opaque in the sky's colour mixed with white, as thin as the
        // alpha would show it: overlapping puffs then show no darker seams.
        for (auto* sky : game().scene().all<engine::Backdrop>()) {
            const engine::Color s = sky->top.lerp(sky->bottom, kBandTop + 0.04f);
            tint = s.lerp({1, 1, 1, 1}, alpha).withAlpha(1);
            break;
        }
    }
    if (auto* sprite = (puff ? puff : &object())->get<engine::Drawable>()) sprite->color = tint;
    tint_ = tint;
    shape_ = puff ? puff->get<engine::Shape>() : nullptr;
    if (engine::Shape* shape = shape_) {
        lo_ = {1e9f, 1e9f};
        hi_ = {-1e9f, -1e9f};
        auto grow = [&](engine::Vec2 p, float r) {
            lo_ = {std::min(lo_.x, p.x - r), std::min(lo_.y, p.y - r)};
            hi_ = {std::max(hi_.x, p.x + r), std::max(hi_.y, p.y + r)};
        };
        for (const engine::ShapePart& part : shape->parts) {
            for (engine::Vec2 v : part.points) grow(v, part.width * 0.5f);
            if (part.kind == engine::ShapePart::Kind::Circle) grow(part.center, part.radius);
        }
        if (lo_.x > hi_.x) lo_ = hi_ = {0, 0};
    }
    roads_.clear();
    for (engine::GameObject* g : game().scene().findAllWithTag(names::kGroundTag))
        if (auto* chain = g->get<engine::ChainCollider>()) roads_.push_back(chain);
    // Its place in the band comes from where the level put it, not from the
    // game's random numbers: the drawing draws none.
    const float y = object().position().y * 0.61803f;
    band_ = y - std::floor(y);
    // Clouds that start together keep the same cycle, so one resting can take
    // it up from the leader's.
    const std::uint64_t frame = game().time().frameCount;
    sky_.reset();
    for (CloudDrift* other : game().scene().all<CloudDrift>())
        if (other != this && other->sky_ && other->sky_->leader &&
            other->sky_->startFrame == frame) {
            sky_ = other->sky_;
            break;
        }
    if (!sky_) {
        sky_ = std::make_shared<Sky>();
        sky_->leader = this;
        sky_->startFrame = frame;
    }
    if (shape_) {
        engine::View top;
        top.zoom = FollowCamera::kTopSize / FollowCamera::kRestSize;
        sky_->widest = std::max(sky_->widest, (hi_.x - lo_.x) * shape_->drawnScale(top));
    }
}

bool CloudDrift::resting() const {
    return sky_ && std::any_of(sky_->resting.begin(), sky_->resting.end(),
                               [this](const auto& r) { return r.second == this; });
}

float CloudDrift::reach() const {
    const float size = std::max(lens ? lens->size : 0.f, FollowCamera::kTopSize);
    const float halfWidth = size * static_cast<float>(game().screenWidth()) /
                            static_cast<float>(std::max(1, game().screenHeight()));
    // The view's middle runs ahead of the scooter by up to this much.
    const float ahead = size * FollowCamera::kAspect * (1 - 2 * FollowCamera::kAcross);
    const float widest = sky_ ? sky_->widest : 0;
    return std::max(kStillBeyond, (halfWidth + widest) / kParallax + ahead) + kWakeMargin;
}

void CloudDrift::wakeNear() {
    if (sky_->resting.empty() || !rider) return;
    const float x = rider->position().x, r = reach();
    auto& list = sky_->resting;
    auto from = std::lower_bound(list.begin(), list.end(), x - r,
                                 [](const auto& e, float v) { return e.first < v; });
    auto to = from;
    for (; to != list.end() && to->first <= x + r; ++to) {
        to->second->cycleTime = sky_->cycleBefore;
        game().scene().wakeUpdates(to->second);
    }
    list.erase(from, to);
}

void CloudDrift::rest() {
    const float x = object().position().x;
    if (puff) {
        // Where the view cannot reach before the cloud wakes.
        const float y = puff->position().y;
        puff->setPosition({x, y, 0});
        drawnLo_ = {x + lo_.x, y + lo_.y};
        drawnHi_ = {x + hi_.x, y + hi_.y};
    }
    auto& list = sky_->resting;
    list.insert(std::upper_bound(list.begin(), list.end(), x,
                                 [](float v, const auto& e) { return v < e.first; }),
                {x, this});
    game().scene().restUpdates(this);
}

void CloudDrift::onDestroy() {
    if (!sky_) return;
    auto& list = sky_->resting;
    std::erase_if(list, [this](const auto& e) { return e.second == this; });
    if (sky_->leader == this) {
        // No one to wake them any more: they all update again.
        for (auto& [x, cloud] : list) {
            cloud->cycleTime = cycleTime;
            game().scene().wakeUpdates(cloud);
        }
        list.clear();
        sky_->leader = nullptr;
    }
}

void CloudDrift::update() {
    const bool leads = sky_ && sky_->leader == this;
    if (leads) {
        sky_->cycleBefore = cycleTime;
        wakeNear();
    }
    if (puff && rider) {
        if (lens) {
            const engine::Vec2 centre = FollowCamera::viewCentre(rider->position(), lens->size);
            const float fromTop = kBandTop + (kBandBottom - kBandTop) * band_;
            const float x = centre.x + (object().position().x - centre.x) * kParallax;
            float y = centre.y + lens->size * (1 - 2 * fromTop);
            // Clear of the road and the scooter: raised over a climbing road,
            // no higher than the HUD, faded where that is not enough.
            float fade = 1, scale = 1;
            const float halfWidth = lens->size * static_cast<float>(game().screenWidth()) /
                                    static_cast<float>(std::max(1, game().screenHeight()));
            if (shape_ && std::fabs(x - centre.x) < halfWidth + hi_.x - lo_.x) {
                engine::View view;
                view.zoom = lens->restSize > 0 ? lens->size / lens->restSize : 1;
                scale = std::max(0.01f, shape_->drawnScale(view));
                const float x0 = x + lo_.x * scale, x1 = x + hi_.x * scale;
                float top = roadTop(x0, x1) + kRoadClearance;
                const engine::Vec2 me = rider->position().xy();
                if (me.x > x0 - 1 && me.x < x1 + 1) top = std::max(top, me.y + kScooterClearance);
                const float need = top - lo_.y * scale;
                // A few pixels under the HUD: its drawn place trails a little behind.
                const float ceiling =
                    centre.y + lens->size * (1 - 2 * (kHudBottom + 0.02f)) - hi_.y * scale;
                if (need > y) y = std::min(need, std::max(y, ceiling));
                if (need > y) fade = std::clamp(1 - (need - y) / (kFadeMetres * scale), 0.f, 1.f);
            }
            fade_ = fade;
            drawnLo_ = {x + lo_.x * scale, y + lo_.y * scale};
            drawnHi_ = {x + hi_.x * scale, y + hi_.y * scale};
            puff->setPosition({x, y, 0});
            puff->drawWith(rider, engine::GameObject::Follow::XY);
            if (auto* sprite = puff->get<engine::Drawable>())
                sprite->color = tint_.withAlpha(tint_.a * fade);
        }
    }
    cycleTime += game().time().deltaTime;
    if (cycleTime >= 10) cycleTime = 0;
    if (!body) return;
    const bool far = rider && std::fabs(object().position().x - rider->position().x) > kStillBeyond;
    if (far) {
        // Out of the world until the scooter comes near: a level of hundreds
        // of clouds steps only the few in reach.
        if (!still) body->letGo();
        still = true;
        if (!leads && sky_ && sky_->leader && lens &&
            std::fabs(object().position().x - rider->position().x) > reach() + kRestMargin)
            rest();
        return;
    }
    if (still) body->ensure();
    still = false;
    if (cycleTime <= 5)
        body->setVelocity({speed, 0});
    else
        body->setVelocity({-speed, 0});
}

float CloudDrift::roadTop(float x0, float x1) const {
    float top = -std::numeric_limits<float>::infinity();
    for (const engine::ChainCollider* chain : roads_) {
        const auto& path = chain->path();
        if (path.size() < 2) continue;
        const engine::Vec3 at = chain->object().position();
        const float a = x0 - at.x, b = x1 - at.x;
        if (b < path.front().x || a > path.back().x) continue;
        auto height = [&](float u) {
            auto it = std::lower_bound(path.begin(), path.end(), u,
                                       [](engine::Vec2 p, float v) { return p.x < v; });
            if (it == path.begin()) return path.front().y;
            if (it == path.end()) return path.back().y;
            const engine::Vec2 q = *it, p = *(it - 1);
            return q.x > p.x ? p.y + (q.y - p.y) * (u - p.x) / (q.x - p.x) : q.y;
        };
        float h = std::max(height(a), height(b));
        for (auto it = std::lower_bound(path.begin(), path.end(), a,
                                        [](engine::Vec2 p, float v) { return p.x < v; });
             it != path.end() && it->x <= b; ++it)
            h = std::max(h, it->y);
        top = std::max(top, at.y + h);
    }
    return top;
}

void registerFollowerTypes(engine::TypeRegistry& types) {
    types.add<FollowCamera>("camera").field("player", &FollowCamera::target);
    types.add<BackgroundFollower>("backgroud").field("player", &BackgroundFollower::target);
    types.add<LayerFollower>("layercont");
    types.add<CloudDrift>("clouds").copyable();
}
