#include "audio/clips/effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "audio/clips/synth.h"

namespace audio::effects {

namespace {

using engine::sound::Clip;
using synth::framesIn;
using synth::Noise;
using synth::renderNote;
using synth::sineTurns;
using synth::StereoBuffer;
using synth::Voice;
using synth::Wave;

constexpr float kTwoPi = 6.28318530718f;

// The lengths, in seconds: a clip that is only timed needs nothing else.
constexpr double kClickSeconds = 0.04;
constexpr double kHitSeconds = 0.4;
constexpr double kBirdsSeconds = 4.0;
constexpr double kCarsSeconds = 6.0;
constexpr double kGotpowerSeconds = 0.6;
constexpr double kGotstarsSeconds = 1.0;
constexpr double kHarleyShortGap = 0.058, kHarleyLongGap = 0.09;  // s between firings
constexpr int kHarleyCycles = 16;
constexpr double kHarleySeconds = kHarleyCycles * (kHarleyShortGap + kHarleyLongGap);
constexpr double kPoliceSeconds = 2.0;
constexpr double kPowerstartSeconds = 1.2;
constexpr double kPowerupSeconds = 0.9;
constexpr double kScooterSeconds = 1.0;
constexpr double kTimeendingSeconds = 3.0;
constexpr double kThudSeconds = 0.35;
constexpr double kScrapeSeconds = 1.0;
constexpr double kCrashSeconds = 0.9;

// Runs a one-pole low-pass around a loop twice and keeps the second pass, so
// the filter's state at the end matches the start and the seam stays smooth.
void lowpassLoop(std::vector<float>& x, float cornerHz, int rate) {
    // The share of the remaining distance covered per frame: 90 Hz at 48000 Hz gives about 0.0117.
    // Deriving it from the rate keeps the corner at the same pitch at any rate.
    const float a = 1.0f - std::exp(-kTwoPi * cornerHz / rate);
    std::vector<float> y(x.size());
    float state = 0.0f;
    for (int pass = 0; pass < 2; ++pass) {
        // Both passes read the unfiltered x, which is why the output goes to y until the swap. The
        // second pass overwrites the first and starts from the state the first one ended with.
        for (std::size_t i = 0; i < x.size(); ++i) y[i] = state += a * (x[i] - state);
    }
    x.swap(y);
}

// A pitch glide from `fromHz` to `toHz` with a sine-bump envelope, for chirps and sweeps.
std::vector<float> glide(float fromHz, float toHz, double seconds, int rate, float warbleHz = 0,
                         float warbleDepth = 0) {
    std::vector<float> out(static_cast<std::size_t>(framesIn(seconds, rate)));
    const float n = static_cast<float>(out.size());
    // Multiplying by a constant factor makes the glide even in musical pitch. After n frames the
    // factors multiply to toHz / fromHz, so the last frame is at toHz.
    const float sweep = std::pow(toHz / fromHz, 1.0f / n);  // per-frame pitch factor
    float phase = 0.0f, hz = fromHz;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        hz *= sweep;
        // The warble swings the pitch around the glide without changing hz itself: a depth of 0.04
        // at 4000 Hz moves it between 3840 and 4160 Hz.
        phase += hz * (1.0f + warbleDepth * sineTurns(warbleHz * t)) / rate;
        // One subtraction is enough while the pitch stays below the sample rate, as each step is
        // then less than a turn.
        if (phase >= 1.0f) phase -= 1.0f;
        out[i] = sineTurns(phase) * sineTurns(0.5f * static_cast<float>(i) / n);  // 0 at both ends
    }
    return out;
}

}  // namespace

// A short 1800 Hz tick with a quieter hat on top, both from frame 0. Both are rendered into the
// same buffer, so each must be mixed in before the next is made.
Clip click(int rate) {
    StereoBuffer out(rate, framesIn(kClickSeconds, rate), false);
    std::vector<float> note;
    const Voice tick{
        .wave = Wave::Sine, .attack = 0.0005f, .decay = 0.006f, .sustain = 0.0f, .release = 0.004f};
    renderNote(tick, 1800.0f, 0.012, rate, note);
    out.addMono(0, note, 0.8f, 0.0f);
    renderNote({.wave = Wave::Hat}, 0.0f, 0.0, rate, note, 3);
    out.addMono(0, note, 0.5f, 0.0f);
    return std::move(out).toClip("click", 0.45f);
}

