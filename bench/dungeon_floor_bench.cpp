// What one turn of play asks of the floor: the visible set, collision queries,
// rays, and a frame of DrawMap at 800 x 600 under Mesa's software renderer.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "dungeon/Collision.h"
#include "dungeon/DungeonConst.h"
#include "dungeon/DungeonFloor.h"
#include "dungeon/DungeonMake.h"
#ifdef MURLO_BENCH_XVFB
#include "support/TestSupport.h"
#endif

namespace {

// A generated 20 x 20 floor under a fixed clock, and positions on its floor cells.
struct BenchFloor {
    // The grids must exist before SetMap fills them; the destructor gives them back. SetMap writes
    // the start position into start.
    BenchFloor() {
        floor.AllocateGrids();
        // The source is shared by the whole generator, so it is put back with nullptr right after
        // SetMap.
        DungeonMake::SetClockSource([] { return std::time_t(1234567); });
        floor.SetMap(start, 1);
        DungeonMake::SetClockSource(nullptr);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> local(-1.6f, 1.6f), yaw(0.0f, 360.0f), pitch(-30.0f, 30.0f);
        // Keeps cells with neither the solid nor the stair bit. The sampling below divides by the
        // size of this list, so it needs at least one entry.
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 20; ++c)
                if (!(floor.CellCode(r, c) & (DungeonConst::FLOOR_NONE | DungeonConst::FLOOR_STEP)))
                    cells.push_back({r, c});
        for (int i = 0; i < 1024; ++i) {
            auto cell = cells[rng() % cells.size()];
            Sample s;
            // Rows run toward +x and columns toward -z, 4 units apart: cell (3, 5) is centred on x
            // = 12, z = -20. An offset of at most 1.6 stays 0.4 short of the midpoint to the next
            // cell.
            s.pos[0] = 4.0f * cell.first + local(rng);
            s.pos[1] = -0.6f;
            s.pos[2] = -4.0f * cell.second + local(rng);
            s.yaw = yaw(rng);
            s.pitch = pitch(rng);
            samples.push_back(s);
        }
    }
    ~BenchFloor() { floor.ReleaseGrids(); }
    struct Sample {
        float pos[3];
        float yaw, pitch;
    };
    DungeonFloor floor;
    float start[3];
    std::vector<std::pair<int, int>> cells;
    std::vector<Sample> samples;
};

// Built on the first call, which each caller makes before its timed loop, so generating the floor
// is not measured.
BenchFloor& Floor() {
    static BenchFloor f;
    return f;
}

void BM_SetDrawArea(benchmark::State& state) {
    BenchFloor& f = Floor();
    size_t i = 0;
    for (auto _ : state) {
        // The mask works because there are 1024 samples, a power of two: turn 1024 wraps to sample
        // 0.
        f.floor.SetDrawArea(f.samples[i++ & 1023].pos, 0.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetDrawArea);

void BM_Collision(benchmark::State& state) {
    BenchFloor& f = Floor();
    const int kind = static_cast<int>(state.range(0));
    size_t i = 0;
    float out[3];
    // The query holds only pointers to these arrays, so they must outlive each call. One sphere
    // sits on pos, the other two 0.8 away on opposite sides.
    float radii[3] = {0.5f, 0.4f, 0.4f}, yaws[3] = {0, 0, 180}, pitches[3] = {0, 0, 0},
          dist[3] = {0, 0.8f, 0.8f};
    for (auto _ : state) {
        const BenchFloor::Sample& s = f.samples[i++ & 1023];
        // A fresh record each turn keeps passFlag at 0 for every kind but the cylinder.
        MURLO_COMMON::_Collision q{};
        q.kind = kind;
        for (int a = 0; a < 3; ++a) q.pos[a] = s.pos[a];
        q.yaw = s.yaw;
        q.pitch = s.pitch;
        if (kind == MURLO_COMMON::COL_SPHERE) {
            q.shape.sphere.radius = 0.8f;
        } else if (kind == MURLO_COMMON::COL_SPHERES) {
            q.shape.spheres = {3, radii, yaws, pitches, dist};
        } else if (kind == MURLO_COMMON::COL_CYLINDER) {
            q.shape.cylinder = {0.4f, 2.0f, 0.0f, 90.0f};
            // Drops the sampled tilt of -30 to 30 degrees, so only the yaw varies between cylinder
            // queries.
            q.pitch = 0.0f;
            q.passFlag = 1;
        }
        benchmark::DoNotOptimize(f.floor.Collision(&q, out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Collision)
    ->Arg(MURLO_COMMON::COL_SPHERE)
    ->Arg(MURLO_COMMON::COL_SPHERES)
    ->Arg(MURLO_COMMON::COL_CYLINDER)
    ->Arg(MURLO_COMMON::COL_RAY)
    ->ArgName("kind");

// The display for the frame benchmark: DISPLAY's, else the test support's
// private Xvfb (one per process, kept for every run of the benchmark).
bool EnsureDisplay() {
#ifdef MURLO_BENCH_XVFB
    return murlo_test::EnsureDisplay();
#else
    return std::getenv("DISPLAY") != nullptr;
#endif
}

// The library may call this several times while it settles the iteration count; each call builds
// and tears down the window and floor outside the timed loop.
void BM_DrawMapFrame(benchmark::State& state) {
    if (!EnsureDisplay() || SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    // SDL reads these attributes when it creates the context, so they must come before
    // SDL_SetVideoMode.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    if (!SDL_SetVideoMode(800, 600, 32, SDL_OPENGL)) {
        state.SkipWithError("no video mode");
        SDL_Quit();
        return;
    }
    // A floor of its own, because the shared one is built without Init or an OpenGL context.
    DungeonFloor floor;
    floor.Init(80.0f);  // textures from the game directory when it is the working directory
    float start[3];
    DungeonMake::SetClockSource([] { return std::time_t(1234567); });
    floor.SetMap(start, 1);
    DungeonMake::SetClockSource(nullptr);
    floor.SetDrawArea(start, 0.0f);
    glViewport(0, 0, 800, 600);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, 800.0 / 600.0, 0.1, 200.0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_TEXTURE_2D);
    float yaw = 0.0f;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // OpenGL applies the last call to the vertices first: the world moves to the start
        // position, then turns about it. At 3 degrees a frame, 120 frames make a full circle.
        glRotatef(yaw, 0.0f, 1.0f, 0.0f);
        glTranslatef(-start[0], 0.0f, -start[2]);
        yaw += 3.0f;
        floor.DrawMap();
        SDL_GL_SwapBuffers();
        // Waits until the frame is really drawn; otherwise the loop could time little more than
        // queueing commands.
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
    // Must precede SDL_Quit, which destroys the context.
    floor.Finalize();
    SDL_Quit();
}
// Wall time, since rendering done in other threads would not count in this thread's CPU time.
BENCHMARK(BM_DrawMapFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
