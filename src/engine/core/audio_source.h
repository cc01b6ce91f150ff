#pragma once
// A playback source in the scene: holds a clip, plays, stops, loops.

#include <string>

#include "engine/core/component.h"

namespace engine {

namespace sound {
struct Clip;
class Source;
}  // namespace sound
class TypeRegistry;

class AudioSource : public Component {
  public:
    const sound::Clip* initialClip = nullptr;  // clip assigned in the scene
    bool initialLoop = false;                  // loop setting from the scene
    float volumeValue = 1;                     // linear 0..1
    std::string group = "effects";             // mixer group: "music" or "effects"
    bool playOnAwake = false;

    ~AudioSource() override;
    void awake() override;
    void onDestroy() override;

    void setClip(const sound::Clip* c);
    const sound::Clip* clip() const;
    void play();
    void stop();
    bool isPlaying() const;
    void setLoop(bool on);
    bool loop() const;
    // The source's gain, linear 0..1, and its playback rate (see sound::Source).
    void setVolume(float linear01);
    void setPitch(float rate);

  private:
    sound::Source* source_ = nullptr;
};

void registerAudioSourceType(TypeRegistry& types);

}  // namespace engine
