#pragma once
// A texture a component keeps in the renderer it was drawn with: made on
// first use, made again for another renderer, freed on release.

#include <functional>
#include <string>

#include "engine/platform/gfx_types.h"

namespace engine {

class Game;
namespace gfx {
class Renderer;
}

class CachedTexture {
  public:
    // The texture for r, made by make() when missing or made for another renderer.
    gfx::TextureId get(gfx::Renderer& r, const std::function<gfx::TextureId(gfx::Renderer&)>& make);
    // A picture file under the asset folder; a file that cannot be loaded is
    // logged once (naming `who`) and not tried again. Invalid on failure.
    gfx::TextureId picture(gfx::Renderer& r, Game& game, const std::string& path,
                           const std::string& who);
    // Frees the texture while its renderer still lives.
    void release();

  private:
    gfx::Renderer* owner_ = nullptr;
    gfx::TextureId id_;
    bool failed_ = false;
};

}  // namespace engine
