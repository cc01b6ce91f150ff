/*
 * Keeps one texture id with the renderer that made it, and builds it through a caller's function
 * only when the id is invalid or the renderer differs.
 */
#include "engine/core/cached_texture.h"

#include <exception>

#include "engine/core/game.h"
#include "engine/platform/renderer.h"

namespace engine {

gfx::TextureId CachedTexture::get(gfx::Renderer& r,
                                  const std::function<gfx::TextureId(gfx::Renderer&)>& make) {
    if (owner_ != &r || !id_.valid()) {
        owner_ = &r;
        id_ = make(r);
    }
    return id_;
}

gfx::TextureId CachedTexture::picture(gfx::Renderer& r, Game& game, const std::string& path,
                                      const std::string& who) {
    // Without this, the invalid id would make get() try the file again on every call; release()
    // does not clear the flag.
    if (failed_) return {};
    // The path counts only while making: a texture already held for this renderer is returned
    // whatever path is passed.
    return get(r, [&](gfx::Renderer& rr) -> gfx::TextureId {
        try {
            return rr.loadTexture(game.files().asset(path).string());
        } catch (const std::exception& e) {
            failed_ = true;
            game.log().line(who + ": " + e.what());
            return {};
        }
    });
}

void CachedTexture::release() {
    if (owner_ && id_.valid()) owner_->destroyTexture(id_);
    id_ = {};
    owner_ = nullptr;
}

}  // namespace engine
