/*
 * Turns a track path into the notes of a looping piece. ComposeTrack looks the path up in the
 * table built by Plans() and hands the plan to a Composer, which walks the sections chord by
 * chord, four beats to a chord, and appends accompaniment and melody events to the Song. One
 * random stream, seeded from the path, picks rhythms and contours, while the last melody pitch and
 * the stored bars of each theme carry over from bar to bar, so the order of calls shapes the tune.
 * MusicTracks and DescribeTrack read the same table without composing anything.
 */
#include "assets/audio/MusicTracks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "assets/audio/SoundEffects.h"

namespace murlo_assets {
namespace audio {

namespace {

enum class Q { Maj, Min, Dim, Sus2 };
// The root counts semitones, not scale steps, and is added to the plan's tonic: root 8 over tonic
// 62 is MIDI 70, a B flat.
struct Chord { int root; Q q; };  // root in semitones above the tonic

enum class BassStyle { Whole, Half, Pulse8, Gallop, Walk, Heartbeat, Drone };
enum class DrumStyle { None, Shaker, Soft, Rock, Drive, Tribal, Heart };
enum class ArpStyle { None, Up8, Broken, Ostinato16 };
// Selects the pool of one-bar melody rhythms in Rhythms(); Driving also changes the closing bars
// from two half notes to 1, 1, 2 beats.
enum class Rhythm { Calm, Moving, Driving };

// A section needs at least one chord, because Compose reads chords[0] of the following section,
// and of the first one at the loop point. The first section in plan order that carries a theme
// number defines that theme's tune; later ones reuse it.
struct Section {
    const char* name;
    int theme;  // melody theme; 0 = no melody; a repeated theme repeats its tune
    std::vector<Chord> chords;  // one per bar
    BassStyle bass;
    DrumStyle drums;
    ArpStyle arp;
    bool pad;
};

// The table in Plans() fills this by position, so a field added or moved here has to be added or
// moved in every row as well. The strings are literals and can be pointed to for the whole run.
struct Plan {
    const char* path;
    const char* key;   // for the description
    const char* mood;
    double bpm;
    // The other registers hang on this note too: the melody stays between 5 below and 14 above it,
    // and pad and arpeggio sit around the octave below. The bass is folded into its own range
    // instead.
    int tonic;         // MIDI note of the key's tonic in the melody's octave
    std::vector<int> scale;
    Instrument lead, arp, pad;
    Rhythm rhythm;
    float arpVelocity;
    bool flatSecond;   // the ostinato leans on the flat second: dread
    std::vector<Section> sections;
    // Not enforced while composing: these bounds are only passed on through MusicTracks(). The
    // real length follows from the bar count and the tempo.
    double minSeconds, maxSeconds;
};

// Scales are semitones above the tonic and steer only the melody's weak notes; strong notes take
// chord tones, which may lie outside the scale. The major chord on 10 over kHarmonic is such a
// case, as its root is not in the scale. Plans() copies the tables on its first call, so that call
// must come after these globals are constructed.
const std::vector<int> kMinor = {0, 2, 3, 5, 7, 8, 10};
const std::vector<int> kHarmonic = {0, 2, 3, 5, 7, 8, 11};
const std::vector<int> kPhrygian = {0, 1, 3, 5, 7, 8, 10};
const std::vector<int> kMajor = {0, 2, 4, 5, 7, 9, 11};
const std::vector<int> kDoubleHarmonicMinor = {0, 1, 3, 5, 7, 8, 11};

// Shorthand that keeps the chord table readable, one call per bar.
constexpr Chord C(int root, Q q) { return {root, q}; }

// Built once, on the first call, and never changed afterwards, so pointers and references to its
// plans stay valid; FindPlan and Composer rely on that.
const std::vector<Plan>& Plans() {
    using I = Instrument;
    using B = BassStyle;
    using D = DrumStyle;
    using A = ArpStyle;
    // Chords are written as degrees above the tonic: 0 i, 3 III, 5 iv, 7 v/V,
    // 8 VI, 10 VII, 1 the flat II. The last chord of each track is its tonic,
    // and its last bar leads into its first (the next chord of the last bar).
    static const std::vector<Plan> plans = {
        {"sounds/Murlo_title.mp3", "D minor", "mysterious, inviting", 88, 62, kHarmonic, I::Lead, I::Bell, I::Pad,
         Rhythm::Calm, 0.5f, false,
         {{"intro", 0, {C(0, Q::Min), C(8, Q::Maj)}, B::Whole, D::None, A::Broken, true},
          {"A", 1, {C(0, Q::Min), C(8, Q::Maj), C(3, Q::Maj), C(10, Q::Maj),
                    C(0, Q::Min), C(8, Q::Maj), C(5, Q::Min), C(7, Q::Maj)}, B::Half, D::Soft, A::Broken, true},
          {"B", 2, {C(5, Q::Min), C(0, Q::Min), C(8, Q::Maj), C(7, Q::Maj)}, B::Pulse8, D::Rock, A::Broken, true},
          {"A'", 1, {C(0, Q::Min), C(8, Q::Maj), C(5, Q::Min), C(7, Q::Maj), C(0, Q::Min)}, B::Half, D::Soft,
           A::Broken, true}},
         40, 65},
        {"sounds/MOT_1.mp3", "A minor", "wandering, curious", 96, 69, kHarmonic, I::Flute, I::Pluck, I::Pad,
         Rhythm::Moving, 0.55f, false,
         {{"intro", 0, {C(0, Q::Min), C(8, Q::Maj)}, B::Whole, D::None, A::Up8, true},
          {"A", 1, {C(0, Q::Min), C(8, Q::Maj), C(3, Q::Maj), C(10, Q::Maj),
                    C(0, Q::Min), C(8, Q::Maj), C(10, Q::Maj), C(0, Q::Min)}, B::Half, D::Soft, A::Up8, true},
          {"B", 2, {C(5, Q::Min), C(0, Q::Min), C(8, Q::Maj), C(7, Q::Maj)}, B::Half, D::Soft, A::Up8, true},
          {"A'", 1, {C(0, Q::Min), C(8, Q::Maj), C(5, Q::Min), C(7, Q::Maj), C(0, Q::Min)}, B::Half, D::Soft,
           A::Up8, true}},
         40, 65},
        {"sounds/MOT_2.mp3", "E minor", "watchful", 100, 64, kHarmonic, I::Lead, I::Pluck, I::Pad, Rhythm::Moving,
         0.55f, false,
         {{"intro", 0, {C(0, Q::Min), C(8, Q::Maj)}, B::Whole, D::Shaker, A::Broken, true},
          {"A", 1, {C(0, Q::Min), C(8, Q::Maj), C(5, Q::Min), C(7, Q::Maj),
                    C(0, Q::Min), C(8, Q::Maj), C(5, Q::Min), C(7, Q::Maj)}, B::Walk, D::Soft, A::Broken, true},
          {"B", 2, {C(8, Q::Maj), C(10, Q::Maj), C(7, Q::Min), C(0, Q::Min),
                    C(5, Q::Min), C(0, Q::Min), C(8, Q::Maj), C(7, Q::Maj)}, B::Walk, D::Rock, A::Broken, true},
          {"A'", 1, {C(0, Q::Min), C(8, Q::Maj), C(5, Q::Min), C(7, Q::Maj), C(0, Q::Min)}, B::Walk, D::Soft,
           A::Broken, true}},
         40, 65},
        {"sounds/MOT_3.mp3", "C harmonic minor", "uneasy, pressing", 104, 60, kHarmonic, I::SawLead, I::Pluck,
         I::Pad, Rhythm::Moving, 0.5f, false,
         {{"intro", 0, {C(0, Q::Min), C(8, Q::Maj)}, B::Pulse8, D::None, A::Ostinato16, false},
          {"A", 1, {C(0, Q::Min), C(8, Q::Maj), C(5, Q::Min), C(7, Q::Maj),
                    C(0, Q::Min), C(8, Q::Maj), C(5, Q::Min), C(7, Q::Maj)}, B::Pulse8, D::Rock, A::Ostinato16, true},
          {"B", 2, {C(8, Q::Maj), C(3, Q::Maj), C(5, Q::Min), C(7, Q::Maj),
                    C(8, Q::Maj), C(5, Q::Min), C(2, Q::Dim), C(7, Q::Maj)}, B::Pulse8, D::Rock, A::Ostinato16, true},
          {"A'", 1, {C(0, Q::Min), C(8, Q::Maj), C(5, Q::Min), C(7, Q::Maj), C(0, Q::Min)}, B::Pulse8, D::Rock,
           A::Ostinato16, true}},
         40, 65},
        {"sounds/MOT_4.mp3", "F# phrygian", "dark, ritual", 108, 66, kPhrygian, I::Organ, I::Pluck, I::Pad,
         Rhythm::Moving, 0.5f, true,
         {{"intro", 0, {C(0, Q::Min), C(1, Q::Maj)}, B::Drone, D::Tribal, A::Ostinato16, true},
          {"A", 1, {C(0, Q::Min), C(1, Q::Maj), C(0, Q::Min), C(10, Q::Min),
                    C(0, Q::Min), C(1, Q::Maj), C(0, Q::Min), C(10, Q::Min)}, B::Drone, D::Tribal, A::Ostinato16, true},
          {"B", 2, {C(8, Q::Maj), C(1, Q::Maj), C(5, Q::Min), C(7, Q::Dim),
                    C(8, Q::Maj), C(1, Q::Maj), C(10, Q::Min), C(1, Q::Maj)}, B::Pulse8, D::Tribal, A::Ostinato16, true},
          {"A'", 1, {C(0, Q::Min), C(1, Q::Maj), C(10, Q::Min), C(1, Q::Maj), C(0, Q::Min)}, B::Drone, D::Tribal,
           A::Ostinato16, true}},
         40, 65},
        {"sounds/MOT_5.mp3", "B phrygian", "dread, a heartbeat in the walls", 112, 59, kPhrygian, I::Choir, I::Pluck,
         I::Pad, Rhythm::Calm, 0.5f, true,
         {{"intro", 0, {C(0, Q::Min), C(1, Q::Maj)}, B::Heartbeat, D::Heart, A::Ostinato16, false},
          {"A", 1, {C(0, Q::Min), C(1, Q::Maj), C(0, Q::Min), C(6, Q::Maj),
                    C(0, Q::Min), C(1, Q::Maj), C(0, Q::Min), C(6, Q::Maj)}, B::Heartbeat, D::Heart, A::Ostinato16, true},
          {"B", 2, {C(8, Q::Maj), C(1, Q::Maj), C(10, Q::Min), C(7, Q::Dim),
                    C(8, Q::Maj), C(1, Q::Maj), C(6, Q::Maj), C(7, Q::Dim)}, B::Pulse8, D::Tribal, A::Ostinato16, true},
          {"A'", 1, {C(0, Q::Min), C(1, Q::Maj), C(6, Q::Maj), C(1, Q::Maj), C(0, Q::Min)}, B::Heartbeat, D::Heart,
           A::Ostinato16, true}},
         40, 65},
        {"sounds/Ancient_MurderLp.mp3", "D harmonic minor", "driving, hungry", 144, 62, kHarmonic, I::SawLead,
         I::Pluck, I::Pad, Rhythm::Driving, 0.55f, false,
         {{"intro", 0, {C(0, Q::Min), C(0, Q::Min)}, B::Pulse8, D::Drive, A::Ostinato16, false},
          {"A", 1, {C(0, Q::Min), C(8, Q::Maj), C(10, Q::Maj), C(7, Q::Maj),
                    C(0, Q::Min), C(8, Q::Maj), C(10, Q::Maj), C(7, Q::Maj)}, B::Pulse8, D::Drive, A::Ostinato16, true},
          {"B", 2, {C(5, Q::Min), C(0, Q::Min), C(8, Q::Maj), C(7, Q::Maj),
                    C(5, Q::Min), C(0, Q::Min), C(1, Q::Maj), C(7, Q::Maj)}, B::Pulse8, D::Drive, A::Ostinato16, true},
          {"A'", 1, {C(0, Q::Min), C(8, Q::Maj), C(10, Q::Maj), C(7, Q::Maj), C(0, Q::Min)}, B::Pulse8, D::Drive,
           A::Ostinato16, true}},
         30, 60},
        {"sounds/Ancient_OrderLp.mp3", "G harmonic minor", "a charge, galloping", 152, 67, kHarmonic, I::Lead,
         I::Pluck, I::Organ, Rhythm::Driving, 0.5f, false,
         {{"intro", 0, {C(0, Q::Min), C(0, Q::Min)}, B::Gallop, D::Drive, A::None, false},
          {"A", 1, {C(0, Q::Min), C(8, Q::Maj), C(5, Q::Min), C(7, Q::Maj),
                    C(0, Q::Min), C(8, Q::Maj), C(5, Q::Min), C(7, Q::Maj)}, B::Gallop, D::Drive, A::Up8, true},
          {"B", 2, {C(8, Q::Maj), C(10, Q::Maj), C(7, Q::Min), C(0, Q::Min),
                    C(5, Q::Min), C(0, Q::Min), C(8, Q::Maj), C(7, Q::Maj)}, B::Gallop, D::Tribal, A::Up8, true},
          {"A'", 1, {C(0, Q::Min), C(8, Q::Maj), C(5, Q::Min), C(7, Q::Maj), C(0, Q::Min)}, B::Gallop, D::Drive,
           A::Up8, true}},
         30, 60},
        {"sounds/Ancient_PromiseLp.mp3", "C# minor (double harmonic)", "epic, the heart awakes", 132, 61,
         kDoubleHarmonicMinor, I::Organ, I::Pluck, I::Choir, Rhythm::Driving, 0.5f, true,
         {{"intro", 0, {C(0, Q::Min), C(1, Q::Maj)}, B::Pulse8, D::Tribal, A::Ostinato16, true},
          {"A", 1, {C(0, Q::Min), C(1, Q::Maj), C(8, Q::Maj), C(7, Q::Maj),
                    C(0, Q::Min), C(1, Q::Maj), C(8, Q::Maj), C(7, Q::Maj)}, B::Pulse8, D::Tribal, A::Ostinato16, true},
          {"B", 2, {C(5, Q::Min), C(0, Q::Min), C(1, Q::Maj), C(7, Q::Maj),
                    C(8, Q::Maj), C(3, Q::Maj), C(1, Q::Maj), C(7, Q::Maj)}, B::Pulse8, D::Drive, A::Ostinato16, true},
          {"A'", 1, {C(0, Q::Min), C(1, Q::Maj), C(8, Q::Maj), C(7, Q::Maj), C(0, Q::Min)}, B::Pulse8, D::Tribal,
           A::Ostinato16, true}},
         30, 60},
        {"sounds/quiet_snow_field.mp3", "F major", "calm, snow after the dark", 72, 72, kMajor, I::Bell, I::Pluck,
         I::Pad, Rhythm::Calm, 0.35f, false,
         {{"intro", 0, {C(0, Q::Maj), C(7, Q::Maj)}, B::Whole, D::None, A::Broken, true},
          {"A", 1, {C(0, Q::Maj), C(7, Q::Maj), C(9, Q::Min), C(5, Q::Maj),
                    C(0, Q::Maj), C(7, Q::Maj), C(5, Q::Maj), C(7, Q::Maj)}, B::Whole, D::None, A::Broken, true},
          {"B", 2, {C(2, Q::Min), C(9, Q::Min), C(5, Q::Maj), C(0, Q::Maj),
                    C(2, Q::Min), C(9, Q::Min), C(5, Q::Maj), C(7, Q::Sus2)}, B::Half, D::Shaker, A::Broken, true},
          {"A'", 1, {C(5, Q::Maj), C(7, Q::Maj), C(0, Q::Maj)}, B::Whole, D::None, A::Broken, true}},
         64, 80},
    };
    return plans;
}

// Compares the whole path by content, so case and directory must match exactly. The result points
// into the static table and must not be freed; nullptr means the path is unknown.
const Plan* FindPlan(const std::string& path) {
    for (const Plan& p : Plans())
        if (path == p.path) return &p;
    return nullptr;
}

// Each chord has exactly three tones in the order root, third (or second), fifth. Callers index
// them by position, and Pad has just three pan positions, so a four-note chord would need changes
// there.
std::vector<int> Intervals(Q q) {
    switch (q) {
        case Q::Maj: return {0, 4, 7};
        case Q::Min: return {0, 3, 7};
        case Q::Dim: return {0, 3, 6};
        case Q::Sus2: return {0, 2, 7};
    }
    return {0, 4, 7};
}

// The second modulo keeps negative notes in 0 to 11: -1 % 12 is -1 in C++, which becomes 11 here.
int PitchClass(int midi) { return ((midi % 12) + 12) % 12; }

// The note nearest to `target` whose pitch class is in `classes` (ties go up).
int Nearest(int target, const std::vector<int>& classes) {
    // Searches outward one semitone at a time. Only pitch classes are compared, so the octave of
    // the entries in `classes` does not matter: target 50 with class note 70 gives 46, four below,
    // and not 58, eight above. A class is at most six semitones away, so the final return is
    // reached only for an empty list.
    for (int d = 0; d < 12; ++d) {
        for (int s : {target + d, target - d})
            for (int c : classes)
                if (PitchClass(s) == PitchClass(c)) return s;
    }
    return target;
}

// The beat counts from the start of the bar, not of the song, so that a stored bar can be replayed
// anywhere; Emit adds the bar's own position.
struct MelodyNote { double beat, beats; int midi; float velocity; };
using Bar = std::vector<MelodyNote>;

// Rhythms of one bar in beats; a negative value is a rest.
const std::vector<std::vector<double>>& Rhythms(Rhythm r) {
    // Every pattern in the three pools must add up to four beats, counting rests by their absolute
    // value: {-0.5, 0.5, 1, 1, 1} is a half-beat rest and 3.5 beats of notes. A longer one would
    // spill into the next bar's melody.
    static const std::vector<std::vector<double>> calm = {
        {2, 2}, {1.5, 0.5, 2}, {1, 1, 2}, {3, 1}, {1, 0.5, 0.5, 2}, {2, 1, 1}};
    static const std::vector<std::vector<double>> moving = {
        {1, 0.5, 0.5, 1, 1}, {0.5, 0.5, 1, 0.5, 0.5, 1}, {1.5, 0.5, 1, 1}, {1, 1, 0.5, 0.5, 1}, {-0.5, 0.5, 1, 1, 1}};
    static const std::vector<std::vector<double>> driving = {
        {0.5, 0.5, 0.5, 0.5, 1, 1}, {0.75, 0.75, 0.5, 1, 1}, {0.5, 0.25, 0.25, 0.5, 0.5, 1, 1},
        {1, 0.5, 0.5, 0.5, 0.5, 1}, {-0.5, 0.5, 0.5, 0.5, 1, 1}};
    switch (r) {
        case Rhythm::Calm: return calm;
        case Rhythm::Moving: return moving;
        case Rhythm::Driving: return driving;
    }
    return calm;
}

// Composes one track and is used once: the random stream, the last pitch and the stored themes all
// advance as Compose runs. It keeps a reference to the plan and a pointer to the song without
// owning either, so both must outlive it.
class Composer {
public:
    // Seeding from the path makes each track's choices depend on its name alone, so a renamed
    // track gets a different tune. The melody starts its walk from the tonic.
    Composer(const Plan& plan, Song* song)
        : plan_(plan), song_(song), rng_(SeedOf(plan.path)), prev_(plan.tonic) {}

