#include "scenes/Endrole.h"

#include <cstdio>
#include <string>

#include <SDL.h>
#include <SDL_opengl.h>

#include "scenes/SceneImage.h"
#include "scenes/SceneMusic.h"
#include "scenes/SceneScreen.h"
#include "shell/MurloCommon.h"
#include "shell/OverlayLayer.h"
#include "shell/PngImage.h"
#include "shell/SceneIds.h"

namespace {

// Every image of the ending reports its failure with its path.
bool LoadEndingImage(const std::string& path, SDL_Surface** out) {
    if (LoadSceneImage(path.c_str(), out)) return true;
    std::printf("Endrole:Number surface Load error %s\n", path.c_str());
    return false;
}

}  // namespace

Endrole::Endrole()
    : initialized(0),
      screenW(0),
      screenH(0),
      pageTimer(0),
      page(0),
      total(0),
      kills(0),
      music(nullptr),
      layer(),
      staff(),
      digits(),
      genocideImg(nullptr),
      percentImg(nullptr),
      pushFImg(nullptr) {}

Endrole::~Endrole() {}

int Endrole::PageAlpha(int t) {
    if (t >= RoleTimer - FadeInTime) return (RoleTimer - t) * 255 / FadeInTime;
    if (t >= FadeOutTime) return 255;
    return t * 255 / FadeOutTime;
}

long long Endrole::KillShare(int total, int kills) {
    if (total <= 0 || kills < 0) return 0;
    return static_cast<long long>(kills) * 100 / total;
}

void Endrole::ShareDigits(long long share, int digitsOut[3]) {
    for (int i = 0; i < 3; i++) {
        digitsOut[i] = static_cast<int>(share % 10);
        share /= 10;
    }
}

int Endrole::Init(int w, int h, int total, int kills) {
    if (initialized) Finalize();
    initialized = 1;
    for (SDL_Surface*& s : staff) s = nullptr;
    for (SDL_Surface*& s : digits) s = nullptr;
    genocideImg = nullptr;
    percentImg = nullptr;
    pushFImg = nullptr;
    this->total = total;
    this->kills = kills;
    pageTimer = RoleTimer;
    page = 0;
    screenW = w;
    screenH = h;

    if (layer.Init(w, h) != 0) return MURLO_COMMON::GLOBAL_ERROR;

    // A staff page that cannot be read only shows black for its turns.
    for (int i = 1; i <= MaxPage; i++) {
        LoadEndingImage("img/staff/" + std::to_string(i) + ".png", &staff[i - 1]);
    }
    const std::string dir = "img/fonts/genocide/";
    for (int d = 0; d < 10; d++) {
        if (!LoadEndingImage(dir + std::to_string(d) + ".png", &digits[d])) {
            return MURLO_COMMON::GLOBAL_ERROR;
        }
    }
    if (!LoadEndingImage(dir + "genocide.png", &genocideImg)) return MURLO_COMMON::GLOBAL_ERROR;
    if (!LoadEndingImage(dir + "percent.png", &percentImg)) return MURLO_COMMON::GLOBAL_ERROR;
    if (!LoadEndingImage("img/fonts/push-F.png", &pushFImg)) return MURLO_COMMON::GLOBAL_ERROR;

    glEnable(GL_TEXTURE_2D);
    SetUp2DScreen(w, h);

    return StartSceneMusic(&music, "sounds/quiet_snow_field.mp3");
}

void Endrole::ComposeStaffPage() {
    if (staff[page] != nullptr) {
        SDL_AlphaBlendBlitSurface(staff[page], nullptr, PageAlpha(pageTimer), layer.getSurface(), nullptr);
    }
    layer.Upload();
    pageTimer -= 1;
    if (pageTimer == 0) {
        page += 1;
        pageTimer = RoleTimer;
    }
}

void Endrole::ComposeResultPage() {
    SDL_Surface* work = layer.getSurface();
    SDL_Rect at = {200, 290, 0, 0};
    SDL_AlphaBlendBlitSurface(genocideImg, nullptr, 255, work, &at);
    at.x = 550;
    at.y = 300;
    SDL_AlphaBlendBlitSurface(percentImg, nullptr, 255, work, &at);

    // Right-aligned against x 550, every place one glyph-0 width wide.
    long long share = KillShare(total, kills);
    int places[3];
    ShareDigits(share, places);
    int x = 550;
    for (int place : places) {
        x -= digits[0]->w;
        SDL_Rect digitAt = {static_cast<Sint16>(x), 300, 0, 0};
        SDL_AlphaBlendBlitSurface(digits[place], nullptr, 255, work, &digitAt);
    }
    if (ShowsHint(share)) {
        SDL_Rect hintAt = {150, 380, 0, 0};
        SDL_AlphaBlendBlitSurface(pushFImg, nullptr, 255, work, &hintAt);
    }
    layer.Upload();
}

int Endrole::Action(int current) {
    LoopSceneMusic();

    int next = current;
    bool escape = false;
    SDL_Event event;
    // A quit request ends the polling, as in play: it wins over every event
    // of its turn, Esc and the last page's click included, before it or after
    // it (SDL 2 under sdl12-compat queues SIGTERM's request after the X input
    // that came with it, SDL 1.2 before).
    while (next != SCENE_QUIT && SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_KEYDOWN:
                if (event.key.keysym.sym == SDLK_ESCAPE) escape = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    page += 1;
                    pageTimer = RoleTimer;
                }
                break;
            default:
                next = MURLO_COMMON::defaultEvent(&event, next);
                break;
        }
    }

    // Nothing is composed or drawn on the way out.
    if (escape && next != SCENE_QUIT) return SCENE_TITLE;

    SDL_Surface* work = layer.getSurface();
    SDL_FillRect(work, nullptr, SDL_MapRGBA(work->format, 255, 0, 0, 0));  // opaque black
    if (page < MaxPage) {
        ComposeStaffPage();
    } else if (page == MaxPage) {
        ComposeResultPage();
    } else if (next != SCENE_QUIT) {
        next = SCENE_TITLE;  // past the result page, unless a quit came with the click
    }

    Draw();
    return next;
}

void Endrole::Draw() {
    Begin2DFrame();
    layer.Draw2D(1.0f);  // unbinds its texture after
    SDL_GL_SwapBuffers();
}

void Endrole::Finalize() {
    if (!initialized) return;
    layer.Finalize();
    for (SDL_Surface*& s : staff) FreeSceneImage(&s);
    for (SDL_Surface*& s : digits) FreeSceneImage(&s);
    FreeSceneImage(&genocideImg);
    FreeSceneImage(&percentImg);
    FreeSceneImage(&pushFImg);
    StopSceneMusic(&music);
    initialized = 0;
}