// Three layers struck together: a kick, a snare at about a third of its gain, and a dull 70 Hz
// body. The body's zero sustain lets it die away within its 0.15 s note.
Clip hit(int rate) {
    StereoBuffer out(rate, framesIn(kHitSeconds, rate), false);
    std::vector<float> note;
    renderNote({.wave = Wave::Kick}, 0.0f, 0.0, rate, note, 5);
    out.addMono(0, note, 1.0f, 0.0f);
    renderNote({.wave = Wave::Snare}, 0.0f, 0.0, rate, note, 6);
    out.addMono(0, note, 0.35f, 0.0f);
    const Voice body{.wave = Wave::Triangle,
                     .attack = 0.002f,
                     .decay = 0.08f,
                     .sustain = 0.0f,
                     .release = 0.05f,
                     .cutoffHz = 400.0f};
    renderNote(body, 70.0f, 0.15, rate, note);
    out.addMono(0, note, 0.6f, 0.0f);
    return std::move(out).toClip("hit", 0.6f);
}

Clip birds(int rate) {
    StereoBuffer out(rate, framesIn(kBirdsSeconds, rate), true);
    // The fixed seed gives the same song on every call at a given rate. Both birds draw from this
    // one sequence, so an added or removed draw changes every chirp after it.
    Noise random(7);
    // Two birds, one high on the left, one lower on the right, each singing
    // short phrases of chirps with pauses between them.
    struct Bird {
        float lowHz, highHz, pan;
        double firstPhrase;
    };
    for (const Bird& bird : {Bird{3200, 5200, -0.5f, 0.1}, Bird{2200, 3600, 0.45f, 1.3}}) {
        // The end is tested only between phrases, so a phrase begun just before 4 s can run past
        // it into the part that StereoBuffer has to handle.
        for (double t = bird.firstPhrase; t < kBirdsSeconds;) {
            // The draw is truncated: 2.7 gives 4 + 2 = 6 chirps.
            const int chirps = 4 + static_cast<int>(random.range(0.0f, 5.0f));
            for (int c = 0; c < chirps; ++c) {
                const double length = random.range(0.05f, 0.11f);
                const float from = random.range(bird.lowHz, bird.highHz);
                // Below 1 the chirp falls, above 1 it rises: from 4000 Hz it ends between 2800 and
                // 5600 Hz.
                const float to = from * random.range(0.7f, 1.4f);
                const auto chirp = glide(from, to, length, rate, 28.0f, 0.04f);
                out.addMono(framesIn(t, rate), chirp, random.range(0.5f, 1.0f), bird.pan);
                // Advancing by the chirp's own length plus a gap keeps one bird's chirps from
                // overlapping; the two birds may overlap each other.
                t += length + random.range(0.02f, 0.08f);
            }
            t += random.range(0.3f, 0.8f);
        }
    }
    return std::move(out).toClip("birds", 0.35f);
}

