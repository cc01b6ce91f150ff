#include "audio/clips/game_clips.h"

#include <algorithm>
#include <atomic>
#include <future>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <thread>
#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "audio/clips/effects.h"
#include "audio/clips/songs.h"
#include "engine/sound/packed.h"

namespace audio {

namespace {

// Loudest sample of every piece of music: leaves room for effects on top.
constexpr float kMusicPeak = 0.5f;

// One clip by name; kept: as the game keeps it for a run (effects packed,
// music rendered as it plays).
engine::sound::Clip makeClip(std::string_view name, int sampleRate, bool kept) {
    for (const effects::Effect& effect : effects::kEffects) {
        if (effect.name != name) continue;
        engine::sound::Clip clip = effect.make(sampleRate);
        if (kept) engine::sound::pack(clip);
        return clip;
    }
    for (const synth::Song& song : gameSongs()) {
        if (song.name != name) continue;
        return kept ? synth::streamSong(song, sampleRate, kMusicPeak)
                    : synth::renderSong(song, sampleRate, kMusicPeak);
    }
    return {std::string(name), sampleRate, 2, {}};
}

}  // namespace

engine::sound::Clip synthesizeGameClip(std::string_view name, int sampleRate) {
    return makeClip(name, sampleRate, false);
}

namespace {

std::vector<engine::sound::Clip> synthesize(int sampleRate, bool kept,
                                            const std::atomic<bool>* stop) {
    std::vector<engine::sound::Clip> clips(kGameClipNames.size());
    // Taken from the back of the list: the music, the longest work, goes first,
    // so the threads finish close together.
    std::atomic<std::size_t> taken{0};
    auto work = [&] {
        for (std::size_t n; (n = taken.fetch_add(1)) < clips.size();) {
            if (stop && stop->load()) return;
            const std::size_t i = clips.size() - 1 - n;
            clips[i] = makeClip(kGameClipNames[i], sampleRate, kept);
        }
    };
    // Clips kept for a whole run are made behind a splash screen: one thread,
    // so little scratch exists at a time and the frame thread keeps a core.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kept ? 1u : 4u);
    std::vector<std::jthread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    pool.clear();  // joins
#ifdef __GLIBC__
    // The scratch is free now but stays resident in the allocator's pools,
    // which a worker's later allocations alone would reuse: give it back.
    if (kept) malloc_trim(0);
#endif
    return clips;
}

}  // namespace

std::vector<engine::sound::Clip> synthesizeGameClips(int sampleRate, bool kept) {
    return synthesize(sampleRate, kept, nullptr);
}

std::future<std::vector<engine::sound::Clip>> synthesizeGameClipsAsync(
    int sampleRate, bool kept, std::shared_ptr<const std::atomic<bool>> stop) {
    return std::async(std::launch::async, [sampleRate, kept, stop = std::move(stop)] {
#ifdef __linux__
        // Background work behind a splash screen: on a machine with few cores
        // the frame thread (and the display server) come first. Linux gives
        // each thread its own nice value.
        setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#endif
        return synthesize(sampleRate, kept, stop.get());
    });
}

std::vector<engine::sound::Clip> timedGameClips(int sampleRate) {
    std::vector<engine::sound::Clip> clips;
    const auto songs = gameSongs();
    for (std::string_view name : kGameClipNames) {
        engine::sound::Clip clip{std::string(name), sampleRate, 2, {}};
        for (const effects::Effect& effect : effects::kEffects)
            if (effect.name == name) clip.length = synth::framesIn(effect.seconds, sampleRate);
        for (const synth::Song& song : songs)
            if (song.name == name) clip.length = synth::songFrames(song, sampleRate);
        clips.push_back(std::move(clip));
    }
    return clips;
}

}  // namespace audio