    // Notes are appended part by part within a bar, not sorted by time. That order still matters
    // to RenderSong, which draws random numbers note by note, so swapping the calls below changes
    // the sound of noisy instruments even where the notes stay the same.
    void Compose() {
        song_->bpm = plan_.bpm;
        // The renderer seeds its own generator from this value. The XOR gives it a different seed
        // from the composer's, so the two do not run through the same sequence.
        song_->seed = SeedOf(plan_.path) ^ 0xA5A5A5A5ull;
        double beat = 0;
        for (std::size_t si = 0; si < plan_.sections.size(); ++si) {
            const Section& s = plan_.sections[si];
            StartSection(s);
            for (std::size_t b = 0; b < s.chords.size(); ++b, beat += 4) {
                const bool sectionEnd = b + 1 == s.chords.size();
                const Chord& chord = s.chords[b];
                // The last bar leads into the first, where the loop goes on.
                const Chord& next = b + 1 < s.chords.size() ? s.chords[b + 1]
                                  : si + 1 < plan_.sections.size() ? plan_.sections[si + 1].chords[0]
                                                                   : plan_.sections[0].chords[0];
                // A crash marks the entry of a section, but not the first one, which is also where
                // the loop restarts, and not sections with sparse or no drums.
                if (b == 0 && s.drums != DrumStyle::None && s.drums != DrumStyle::Shaker &&
                    s.drums != DrumStyle::Heart && si > 0)
                    Add(beat, 4, 0, 0.8f, Instrument::Crash, 0.3f);
                if (s.pad) Pad(beat, 4, chord, 0.7f);
                Bass(beat, s.bass, chord, next);
                Drums(beat, s.drums, sectionEnd);
                Arp(beat, s.arp, chord);
                if (s.theme > 0) Melody(beat, s, b, chord, sectionEnd);
            }
        }
        // Four beats per bar, so 19 bars make 76 beats, or about 51.8 s at 88 BPM. Notes that ring
        // beyond this length are wrapped onto the start by RenderSong.
        song_->lengthBeats = beat;
    }

private:
    // Velocity is capped at 1 from above only. For most drums the pitch is unused and passed as 0,
    // and their length is ignored as well.
    void Add(double beat, double beats, int midi, float vel, Instrument inst, float pan) {
        song_->notes.push_back({beat, beats, midi, std::min(1.0f, vel), inst, pan});
    }