Clip cars(int rate) {
    StereoBuffer out(rate, framesIn(kCarsSeconds, rate), true);
    Noise random(11);
    // A low road rumble under everything.
    std::vector<float> bed(static_cast<std::size_t>(out.frames()));
    for (float& v : bed) v = random.next();
    // Two filters in a row cut the highs more steeply than one. They also leave the noise very
    // quiet, hence the gain of 2.5 when it is mixed in.
    lowpassLoop(bed, 90.0f, rate);
    lowpassLoop(bed, 180.0f, rate);
    out.addMono(0, bed, 2.5f, 0.0f);
    // Cars passing left to right: an engine note falling in pitch as it goes
    // by, with tyre hiss, loudest in the middle of the pass.
    struct Pass {
        double start, length;
        float engineHz, direction;
    };
    // The passes overlap slightly: the first ends at 2.9 s and the second starts at 2.2 s. The
    // third runs to 6.9 s, past the 6 s length. Direction 1 moves left to right, -1 right to left.
    for (const Pass& car :
         {Pass{0.3, 2.6, 95, 1}, Pass{2.2, 2.2, 120, -1}, Pass{4.1, 2.8, 80, 1}}) {
        const auto n = static_cast<std::size_t>(framesIn(car.length, rate));
        std::vector<float> left(n), right(n);
        float phase = 0.0f, hiss = 0.0f, tone = 0.0f, level = 0.0f, hz = 0.0f, pan = 0.5f;
        for (std::size_t i = 0; i < n; ++i) {
            // Level, pitch and place change slowly: update them every 32 frames.
            if (i % 32 == 0) {
                const float u = static_cast<float>(i) / static_cast<float>(n);  // through the pass
                // Maps the pass to -3 through 3, with 0 as the moment the car is nearest.
                const float x = (u - 0.5f) * 6.0f;
                // The bell curve is still about 0.011 at x = -3 and 3; the half sine brings it
                // down to 0 so that the pass starts and ends without a click.
                level = std::exp(-x * x * 0.5f) * sineTurns(0.5f * u);
                // For 95 Hz the note goes from about 99.7 Hz down to 90.3 Hz, changing fastest at
                // the middle.
                hz = car.engineHz * (1.0f - 0.05f * std::tanh(x));        // the Doppler drop
                pan = 0.5f + 0.4f * car.direction * std::tanh(x * 0.6f);  // 0 left, 1 right
            }
            phase += hz / rate;
            if (phase >= 1.0f) phase -= 1.0f;
            // A sawtooth from -1 to 1, softened by a one-pole filter; the next line does the same
            // to the noise.
            tone += 0.08f * ((2.0f * phase - 1.0f) - tone);
            hiss += 0.3f * (random.next() - hiss);
            const float v = level * (0.8f * tone + 0.25f * hiss);
            // The two shares add up to v, so the car moves across without a change in the summed
            // level.
            left[i] = v * (1.0f - pan);
            right[i] = v * pan;
        }
        const auto start = framesIn(car.start, rate);
        // The moving pan is already in the samples, and addMono takes one pan for a whole buffer,
        // so each side goes in hard left or hard right.
        out.addMono(start, left, 1.0f, -1.0f);
        out.addMono(start, right, 1.0f, 1.0f);
    }
    return std::move(out).toClip("cars", 0.4f);
}

Clip gotpower(int rate) {
    StereoBuffer out(rate, framesIn(kGotpowerSeconds, rate), false);
    std::vector<float> note;
    const Voice blip{.wave = Wave::Pulse,
                     .duty = 0.5f,
                     .attack = 0.002f,
                     .decay = 0.05f,
                     .sustain = 0.4f,
                     .release = 0.04f,
                     .cutoffHz = 5000.0f};
    const char* const tune[] = {"C5", "E5", "G5", "C6", "E6", "G6"};
    for (int i = 0; i < 6; ++i) {
        // Each note is held for 45 ms and the next starts after 50 ms, which keeps the rising run
        // crisp. Even notes sit left and odd ones right.
        renderNote(blip, synth::noteHz(tune[i]), 0.045, rate, note);
        out.addMono(framesIn(0.05 * i, rate), note, 1.0f, i % 2 ? 0.3f : -0.3f);
    }
    return std::move(out).toClip("gotpower", 0.5f);
}

Clip gotstars(int rate) {
    StereoBuffer out(rate, framesIn(kGotstarsSeconds, rate), false);
    std::vector<float> note;
    const Voice bell{
        .wave = Wave::Triangle, .attack = 0.001f, .decay = 0.12f, .sustain = 0.0f, .release = 0.1f};
    const char* const tune[] = {"B5", "E6", "G#6", "B6", "E7"};
    for (int i = 0; i < 5; ++i) {
        // Notes start 55 ms apart but are held for 0.35 s, so they ring over one another. The last
        // starts at 0.22 s, which leaves room for it within the 1 s clip.
        renderNote(bell, synth::noteHz(tune[i]), 0.35, rate, note);
        out.addMono(framesIn(0.055 * i, rate), note, 1.0f, i % 2 ? 0.4f : -0.4f);
    }
    return std::move(out).toClip("gotstars", 0.5f);
}

