// Composing and uploading one 800 x 600 overlay layer: what every scene does
// each turn (fill, one full-screen alpha-set blit, the texture upload); and
// each of the two blits alone on a screen-sized picture, without a window.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdlib>

#include "shell/OverlayLayer.h"
#include "shell/PngImage.h"
#ifdef MURLO_BENCH_XVFB
#include "support/TestSupport.h"
#endif

namespace {

const int kW = 800;
const int kH = 600;

// A screen-sized picture with a transparent border, like the title picture.
SDL_Surface* MakePicture() {
    SDL_Surface* s = OverlayLayer::CreateWorkSurface(kW, kH);
    if (s == nullptr) return nullptr;
    SDL_SetAlpha(s, 0, 0);
    unsigned char* p = static_cast<unsigned char*>(s->pixels);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x, p += 4) {
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(x ^ y);
            p[3] = (x < 40 || y < 40) ? 0 : 255;
        }
    return s;
}

bool OpenWindow(benchmark::State& state) {
#ifdef MURLO_BENCH_XVFB
    if (!murlo_test::EnsureDisplay()) {
        state.SkipWithError("no X display and Xvfb could not start");
        return false;
    }
#endif
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || SDL_SetVideoMode(kW, kH, 32, SDL_OPENGL) == nullptr) {
        state.SkipWithError(SDL_GetError());
        return false;
    }
    return true;
}

void BM_ComposeAndUploadLayer(benchmark::State& state) {
    if (!OpenWindow(state)) return;
    OverlayLayer layer;
    SDL_Surface* picture = MakePicture();
    if (layer.Init(kW, kH) != 0 || picture == nullptr) {
        state.SkipWithError("layer could not be made");
        return;
    }
    SDL_Surface* work = layer.getSurface();
    for (auto _ : state) {
        SDL_FillRect(work, nullptr, SDL_MapRGBA(work->format, 0, 0, 0, 0));
        SDL_AlphaBlendBlitSurface(picture, nullptr, 128, work, nullptr);
        layer.Upload();
        glFinish();  // count the upload itself, not only its queueing
    }
    state.SetItemsProcessed(state.iterations());
    SDL_FreeSurface(picture);
    layer.Finalize();
    SDL_Quit();
}
BENCHMARK(BM_ComposeAndUploadLayer)->Unit(benchmark::kMillisecond);

// Argument 0: the alpha-test blit; 1: the uniform-alpha blit at 128.
void BM_BlitScreenPicture(benchmark::State& state) {
    SDL_Surface* picture = MakePicture();
    SDL_Surface* work = OverlayLayer::CreateWorkSurface(kW, kH);
    if (picture == nullptr || work == nullptr) {
        state.SkipWithError("surfaces could not be made");
        return;
    }
    const bool uniform = state.range(0) == 1;
    for (auto _ : state) {
        if (uniform) {
            SDL_AlphaBlendBlitSurface(picture, nullptr, 128, work, nullptr);
        } else {
            SDL_AlphaTestBlitSurface(picture, nullptr, work, nullptr);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    SDL_FreeSurface(work);
    SDL_FreeSurface(picture);
}
BENCHMARK(BM_BlitScreenPicture)->Arg(0)->Arg(1)->ArgName("uniform")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