    // Returns MIDI notes above the tonic that are not yet placed in a register; callers use
    // Nearest to choose the octave. The order of Intervals is kept, so index 0 is the root.
    std::vector<int> ChordClasses(const Chord& c) const {
        std::vector<int> out;
        for (int i : Intervals(c.q)) out.push_back(plan_.tonic + c.root + i);
        return out;
    }

    // Shifts the root by octaves into 33 to 45. Tonic 62 with chord root 8 gives 70, then 58, 46
    // and finally 34. The window is 13 notes wide, so one of the two loops can always settle.
    int BassRoot(const Chord& c) const {
        int r = plan_.tonic + c.root;
        while (r > 45) r -= 12;
        while (r < 33) r += 12;
        return r;
    }

    void Pad(double beat, double beats, const Chord& c, float vel) {
        // A closed voicing around the tonic, spread across the stereo field.
        const float pans[] = {-0.5f, 0.0f, 0.5f};
        // Each tone goes to the octave nearest its own target, which rises by four semitones per
        // tone, so chords change with small moves instead of jumping with their roots. With tonic
        // 62 the targets are 50, 54 and 58: the tonic minor chord becomes 50, 53, 57 and the major
        // chord on 8 becomes 46, 50, 53.
        int k = 0;
        for (int m : ChordClasses(c)) {
            const int v = Nearest(plan_.tonic - 12 + k * 4, {m});
            Add(beat, beats, v, vel, plan_.pad, pans[k]);
            ++k;
        }
    }

