/*
 * Turns float sample buffers into WAV and MP3 files, and reads 16-bit PCM WAV back into floats.
 * Both writers build the complete file in memory and pass it to WriteAll, which makes the folders
 * and writes it in one go, so a failed encode leaves the target path untouched. WAV samples pass
 * through ToPcm16, while the MP3 path hands its floats straight to LAME. ReadWav also loads the
 * whole file first, then walks its chunks until it reaches the samples.
 */
#include "assets/audio/AudioFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <lame/lame.h>

namespace murlo_assets {
namespace audio {

namespace {

// Low byte first, as RIFF needs, whatever the host's byte order: 0x1234 goes out as 34 12. Bits
// above the sixteenth are dropped.
void Put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}
void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}
// Copies exactly four bytes without the closing zero, so a tag needs at least four characters;
// "fmt " relies on its trailing space.
void PutTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

bool WriteAll(const std::string& path, const unsigned char* data, std::size_t size) {
    if (!MakeParentDirs(path)) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "murlo-assets: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // Buffered bytes may reach the disk only at fclose, so its result counts too. It is tested
    // first so that the file is closed even after a short write.
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "murlo-assets: write error on %s\n", path.c_str());
        return false;
    }
    return true;
}

std::uint32_t Get32(const unsigned char* p) {
    // Each byte is widened before its shift: a top byte of 0x80 or more would not fit a signed int
    // once shifted by 24.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
unsigned Get16(const unsigned char* p) { return p[0] | (p[1] << 8); }

}  // namespace

// Makes every prefix that ends before a slash and takes the rest as the file name: "a/b/c.wav"
// makes "a", then "a/b". Starting at 1 skips the root slash of an absolute path.
bool MakeParentDirs(const std::string& path) {
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/') continue;
        const std::string dir = path.substr(0, i);
        // EEXIST counts as success, so worker threads may race to make the same folder.
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "murlo-assets: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
            return false;
        }
    }
    return true;
}

short ToPcm16(float s) {
    // 1.0 becomes 32767 and 0.5 becomes 16384 (16383.5 rounded away from zero). The limits are
    // checked before the cast because converting an out-of-range float to short is undefined.
    const float v = std::round(s * 32767.0f);
    if (v > 32767.0f) return 32767;
    if (v < -32768.0f) return -32768;
    return static_cast<short>(v);
}

bool WriteWav(const std::string& path, const Buffer& samples) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // Counts all that follows this field: 100 samples give 200 data bytes, a size of 236 here and
    // a file of 244 bytes.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // WAVE_FORMAT_PCM
    Put16(out, 1);  // mono
    Put32(out, kSampleRate);
    Put32(out, kSampleRate * 2);
    Put16(out, 2);   // block align
    Put16(out, 16);  // bits
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (float s : samples) Put16(out, static_cast<unsigned short>(ToPcm16(s)));
    return WriteAll(path, out.data(), out.size());
}

// *rate is set as soon as a format chunk is met, even if the call then fails; *samples is touched
// only on success.
bool ReadWav(const std::string& path, Buffer* samples, int* rate) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    unsigned channels = 0, bits = 0, format = 0;
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const unsigned char* h = bytes.data() + pos;
        // A streamed writer leaves the size at 0x7fffffff: clamp every chunk
        // to what the file really holds.
        const std::size_t size = std::min<std::size_t>(Get32(h + 4), bytes.size() - pos - 8);
        const unsigned char* body = h + 8;
        if (std::memcmp(h, "fmt ", 4) == 0 && size >= 16) {
            format = Get16(body);
            channels = Get16(body + 2);
            *rate = static_cast<int>(Get32(body + 4));
            bits = Get16(body + 14);
        } else if (std::memcmp(h, "data", 4) == 0) {
            // A data chunk that comes before any format chunk still sees format 0 and is refused.
            // The channel test also keeps the division below from dividing by zero.
            if (format != 1 || bits != 16 || channels == 0) return false;
            const std::size_t frames = size / (2 * channels);
            samples->resize(frames);
            for (std::size_t i = 0; i < frames; ++i)
                (*samples)[i] = static_cast<short>(Get16(body + i * 2 * channels)) / 32768.0f;
            return true;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 14 bytes, header included.
        pos += 8 + size + (size & 1);
    }
    return false;
}

// The length of `left` drives the encoding, so `right`, when given, must hold at least as many
// samples.
bool WriteMp3(const std::string& path, const Buffer& left, const Buffer* right, int kbps) {
    lame_t gf = lame_init();
    if (!gf) return false;
    const int channels = right ? 2 : 1;
    lame_set_in_samplerate(gf, kSampleRate);
    lame_set_out_samplerate(gf, kSampleRate);
    lame_set_num_channels(gf, channels);
    lame_set_mode(gf, right ? JOINT_STEREO : MONO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, kbps);
    lame_set_quality(gf, 5);
    // No Xing/Info frame: every frame is an ordinary audio frame of one size.
    lame_set_bWriteVbrTag(gf, 0);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        std::fprintf(stderr, "murlo-assets: lame rejected the settings for %s\n", path.c_str());
        return false;
    }
    std::vector<unsigned char> out;
    const int block = 8192;
    // LAME's worst case for one call is 1.25 bytes per sample plus 7200, here 17440 bytes.
    std::vector<unsigned char> chunk(static_cast<std::size_t>(block * 5 / 4 + 7200));
    bool ok = true;
    for (std::size_t at = 0; at < left.size() && ok; at += block) {
        const int n = static_cast<int>(std::min<std::size_t>(block, left.size() - at));
        const int w = lame_encode_buffer_ieee_float(gf, left.data() + at, right ? right->data() + at : left.data() + at, n,
                                                    chunk.data(), static_cast<int>(chunk.size()));
        // Zero bytes is a normal result, as LAME holds samples back until it can complete a frame;
        // only a negative value is an error.
        if (w < 0) ok = false;
        else out.insert(out.end(), chunk.begin(), chunk.begin() + w);
    }
    if (ok) {
        // Brings out the samples LAME still holds; without it the end of the sound would be lost.
        const int w = lame_encode_flush(gf, chunk.data(), static_cast<int>(chunk.size()));
        if (w < 0) ok = false;
        else out.insert(out.end(), chunk.begin(), chunk.begin() + w);
    }
    lame_close(gf);
    if (!ok) {
        std::fprintf(stderr, "murlo-assets: MP3 encoding failed for %s\n", path.c_str());
        return false;
    }
    return WriteAll(path, out.data(), out.size());
}

}  // namespace audio
}  // namespace murlo_assets
