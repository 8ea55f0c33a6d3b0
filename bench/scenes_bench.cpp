// The title's cost: its work per turn (three full-screen composing passes,
// two layer uploads, the draw and the swap) under Mesa's software renderer
// at 800 x 600, without the loop's pacing sleep; and the program's start-up
// time from launch to the first title frame on the screen.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "scenes/Title.h"
#include "shell/SceneIds.h"
#include "shell/VBMP3Wrap.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void BM_TitleTurn(benchmark::State& state) {
    if (!murlo_test::EnsureDisplay() || chdir(MURLO_GAME_DIR) != 0) {
        state.SkipWithError("no display or no game directory");
        return;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    VBMP3Wrap::SetLibraryPath(std::string(MURLO_GAME_DIR) + "/" + VBMP3Wrap::LIBRARY_NAME);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0 ||
        SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 24, SDL_OPENGL) == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    Title title;
    // Unlocked with a saved run: the most the title composes.
    if (title.Init(SCREEN_WIDTH, SCREEN_HEIGHT, true, true) != 0) {
        state.SkipWithError("the title did not start");
        SDL_Quit();
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(title.Action(SCENE_TITLE));
    }
    title.Finalize();
    SDL_Quit();
}
BENCHMARK(BM_TitleTurn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The title is on the screen once its middle, far from the items, is no
// longer the black of a fresh window.
bool TitleShown(const std::string& window, const std::string& file) {
    murlo_test::ChildProcess::Options options;
    options.argv = {"xwd", "-silent", "-id", window, "-out", file};
    if (murlo_test::RunCommand(options, 10s) != 0) return false;
    const std::string bytes = murlo_test::ReadFile(file);
    if (bytes.size() < 800 * 600 * 4) return false;
    // The pixels lie at the end of the file, 4 bytes each, rows top first.
    const size_t start = bytes.size() - 800 * 600 * 4;
    long lit = 0;
    for (int y = 100; y < 400; y += 10) {
        for (int x = 100; x < 700; x += 10) {
            const size_t at = start + (static_cast<size_t>(y) * 800 + x) * 4;
            lit += static_cast<unsigned char>(bytes[at]) + static_cast<unsigned char>(bytes[at + 1]) +
                   static_cast<unsigned char>(bytes[at + 2]);
        }
    }
    return lit > 0;
}

void BM_StartupToFirstTitleFrame(benchmark::State& state) {
    if (!murlo_test::EnsureDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        // A private copy of the game directory keeps the player's save safe.
        murlo_test::TempDir dir;
        const fs::path game(MURLO_GAME_DIR);
        for (const auto& entry : fs::directory_iterator(game)) {
            if (entry.path().filename() == "savedata.dat") continue;
            fs::create_symlink(entry.path(), fs::path(dir.path()) / entry.path().filename());
        }
        murlo_test::ChildProcess::Options options;
        options.argv = {dir / "murlo-windowed"};
        options.cwd = dir.path();
        options.env = {{"SDL_AUDIODRIVER", "dummy"}};

        auto launched = std::chrono::steady_clock::now();
        murlo_test::ChildProcess program(options);
        std::string window = murlo_test::FindWindow("MURLO", 30s);
        bool shown = false;
        while (!window.empty() && !shown && std::chrono::steady_clock::now() - launched < 30s) {
            shown = TitleShown(window, dir / "shot.xwd");
        }
        auto seen = std::chrono::steady_clock::now();
        program.Kill();
        if (!shown) {
            state.SkipWithError("the title never appeared");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(seen - launched).count());
    }
}
BENCHMARK(BM_StartupToFirstTitleFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
