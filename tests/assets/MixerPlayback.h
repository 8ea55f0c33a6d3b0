// SDL_mixer at the game's rate for the audio tests, and a file played once
// by the game's own MP3 player library (loaded from the game directory as
// the game loads it), at full volume, into what the two speakers receive.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/audio/Loudness.h"
#include "shell/VBMP3Wrap.h"
#include "support/TestSupport.h"

namespace murlo_test {

// Given a file, on SDL's disk driver writing as fast as it can into it
// (decoding a minute of music takes a moment, not a minute); otherwise on
// the silent driver.
class Mixer {
public:
    explicit Mixer(const std::string& diskFile = "") {
        setenv("SDL_AUDIODRIVER", diskFile.empty() ? "dummy" : "disk", 1);
        setenv("SDL_DISKAUDIOFILE", diskFile.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        ok_ = SDL_Init(SDL_INIT_AUDIO) == 0 &&
              Mix_OpenAudio(murlo_assets::audio::kSampleRate, AUDIO_S16SYS, 2, 4096) == 0;
    }
    ~Mixer() {
        murlo_test::QuitSdl();
    }
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Interleaved stereo samples of `path` played once. The mixer writes silence
// before the music starts and after it ends: the sound runs from the first
// to the last sample that is not zero, in whole frames. Empty (after a
// failed expectation) when the file does not play.
inline std::vector<int16_t> DecodeThroughMixer(const std::string& path) {
    TempDir tmp;
    const std::string raw = tmp / "out.raw";
    {
        Mixer mixer(raw);
        EXPECT_TRUE(mixer.ok()) << SDL_GetError();
        if (!mixer.ok()) return {};
        VBMP3Wrap wrap;
        VBMP3Wrap::SetLibraryPath(MURLO_GAME_DIR "/libvbmp3.so");
        const bool bound = wrap.Init() == 0;
        VBMP3Wrap::SetLibraryPath("");
        EXPECT_TRUE(bound) << SDL_GetError();
        if (!bound) return {};
        VBMP3_INFORMATION info;
        const bool played = VBMP3Wrap::vbmp3_init() == 1 && VBMP3Wrap::vbmp3_open(path.c_str(), &info) == 1 &&
                            VBMP3Wrap::vbmp3_play() == 1;
        EXPECT_TRUE(played) << path << ": error " << VBMP3Wrap::vbmp3_getLastErrorNo();
        if (played) {
            EXPECT_TRUE(WaitUntil([] { return VBMP3Wrap::vbmp3_getState(nullptr) == 0; }, std::chrono::seconds(60)))
                << "still playing after a minute of fast decoding";
        }
        VBMP3Wrap::vbmp3_free();
        wrap.Finalize();
        if (!played) return {};
    }
    const std::string pcm = ReadFile(raw);
    std::vector<int16_t> s(pcm.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(static_cast<uint8_t>(pcm[2 * i]) | (static_cast<uint8_t>(pcm[2 * i + 1]) << 8));
    std::size_t first = 0, last = s.size();
    while (last > 0 && s[last - 1] == 0) --last;
    while (first < last && s[first] == 0) ++first;
    first -= first % 2;
    last += last % 2;
    return std::vector<int16_t>(s.begin() + static_cast<std::ptrdiff_t>(first),
                                s.begin() + static_cast<std::ptrdiff_t>(last));
}

// The two speakers' sound, as floats for the loudness meter.
struct Heard {
    murlo_assets::audio::Buffer left, right;
    murlo_assets::audio::Channels channels() const { return {&left, &right}; }
};

inline Heard Split(const std::vector<int16_t>& interleaved) {
    Heard h;
    h.left.resize(interleaved.size() / 2);
    h.right.resize(interleaved.size() / 2);
    for (std::size_t i = 0; i < h.left.size(); ++i) {
        h.left[i] = interleaved[2 * i] / 32768.0f;
        h.right[i] = interleaved[2 * i + 1] / 32768.0f;
    }
    return h;
}

}  // namespace murlo_test
