#include <algorithm>
#include <iterator>

#include "engine/core/drawables.h"
#include "engine/core/game.h"
#include "engine/core/ui.h"
#include "engine/platform/renderer.h"

namespace engine {

void Game::render(gfx::Renderer& renderer, double fraction) {
    prepareDraw(fraction);
    renderScene(*this, renderer);
}

void Game::releaseRenderer() {
    for (Drawable* d : scene_->all<Drawable>()) d->releaseTextures();
    for (Widget* w : scene_->all<Widget>()) w->releaseTextures();
}

void renderScene(Game& game, gfx::Renderer& renderer, bool leaveOutHidden) {
    // An overlay that paints the whole screen hides all that lies under it.
    const auto& overlays = game.overlays();
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it)
        if ((*it)->coversScreen()) {
            for (auto o = std::prev(it.base()); o != overlays.end(); ++o) (*o)->draw(renderer);
            return;
        }
    Camera2D* cam = nullptr;
    for (Camera2D* k : game.scene().all<Camera2D>())
        if (k->isActive()) {
            cam = k;
            break;
        }
    DrawContext ctx{renderer};
    ctx.view.screen = {static_cast<float>(game.screenWidth()),
                       static_cast<float>(game.screenHeight())};
    const Color background = cam ? cam->background : Color{0.05f, 0.05f, 0.08f, 1};
    if (!cam) renderer.clear(background);
    if (cam) {
        ctx.view.center = cam->object().drawnPose().position.xy() + cam->offset;
        ctx.view.pixelsPerMetre = ctx.view.screen.y * 0.5f / std::max(0.01f, cam->size);
        if (cam->restSize > 0) ctx.view.zoom = cam->size / cam->restSize;
        struct Item {
            Drawable* d;
            float z;
            size_t seq;
        };
        std::vector<Item> items;
        size_t seq = 0;
        for (Drawable* d : game.scene().all<Drawable>()) {
            ++seq;
            // Only what reaches into the view: a long level's far coins and
            // clouds cost nothing to draw.
            if (d->isActive() && d->inView(ctx.view))
                items.push_back({d, d->object().position().z, seq});
        }
        // Lower order first; within an order, farther (larger z) first.
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.d->order != b.d->order) return a.d->order < b.d->order;
            if (a.z != b.z) return a.z > b.z;
            return a.seq < b.seq;
        });
        // A sky that paints what the opaque layers in front leave visible
        // makes the clear a wasted pass over every pixel (software OpenGL
        // pays for each); bars around a letterboxed frame still need it.
        bool whole = !renderer.letterboxed() &&
                     std::any_of(items.begin(), items.end(),
                                 [](const Item& it) { return it.d->paintsWholeFrame(); });
        if (!whole) renderer.clear(background);
        // Front to back, each layer that leaves things out gets what the
        // opaque layers in front of it cover.
        std::vector<gfx::CoverMap> covers;
        std::vector<int> coverOf(items.size(), -1);
        gfx::CoverMap cover(ctx.view.screen.x, ctx.view.screen.y);
        for (size_t i = items.size(); leaveOutHidden && i-- > 0;) {
            if (items[i].d->usesCover() && cover.any()) {
                coverOf[i] = static_cast<int>(covers.size());
                covers.push_back(cover);
            }
            items[i].d->addCover(ctx.view, cover);
        }
        for (size_t i = 0; i < items.size(); ++i) {
            ctx.cover = coverOf[i] >= 0 ? &covers[static_cast<size_t>(coverOf[i])] : nullptr;
            items[i].d->draw(ctx);
        }
        ctx.cover = nullptr;
    }
    drawCanvases(game, ctx);
    for (Overlay* o : game.overlays()) o->draw(renderer);
}

}  // namespace engine
