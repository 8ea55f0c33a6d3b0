// The MP3 player library: one track at a time, decoded by libmpg123 straight
// into the mixer's own format (its rate and channels, signed 16-bit) and
// handed to SDL_mixer as its music through Mix_HookMusic, on the mixer's own
// audio thread, so every entry point returns at once. It shares the
// process's SDL and SDL_mixer with the game (both link the same shared
// libraries), and with it the one audio device.
//
// SDL_mixer's own MP3 music is not used: it converts a track of another rate
// or channel count with SDL_BuildAudioCVT/SDL_ConvertAudio inside a fixed
// buffer sized for SDL 1.2's conversions, and sdl12-compat's conversion
// (SDL 2's) needs several times the room and writes past it.
//
// Everything the audio thread reads (the decoder, whether it plays, the
// volume) changes only with the audio locked. The hook is removed when the
// track is closed, at free, and when the library is unloaded, so the mixer
// never calls into a library that is gone. At process exit the game closes
// the audio device (AudioDevice::CloseAtExit) before any library's destructor
// runs, so the audio thread is gone before SDL itself is.
#include "platform/vbmp3/VBMP3.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <mpg123.h>
#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/AudioDevice.h"

#define VBMP3_EXPORT extern "C" __attribute__((visibility("default")))

static_assert(sizeof(VBMP3_INFORMATION) == 272, "the information record is 272 bytes");

namespace {

// What the audio thread reads; changed only with the audio locked.
struct Playback {
    mpg123_handle* decoder = nullptr;
    bool playing = false;
    int volume = MIX_MAX_VOLUME;  // 0..MIX_MAX_VOLUME, as SDL_MixAudio takes it
    unsigned char scratch[8192];  // decoded samples waiting for SDL_MixAudio
};

Playback g_playback;
bool g_initialised = false;
bool g_hooked = false;
int g_left = 100;
int g_right = 100;
int g_lastError = VBMP3_ERROR_NONE;

// The audio locked while the device is open. With no device there is no
// audio thread to keep out, and SDL 2 (under sdl12-compat) would leave an
// error text for a lock without a device, which the game reports.
class AudioLock {
public:
    AudioLock() : locked_(AudioDevice::IsOpen()) {
        if (locked_) SDL_LockAudio();
    }
    ~AudioLock() {
        if (locked_) SDL_UnlockAudio();
    }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

private:
    bool locked_;
};

int Fail(int error) {
    g_lastError = error;
    return 0;
}

int Succeed() {
    g_lastError = VBMP3_ERROR_NONE;
    return 1;
}

// Decodes up to `len` bytes into `out`; fewer only where the track ends
// (or cannot be decoded further), which then stops playback.
int Decode(Playback* p, unsigned char* out, int len) {
    int filled = 0;
    while (filled < len) {
        size_t done = 0;
        int result = mpg123_read(p->decoder, out + filled, static_cast<size_t>(len - filled), &done);
        filled += static_cast<int>(done);
        if (result == MPG123_NEW_FORMAT || (result == MPG123_OK && done > 0)) continue;
        p->playing = false;  // MPG123_DONE, or an error: the track is over
        break;
    }
    return filled;
}

// The mixer's music: the whole stream is written, silence where nothing
// plays (SDL 1.2 clears the stream before the mixer runs; nothing else
// promises that).
void MixTrack(void* data, Uint8* stream, int len) {
    Playback* p = static_cast<Playback*>(data);
    int at = 0;
    if (p->playing && p->decoder != nullptr) {
        if (p->volume == MIX_MAX_VOLUME) {
            at = Decode(p, stream, len);
        } else {
            std::memset(stream, 0, static_cast<size_t>(len));
            while (at < len && p->playing) {
                int piece = Decode(p, p->scratch, std::min<int>(len - at, sizeof p->scratch));
                SDL_MixAudio(stream + at, p->scratch, static_cast<Uint32>(piece), p->volume);
                at += piece;
            }
            at = len;
        }
    }
    if (at < len) std::memset(stream + at, 0, static_cast<size_t>(len - at));
}

void ApplyVolume() {
    AudioLock lock;
    g_playback.volume = std::max(g_left, g_right) * MIX_MAX_VOLUME / 100;
}

void Unhook() {
    if (!g_hooked) return;
    g_hooked = false;
    // Only our own hook is taken away.
    if (Mix_GetMusicHookData() != &g_playback) return;
    if (AudioDevice::IsOpen()) {
        Mix_HookMusic(nullptr, nullptr);
        return;
    }
    // Mix_HookMusic locks the audio: without a device that only leaves an
    // error text (under sdl12-compat), which is not this call's to leave.
    const std::string error = SDL_GetError();
    Mix_HookMusic(nullptr, nullptr);
    if (error.empty()) {
        SDL_ClearError();
    } else {
        SDL_SetError("%s", error.c_str());
    }
}

// libmpg123 accepts a file of junk at open and fails only while decoding,
// so the start of the file is checked for an MPEG audio frame header, after
// an ID3v2 tag if there is one; the first frame is then decoded too. This
// is what lets open say at once whether the track can be played.
bool IsFrameHeader(const unsigned char* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    if (((h[1] >> 3) & 3) == 1) return false;  // reserved version
    if (((h[1] >> 1) & 3) == 0) return false;  // reserved layer
    if ((h[2] >> 4) == 0xF) return false;      // bad bitrate
    if (((h[2] >> 2) & 3) == 3) return false;  // reserved sampling rate
    return true;
}

bool LooksLikeMp3(std::FILE* file) {
    unsigned char head[10];
    if (std::fread(head, 1, sizeof head, file) != sizeof head) return false;
    long offset = 0;
    if (std::memcmp(head, "ID3", 3) == 0) {
        for (int i = 6; i < 10; ++i) {
            if (head[i] & 0x80) return false;  // sizes are 7 bits a byte
        }
        long size = (long(head[6]) << 21) | (long(head[7]) << 14) | (long(head[8]) << 7) | long(head[9]);
        offset = 10 + size + ((head[5] & 0x10) ? 10 : 0);
        if (std::fseek(file, offset, SEEK_SET) != 0) return false;
        if (std::fread(head, 1, 4, file) != 4) return false;
    }
    return IsFrameHeader(head);
}

// A decoder of `path` that gives exactly the mixer's format, resampling and
// turning mono into stereo (or stereo into mono) as needed.
mpg123_handle* OpenDecoder(const char* path, int rate, int channels) {
    mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
    if (decoder == nullptr) return nullptr;
    long wanted = channels == 1 ? MPG123_MONO : MPG123_STEREO;
    int encoding = 0, gotChannels = 0;
    long gotRate = 0;
    bool ok = mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0) == MPG123_OK &&
              mpg123_format_none(decoder) == MPG123_OK &&
              mpg123_format(decoder, rate, static_cast<int>(wanted), MPG123_ENC_SIGNED_16) == MPG123_OK &&
              mpg123_open(decoder, path) == MPG123_OK &&
              mpg123_getformat(decoder, &gotRate, &gotChannels, &encoding) == MPG123_OK && gotRate == rate &&
              gotChannels == channels && encoding == MPG123_ENC_SIGNED_16;
    if (!ok) {
        mpg123_delete(decoder);  // closes the file too
        return nullptr;
    }
    return decoder;
}