    // Writes one bar of bass. Only Walk looks at `next`, to lead into the following chord; the
    // other styles depend on the current chord alone.
    void Bass(double beat, BassStyle style, const Chord& c, const Chord& next) {
        const int r = BassRoot(c);
        const std::vector<int> iv = Intervals(c.q);
        const int fifth = r + iv[2], third = r + iv[1];
        switch (style) {
            case BassStyle::Whole: Add(beat, 4, r, 0.8f, Instrument::Bass, 0); break;
            case BassStyle::Half:
                Add(beat, 2, r, 0.8f, Instrument::Bass, 0);
                // The fifth drops below the root unless that would fall under MIDI 31. Root 38
                // gives 45, played as 33; root 34 gives 41, which stays because 29 is too low.
                Add(beat + 2, 2, fifth - 12 >= 31 ? fifth - 12 : fifth, 0.7f, Instrument::Bass, 0);
                break;
            case BassStyle::Pulse8:
                // Each note lasts 0.42 of its 0.5 beat, leaving a gap that keeps the pulse apart.
                // The last one jumps an octave as a lift into the next bar.
                for (int k = 0; k < 8; ++k)
                    Add(beat + k * 0.5, 0.42, k == 7 ? r + 12 : r, k % 2 ? 0.6f : 0.85f, Instrument::Bass, 0);
                break;
            case BassStyle::Gallop:
                // An eighth and two sixteenths on each beat; only the very last sixteenth moves to
                // the fifth.
                for (int k = 0; k < 4; ++k) {
                    Add(beat + k, 0.45, r, 0.9f, Instrument::Bass, 0);
                    Add(beat + k + 0.5, 0.22, r, 0.6f, Instrument::Bass, 0);
                    Add(beat + k + 0.75, 0.22, k == 3 ? fifth : r, 0.65f, Instrument::Bass, 0);
                }
                break;
            case BassStyle::Walk: {
                const int target = BassRoot(next);
                // The last beat sits a semitone from the next root, on the side the line comes
                // from. From root 40 to root 36 the bar plays 40, 43, 47, 37 over a minor chord
                // and then lands on 36. An unchanged root is approached from above.
                const int approach = target + (target > r ? -1 : 1);
                Add(beat, 1, r, 0.85f, Instrument::Bass, 0);
                Add(beat + 1, 1, third, 0.65f, Instrument::Bass, 0);
                Add(beat + 2, 1, fifth, 0.7f, Instrument::Bass, 0);
                Add(beat + 3, 1, approach, 0.65f, Instrument::Bass, 0);
                break;
            }
            case BassStyle::Heartbeat:
                // The second, softer beat follows 0.4 beats after the first, the same spacing as
                // the kicks of DrumStyle::Heart, so the two coincide when a section uses both.
                for (double b : {0.0, 2.0}) {
                    Add(beat + b, 0.4, r, 0.9f, Instrument::Bass, 0);
                    Add(beat + b + 0.4, 0.6, r, 0.6f, Instrument::Bass, 0);
                }
                break;
            case BassStyle::Drone:
                Add(beat, 4, r, 0.75f, Instrument::Bass, 0);
                Add(beat + 3.5, 0.4, r + 12, 0.5f, Instrument::Bass, 0);
                break;
        }
    }

