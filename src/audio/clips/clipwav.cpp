// clipwav: writes one of the game's clips, or a few seconds of a mix of them
// played through the offline mixer, to a 16-bit WAV file.
//
//   clipwav --list
//   clipwav [--rate HZ] CLIP OUT.wav
//   clipwav [--rate HZ] [--musicvol DB] [--sfxvol DB] --mix SECONDS OUT.wav CLIP[@START][:loop]...
//
// In a mix each clip gets its own source, starting START seconds in (default
// 0); ":loop" loops it. Clips named "...music" feed the music group, the rest
// the effects group.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "audio/clips/game_clips.h"
#include "engine/sound/sound.h"
#include "engine/sound/wav.h"

namespace {

// Returns 2 so that callers can write "return usage()". The program exits with 2 for a bad command
// line, 1 for a file that could not be written and 0 otherwise.
int usage() {
    std::fprintf(stderr,
                 "usage: clipwav --list\n"
                 "       clipwav [--rate HZ] CLIP OUT.wav\n"
                 "       clipwav [--rate HZ] [--musicvol DB] [--sfxvol DB] --mix SECONDS OUT.wav "
                 "CLIP[@START][:loop]...\n");
    return 2;
}

bool isClipName(const std::string& name) {
    return std::find(audio::kGameClipNames.begin(), audio::kGameClipNames.end(), name) !=
           audio::kGameClipNames.end();
}

// Accepts the text only if strtod consumes all of it and the result is finite, so "", "12x", "inf"
// and "nan" fail. value is overwritten even on failure.
bool parseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

bool write(const std::string& path, const engine::sound::Clip& clip) {
    if (!engine::sound::writeWav(path, clip)) {
        std::fprintf(stderr, "clipwav: cannot write %s\n", path.c_str());
        return false;
    }
    float peak = 0.0f;
    // The largest magnitude over all samples of all channels, so a negative swing counts as much
    // as a positive one.
    for (float v : clip.samples) peak = std::max(peak, std::fabs(v));
    std::printf("wrote %s: %lld frames, %.3f s at %d Hz, peak %.3f\n", path.c_str(),
                static_cast<long long>(clip.frames()), clip.seconds(), clip.sampleRate, peak);
    return true;
}

struct Cue {
    std::string clip;        // clip name
    std::int64_t start = 0;  // output frame it starts at
    bool loop = false;       // repeats
};

// Parses every cue before any sound is made, then alternates two steps: start the sources whose
// time has come, and render up to the next start. Splitting the rendering at cue starts lets each
// clip begin on its exact frame. Cues still sounding at the end are cut off there.
int mix(int rate, double seconds, const std::string& out, const std::vector<std::string>& cues,
        double musicDb, double sfxDb) {
    std::vector<Cue> plan;
    std::map<std::string, engine::sound::Clip> clips;
    for (std::string text : cues) {
        Cue cue;
        if (text.size() > 5 && text.ends_with(":loop")) {
            cue.loop = true;
            text.resize(text.size() - 5);
        }
        double at = 0.0;
        if (const auto sign = text.find('@'); sign != std::string::npos) {
            if (!parseNumber(text.c_str() + sign + 1, at) || at < 0) return usage();
            text.resize(sign);
        }
        if (!isClipName(text)) {
            std::fprintf(stderr, "clipwav: no clip named \"%s\" (see --list)\n", text.c_str());
            return 2;
        }
        cue.clip = text;
        cue.start = std::llround(at * rate);
        // Each clip is synthesized once however many cues use it. The sources later hold pointers
        // into this map, which stay valid because map entries do not move and the map outlives the
        // sound system declared after it.
        if (!clips.contains(text)) clips.emplace(text, audio::synthesizeGameClip(text, rate));
        plan.push_back(cue);
    }
    // Stable, so cues with the same start keep their command-line order.
    std::stable_sort(plan.begin(), plan.end(),
                     [](const Cue& a, const Cue& b) { return a.start < b.start; });

    auto system = engine::sound::makeOfflineSoundSystem(rate);
    system->mixer().setFloat("musicvol", static_cast<float>(musicDb));
    system->mixer().setFloat("sfxvol", static_cast<float>(sfxDb));
    engine::sound::Clip result{"mix", rate, 2, {}};
    const std::int64_t total = std::llround(seconds * rate);
    std::int64_t done = 0;
    std::size_t next = 0;
    while (done < total) {
        // Starts every cue due by now, including several at one frame. A cue at or after the total
        // length is not reached.
        for (; next < plan.size() && plan[next].start <= done; ++next) {
            auto* source = system->createSource();
            const bool music = plan[next].clip.ends_with("music");
            source->setGroup(music ? engine::sound::Group::Music : engine::sound::Group::Effects);
            source->setClip(&clips.at(plan[next].clip));
            source->setLoop(plan[next].loop);
            source->play();
        }
        // With cues at 0 and 1.5 s at 48000 Hz, the first stretch ends at frame 72000, where the
        // second source is created. The preceding loop leaves only later starts, so until is
        // always beyond done.
        const std::int64_t until = next < plan.size() ? std::min(total, plan[next].start) : total;
        // The cap of 1048576 frames bounds the size of one block; longer stretches take several
        // turns of the loop.
        const auto block =
            system->render(static_cast<int>(std::min<std::int64_t>(until - done, 1 << 20)));
        result.samples.insert(result.samples.end(), block.begin(), block.end());
        // Samples are interleaved stereo, two to a frame.
        done += static_cast<std::int64_t>(block.size() / 2);
    }
    return write(out, result) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int rate = 48000;
    // A negative mixSeconds means that no mix was asked for.
    double musicDb = 0.0, sfxDb = 0.0, mixSeconds = -1.0;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        double value = 0.0;
        if (a == "--list") {
            for (auto name : audio::kGameClipNames)
                std::printf("%.*s\n", int(name.size()), name.data());
            return 0;
        } else if ((a == "--rate" || a == "--musicvol" || a == "--sfxvol" || a == "--mix")) {
            // The increment consumes the value, so it is not taken for a clip or file name.
            // Options may stand before, between or after the names.
            if (!hasValue || !parseNumber(args[++i].c_str(), value)) return usage();
            if (a == "--rate") rate = static_cast<int>(value);
            if (a == "--musicvol") musicDb = value;
            if (a == "--sfxvol") sfxDb = value;
            if (a == "--mix") mixSeconds = value;
        } else {
            rest.push_back(a);
        }
    }
    if (rate < 8000 || rate > 192000) return usage();
    if (mixSeconds >= 0.0) {
        // A mix needs an output path and at least one cue, and lasts at most ten minutes.
        if (rest.size() < 2 || mixSeconds > 600.0) return usage();
        return mix(rate, mixSeconds, rest[0], {rest.begin() + 1, rest.end()}, musicDb, sfxDb);
    }
    if (rest.size() != 2) return usage();
    if (!isClipName(rest[0])) {
        std::fprintf(stderr, "clipwav: no clip named \"%s\" (see --list)\n", rest[0].c_str());
        return 2;
    }
    return write(rest[1], audio::synthesizeGameClip(rest[0], rate)) ? 0 : 1;
}