void ReleaseTrack() {
    mpg123_handle* decoder = nullptr;
    {
        AudioLock lock;
        decoder = g_playback.decoder;
        g_playback.decoder = nullptr;
        g_playback.playing = false;
    }
    Unhook();
    if (decoder != nullptr) mpg123_delete(decoder);
}

bool HasTrack() { return g_playback.decoder != nullptr; }

// The mixer calls nothing of a library that is no longer loaded.
__attribute__((destructor)) void ReleaseAtUnload() {
    if (g_hooked) ReleaseTrack();
}

}  // namespace

VBMP3_EXPORT int vbmp3_init(void) {
    if (!AudioDevice::Open()) return Fail(VBMP3_ERROR_NO_AUDIO);
    // Needed before libmpg123 1.27, harmless after.
    if (!g_initialised && mpg123_init() != MPG123_OK) return Fail(VBMP3_ERROR_NO_AUDIO);
    g_initialised = true;
    ApplyVolume();
    return Succeed();
}

VBMP3_EXPORT int vbmp3_free(void) {
    if (!g_initialised) return Fail(VBMP3_ERROR_NOT_INITIALISED);
    ReleaseTrack();
    g_initialised = false;
    return Succeed();
}

VBMP3_EXPORT int vbmp3_open(const char* path, VBMP3_INFORMATION* info) {
    if (!g_initialised) return Fail(VBMP3_ERROR_NOT_INITIALISED);
    if (path == nullptr || info == nullptr) return Fail(VBMP3_ERROR_BAD_ARGUMENT);
    ReleaseTrack();
    std::memset(info, 0, sizeof *info);

    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return Fail(VBMP3_ERROR_FILE_MISSING);
    bool mp3 = LooksLikeMp3(file);
    std::fclose(file);
    if (!mp3) return Fail(VBMP3_ERROR_NOT_DECODABLE);

    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0) return Fail(VBMP3_ERROR_NO_AUDIO);
    if (format != AUDIO_S16SYS || (channels != 1 && channels != 2)) return Fail(VBMP3_ERROR_NOT_DECODABLE);
    mpg123_handle* decoder = OpenDecoder(path, frequency, channels);
    if (decoder == nullptr) return Fail(VBMP3_ERROR_NOT_DECODABLE);

    {
        AudioLock lock;
        g_playback.decoder = decoder;
        g_playback.playing = false;
    }
    Mix_HookMusic(&MixTrack, &g_playback);
    g_hooked = true;

    info->frequency = frequency;
    info->channels = channels;
    info->bits = format & 0xFF;
    return Succeed();
}