    // Adds one bar of a fixed pattern and draws no random numbers. Pitches matter only for the
    // toms; the 0 given to the other drums is a placeholder.
    void Drums(double beat, DrumStyle style, bool sectionEnd) {
        using I = Instrument;
        // Strong hits fall on whole beats. The exact comparison with 0 works because the steps
        // used, 0.5 and 0.25, add up without rounding; a step such as 1.0 / 3 would need a
        // tolerance there.
        auto hats = [&](double step, float strong, float weak) {
            for (double b = 0; b < 4 - 1e-9; b += step)
                Add(beat + b, 0.1, 0, std::fmod(b, 1.0) == 0 ? strong : weak, I::Hat, 0.35f);
        };
        switch (style) {
            case DrumStyle::None: return;
            case DrumStyle::Shaker: hats(0.5, 0.45, 0.3); return;
            case DrumStyle::Soft:
                Add(beat, 1, 0, 0.7f, I::Kick, 0);
                Add(beat + 2.5, 1, 0, 0.55f, I::Kick, 0);
                Add(beat + 1, 1, 0, 0.3f, I::Snare, 0.1f);
                Add(beat + 3, 1, 0, 0.4f, I::Snare, 0.1f);
                hats(0.5, 0.4, 0.25);
                break;
            case DrumStyle::Rock:
                for (double b : {0.0, 1.5, 2.0}) Add(beat + b, 1, 0, 0.85f, I::Kick, 0);
                Add(beat + 1, 1, 0, 0.75f, I::Snare, 0.1f);
                Add(beat + 3, 1, 0, 0.8f, I::Snare, 0.1f);
                hats(0.5, 0.55, 0.35);
                Add(beat + 3.5, 1, 0, 0.4f, I::OpenHat, 0.35f);
                break;
            case DrumStyle::Drive:
                for (double b : {0.0, 1.0, 2.0, 2.5, 3.0}) Add(beat + b, 1, 0, 0.9f, I::Kick, 0);
                Add(beat + 1, 1, 0, 0.85f, I::Snare, 0.1f);
                Add(beat + 3, 1, 0, 0.9f, I::Snare, 0.1f);
                hats(0.25, 0.5, 0.3);
                break;
            case DrumStyle::Tribal:
                for (double b : {0.0, 1.5, 2.0}) Add(beat + b, 1, 0, 0.85f, I::Taiko, 0);
                Add(beat + 2.75, 1, 45, 0.55f, I::Tom, -0.3f);
                Add(beat + 3.25, 1, 50, 0.6f, I::Tom, 0.3f);
                Add(beat + 3.5, 1, 43, 0.65f, I::Tom, -0.1f);
                hats(0.5, 0.35, 0.22);
                break;
            case DrumStyle::Heart:
                for (double b : {0.0, 2.0}) {
                    Add(beat + b, 1, 0, 0.85f, I::Kick, 0);
                    Add(beat + b + 0.4, 1, 0, 0.55f, I::Kick, 0);
                }
                Add(beat + 3.5, 1, 40, 0.3f, I::Tom, 0.2f);
                break;
        }
        // A fill leads into the next section.
        if (sectionEnd && (style == DrumStyle::Rock || style == DrumStyle::Drive || style == DrumStyle::Tribal)) {
            const bool toms = style == DrumStyle::Tribal;
            // The fill is laid over the bar's regular pattern through its last beat. Velocity
            // climbs 0.5, 0.62, 0.74, 0.86 while toms fall through 52, 49, 46, 43; a snare ignores
            // the pitch.
            for (int k = 0; k < 4; ++k)
                Add(beat + 3 + k * 0.25, 1, 52 - 3 * k, 0.5f + 0.12f * k, toms ? I::Tom : I::Snare, -0.2f + 0.15f * k);
        }
    }

