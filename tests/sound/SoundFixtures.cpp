#include "SoundFixtures.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <unistd.h>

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
std::atomic<pid_t> g_audioThread{0};
std::atomic<unsigned> g_polls{0};

// Every turn of the loop calls into SDL: once a library's destructor has
// taken SDL away under the running audio thread, the next call fails. Each
// hold is bounded, so an exit that waits for the mixer (a destructor taking
// the audio lock) goes on.
void HoldUntilPaused(void*, Uint8*, int) {
    g_audioThread = gettid();
    g_held = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (SDL_GetAudioStatus() == SDL_AUDIO_PLAYING && std::chrono::steady_clock::now() < deadline) ++g_polls;
}

// Ends the process in exit's last step, naming why: the wait at exit saw
// the audio thread neither ask SDL again nor go.
[[noreturn]] void EndExitFailed(const char* why) {
    const std::string line = std::string("exit test: ") + why + "\n";
    (void)!write(2, line.data(), line.size());
    _exit(AUDIO_THREAD_SILENT_AT_EXIT);
}

// Whether the held audio thread still exists; a look that cannot tell ends
// the process as failed, never answers that it is gone.
bool AudioThreadRuns() {
    char task[64];
    std::snprintf(task, sizeof task, "/proc/self/task/%d", static_cast<int>(g_audioThread.load()));
    if (access(task, F_OK) == 0) return true;
    if (errno == ENOENT && access("/proc/self/task", F_OK) == 0) return false;
    EndExitFailed("cannot tell from /proc/self/task whether the audio thread runs");
}

// Exit's last step, after every library's destructor, is the final flush
// of the open streams; this stream's one waiting byte is written there. The
// process ends as soon as the flush is done, which may be before the audio
// thread's next SDL call, so the write waits while the audio thread still
// runs, until it has asked SDL twice more (the first answer may have been
// on its way already). Once the audio device is closed, the thread is gone
// and nothing waits. A thread that stays but does not ask within two
// seconds (starved, or blocked where a destructor left it) has not met what
// the destructors left of SDL, so the test did not see the moment it is
// for: the process then ends with AUDIO_THREAD_SILENT_AT_EXIT, which fails it.
ssize_t WaitForAudioThreadAtExit(void*, const char*, size_t size) {
    const unsigned polls = g_polls;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (AudioThreadRuns() && g_polls - polls < 2) {
        if (std::chrono::steady_clock::now() >= deadline)
            EndExitFailed("the audio thread still runs and did not ask SDL again within 2 s of exit's last flush");
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    return static_cast<ssize_t>(size);
}

bool WaitAtExitForAudioThread() {
    cookie_io_functions_t io{};
    io.write = &WaitForAudioThreadAtExit;
    FILE* last = fopencookie(nullptr, "w", io);
    return last != nullptr && setvbuf(last, nullptr, _IOFBF, BUFSIZ) == 0 && std::fputc('.', last) == '.';
}

void Put16(std::string& out, int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, static_cast<int>(v & 0xFFFF));
    Put16(out, static_cast<int>(v >> 16));
}

// 16-bit PCM samples, interleaved, in a WAV file.
bool WritePcmWav(const std::string& path, int rate, int channels, const std::string& data) {
    std::string wav = "RIFF";
    Put32(wav, static_cast<uint32_t>(36 + data.size()));
    wav += "WAVEfmt ";
    Put32(wav, 16);
    Put16(wav, 1);  // PCM
    Put16(wav, channels);
    Put32(wav, static_cast<uint32_t>(rate));
    Put32(wav, static_cast<uint32_t>(rate * 2 * channels));
    Put16(wav, 2 * channels);
    Put16(wav, 16);
    wav += "data";
    Put32(wav, static_cast<uint32_t>(data.size()));
    return murlo_test::WriteFile(path, wav + data);
}

}  // namespace

const SoundFormat COMMON_FORMATS[8] = {
    {"Mono22050", 22050, 1}, {"Mono32000", 32000, 1}, {"Mono44100", 44100, 1}, {"Mono48000", 48000, 1},
    {"Stereo22050", 22050, 2}, {"Stereo32000", 32000, 2}, {"Stereo44100", 44100, 2}, {"Stereo48000", 48000, 2},
};

