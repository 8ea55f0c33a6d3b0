#include "scenes/Title.h"

#include <cstdio>

#include <SDL.h>
#include <SDL_opengl.h>

#include "scenes/SceneImage.h"
#include "scenes/SceneMusic.h"
#include "scenes/SceneScreen.h"
#include "shell/MurloCommon.h"
#include "shell/OverlayLayer.h"
#include "shell/PlainDrawing.h"
#include "shell/PngImage.h"
#include "shell/SceneIds.h"
#include "shell/SoundEffects.h"

namespace {

const char* const SP_SOUND_ALIAS = "sp-bullet-get";

// The click band along the bottom of the screen, split in two halves: the
// items' pictures do not matter, only which half was hit.
const int BAND_TOP = 500;
const int BAND_SPLIT = 400;

// The pictures every Init loads, in the order it loads them, with the line
// each failure prints.
const char* const IMAGE_PATHS[] = {"img/MURLO-title.png", "img/MURLO-title-light.png", "img/fonts/new-game.png",
                                   "img/fonts/continue.png"};
const char* const IMAGE_FAILURES[] = {"Gamemain:Sight surface Load error", "Title:title light surface Load error",
                                      "Title:title text img 1 Load error", "Title:title text img 2 Load error"};
const int IMAGE_COUNT = sizeof IMAGE_PATHS / sizeof IMAGE_PATHS[0];

}  // namespace

Title::Title()
    : initialized(0),
      screenW(0),
      screenH(0),
      lightAlpha(0),
      lightRising(true),
      continueAvailable(false),
      useContinue(false),
      spUnlocked(false),
      spMode(false),
      music(nullptr),
      layer(),
      titleImg(nullptr),
      lightImg(nullptr),
      newGameImg(nullptr),
      continueImg(nullptr),
      spBulletImg(nullptr),
      composedMenu(-1),
      titleCovers(false),
      lightFull(false) {}

Title::~Title() {}

void Title::StepLight(int* alpha, bool* rising) {
    if (*rising) {
        *alpha += 10;
        if (*alpha > 254) {
            *alpha = 255;
            *rising = false;
        }
    } else {
        *alpha -= 10;
        if (*alpha <= 0) {
            *alpha = 0;
            *rising = true;
        }
    }
}

void Title::PreloadImages() { PreloadPNGs(IMAGE_PATHS, IMAGE_COUNT); }

int Title::Init(int w, int h, bool continueAvailable, bool spUnlocked) {
    if (initialized) Finalize();
    this->continueAvailable = continueAvailable;
    this->spUnlocked = spUnlocked;
    useContinue = continueAvailable;
    spMode = false;

    if (spUnlocked) {
        if (SoundEffects::Open("SE/sp-bullet-get.wav", SP_SOUND_ALIAS) != 0) {
            std::printf("Gamemain:SE Reload load error\n");
            return MURLO_COMMON::GLOBAL_ERROR;
        }
        if (!LoadSceneImage("img/bullet_sp.png", &spBulletImg)) {
            std::printf("Title:title SpBullet load error\n");
            // Finalize skips a title that never became initialised, so the
            // sound opened above is released here.
            SoundEffects::Close(SP_SOUND_ALIAS);
            return MURLO_COMMON::GLOBAL_ERROR;
        }
    }
    return Init(w, h);
}

int Title::Init(int w, int h) {
    if (initialized) Finalize();
    initialized = 1;
    screenW = w;
    screenH = h;
    lightAlpha = 0;
    lightRising = true;

    if (layer[0].Init(w, h) != 0) return MURLO_COMMON::GLOBAL_ERROR;

    SDL_Surface** const fields[IMAGE_COUNT] = {&titleImg, &lightImg, &newGameImg, &continueImg};
    for (int i = 0; i < IMAGE_COUNT; i++) {
        if (!LoadSceneImage(IMAGE_PATHS[i], fields[i])) {
            std::printf("%s\n", IMAGE_FAILURES[i]);
            return MURLO_COMMON::GLOBAL_ERROR;
        }
    }

    glEnable(GL_TEXTURE_2D);
    layer[1].InitTexture(w, h);
    composedMenu = -1;
    titleCovers = TitleCoversLayer();
    lightFull = false;

    SetUp2DScreen(w, h);

    return StartSceneMusic(&music, "sounds/Murlo_title.mp3");
}

