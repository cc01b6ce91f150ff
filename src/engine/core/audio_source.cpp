/*
 * Passes a component's sound settings to a source of the game's sound system, held from awake() to
 * onDestroy(). Before awake() the setters for clip, loop and volume write the fields that awake()
 * applies; afterwards they reach the source directly. Calls with nothing to store, such as play(),
 * do nothing without a source.
 */
#include "engine/core/audio_source.h"

#include "engine/core/game.h"
#include "engine/sound/sound.h"

namespace engine {

AudioSource::~AudioSource() = default;

void AudioSource::awake() {
    source_ = game().sound().createSource();
    // The group is applied once, here: changing the field later does not move the source. Any name
    // but "music" counts as effects.
    source_->setGroup(group == "music" ? sound::Group::Music : sound::Group::Effects);
    source_->setVolume(volumeValue);
    source_->setLoop(initialLoop);
    source_->setClip(initialClip);
    // Last, so that playback starts with group, volume and loop already set.
    if (playOnAwake && initialClip) source_->play();
}

void AudioSource::onDestroy() {
    if (source_) game().sound().destroySource(source_);
    source_ = nullptr;
}

void AudioSource::setClip(const sound::Clip* c) {
    if (source_)
        source_->setClip(c);
    else
        initialClip = c;
}
const sound::Clip* AudioSource::clip() const {
    return source_ ? source_->clip() : initialClip;
}
void AudioSource::play() {
    if (source_) source_->play();
}
void AudioSource::stop() {
    if (source_) source_->stop();
}
bool AudioSource::isPlaying() const {
    return source_ && source_->isPlaying();
}
void AudioSource::setLoop(bool on) {
    if (source_)
        source_->setLoop(on);
    else
        initialLoop = on;
}
bool AudioSource::loop() const {
    return source_ ? source_->loop() : initialLoop;
}
void AudioSource::setVolume(float linear01) {
    volumeValue = linear01;
    if (source_) source_->setVolume(linear01);
}
void AudioSource::setPitch(float rate) {
    // Unlike the volume, a rate set before awake() is not kept.
    if (source_) source_->setPitch(rate);
}

void registerAudioSourceType(TypeRegistry& types) {
    types.add<AudioSource>("AudioSource")
        .field("clip", &AudioSource::initialClip)
        .field("loop", &AudioSource::initialLoop)
        .field("volume", &AudioSource::volumeValue)
        .field("group", &AudioSource::group)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .wakeOrder(3);
}

}  // namespace engine