Clip harley(int rate) {
    // A V-twin's uneven beat: fire, short gap, fire, long gap; 16 such cycles
    // make the loop, so it repeats on the beat.
    const double shortGap = kHarleyShortGap, longGap = kHarleyLongGap, cycles = kHarleyCycles;
    StereoBuffer out(rate, framesIn(kHarleySeconds, rate), true);
    Noise random(13);
    // At 0.12 s a thump outlasts both gaps, so neighbours overlap. The last starts at 2.278 s and
    // runs 0.03 s past the loop's end.
    const auto thumpFrames = static_cast<std::size_t>(framesIn(0.12, rate));
    std::vector<float> thump(thumpFrames);
    double t = 0.0;
    for (int fire = 0; fire < 2 * cycles; ++fire) {
        // A pitch kick that settles in ~10 ms under a 35 ms decay.
        const float kickStep = std::exp(-1.0f / (0.01f * rate));
        const float decayStep = std::exp(-1.0f / (0.035f * rate));
        float phase = 0.0f, grit = 0.0f, kick = 0.6f, decay = 1.0f;
        const float hz = random.range(44.0f, 50.0f);
        for (std::size_t i = 0; i < thumpFrames; ++i) {
            // The kick starts the pitch at 1.6 times hz and lets it settle: 47 Hz begins near 75
            // Hz.
            phase += hz * (1.0f + kick) / rate;
            if (phase >= 1.0f) phase -= 1.0f;
            kick *= kickStep;
            grit += 0.15f * (random.next() - grit);
            // The exponential decay alone would leave about 3% at the cut after 0.12 s, an audible
            // edge; the linear fade takes it to almost 0.
            const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(thumpFrames);
            thump[i] = (sineTurns(phase) + 0.8f * grit) * decay * fade;
            decay *= decayStep;
        }
        out.addMono(framesIn(t, rate), thump, fire % 2 ? 0.8f : 1.0f, 0.0f);
        // Firings fall at 0, 0.058, 0.148, 0.206 s and so on: an even one is followed by the short
        // gap, an odd, softer one by the long gap.
        t += fire % 2 ? longGap : shortGap;
    }
    return std::move(out).toClip("harley", 0.5f);
}

Clip police(int rate) {
    // Hi-lo, half a second each. Both tones fit a whole number of cycles into
    // their half second (220 and 293), so each starts at phase 0 and the
    // switch and the loop seam are smooth.
    const auto half = framesIn(0.5, rate);
    const auto n = 4 * half;
    std::vector<float> tone(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t segment = i / half, k = i % half;
        // Cycles per half second, so 293 is a 586 Hz tone and 220 a 440 Hz one.
        const std::int64_t cycles = segment % 2 == 0 ? 293 : 220;
        // Taking the remainder in integers keeps the phase exact over the whole segment. At 48000
        // Hz, half is 24000, and frame 100 of the high tone gives 29300 % 24000 = 5300, or about
        // 0.22 of a turn.
        const float phase = static_cast<float>((cycles * k) % half) / static_cast<float>(half);
        const float square = phase < 0.5f ? 1.0f : -1.0f;
        tone[static_cast<std::size_t>(i)] = 0.6f * (2.0f * phase - 1.0f) + 0.4f * square;
    }
    // Softens the hard edges of the saw and square mix; both passes go around the loop to keep its
    // seam.
    lowpassLoop(tone, 2200.0f, rate);
    lowpassLoop(tone, 3500.0f, rate);
    StereoBuffer out(rate, framesIn(kPoliceSeconds, rate), true);
    out.addMono(0, tone, 1.0f, 0.0f);
    return std::move(out).toClip("police", 0.4f);
}

Clip powerstart(int rate) {
    StereoBuffer out(rate, framesIn(kPowerstartSeconds, rate), false);
    Noise random(17);
    const auto n = static_cast<std::size_t>(out.frames());
    std::vector<float> sweep(n);
    // The pitch climbs from 150 Hz to 1200 Hz by the last frame, evenly in octaves.
    const float rise = std::pow(8.0f, 1.0f / static_cast<float>(n));  // three octaves up
    float phase = 0.0f, whoosh = 0.0f, hz = 150.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(n);
        // The pulse narrows from half a cycle to about 0.12 of one, which thins the tone as it
        // rises.
        const float duty = 0.5f - 0.38f * u;
        phase += hz / rate;
        if (phase >= 1.0f) phase -= 1.0f;
        hz *= rise;
        // The coefficient grows from 0.02 to 0.32, so the noise opens from a dull rumble to a
        // bright rush.
        whoosh += (0.02f + 0.3f * u) * (random.next() - whoosh);
        // Rises over the first quarter to a peak of 0.5625 x 1.6 = 0.9, then falls away as a
        // square and reaches almost 0 at the end, where a one-shot must not click.
        const float level = std::min(1.0f, 4.0f * u) * (1.0f - u) * (1.0f - u) * 1.6f;
        sweep[i] = level * ((phase < duty ? 0.7f : -0.7f) + 0.6f * whoosh);
    }
    lowpassLoop(sweep, 4000.0f, rate);  // a one-shot, but the gentle smoothing is the same
    out.addMono(0, sweep, 1.0f, 0.0f);
    return std::move(out).toClip("powerstart", 0.5f);
}

