#pragma once
// The sound interface the game codes against: clips, playback sources, the
// two-group mixer and the backends (silent for headless runs, offline for
// tests and tools, device for the player).

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::sound {

// A plain text line sink for diagnostics (the game's log passes a lambda).
using LogSink = std::function<void(const std::string&)>;

// A sample in [-1, 1] as a 16-bit value (rounded, clamped to full scale).
inline std::int16_t toPcm16(float v) {
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

// Where a clip's 16-bit samples come from when the clip keeps them packed:
// read a stretch at a time while the clip plays (so a long piece of music is
// never held whole). Immutable once made; read may run on the audio thread.
class ClipStream {
  public:
    virtual ~ClipStream() = default;
    // Frames in the clip.
    virtual std::int64_t frames() const = 0;
    // Frames per read: read() hands out whole blocks of this many frames (the
    // last one shorter).
    virtual int blockFrames() const = 0;
    // Block `block` (0-based) into out: blockFrames() * channels interleaved
    // values (fewer for the last block). Returns the frames written.
    virtual int readBlock(std::int64_t block, std::int16_t* out) const = 0;
};

// PCM clip: samples in [-1, 1], interleaved when it has two channels. Made as
// floats; a clip kept for a whole run is compacted to 16 bits, half the memory
// (the music of a game is tens of megabytes), inaudibly different, and may be
// packed further behind a ClipStream. A clip with none of the three is only
// timed: it plays silently for `length` frames (what a headless run needs).
struct Clip {
    std::string name;                      // the name scenes and the audio manager use
    int sampleRate = 48000;                // frames per second
    int channels = 2;                      // 1 (mono, played on both sides) or 2 (left, right)
    std::vector<float> samples;            // frames() * channels values (empty once compacted)
    std::vector<std::int16_t> pcm16 = {};  // the samples times 32767, once compacted
    std::shared_ptr<const ClipStream> stream = {};  // the 16-bit samples, packed, when set
    std::int64_t length = 0;                        // frames of a clip that is only timed
    // Its samples are still being made: a source told to play it starts when
    // they arrive (under the mix lock), rather than never.
    bool arriving = false;

    // Number of frames (one value per channel each).
    std::int64_t frames() const;
    // Whether the clip has samples to hear (not only a length).
    bool audible() const { return !samples.empty() || !pcm16.empty() || stream; }
    // Sample i (interleaved index) of a clip held as floats or 16 bits (not a stream).
    float sample(std::int64_t i) const {
        return samples.empty()
                   ? static_cast<float>(pcm16[static_cast<std::size_t>(i)]) * (1.0f / 32767.0f)
                   : samples[static_cast<std::size_t>(i)];
    }
    // Frames [from, from + count) as 16-bit interleaved values into out,
    // however the clip is held (a timed clip gives silence).
    void read16(std::int64_t from, std::int64_t count, std::int16_t* out) const;
    // Moves the float samples into pcm16 (rounded, clamped to [-1, 1]).
    void compact();
    // Length of one pass, in seconds.
    double seconds() const;
};

// Which mixer group a source feeds.
enum class Group { Music, Effects };

// One playback voice. Owned by its SoundSystem; the clip it holds must outlive
// its use by the source (clear it with setClip(nullptr) before freeing a clip).
class Source {
  public:
    virtual ~Source() = default;

    // Holds a new clip; a different clip stops playback, the same clip changes nothing.
    virtual void setClip(const Clip* clip) = 0;
    // The clip held, kept after playback stops (null if none was set).
    virtual const Clip* clip() const = 0;
    // Starts the held clip from its beginning, cutting off what was playing.
    virtual void play() = 0;
    // Stops playback; the clip stays held.
    virtual void stop() = 0;
    // True from play() until stop() or the end of a pass with loop off.
    virtual bool isPlaying() const = 0;
    // Looping is checked at the end of each pass: turning it off lets the current pass end.
    virtual void setLoop(bool loop) = 0;
    // Whether the source repeats its clip.
    virtual bool loop() const = 0;
    // Source gain, linear 0..1 (clamped).
    virtual void setVolume(float linear01) = 0;
    // Source gain, linear 0..1.
    virtual float volume() const = 0;
    // Playback rate, 1 as recorded: 2 plays an octave up and twice as fast
    // (clamped to 0.25..4). The engine's note follows the wheel so.
    virtual void setPitch(float rate) = 0;
    // Playback rate.
    virtual float pitch() const = 0;
    // Which mixer group the source feeds (Effects by default).
    virtual void setGroup(Group group) = 0;
    // The mixer group the source feeds.
    virtual Group group() const = 0;
    // Seconds into the current pass (0 when stopped).
    virtual double position() const = 0;
};

// The mixer's exposed parameters, in decibels: "musicvol" sets the Music group
// and "sfxvol" the Effects group. 0 dB is full level, -80 dB and below silent.
// Safe to read from the audio thread while the frame thread writes it.
class Mixer {
  public:
    static constexpr float kSilentDb = -80.0f;  // at or below: the group is muted
    static constexpr float kMaxDb = 20.0f;      // settings above are clamped to this

    // Sets a parameter; false for an unknown name or a NaN value.
    bool setFloat(const std::string& name, float dB);
    // Reads a parameter (clamped value as stored); false for an unknown name.
    bool getFloat(const std::string& name, float& dB) const;
    // A group's linear gain (0 when muted, 1 at 0 dB).
    float gain(Group group) const;

    // Linear gain for a level in decibels, with the mute floor applied.
    static float dbToGain(float dB);

  private:
    std::atomic<float> musicDb_{0.0f};
    std::atomic<float> sfxDb_{0.0f};
};

// A sound backend. Sources and the mixer are used from the frame thread.
class SoundSystem {
  public:
    virtual ~SoundSystem();

    // A new stopped source with no clip, owned by this system.
    virtual Source* createSource() = 0;
    // Frees a source made by createSource (null is ignored).
    virtual void destroySource(Source* source) = 0;
    // The two-group mixer all sources feed.
    virtual Mixer& mixer() = 0;
    // Called once per rendered frame from the frame thread with the real
    // (unscaled) frame time in seconds.
    virtual void update(double realSeconds) = 0;
    // True if this backend actually makes sound on an output device.
    virtual bool audible() const { return false; }
    // Runs fn while no source is being mixed: how a clip's samples may be
    // replaced once the clip is already handed to sources.
    virtual void exclusive(const std::function<void()>& fn) { fn(); }
    // Starts the output of a backend made to wait for it (see
    // DeviceSettings::openLater); the others are already playing.
    virtual void startOutput() {}
};

// Renders the mix into buffers on demand; time advances only by render().
class OfflineSoundSystem : public SoundSystem {
  public:
    // Mixes the next `frames` frames: interleaved stereo floats in [-1, 1]
    // (levels up to 0.8 pass unchanged; louder peaks are bent softly).
    virtual std::vector<float> render(int frames) = 0;
    // Output frames per second.
    virtual int sampleRate() const = 0;
};

// Headless runs: tracks play state and position, advanced by update(), without
// producing samples, so a non-looping clip still ends after its length.
std::unique_ptr<SoundSystem> makeSilentSoundSystem();

// Tests and tools: the same mixer the device uses, pulled by render().
std::unique_ptr<OfflineSoundSystem> makeOfflineSoundSystem(int sampleRate);

// Output device settings; defaults suit the game.
struct DeviceSettings {
    int sampleRate = 48000;   // requested frames per second (the device may pick another)
    int bufferFrames = 1024;  // requested callback size, frames
    // Open the device only at startOutput(): a window does once its first
    // frame is shown, so that frame does not wait for the sound server.
    // Until then sources move on in time as in the silent backend.
    bool openLater = false;
};

// Real output through the SDL audio device with our own mixing. Without a
// device (no sound server, device busy) it writes one line to `log` and
// returns the silent system, so the game starts and plays silently. With
// openLater the system is made at once and counts as audible; if the device
// then cannot be opened, the line is written and it plays on silently.
std::unique_ptr<SoundSystem> makeDeviceSoundSystem(const LogSink& log,
                                                   const DeviceSettings& settings = {});

}  // namespace engine::sound