    void Arp(double beat, ArpStyle style, const Chord& c) {
        const std::vector<int> cls = ChordClasses(c);
        // The chord's root is placed near the octave below the tonic and the other tones are
        // stacked around it. Aiming at base + 4 and base + 7 finds the actual third and fifth: for
        // a minor chord the third lands on base + 3, for a diminished one the fifth lands on base
        // + 6.
        const int base = Nearest(plan_.tonic - 12, {cls[0]});
        const int third = Nearest(base + 4, {cls[1]}), fifth = Nearest(base + 7, {cls[2]});
        const float v = plan_.arpVelocity;
        const Instrument inst = plan_.arp;
        switch (style) {
            case ArpStyle::None: return;
            case ArpStyle::Up8: {
                const int seq[] = {base, third, fifth, base + 12, third + 12, fifth + 12, base + 12, fifth};
                for (int k = 0; k < 8; ++k) Add(beat + k * 0.5, 0.5, seq[k], k % 2 ? v * 0.8f : v, inst, 0.35f);
                break;
            }
            case ArpStyle::Broken: {
                const int seq[] = {base, fifth, base + 12, third + 12, base + 12, fifth, third + 12, fifth};
                for (int k = 0; k < 8; ++k) Add(beat + k * 0.5, 0.5, seq[k], k % 2 ? v * 0.8f : v, inst, 0.35f);
                break;
            }
            case ArpStyle::Ostinato16: {
                // Relentless sixteenths on the chord's root, with the flat
                // second above the tonic pressing in where the plan asks.
                const int lean = plan_.flatSecond ? base + 1 : fifth;
                // The eight notes are played twice a bar, so `lean` sounds on beats 1.5 and 3.5,
                // counted from 0. With flatSecond it is one semitone above this chord's base note;
                // otherwise it doubles the fifth beside it.
                const int seq[] = {base, base + 12, fifth, base + 12, base, base + 12, lean, fifth};
                for (int k = 0; k < 16; ++k)
                    Add(beat + k * 0.25, 0.25, seq[k % 8], k % 4 == 0 ? v : v * 0.7f, inst, 0.4f);
                break;
            }
        }
    }

