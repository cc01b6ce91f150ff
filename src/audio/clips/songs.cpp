// The music: a chiptune band of four voices (pulse lead, triangle bass, a thin
// pulse arpeggio, noise drums) with a ping-pong echo on the lead. Every piece
// is a four-chord loop; only tempo, key and tune change between them.

#include "audio/clips/songs.h"

#include <sstream>

namespace audio {

namespace {

using synth::Part;
using synth::Song;
using synth::Voice;
using synth::Wave;

// The band.
const Voice kLead{.wave = Wave::Pulse,
                  .duty = 0.25f,
                  .attack = 0.006f,
                  .decay = 0.25f,
                  .sustain = 0.55f,
                  .release = 0.06f,
                  .vibratoHz = 5.5f,
                  .vibratoSemis = 0.12f,
                  .cutoffHz = 6000.0f};
const Voice kSoftLead{.wave = Wave::Pulse,
                      .duty = 0.5f,
                      .attack = 0.02f,
                      .decay = 0.5f,
                      .sustain = 0.6f,
                      .release = 0.15f,
                      .vibratoHz = 4.5f,
                      .vibratoSemis = 0.1f,
                      .cutoffHz = 2500.0f};
// Fields left at their defaults matter here: a cutoff of 0 leaves the filter open, a vibrato depth
// of 0 skips the pitch wobble, and the triangle oscillator ignores duty.
const Voice kBass{
    .wave = Wave::Triangle, .attack = 0.003f, .decay = 0.15f, .sustain = 0.7f, .release = 0.03f};
const Voice kArp{.wave = Wave::Pulse,
                 .duty = 0.125f,
                 .attack = 0.002f,
                 .decay = 0.07f,
                 .sustain = 0.0f,
                 .release = 0.03f,
                 .cutoffHz = 3500.0f};
// For the three drums only the waveform counts: renderDrum() has its own decays and fixed lengths
// (0.32 s kick, 0.22 s snare, 0.06 s hat), so setting envelope fields here would change nothing.
const Voice kKick{.wave = Wave::Kick};
const Voice kSnare{.wave = Wave::Snare};
const Voice kHat{.wave = Wave::Hat};

// "A2" -> "A3": the same note an octave up.
std::string octaveUp(std::string note) {
    // Bumps the last character only, so an accidental survives: "Bb1" becomes "Bb2". The note must
    // be non-empty and end in an octave digit below 9, since '9' + 1 is ':', which noteHz()
    // rejects.
    note.back() = static_cast<char>(note.back() + 1);
    return note;
}

// A bar of eighths bouncing between a root and its octave.
std::string octaves(const std::string& root) {
    std::ostringstream bar;
    // Four pairs make the eight steps: "A2" gives "A2 A3 A2 A3 A2 A3 A2 A3", plus a trailing
    // space.
    for (int i = 0; i < 4; ++i) bar << root << ' ' << octaveUp(root) << ' ';
    return bar.str();
}

// A bar of eighths on root and fifth, leaving a gap after each.
std::string rootFifth(const std::string& root, const std::string& fifth) {
    // The fifth carries its own octave, so it may lie below the root: "C3" and "G2" give "C3 . G2
    // . C3 . G2 .", eight steps.
    return root + " . " + fifth + " . " + root + " . " + fifth + " .";
}

// A bar of sixteenths rolling up and down a triad.
std::string arp(const std::string& a, const std::string& b, const std::string& c) {
    std::ostringstream bar;
    // The middle note comes twice in each group of four, so C5, E5, G5 roll as "C5 E5 G5 E5"; four
    // groups fill the sixteen steps.
    for (int i = 0; i < 4; ++i) bar << a << ' ' << b << ' ' << c << ' ' << b << ' ';
    return bar.str();
}

// Only intro() passes another voice; the other songs take the brighter kLead.
Part lead(std::vector<std::string> bars, const Voice& voice = kLead) {
    // The values are positional and must follow the order of Part's fields. The flag is true for
    // this part alone, the one that carries the echo.
    return {voice, 0.30f, 0.15f, true, std::move(bars)};
}
Part bass(std::vector<std::string> bars) {
    return {kBass, 0.50f, 0.0f, false, std::move(bars)};
}
Part arps(std::vector<std::string> bars) {
    return {kArp, 0.10f, -0.4f, false, std::move(bars)};
}
// The drum helpers take a single bar and wrap it in a one-element list, so one pattern serves the
// whole song, while bass and arps bring one bar per chord.
Part kick(std::string bar) {
    return {kKick, 0.55f, 0.0f, false, {std::move(bar)}};
}
Part snare(std::string bar) {
    return {kSnare, 0.22f, 0.1f, false, {std::move(bar)}};
}
Part hat(std::string bar) {
    return {kHat, 0.10f, -0.2f, false, {std::move(bar)}};
}

// Eight steps to the bar, two per beat, so the hits fall on all four beats.
const char* const kFourOnTheFloor = "x . x . x . x .";
// Hits on steps 3 and 7 of eight, which are beats 2 and 4.
const char* const kBackbeat = ". . x . . . x .";
// Sixteen steps, four per beat, with the second of each four left out.
const char* const kSixteenthHats = "x . x x x . x x x . x x x . x x";

// Twelve bars of four beats at 104 a minute last about 27.7 s. The four-chord bass and arps fit
// the lead three times, so the bar count must stay a multiple of four for the harmony to line up
// at the seam.
Song intro() {
    // The menu: calm, C major, no snare.
    return {"intromusic",
            104.0,
            12,
            {lead({"G4 - C5 - E5 - D5 C5", "E5 - - - C5 - A4 -", "A4 - C5 - F5 - E5 D5",
                   "D5 - - - - - . .", "G4 - C5 - E5 - G5 -", "A5 - G5 - E5 - C5 -",
                   "F5 - E5 - D5 - C5 -", "B4 - - - D5 - - -", "E5 - - - - - D5 E5",
                   "C5 - - - A4 - - -", "F5 - A5 - G5 - F5 -", "D5 - - - B4 - G4 -"},
                  kSoftLead),
             bass({rootFifth("C3", "G2"), rootFifth("A2", "E2"), rootFifth("F2", "C3"),
                   rootFifth("G2", "D3")}),
             arps({arp("C5", "E5", "G5"), arp("A4", "C5", "E5"), arp("F4", "A4", "C5"),
                   arp("G4", "B4", "D5")}),
             kick("x . . . x . . ."), hat(". . x . . . x . . . x . . . x .")},
            0.75,
            0.35f};
}

// Sixteen bars at 140 beats a minute last about 27.4 s, four passes of the chords A minor, F, C
// and G.
Song gameplay() {
    // The race: driving, A minor.
    return {"gameplaymusic",
            140.0,
            16,
            {lead({"E5 - C5 - A4 - C5 E5", "F5 - E5 - C5 - A4 -", "G4 - C5 - E5 - G5 -",
                   "F5 - E5 - D5 - - -", "E5 - C5 - A4 - C5 E5", "A5 - G5 - F5 - E5 -",
                   "E5 - D5 - C5 - E5 -", "D5 - - - B4 - - -", "A5 - G5 - E5 - G5 A5",
                   "C6 - A5 - F5 - A5 -", "G5 - E5 - C5 - E5 G5", "B5 - - - D6 - - -",
                   "C6 - B5 - A5 - E5 -", "F5 - A5 - C6 - A5 -", "G5 - E5 - G5 - C6 -",
                   "B5 - G5 - D5 - B4 -"}),
             bass({octaves("A2"), octaves("F2"), octaves("C3"), octaves("G2")}),
             arps({arp("A4", "C5", "E5"), arp("F4", "A4", "C5"), arp("C5", "E5", "G5"),
                   arp("G4", "B4", "D5")}),
             kick(kFourOnTheFloor), snare(kBackbeat), hat(kSixteenthHats)}};
}

// Sixteen bars at 160 beats a minute last 24 s. The D# of the closing B major chord leads back to
// the E that opens the next pass. The second arpeggio is C major written from its E, which keeps
// it close to the chords around it.
Song chase() {
    // The police on your tail: fast, E minor, ending each phrase on B major.
    return {"chasedmusic",
            160.0,
            16,
            {lead({"B4 . B4 . E5 - D5 -", "E5 - G5 - E5 - C5 -", "D5 . D5 . F#5 - A5 -",
                   "F#5 - - - D#5 - B4 -", "B4 . B4 . E5 - G5 -", "A5 - G5 - E5 - G5 -",
                   "F#5 - A5 - D6 - A5 -", "B5 - - - F#5 - D#5 -", "E6 - B5 - E6 - B5 -",
                   "E6 - C6 - G5 - C6 -", "D6 - A5 - F#5 - A5 -", "D#6 - - - B5 - - -",
                   "G5 - F#5 - E5 - B4 -", "C5 - E5 - G5 - C6 -", "A5 - F#5 - D5 - A4 -",
                   "B4 - D#5 - F#5 - B5 -"}),
             bass({octaves("E2"), octaves("C2"), octaves("D2"), octaves("B1")}),
             arps({arp("E5", "G5", "B5"), arp("E5", "G5", "C6"), arp("D5", "F#5", "A5"),
                   arp("D#5", "F#5", "B5")}),
             kick(kFourOnTheFloor), snare(kBackbeat), hat(kSixteenthHats)},
            0.75,
            0.25f};
}

// Twelve bars at 120 beats a minute last 24 s. The hat has eight steps where intro() writes
// sixteen, yet both land on the offbeats.
Song donuts() {
    // Playful and bouncy, F major.
    return {"donutsmusic",
            120.0,
            12,
            {lead({"C5 . F5 . A5 . F5 .", "D5 . F5 . A5 - G5 -", "F5 . D5 . Bb4 . D5 .",
                   "E5 - G5 - C6 - - -", "C5 . F5 . A5 . C6 .", "A5 . F5 . D5 - F5 -",
                   "D5 . F5 . Bb5 . A5 .", "G5 - E5 - C5 - - -", "A5 G5 F5 . C5 . F5 .",
                   "F5 E5 D5 . A4 . D5 .", "D5 C5 Bb4 . F4 . Bb4 .", "C5 . E5 . G5 . E5 ."}),
             bass({rootFifth("F2", "C3"), rootFifth("D2", "A2"), rootFifth("Bb1", "F2"),
                   rootFifth("C2", "G2")}),
             arps({arp("F4", "A4", "C5"), arp("D4", "F4", "A4"), arp("Bb4", "D5", "F5"),
                   arp("C5", "E5", "G5")}),
             kick("x . . . x . . ."), snare(kBackbeat), hat(". x . x . x . x")}};
}

// Sixteen bars at 150 beats a minute last 25.6 s, over D, B minor, G and A.
Song energy() {
    // Bright and upbeat, D major.
    return {"energymusic",
            150.0,
            16,
            {lead({"F#5 - A5 - D6 - A5 -", "B5 - A5 - F#5 - D5 -", "G5 - B5 - D6 - B5 -",
                   "C#6 - - - A5 - E5 -", "F#5 - A5 - D6 - E6 -", "F#6 - E6 - D6 - B5 -",
                   "D6 - B5 - G5 - B5 -", "A5 - - - - - . .", "A5 . A5 . F#5 - D5 -",
                   "B5 . B5 . F#5 - D5 -", "G5 . G5 . B5 - D6 -", "E6 - C#6 - A5 - E5 -",
                   "F#5 - E5 - D5 - F#5 -", "B5 - A5 - F#5 - A5 -", "B5 - D6 - G6 - D6 -",
                   "C#6 - E6 - A5 - C#6 -"}),
             bass({octaves("D2"), octaves("B1"), octaves("G2"), octaves("A2")}),
             arps({arp("D5", "F#5", "A5"), arp("B4", "D5", "F#5"), arp("G4", "B4", "D5"),
                   arp("A4", "C#5", "E5")}),
             kick(kFourOnTheFloor), snare(kBackbeat), hat(kSixteenthHats)}};
}

}  // namespace

// Builds all the songs afresh on each call. Check the order against kGameClipNames before
// rearranging it: collect() in clipset.cpp pairs finished clips with library slots by index, not
// by name.
std::vector<synth::Song> gameSongs() {
    return {intro(), gameplay(), chase(), donuts(), energy()};
}

}  // namespace audio