VBMP3_EXPORT int vbmp3_close(void) {
    if (!g_initialised) return Fail(VBMP3_ERROR_NOT_INITIALISED);
    if (!HasTrack()) return Fail(VBMP3_ERROR_NOT_OPEN);
    ReleaseTrack();
    return Succeed();
}

VBMP3_EXPORT int vbmp3_getState(int* state) {
    int playing = 0;
    {
        AudioLock lock;
        playing = (g_initialised && g_playback.decoder != nullptr && g_playback.playing) ? 1 : 0;
    }
    if (state != nullptr) *state = playing;
    return playing;
}

VBMP3_EXPORT int vbmp3_play(void) {
    if (!g_initialised) return Fail(VBMP3_ERROR_NOT_INITIALISED);
    if (!HasTrack()) return Fail(VBMP3_ERROR_NOT_OPEN);
    // Always from the beginning, also after the track has ended.
    bool rewound = false;
    {
        AudioLock lock;
        rewound = mpg123_seek(g_playback.decoder, 0, SEEK_SET) == 0;
        g_playback.playing = rewound;
    }
    if (!rewound) return Fail(VBMP3_ERROR_PLAY_FAILED);
    return Succeed();
}

VBMP3_EXPORT int vbmp3_stop(void) {
    if (!g_initialised) return Fail(VBMP3_ERROR_NOT_INITIALISED);
    if (!HasTrack()) return Fail(VBMP3_ERROR_NOT_OPEN);
    {
        AudioLock lock;
        g_playback.playing = false;
    }
    return Succeed();
}

VBMP3_EXPORT int vbmp3_setFadeIn(int) { return 0; }

VBMP3_EXPORT int vbmp3_setFadeOut(int) { return 0; }

VBMP3_EXPORT int vbmp3_setVbmp3Option(int* options) {
    return options != nullptr ? Succeed() : Fail(VBMP3_ERROR_BAD_ARGUMENT);
}

VBMP3_EXPORT int vbmp3_setDecodeOption(int* options) {
    return options != nullptr ? Succeed() : Fail(VBMP3_ERROR_BAD_ARGUMENT);
}

VBMP3_EXPORT int vbmp3_setSoftVolume(int left, int right) {
    g_left = std::clamp(left, 0, 100);
    g_right = std::clamp(right, 0, 100);
    ApplyVolume();
    return Succeed();
}

VBMP3_EXPORT int vbmp3_getSoftVolume(int* left, int* right) {
    if (left != nullptr) *left = g_left;
    if (right != nullptr) *right = g_right;
    return 1;
}

VBMP3_EXPORT int vbmp3_getLastErrorNo(void) { return g_lastError; }

// Beyond the player's interface, for the game's test build (tests/program's
// seam), which reaches the playing track only through them.

// Moves the open track to `seconds` from its start; 0 when it moved, -1
// when no track is open or it cannot go there (Mix_SetMusicPosition's
// results).
VBMP3_EXPORT int murlo_vbmp3_setPosition(double seconds) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!HasTrack() || seconds < 0 || Mix_QuerySpec(&frequency, &format, &channels) == 0) return -1;
    AudioLock lock;
    return mpg123_seek(g_playback.decoder, static_cast<off_t>(seconds * frequency), SEEK_SET) >= 0 ? 0 : -1;
}

// The volume the track is mixed at, 0..MIX_MAX_VOLUME.
VBMP3_EXPORT int murlo_vbmp3_mixVolume(void) {
    AudioLock lock;
    return g_playback.volume;
}
