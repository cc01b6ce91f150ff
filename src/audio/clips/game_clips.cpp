#include "audio/clips/game_clips.h"

#include <algorithm>
#include <atomic>
#include <future>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <thread>

#include "audio/clips/effects.h"
#include "audio/clips/songs.h"

namespace audio {

namespace {

// Loudest sample of every piece of music: leaves room for effects on top.
constexpr float kMusicPeak = 0.5f;

// One clip by name; compact: as 16 bits (music is mixed straight into them).
engine::sound::Clip makeClip(std::string_view name, int sampleRate, bool compact) {
    using Maker = engine::sound::Clip (*)(int);
    static constexpr std::pair<std::string_view, Maker> kEffects[] = {
        {"click", effects::click},           {"hit", effects::hit},
        {"birds", effects::birds},           {"cars", effects::cars},
        {"gotpower", effects::gotpower},     {"gotstars", effects::gotstars},
        {"harley", effects::harley},         {"police", effects::police},
        {"powerstart", effects::powerstart}, {"powerup", effects::powerup},
        {"scooter", effects::scooter},       {"timeending", effects::timeending}};
    for (const auto& [effect, make] : kEffects) {
        if (effect != name) continue;
        engine::sound::Clip clip = make(sampleRate);
        if (compact) clip.compact();
        return clip;
    }
    for (const synth::Song& song : gameSongs()) {
        if (song.name != name) continue;
        return compact ? synth::renderSong16(song, sampleRate, kMusicPeak)
                       : synth::renderSong(song, sampleRate, kMusicPeak);
    }
    return {std::string(name), sampleRate, 2, {}};
}

}  // namespace

engine::sound::Clip synthesizeGameClip(std::string_view name, int sampleRate) {
    return makeClip(name, sampleRate, false);
}

std::vector<engine::sound::Clip> synthesizeGameClips(int sampleRate, bool compact) {
    std::vector<engine::sound::Clip> clips(kGameClipNames.size());
    // Taken from the back of the list: the music, the longest work, goes first,
    // so the threads finish close together.
    std::atomic<std::size_t> taken{0};
    auto work = [&] {
        for (std::size_t n; (n = taken.fetch_add(1)) < clips.size();) {
            const std::size_t i = clips.size() - 1 - n;
            clips[i] = makeClip(kGameClipNames[i], sampleRate, compact);
        }
    };
    // Compacted clips are kept for a whole run, and made for it behind a splash
    // screen: one thread, so one song's scratch (its notes and repeating
    // parts, several megabytes) exists at a time; all of them take about a
    // quarter of a second.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, compact ? 1u : 4u);
    std::vector<std::jthread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    pool.clear();  // joins
#ifdef __GLIBC__
    // The scratch is free now but stays resident in the allocator's pools,
    // which a worker's later allocations alone would reuse: give it back.
    if (compact) malloc_trim(0);
#endif
    return clips;
}

std::future<std::vector<engine::sound::Clip>> synthesizeGameClipsAsync(int sampleRate,
                                                                       bool compact) {
    return std::async(std::launch::async, synthesizeGameClips, sampleRate, compact);
}

}  // namespace audio
