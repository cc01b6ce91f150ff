#pragma once
// 16-bit clips packed without loss, for clips kept a whole run: each block of
// frames is stored as the residuals of a second-order prediction, Rice coded
// per channel, so a block reads back exactly as it went in and a playing
// source unpacks only the block it is at. Music shrinks to about 60 %.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sound/sound.h"

namespace engine::sound {

// Packs frames as they are made: append them in order, then finish().
class Pcm16Packer {
  public:
    static constexpr int kBlockFrames = 4096;

    explicit Pcm16Packer(int channels);
    // Appends `frames` interleaved frames.
    void append(const std::int16_t* interleaved, std::int64_t frames);
    // The packed clip; the packer is empty afterwards.
    std::shared_ptr<const ClipStream> finish();

  private:
    void packBlock(const std::int16_t* interleaved, int frames);

    int channels_;
    std::int64_t frames_ = 0;
    std::vector<std::int16_t> pending_;  // less than one block, waiting for the rest
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint32_t> blockStart_;  // byte offset of each block in bytes_
};

// The whole of a 16-bit interleaved buffer, packed.
std::shared_ptr<const ClipStream> packPcm16(const std::vector<std::int16_t>& interleaved,
                                            int channels);

// Packs a compacted clip in place: its 16-bit samples move behind a stream.
void pack(Clip& clip);

}  // namespace engine::sound