Clip powerup(int rate) {
    StereoBuffer out(rate, framesIn(kPowerupSeconds, rate), false);
    std::vector<float> note;
    const Voice chime{
        .wave = Wave::Sine, .attack = 0.002f, .decay = 0.25f, .sustain = 0.0f, .release = 0.1f};
    const Voice shine{
        .wave = Wave::Triangle, .attack = 0.002f, .decay = 0.1f, .sustain = 0.0f, .release = 0.06f};
    const float tune[] = {synth::noteHz("G5"), synth::noteHz("C6")};
    for (int i = 0; i < 2; ++i) {
        // The second note starts at 0.11 s while the first still rings. Each is a chime with a
        // quieter, shorter triangle an octave above, placed at the same pan so that the pair is
        // heard as one sound.
        const auto start = framesIn(0.11 * i, rate);
        renderNote(chime, tune[i], 0.5, rate, note);
        out.addMono(start, note, 1.0f, i ? 0.2f : -0.2f);
        renderNote(shine, 2.0f * tune[i], 0.2, rate, note);
        out.addMono(start, note, 0.35f, i ? 0.2f : -0.2f);
    }
    return std::move(out).toClip("powerup", 0.5f);
}

Clip scooter(int rate) {
    // A small two-stroke's buzz: harmonics of 66 Hz, pulsed by the firing and
    // wavering at 11 Hz. Every frequency is a whole number of Hz, so one second
    // holds whole cycles of all of them and the loop is seamless at any rate.
    const auto n = static_cast<std::size_t>(rate);
    std::vector<float> hum(n, 0.0f);
    const std::int64_t base = 66;
    for (std::int64_t h = 1; h <= 14; ++h) {
        // Higher harmonics get weaker and even ones are held to 0.6, as in 0.6 / 2^0.9, about
        // 0.32, for the second.
        const float amp = (h % 2 ? 1.0f : 0.6f) / std::pow(static_cast<float>(h), 0.9f);
        for (std::size_t i = 0; i < n; ++i) {
            // Reducing in integers before the conversion keeps the float small and exact. For h =
            // 14 at 48000 Hz, frame 100 gives 92400 % 48000 = 44400, or 0.925 of a turn.
            const auto turns = static_cast<float>((h * base * static_cast<std::int64_t>(i)) % rate);
            hum[i] += amp * sineTurns(turns / static_cast<float>(rate));
        }
    }
    Noise random(19);
    std::vector<float> rasp(n);
    for (float& v : rasp) v = random.next();
    lowpassLoop(rasp, 1200.0f, rate);
    for (std::size_t i = 0; i < n; ++i) {
        const auto at = static_cast<std::int64_t>(i);
        // Runs from 0 to 1 at the 66 Hz base, so the rasp comes in bursts locked to the hum. The
        // waver below scales both between 0.88 and 1.12.
        const float firing = 0.5f + 0.5f * sineTurns(static_cast<float>((base * at) % rate) / rate);
        const float waver = 1.0f + 0.12f * sineTurns(static_cast<float>((11 * at) % rate) / rate);
        hum[i] = waver * (hum[i] + 0.9f * firing * rasp[i]);
    }
    // Filtering comes after the modulation, so it also softens what the pulsing added.
    lowpassLoop(hum, 2500.0f, rate);
    StereoBuffer out(rate, framesIn(kScooterSeconds, rate), true);
    out.addMono(0, hum, 1.0f, 0.0f);
    return std::move(out).toClip("scooter", 0.3f);
}

Clip timeending(int rate) {
    StereoBuffer out(rate, framesIn(kTimeendingSeconds, rate), false);
    std::vector<float> note;
    const Voice beep{.wave = Wave::Pulse,
                     .duty = 0.5f,
                     .attack = 0.002f,
                     .decay = 0.2f,
                     .sustain = 0.8f,
                     .release = 0.015f,
                     .cutoffHz = 4000.0f};
    // Six double beeps, half a second apart, each a semitone above the last.
    for (int i = 0; i < 6; ++i) {
        // Twelve semitones double the pitch: the beeps go from 880 Hz to about 1175 Hz at i = 5.
        const float hz = 880.0f * std::exp2(static_cast<float>(i) / 12.0f);
        for (int j = 0; j < 2; ++j) {
            renderNote(beep, hz, 0.07, rate, note);
            // Beeps start at 0, 0.13, 0.5, 0.63 s and so on; the last, at 2.63 s, is over before
            // the 3 s end.
            out.addMono(framesIn(0.5 * i + 0.13 * j, rate), note, 1.0f, 0.0f);
        }
    }
    return std::move(out).toClip("timeending", 0.45f);
}

