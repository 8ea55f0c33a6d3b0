// Loading MQO models: the reader alone on a generated model of a few
// thousand faces, the whole load with its display lists, and every model of
// the game directory (the play scene loads them all in its Init).
// Without a DISPLAY the loads run under the test support's private Xvfb.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "models/MQOModel.h"
#include "models/MQOReader.h"
#ifdef MURLO_BENCH_XVFB
#include "support/TestSupport.h"
#endif

namespace {

// A wavy grid of side x side vertices, one quad per cell, two materials.
std::string GridModel(int side) {
    std::ostringstream out;
    out << "Metasequoia Document\nFormat Text Ver 1.0\n\n"
           "Material 2 {\n"
           "\t\"a\" col(0.8 0.2 0.1 1.0) dif(0.8) amb(0.6) emi(0.0) spc(0.0) power(5.00)\n"
           "\t\"b\" col(0.1 0.2 0.8 1.0) dif(0.8) amb(0.6) emi(0.0) spc(0.3) power(30.00)\n"
           "}\n"
           "Object \"grid\" {\n\tdepth 0\n\tvisible 15\n\tshading 1\n"
           "\tscale 1.000000 1.000000 1.000000\n"
           "\trotation 0.000000 0.000000 0.000000\n"
           "\ttranslation 0.000000 0.000000 0.000000\n";
    out << "\tvertex " << side * side << " {\n";
    out.setf(std::ios::fixed);
    out.precision(4);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            out << "\t\t" << c * 10.0 << " " << ((r * 7 + c * 3) % 11) * 1.5 << " " << r * -10.0
                << "\n";
    out << "\t}\n\tface " << (side - 1) * (side - 1) << " {\n";
    out.precision(5);
    for (int r = 0; r + 1 < side; ++r)
        for (int c = 0; c + 1 < side; ++c) {
            int i = r * side + c;
            float u0 = float(c) / side, v0 = float(r) / side, d = 1.0f / side;
            out << "\t\t4 V(" << i << " " << i + 1 << " " << i + side + 1 << " " << i + side
                << ") M(" << (r + c) % 2 << ") UV(" << u0 << " " << v0 << " " << u0 + d << " "
                << v0 << " " << u0 + d << " " << v0 + d << " " << u0 << " " << v0 + d << ")\n";
        }
    out << "\t}\n}\nEof\n";
    return out.str();
}

const int kSide = 60;  // 3481 faces

const std::string& GridText() {
    static const std::string text = GridModel(kSide);
    return text;
}

// The generated model as a file, written once.
const std::string& GridPath() {
    static std::string path;
    if (path.empty()) {
        char dir[] = "/tmp/murlo-bench-XXXXXX";
        if (mkdtemp(dir) == nullptr) return path;
        path = std::string(dir) + "/grid.mqo";
        std::ofstream(path) << GridText();
    }
    return path;
}

bool g_window = false;

void BM_ReadGridWithoutLists(benchmark::State& state) {
    const std::string& text = GridText();
    for (auto _ : state) {
        MQOModel model;
        MQOReader reader(&model);
        benchmark::DoNotOptimize(reader.Read(text.data(), text.size()));
        model.Finalize();
    }
    state.counters["faces"] = (kSide - 1) * (kSide - 1);
}
BENCHMARK(BM_ReadGridWithoutLists)->Unit(benchmark::kMillisecond);

void LoadFile(benchmark::State& state, const std::string& path) {
    if (!g_window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    MQOModel model;
    for (auto _ : state) {
        if (model.Init(path.c_str()) != 0) {
            state.SkipWithError("the model did not load");
            break;
        }
    }
    size_t faces = 0;
    for (const _Object* o : model.objects) faces += o->faces.size();
    state.counters["faces"] = static_cast<double>(faces);
    model.Finalize();
}

void BM_LoadGrid(benchmark::State& state) { LoadFile(state, GridPath()); }
BENCHMARK(BM_LoadGrid)->Unit(benchmark::kMillisecond);

// One benchmark per model of the game directory, once the assets exist.
void RegisterGameModels() {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(MURLO_GAME_DIR) / "model";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
        if (entry.path().extension() == ".mqo") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        benchmark::RegisterBenchmark(("BM_LoadGameModel/" + fs::path(file).filename().string()).c_str(),
                                     [file](benchmark::State& state) { LoadFile(state, file); })
            ->Unit(benchmark::kMillisecond);
    }
}

bool OpenWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    return SDL_SetVideoMode(64, 64, 24, SDL_OPENGL) != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef MURLO_BENCH_XVFB
    // Without a display of its own: the test support's private Xvfb. When it
    // cannot start, the reader benchmarks still run.
    murlo_test::EnsureDisplay();
#endif
    setenv("SDL_VIDEODRIVER", "x11", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    g_window = OpenWindow();
    if (!g_window) printf("mqo_bench: no OpenGL window (%s); loads are skipped\n", SDL_GetError());

    RegisterGameModels();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    if (!GridPath().empty())
        std::filesystem::remove_all(std::filesystem::path(GridPath()).parent_path(), ec);
    SDL_Quit();
    return 0;
}