    // Must run before the section's first Melody call, which reads both motifs, the contour and
    // the theme's chords. The random draws are made even for a section without a melody, so giving
    // an intro a theme changes more than the intro: the notes it picks move where later melodies
    // start.
    void StartSection(const Section& s) {
        const auto& rhythms = Rhythms(plan_.rhythm);
        motifA_ = rhythms[static_cast<std::size_t>(rng_.Below(static_cast<int>(rhythms.size())))];
        motifB_ = rhythms[static_cast<std::size_t>(rng_.Below(static_cast<int>(rhythms.size())))];
        contour_.clear();
        // Eight steps from -2 to 2, in units of two semitones when NewBar applies them. They are
        // shared by all new bars of the section, which gives those bars a related shape.
        for (int k = 0; k < 8; ++k) contour_.push_back(rng_.Below(5) - 2);
        // Chords are remembered only from the first section of a theme. Later sections compare
        // against them to decide which bars can be replayed.
        if (s.theme > 0 && themes_.find(s.theme) == themes_.end()) {
            themes_[s.theme] = {};
            themeChords_[s.theme] = s.chords;
        }
    }

    // Bars are matched by their position in the section. In the title track the A section starts
    // with roots 0, 8, 3, 10 and its return with 0, 8, 5, 7, so the return replays the first two
    // bars and gets new ones for the next two.
    void Melody(double beat, const Section& s, std::size_t b, const Chord& c, bool sectionEnd) {
        // A repeated theme plays the same tune wherever its chords agree.
        std::vector<Bar>& theme = themes_[s.theme];
        const std::vector<Chord>& chords = themeChords_[s.theme];
        if (b < theme.size() && b < chords.size() && chords[b].root == c.root && chords[b].q == c.q &&
            !theme[b].empty() && &s != firstOfTheme(s.theme)) {
            Emit(beat, theme[b]);
            return;
        }
        Bar bar = NewBar(b, c, sectionEnd);
        // Only the defining section stores bars, one per chord, which keeps theme[b] in step with
        // themeChords_. Variations made by a later section are played but not remembered.
        if (&s == firstOfTheme(s.theme)) theme.push_back(bar);
        Emit(beat, bar);
    }

    // Sections are told apart by address, so the sections compared must be the elements of
    // plan_.sections themselves; a copy of one would never match.
    const Section* firstOfTheme(int theme) const {
        for (const Section& s : plan_.sections)
            if (s.theme == theme) return &s;
        return nullptr;
    }

    void Emit(double beat, const Bar& bar) {
        for (const MelodyNote& n : bar) Add(beat + n.beat, n.beats, n.midi, n.velocity, plan_.lead, -0.1f);
        // A replayed bar did not pass through NewBar, so the walk has to be moved to its last
        // pitch here. Otherwise the next new bar would continue from a note that was not the last
        // one heard.
        if (!bar.empty()) prev_ = bar.back().midi;
    }