int Title::PollEvents(int next, bool* quit) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_KEYDOWN:
                if (event.key.keysym.sym == SDLK_ESCAPE) {
                    *quit = true;
                    return next;
                }
                if (event.key.keysym.sym == SDLK_f && spUnlocked) {
                    spMode = !spMode;
                    SoundEffects::Restart(SP_SOUND_ALIAS);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button != SDL_BUTTON_LEFT || event.button.y < BAND_TOP) break;
                if (event.button.x < BAND_SPLIT) {
                    useContinue = false;
                    next = SCENE_PLAY;
                } else if (continueAvailable) {
                    useContinue = true;
                    next = SCENE_PLAY;
                }
                break;
            default:
                next = MURLO_COMMON::defaultEvent(&event, next);
                // A quit request wins over every event after it, as in play.
                if (next == SCENE_QUIT) return next;
                break;
        }
    }
    return next;
}

int Title::Action(int current) {
    LoopSceneMusic();

    bool quit = false;
    int next = PollEvents(current, &quit);
    if (quit) return SCENE_QUIT;  // nothing is drawn on the way out

    StepLight(&lightAlpha, &lightRising);
    ComposeLayers();
    Draw();
    return next;
}

bool Title::TitleCoversLayer() const {
    if (titleImg->format->BytesPerPixel != 4 || titleImg->w < screenW || titleImg->h < screenH) return false;
    const Uint32 alpha = titleImg->format->Rmask;  // the alpha byte of the 2D convention
    for (int y = 0; y < screenH; y++) {
        const Uint32* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(titleImg->pixels) + y * titleImg->pitch);
        for (int x = 0; x < screenW; x++) {
            if ((row[x] & alpha) == 0) return false;
        }
    }
    return true;
}

void Title::ComposeLayers() {
    SDL_Surface* work = layer[0].getSurface();
    SDL_Rect at = {0, 0, 0, 0};
    // Layer 0 goes over what the work surface still holds: last turn's light.
    // When the picture covers all of that, the layer is the same for the same
    // menu, and its texture already holds it.
    const int menu = (continueAvailable ? 1 : 0) | (spMode ? 2 : 0);
    if (!titleCovers || menu != composedMenu || PlainDrawing()) {
        SDL_AlphaBlendBlitSurface(titleImg, nullptr, 255, work, &at);
        at.x = 50;
        at.y = 500;
        SDL_AlphaBlendBlitSurface(newGameImg, nullptr, 255, work, &at);
        at.x = 450;
        SDL_AlphaBlendBlitSurface(continueImg, nullptr, continueAvailable ? 255 : 128, work, &at);
        if (spMode) {
            at.x = 10;
            SDL_AlphaBlendBlitSurface(spBulletImg, nullptr, 255, work, &at);
        }
        layer[0].Upload();
        composedMenu = menu;
        pictureKept = pictureDrawn = false;
    }

    // The light's texels differ from turn to turn only in the alpha of those
    // that show (the pulse's), so with the picture covering layer 0 the
    // light is composed once at full strength and scaled as it is drawn.
    const bool scaled = titleCovers && !PlainDrawing();
    if (scaled && lightFull) return;
    SDL_FillRect(work, nullptr, SDL_MapRGBA(work->format, 0, 0, 0, 0));
    at.x = 0;
    at.y = 0;
    SDL_AlphaBlendBlitSurface(lightImg, nullptr, scaled ? 255 : lightAlpha, work, &at);
    layer[1].Upload(work);
    lightFull = scaled;
}

void Title::Draw() {
    Begin2DFrame();
    // The light lies over layer 0 by drawing order.
    // The picture is kept as it is drawn the second time after an upload:
    // the first frame, the one the player waits for, costs no copy.
    const bool keep = titleCovers && !PlainDrawing();
    if (keep && pictureKept) {
        picture.PutBack(0);
    } else {
        layer[0].Draw2D(1.0f);
        if (keep && pictureDrawn) pictureKept = picture.Keep(0, screenW, screenH);
        pictureDrawn = true;
    }
    if (!lightFull) {
        layer[1].Draw2D(0.0f);  // each unbinds its texture after
    } else if (lightAlpha > 0) {
        layer[1].Draw2D(0.0f, static_cast<float>(lightAlpha) / 255.0f);
    }
    SDL_GL_SwapBuffers();
}

void Title::Finalize() {
    if (!initialized) return;
    layer[0].Finalize();
    layer[1].Finalize();
    picture.Release();
    pictureKept = pictureDrawn = false;
    FreeSceneImage(&titleImg);
    FreeSceneImage(&lightImg);
    FreeSceneImage(&newGameImg);
    FreeSceneImage(&continueImg);
    // The icon is loaded only once its sound opened, so it stands for both.
    if (spUnlocked && spBulletImg != nullptr) {
        FreeSceneImage(&spBulletImg);
        SoundEffects::Close(SP_SOUND_ALIAS);
    }
    StopSceneMusic(&music);
    initialized = 0;
}
