// Packed clips: they read back exactly what went in, and a source playing one
// mixes the very samples it mixes from the plain 16-bit clip.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sound/packed.h"
#include "engine/sound/sound.h"

namespace {

using engine::sound::Clip;
using engine::sound::makeOfflineSoundSystem;
using engine::sound::Pcm16Packer;

constexpr int kBlock = Pcm16Packer::kBlockFrames;

// A 16-bit clip: a soft tone with noise on top, and every so often a jump from
// one end of the range to the other (the worst a predictor can meet).
std::vector<std::int16_t> testSound(std::int64_t frames, int channels, std::uint32_t seed) {
    std::vector<std::int16_t> out;
    for (std::int64_t i = 0; i < frames; ++i) {
        for (int ch = 0; ch < channels; ++ch) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 24) - 128;
            int v = static_cast<int>(9000.0 * std::sin(0.01 * static_cast<double>(i) * (ch + 1))) +
                    noise;
            if (i % 997 == 3) v = ch ? -32768 : 32767;
            if (i % 997 == 4) v = ch ? 32767 : -32768;
            out.push_back(static_cast<std::int16_t>(v));
        }
    }
    return out;
}

TEST(PackedClip, ReadsBackExactlyWhatWentIn) {
    struct Case {
        std::int64_t frames;
        int channels;
        std::int64_t appendedAtATime;  // how the frames reach the packer
    };
    const Case cases[] = {{0, 2, 1},
                          {1, 2, 1},
                          {kBlock, 1, kBlock},
                          {2 * kBlock + 77, 2, 1000},
                          {3 * kBlock - 1, 2, 3 * kBlock},
                          {kBlock + 5, 1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames, " + std::to_string(c.channels) +
                     " channels");
        const auto in = testSound(c.frames, c.channels, 7);
        Pcm16Packer packer(c.channels);
        for (std::int64_t at = 0; at < c.frames; at += c.appendedAtATime)
            packer.append(in.data() + at * c.channels, std::min(c.appendedAtATime, c.frames - at));
        Clip clip{"packed", 48000, c.channels, {}};
        clip.stream = packer.finish();
        ASSERT_EQ(clip.frames(), c.frames);
        std::vector<std::int16_t> back(in.size(), 1234);
        clip.read16(0, c.frames, back.data());
        EXPECT_TRUE(back == in);
        // A stretch across a block edge, alone.
        if (c.frames > kBlock + 10) {
            std::vector<std::int16_t> part(20 * static_cast<std::size_t>(c.channels));
            clip.read16(kBlock - 10, 20, part.data());
            EXPECT_TRUE(
                std::equal(part.begin(), part.end(), in.begin() + (kBlock - 10) * c.channels));
        }
    }
}

TEST(PackedClip, MixesBitForBitAsThePlain16BitClip) {
    // At the output's rate and resampled, mono and stereo, looping over the
    // seam and across block edges, and with the volume ramping.
    struct Case {
        int clipRate;
        int channels;
    };
    for (const Case c : {Case{48000, 2}, Case{44100, 2}, Case{22050, 1}}) {
        SCOPED_TRACE(std::to_string(c.clipRate) + " Hz, " + std::to_string(c.channels) +
                     " channels");
        Clip plain{"plain", c.clipRate, c.channels, {}};
        plain.pcm16 = testSound(2 * kBlock + 300, c.channels, 3);
        Clip packed{"packed", c.clipRate, c.channels, {}};
        packed.stream = engine::sound::packPcm16(plain.pcm16, c.channels);
        auto a = makeOfflineSoundSystem(48000), b = makeOfflineSoundSystem(48000);
        auto* sa = a->createSource();
        auto* sb = b->createSource();
        for (auto* s : {sa, sb}) s->setLoop(true);
        sa->setClip(&plain);
        sb->setClip(&packed);
        sa->play();
        sb->play();
        for (int block : {1000, 4096, 9000, 333, 12000}) {
            if (block == 333) {
                sa->setVolume(0.4f);
                sb->setVolume(0.4f);
            }
            const auto fa = a->render(block), fb = b->render(block);
            ASSERT_EQ(fa, fb) << "block of " << block;
        }
        EXPECT_TRUE(sb->isPlaying());
    }
}

TEST(PackedClip, ATimedClipPlaysSilentlyForItsLength) {
    Clip timed{"timed", 48000, 2, {}};
    timed.length = 480;
    auto system = makeOfflineSoundSystem(48000);
    auto* source = system->createSource();
    source->setClip(&timed);
    source->play();
    EXPECT_TRUE(source->isPlaying());
    for (float v : system->render(479)) ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(source->isPlaying());
    system->render(1);
    EXPECT_FALSE(source->isPlaying());
}

}  // namespace
