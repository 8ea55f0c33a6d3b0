#include "SoundFixtures.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <atomic>
#include <sched.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include "support/TestSupport.h"

namespace sound_test {

namespace {

murlo_test::TempDir& OutputDir() {
    static murlo_test::TempDir dir;
    return dir;
}

std::string OutputPath() { return OutputDir() / "mixer.raw"; }

// Chosen before main so that whichever test opens the mixer first opens it
// on the disk driver. A short write delay lets the driver run several times
// faster than real time, which keeps the tests quick.
const bool g_diskDriver = [] {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", OutputPath().c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "4", 1);
    return true;
}();

std::atomic<bool> g_held{false};

// Every turn of the loop calls into SDL: once a library's destructor has
// taken SDL away under the running audio thread, the next call fails.
void HoldUntilPaused(void*, Uint8*, int) {
    g_held = true;
    while (SDL_GetAudioStatus() == SDL_AUDIO_PLAYING) sched_yield();
}

void Put16(std::string& out, int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, static_cast<int>(v & 0xFFFF));
    Put16(out, static_cast<int>(v >> 16));
}

}  // namespace

bool WriteToneWav(const std::string& path, double seconds, int leftAmplitude, int rightAmplitude) {
    const int rate = 44100;
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) {
        double s = std::sin(2.0 * M_PI * 440.0 * i / rate);
        Put16(data, static_cast<int>(s * leftAmplitude));
        Put16(data, static_cast<int>(s * rightAmplitude));
    }
    std::string wav = "RIFF";
    Put32(wav, static_cast<uint32_t>(36 + data.size()));
    wav += "WAVEfmt ";
    Put32(wav, 16);
    Put16(wav, 1);  // PCM
    Put16(wav, 2);
    Put32(wav, rate);
    Put32(wav, rate * 4);
    Put16(wav, 4);
    Put16(wav, 16);
    wav += "data";
    Put32(wav, static_cast<uint32_t>(data.size()));
    return murlo_test::WriteFile(path, wav + data);
}

bool EncodeMp3(const std::string& wavPath, const std::string& mp3Path) {
    murlo_test::ChildProcess::Options options;
    options.argv = {"lame", "--quiet", "-b", "128", wavPath, mp3Path};
    return murlo_test::RunCommand(options, std::chrono::seconds(30)) == 0;
}

size_t OutputSize() {
    struct stat st;
    if (stat(OutputPath().c_str(), &st) != 0) return 0;
    return static_cast<size_t>(st.st_size);
}

bool WaitForOutput(size_t size, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (OutputSize() < size) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool HoldAudioThreadInMixer() {
    Mix_SetPostMix(&HoldUntilPaused, nullptr);
    return murlo_test::WaitUntil([] { return g_held.load(); }, std::chrono::seconds(10));
}

Peaks PeaksOf(size_t from, size_t to) {
    Peaks peaks;
    std::ifstream in(OutputPath(), std::ios::binary);
    from -= from % 4;  // whole frames
    in.seekg(static_cast<std::streamoff>(from));
    std::vector<char> frame(4);
    for (size_t at = from; at + 4 <= to && in.read(frame.data(), 4); at += 4) {
        int left = static_cast<int16_t>(static_cast<uint8_t>(frame[0]) | (static_cast<uint8_t>(frame[1]) << 8));
        int right = static_cast<int16_t>(static_cast<uint8_t>(frame[2]) | (static_cast<uint8_t>(frame[3]) << 8));
        peaks.left = std::max(peaks.left, std::abs(left));
        peaks.right = std::max(peaks.right, std::abs(right));
        ++peaks.frames;
    }
    return peaks;
}

}  // namespace sound_test