bool WriteToneWav(const std::string& path, double seconds, int leftAmplitude, int rightAmplitude) {
    const int rate = 44100;
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) {
        double s = std::sin(2.0 * M_PI * 440.0 * i / rate);
        Put16(data, static_cast<int>(s * leftAmplitude));
        Put16(data, static_cast<int>(s * rightAmplitude));
    }
    return WritePcmWav(path, rate, 2, data);
}

bool WriteToneWav(const std::string& path, const SoundFormat& format, double seconds) {
    const uint32_t frames = static_cast<uint32_t>(seconds * format.rate);
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) {
        Put16(data, static_cast<int>(8000 * std::sin(2.0 * M_PI * LEFT_HZ * i / format.rate)));
        if (format.channels == 2) Put16(data, static_cast<int>(8000 * std::sin(2.0 * M_PI * RIGHT_HZ * i / format.rate)));
    }
    return WritePcmWav(path, format.rate, format.channels, data);
}

bool EncodeMp3(const std::string& wavPath, const std::string& mp3Path, const SoundFormat& format) {
    murlo_test::ChildProcess::Options options;
    const std::string khz = format.rate == 22050 ? "22.05" : format.rate == 44100 ? "44.1" : std::to_string(format.rate / 1000);
    options.argv = {"lame", "--quiet", "--cbr", "-b", "64", "--resample", khz, "-m", format.channels == 1 ? "m" : "s",
                    wavPath, mp3Path};
    return murlo_test::RunCommand(options, std::chrono::seconds(30)) == 0;
}

bool ReadMp3Format(const std::string& path, int* rate, int* channels) {
    const std::string bytes = murlo_test::ReadFile(path);
    if (bytes.size() < 4) return false;
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    static const int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    const int version = (h[1] >> 3) & 3;
    const int index = (h[2] >> 2) & 3;
    if (index == 3 || version == 1) return false;
    *rate = kRates[version][index];
    *channels = (h[3] >> 6) == 3 ? 1 : 2;
    return true;
}

namespace {

// Rising crossings of a tone, with hysteresis: from under -`level` to over
// `level`, so noise about zero does not count.
int RisingCrossings(const std::vector<int>& side, int level) {
    int count = 0;
    bool low = false;
    for (int v : side) {
        if (v < -level) low = true;
        if (low && v > level) {
            ++count;
            low = false;
        }
    }
    return count;
}

}  // namespace

Heard HearOutput(size_t from, size_t to) {
    const std::string pcm = murlo_test::ReadFile(OutputPath());
    from -= from % 4;
    to = std::min(to, pcm.size());
    std::vector<int> left, right;
    for (size_t at = from; at + 4 <= to; at += 4) {
        const auto* f = reinterpret_cast<const unsigned char*>(pcm.data() + at);
        left.push_back(static_cast<int16_t>(f[0] | (f[1] << 8)));
        right.push_back(static_cast<int16_t>(f[2] | (f[3] << 8)));
    }
    auto sounds = [&](size_t i) { return std::abs(left[i]) >= SOUNDING || std::abs(right[i]) >= SOUNDING; };
    size_t first = 0, last = left.size();
    while (first < last && !sounds(first)) ++first;
    while (last > first && !sounds(last - 1)) --last;
    Heard heard;
    if (last == first) return heard;
    const std::vector<int> l(left.begin() + static_cast<std::ptrdiff_t>(first), left.begin() + static_cast<std::ptrdiff_t>(last));
    const std::vector<int> r(right.begin() + static_cast<std::ptrdiff_t>(first), right.begin() + static_cast<std::ptrdiff_t>(last));
    heard.seconds = static_cast<double>(last - first) / 44100.0;
    heard.leftHz = RisingCrossings(l, SOUNDING / 2) / heard.seconds;
    heard.rightHz = RisingCrossings(r, SOUNDING / 2) / heard.seconds;
    for (size_t i = 0; i < l.size(); ++i) {
        heard.leftPeak = std::max(heard.leftPeak, std::abs(l[i]));
        heard.rightPeak = std::max(heard.rightPeak, std::abs(r[i]));
    }
    return heard;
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

void WriteOutputWithoutPause() { setenv("SDL_DISKAUDIODELAY", "0", 1); }

bool HoldAudioThreadInMixer() {
    Mix_SetPostMix(&HoldUntilPaused, nullptr);
    return murlo_test::WaitUntil([] { return g_held.load(); }, std::chrono::seconds(10)) && WaitAtExitForAudioThread();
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
