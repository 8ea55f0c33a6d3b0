/*
 * Keeps one table of jobs, one for each audio file, and runs them on a pool of threads. A job
 * pairs the file's manifest entry with the function that renders and writes it, so the published
 * list and the generated files come from the same source. AudioManifest copies out the entries,
 * while GenerateAudioFiles selects jobs, sorts them by cost and waits for its workers. The workers
 * draw jobs from a shared atomic index and record failure in a shared atomic flag.
 */
#include "assets/Manifest.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "assets/BossLines.h"
#include "assets/audio/AudioFiles.h"
#include "assets/audio/AudioGenerator.h"
#include "assets/audio/BossVoices.h"
#include "assets/audio/MusicTracks.h"
#include "assets/audio/SoundEffects.h"

namespace murlo_assets {

namespace audio {
namespace {

// Bit rates: music in joint stereo, voices in mono; both constant.
constexpr int kMusicKbps = 128;
constexpr int kVoiceKbps = 96;

struct Job {
    AssetEntry entry;
    double cost;  // rough seconds of work, to start the long ones first
    // Takes the full output path, whereas entry.path is relative to the output folder. It runs on
    // a worker thread.
    std::function<bool(const std::string& file)> make;
};

// Built on the first call and constant afterwards, so GenerateAudioFiles can keep pointers into it
// and its threads can read it without a lock.
const std::vector<Job>& Jobs() {
    static const std::vector<Job> jobs = [] {
        std::vector<Job> out;
        for (const EffectRecipe& r : EffectRecipes()) {
            AssetEntry e{r.path, AssetKind::Wav};
            e.minSeconds = r.minSeconds;
            e.maxSeconds = r.maxSeconds;
            out.push_back({e, r.maxSeconds * 0.05, [r](const std::string& file) {
                               // The seed comes from the file's own path, so the sound does not
                               // depend on which thread makes it or in what order.
                               Rng rng(SeedOf(r.path));
                               return WriteWav(file, r.make(rng));
                           }});
        }
        for (const TrackInfo& t : MusicTracks()) {
            AssetEntry e{t.path, AssetKind::Mp3};
            e.minSeconds = t.minSeconds;
            e.maxSeconds = t.maxSeconds;
            const std::string path = t.path;
            out.push_back({e, t.maxSeconds, [path](const std::string& file) {
                               Song song;
                               if (!ComposeTrack(path, &song)) return false;
                               Buffer left, right;
                               RenderSong(song, &left, &right);
                               return WriteMp3(file, left, &right, kMusicKbps);
                           }});
        }
        for (const BossLine& line : kBossLines) {
            AssetEntry e{BossVoicePath(line), AssetKind::Mp3};
            e.minSeconds = 1.0;
            e.maxSeconds = 12.0;
            // Boss 3 costs double because its line runs the speech synthesiser three times, once
            // for each pitch.
            out.push_back({e, line.boss == 3 ? 6.0 : 3.0, [line](const std::string& file) {
                               Buffer voice;
                               return RenderBossLine(line, &voice) && WriteMp3(file, voice, nullptr, kVoiceKbps);
                           }});
        }
        return out;
    }();
    return jobs;
}

}  // namespace

bool GenerateAudioFiles(const std::string& outDir, const std::vector<std::string>& paths) {
    std::vector<const Job*> todo;
    bool ok = true;
    if (paths.empty()) {
        for (const Job& j : Jobs()) todo.push_back(&j);
    } else {
        for (const std::string& p : paths) {
            auto it = std::find_if(Jobs().begin(), Jobs().end(), [&](const Job& j) { return j.entry.path == p; });
            if (it == Jobs().end()) {
                std::fprintf(stderr, "murlo-assets: %s is not an audio file of the game\n", p.c_str());
                // An unknown path makes the final result false, but the known ones are still
                // generated.
                ok = false;
            } else {
                todo.push_back(&*it);
            }
        }
    }
    // A long job started last would keep one thread busy while the others idle. Equal costs keep
    // their order.
    std::stable_sort(todo.begin(), todo.end(), [](const Job* a, const Job* b) { return a->cost > b->cost; });
    std::atomic<std::size_t> next{0};
    std::atomic<bool> allOk{true};
    auto worker = [&] {
        // The atomic increment gives each index to one worker only; a worker ends when its index
        // passes the list.
        for (std::size_t i; (i = next++) < todo.size();) {
            if (!todo[i]->make(outDir + "/" + todo[i]->entry.path)) {
                std::fprintf(stderr, "murlo-assets: could not make %s\n", todo[i]->entry.path.c_str());
                // A failure is recorded and the worker carries on with the remaining files.
                allOk = false;
            }
        }
    };
    // hardware_concurrency may return 0 when the count is unknown: 0 gives 1 thread, 4 gives 4 and
    // 16 gives 8.
    const unsigned threads = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 8));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    // The workers use this function's locals by reference, so they must all finish before it
    // returns.
    for (std::thread& t : pool) t.join();
    return ok && allOk;
}

}  // namespace audio

const std::vector<AssetEntry>& AudioManifest() {
    static const std::vector<AssetEntry> entries = [] {
        std::vector<AssetEntry> out;
        for (const auto& j : audio::Jobs()) out.push_back(j.entry);
        return out;
    }();
    return entries;
}

bool GenerateAudio(const std::string& outDir) { return audio::GenerateAudioFiles(outDir, {}); }

}  // namespace murlo_assets
