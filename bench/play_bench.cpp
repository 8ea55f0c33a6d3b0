// The play scene's cost: the real GameMain on a generated floor with its
// enemies, driven by a scripted replay, unpaced, at 800 x 600 under Mesa's
// software renderer. Reports the median and 99th percentile of the work per
// turn and the floor change's turn; beside them, in the same run and under
// the same X server, a Chocolate Doom timedemo frame as the yardstick,
// interleaved with the play turns.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "scenes/GameMain.h"
#include "scenes/PlayProbe.h"
#include "shell/SceneIds.h"
#include "shell/VBMP3Wrap.h"
#include "support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

bool OpenWindow() {
    if (!murlo_test::EnsureDisplay() || chdir(MURLO_GAME_DIR) != 0) return false;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    VBMP3Wrap::SetLibraryPath(std::string(MURLO_GAME_DIR) + "/" + VBMP3Wrap::LIBRARY_NAME);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    return SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 24, SDL_OPENGL) != nullptr;
}

InputEvent Key(int kind, int code) {
    InputEvent e;
    e.kind = kind;
    e.code = code;
    return e;
}

// A replay of a player walking the floor: forward and back, strafing,
// turning with the mouse, shooting every 16 turns and reloading.
PlayInput ScriptedTurn(int turn) {
    PlayInput in;
    const int phase = turn % 240;
    if (phase == 0) in.events.push_back(Key(INPUT_KEY_DOWN, KEY_W));
    if (phase == 80) in.events.push_back(Key(INPUT_KEY_UP, KEY_W));
    if (phase == 90) in.events.push_back(Key(INPUT_KEY_DOWN, KEY_D));
    if (phase == 130) in.events.push_back(Key(INPUT_KEY_UP, KEY_D));
    if (phase == 140) in.events.push_back(Key(INPUT_KEY_DOWN, KEY_S));
    if (phase == 200) in.events.push_back(Key(INPUT_KEY_UP, KEY_S));
    if (turn % 3 == 0) {
        InputEvent look;
        look.kind = INPUT_MOTION;
        look.x = 412;
        look.y = 300;
        look.xrel = 12;
        in.events.push_back(look);
    }
    if (turn % 16 == 0) in.events.push_back(Key(INPUT_BUTTON_DOWN, BUTTON_LEFT));
    if (turn % 150 == 149) in.events.push_back(Key(INPUT_KEY_DOWN, KEY_R));
    return in;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

// One timedemo of the yardstick; its milliseconds per frame, or 0.
double DoomFrameMs() {
    const char* wad = "/usr/share/games/doom/freedoom1.wad";
    if (access("/usr/games/chocolate-doom", X_OK) != 0 || access(wad, R_OK) != 0) return 0;
    murlo_test::TempDir home;
    murlo_test::ChildProcess::Options options;
    options.argv = {"/usr/games/chocolate-doom", "-iwad", wad, "-timedemo", "demo1", "-width", "800",
                    "-height", "600", "-window", "-nosound", "-nogui"};
    options.cwd = home.path();
    options.env = {{"HOME", home.path()}, {"SDL_AUDIODRIVER", "dummy"}};
    std::string out, err;
    murlo_test::RunCommand(options, 120s, &out, &err);
    std::smatch m;
    const std::string text = out + err;
    if (!std::regex_search(text, m, std::regex("timed ([0-9]+) gametics in ([0-9]+) realtics"))) return 0;
    const double gametics = std::stod(m[1]), realtics = std::stod(m[2]);
    return gametics > 0 ? realtics / 35.0 * 1000.0 / gametics : 0;
}

// Rounds of 300 scripted play turns, each followed by one stairs descent
// (its floor-change turn timed alone) and one yardstick timedemo.
void BM_PlayTurnsBesideDoom(benchmark::State& state) {
    if (!OpenWindow()) {
        state.SkipWithError("no display, no game directory or no OpenGL window");
        return;
    }
    GameMain game;
    if (game.Init(SCREEN_WIDTH, SCREEN_HEIGHT, 1, false, 0, 0) != 0) {
        state.SkipWithError("the play scene did not start");
        SDL_Quit();
        return;
    }
    std::vector<double> turns, changes, doom;
    int turn = 0;
    for (auto _ : state) {
        for (int i = 0; i < 300; i++, turn++) {
            const PlayInput input = ScriptedTurn(turn);
            const auto t0 = Clock::now();
            const int next = game.Action(SCENE_PLAY, input);
            turns.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (next != SCENE_PLAY) {
                // Dead or otherwise gone: start the floor again.
                game.Init(SCREEN_WIDTH, SCREEN_HEIGHT, 1, false, 0, 0);
            }
        }
        PlayState& s = GameMainProbe::State(game);
        s.life = gamemain_const::MaxHitPoint;
        s.pendingLife = 0;
        if (s.flags == FLAG_DEAD) s.flags = 0;
        if (GameMainProbe::PlaceOnStairs(game)) {
            const int floor = s.floor;
            for (int i = 0; i < 150 && s.floor == floor; i++) {
                const bool changing = (s.flags & FLAG_STAIRS) != 0 && s.timer == 1;
                const auto t0 = Clock::now();
                game.Action(SCENE_PLAY, PlayInput());
                if (changing) changes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            // Keep to the generated floors below the first boss.
            if (s.floor >= 9) game.Init(SCREEN_WIDTH, SCREEN_HEIGHT, 1, false, 0, 0);
        }
        const double frame = DoomFrameMs();
        if (frame > 0) doom.push_back(frame);
    }
    game.Finalize();
    SDL_Quit();
    state.counters["turn_median_ms"] = Percentile(turns, 0.5);
    state.counters["turn_p99_ms"] = Percentile(turns, 0.99);
    state.counters["change_median_ms"] = Percentile(changes, 0.5);
    state.counters["change_max_ms"] = Percentile(changes, 1.0);
    state.counters["doom_frame_median_ms"] = Percentile(doom, 0.5);
    state.counters["turns"] = static_cast<double>(turns.size());
}
BENCHMARK(BM_PlayTurnsBesideDoom)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