Clip thud(int rate) {
    // A landing: a low, short thump with a dull knock of the chassis in it.
    StereoBuffer out(rate, framesIn(kThudSeconds, rate), false);
    std::vector<float> note;
    renderNote({.wave = Wave::Kick}, 0.0f, 0.0, rate, note, 11);
    out.addMono(0, note, 1.0f, 0.0f);
    const Voice knock{.wave = Wave::Triangle,
                      .attack = 0.001f,
                      .decay = 0.05f,
                      .sustain = 0.0f,
                      .release = 0.04f,
                      .cutoffHz = 600.0f};
    renderNote(knock, 110.0f, 0.06, rate, note);
    out.addMono(0, note, 0.5f, 0.0f);
    return std::move(out).toClip("thud", 0.7f);
}

Clip scrape(int rate) {
    // Metal dragged over asphalt: band-limited noise with a grinding flutter,
    // a seamless one-second loop (whole cycles of every frequency in it).
    const auto n = static_cast<std::size_t>(rate);
    Noise random(23);
    std::vector<float> grit(n);
    for (float& v : grit) v = random.next();
    std::vector<float> low = grit;
    lowpassLoop(low, 3500.0f, rate);
    std::vector<float> lower = grit;
    lowpassLoop(lower, 700.0f, rate);
    for (std::size_t i = 0; i < n; ++i) {
        const auto at = static_cast<std::int64_t>(i);
        const float flutter = 0.7f + 0.3f * sineTurns(static_cast<float>((23 * at) % rate) / rate);
        grit[i] = flutter * (low[i] - lower[i]);  // the band between 700 Hz and 3.5 kHz
    }
    StereoBuffer out(rate, framesIn(kScrapeSeconds, rate), true);
    out.addMono(0, grit, 1.0f, 0.0f);
    return std::move(out).toClip("scrape", 0.4f);
}

Clip crash(int rate) {
    // A fall: the hit of the body, a burst of noise for the scooter sliding and
    // two clanks of metal that ring down.
    StereoBuffer out(rate, framesIn(kCrashSeconds, rate), false);
    std::vector<float> note;
    renderNote({.wave = Wave::Kick}, 0.0f, 0.0, rate, note, 13);
    out.addMono(0, note, 1.0f, 0.0f);
    renderNote({.wave = Wave::Snare}, 0.0f, 0.0, rate, note, 17);
    out.addMono(0, note, 0.6f, -0.1f);
    Noise random(29);
    std::vector<float> slide(static_cast<std::size_t>(framesIn(0.6, rate)));
    for (std::size_t i = 0; i < slide.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(slide.size());
        slide[i] = random.next() * (1.0f - t) * (1.0f - t);
    }
    lowpassLoop(slide, 2500.0f, rate);
    out.addMono(framesIn(0.05, rate), slide, 0.45f, 0.1f);
    const Voice clank{.wave = Wave::Pulse,
                      .duty = 0.3f,
                      .attack = 0.001f,
                      .decay = 0.12f,
                      .sustain = 0.0f,
                      .release = 0.1f,
                      .cutoffHz = 3000.0f};
    for (int i = 0; i < 2; ++i) {
        renderNote(clank, i ? 523.0f : 740.0f, 0.05, rate, note);
        out.addMono(framesIn(0.02 + 0.17 * i, rate), note, 0.35f, i ? 0.3f : -0.3f);
    }
    return std::move(out).toClip("crash", 0.8f);
}

const std::array<Effect, 15> kEffects = {{
    {"click", kClickSeconds, click},
    {"hit", kHitSeconds, hit},
    {"birds", kBirdsSeconds, birds},
    {"cars", kCarsSeconds, cars},
    {"gotpower", kGotpowerSeconds, gotpower},
    {"gotstars", kGotstarsSeconds, gotstars},
    {"harley", kHarleySeconds, harley},
    {"police", kPoliceSeconds, police},
    {"powerstart", kPowerstartSeconds, powerstart},
    {"powerup", kPowerupSeconds, powerup},
    {"scooter", kScooterSeconds, scooter},
    {"timeending", kTimeendingSeconds, timeending},
    {"thud", kThudSeconds, thud},
    {"scrape", kScrapeSeconds, scrape},
    {"crash", kCrashSeconds, crash},
}};

}  // namespace audio::effects