    // Invents one bar by walking from the previous pitch: the contour proposes a target, the
    // harmony corrects it. It also advances prev_, so a call whose result is thrown away still
    // changes what follows.
    Bar NewBar(std::size_t b, const Chord& c, bool sectionEnd) {
        const std::vector<int> chord = ChordClasses(c);
        std::vector<int> scale;
        for (int s : plan_.scale) scale.push_back(plan_.tonic + s);
        const int phrase = static_cast<int>(b % 4);
        std::vector<double> rhythm;
        // Every fourth bar and the last of a section end the phrase with longer notes. In a
        // five-bar section these are bars 3 and 4, counted from 0; elsewhere bar 1 of each group
        // of four uses the second motif and the others the first.
        if (phrase == 3 || sectionEnd) rhythm = plan_.rhythm == Rhythm::Driving ? std::vector<double>{1, 1, 2}
                                                                                 : std::vector<double>{2, 2};
        else rhythm = phrase == 1 ? motifB_ : motifA_;
        Bar bar;
        double t = 0;
        // The range spans 19 semitones, more than an octave, so the octave shifts further down
        // always end inside it. For tonic 62 it is 57 to 76.
        const int low = plan_.tonic - 5, high = plan_.tonic + 14;
        int dirIndex = 0;
        for (std::size_t k = 0; k < rhythm.size(); ++k) {
            const double len = std::fabs(rhythm[k]);
            // A rest uses up time but no contour step, so the shape of the melody does not depend
            // on where rests fall.
            if (rhythm[k] < 0) {
                t += len;
                continue;
            }
            int step = contour_[static_cast<std::size_t>(dirIndex++ % static_cast<int>(contour_.size()))];
            // A step that would leave the range is mirrored, which turns the line back toward the
            // middle instead of letting it stick at the edge.
            if (prev_ + step * 2 > high || prev_ + step * 2 < low) step = -step;
            const int target = prev_ + step * 2;
            // Notes on the first and third beat, or held for at least 1.5 beats, must fit the
            // chord; the rest may pass through the scale. From 62 with step 2 the target is 66:
            // over the D minor chord a strong note becomes 65, while a weak one in the harmonic
            // scale becomes 67, since ties go up.
            const bool strong = std::fmod(t, 2.0) == 0.0 || len >= 1.5;
            const bool closing = k + 1 == rhythm.size() && (phrase == 3 || sectionEnd);
            int m;
            // The final note of a phrase ignores the contour and settles on the root or third
            // closest to the previous note.
            if (closing) m = Nearest(prev_, {chord[0], chord[1]});
            else m = Nearest(target, strong ? chord : scale);
            while (m > high) m -= 12;
            while (m < low) m += 12;
            // The note is held for 95 % of its slot, leaving a small gap so that repeated pitches
            // are heard as separate notes.
            bar.push_back({t, len * 0.95, m, strong ? 0.9f : 0.75f});
            prev_ = m;
            t += len;
        }
        return bar;
    }

    const Plan& plan_;
    Song* song_;
    Rng rng_;
    // The last melody pitch, carried across bars and sections, so that each new bar starts near
    // where the previous one stopped.
    int prev_ = 0;
    std::vector<double> motifA_, motifB_;
    std::vector<int> contour_;
    // Both maps are keyed by theme number and filled together in StartSection; the bars are then
    // added one at a time by Melody.
    std::map<int, std::vector<Bar>> themes_;
    std::map<int, std::vector<Chord>> themeChords_;
};

int TotalBars(const Plan& p) {
    int bars = 0;
    for (const Section& s : p.sections) bars += static_cast<int>(s.chords.size());
    return bars;
}

}  // namespace

// Derived from the plans on first use, so a new row in Plans() appears here without further
// changes, in the same order.
const std::vector<TrackInfo>& MusicTracks() {
    static const std::vector<TrackInfo> tracks = [] {
        std::vector<TrackInfo> t;
        for (const Plan& p : Plans()) t.push_back({p.path, p.minSeconds, p.maxSeconds});
        return t;
    }();
    return tracks;
}

// An unknown path leaves *song untouched. A known one resets it first, since Compose only appends
// notes and would otherwise add to an earlier track.
bool ComposeTrack(const std::string& path, Song* song) {
    const Plan* plan = FindPlan(path);
    if (!plan) return false;
    *song = Song{};
    Composer composer(*plan, song);
    composer.Compose();
    return true;
}

std::string DescribeTrack(const std::string& path) {
    const Plan* p = FindPlan(path);
    if (!p) return path + ": not a track";
    const int bars = TotalBars(*p);
    char head[256];
    // The length is bars times four beats times 60 over the tempo. The title track reads "51.8 s,
    // 88 BPM" and then lists intro(2) A(8) B(4) A'(5). Text beyond 255 characters is cut off by
    // snprintf; the sections are appended to a string and have no such limit.
    std::snprintf(head, sizeof head, "%s: %.1f s, %.0f BPM, %s, %s;", p->path, bars * 4 * 60.0 / p->bpm, p->bpm,
                  p->key, p->mood);
    std::string out = head;
    for (const Section& s : p->sections) out += " " + std::string(s.name) + "(" + std::to_string(s.chords.size()) + ")";
    out += ", looping on the tonic";
    return out;
}

}  // namespace audio
}  // namespace murlo_assets
