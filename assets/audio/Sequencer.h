// A small sequencer: notes on a beat grid, played by a handful of synthesised
// instruments into a stereo mix with a shared reverb, as one turn of a loop.
#pragma once

#include <vector>

#include "assets/audio/Synth.h"

namespace murlo_assets {
namespace audio {

enum class Instrument {
    Pad, Bass, Lead, SawLead, Flute, Pluck, Bell, Organ, Choir,
    Kick, Snare, Hat, OpenHat, Tom, Taiko, Crash,
};

struct NoteEvent {
    double beat;       // start, in beats from the song's start
    double beats;      // held for this many beats (the release rings on)
    int midi;          // pitch; for drums, the tom's pitch or ignored
    float velocity;    // 0..1
    Instrument instrument;
    float pan;         // -1 left .. +1 right
};

struct Song {
    double bpm = 120;
    double lengthBeats = 0;  // one turn of the loop; what rings past it sounds over the start
    std::vector<NoteEvent> notes;
    std::uint64_t seed = 1;
};

// One note of an instrument, its release included, at unit-ish level.
Buffer RenderNote(Instrument instrument, double hz, double seconds, float velocity, Rng& rng);

// The whole song into two channels of exactly lengthBeats, levelled to the
// music's loudness (Levels.h). The game loops a track by starting it again,
// so the song is rendered as that loop: the releases and the room of its last
// bar ring on over its first, and neither end fades.
void RenderSong(const Song& song, Buffer* left, Buffer* right);

}  // namespace audio
}  // namespace murlo_assets
