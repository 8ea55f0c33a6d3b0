// Test access to the scenes' private state: the menu of the title, its
// light pulse and work surface, the page state and work surface of the ending.
#pragma once

#include <SDL.h>

#include "scenes/Endrole.h"
#include "scenes/Title.h"

struct TitleProbe {
    // The menu as Init(w, h, continueAvailable, spUnlocked) sets it, without
    // loading anything.
    static void SetMenu(Title& title, bool continueAvailable, bool spUnlocked) {
        title.continueAvailable = continueAvailable;
        title.spUnlocked = spUnlocked;
        title.useContinue = continueAvailable;
        title.spMode = false;
    }
    static int PollEvents(Title& title, int next, bool* quit) { return title.PollEvents(next, quit); }
    static int LightAlpha(const Title& title) { return title.lightAlpha; }
    static void SetLight(Title& title, int alpha, bool rising, bool continueAvailable, bool spMode) {
        title.lightAlpha = alpha;
        title.lightRising = rising;
        title.continueAvailable = continueAvailable;
        title.spMode = spMode;
    }
    static bool Initialized(const Title& title) { return title.initialized != 0; }
    static bool PictureKept(const Title& title) { return title.pictureKept; }
    static SDL_Surface* SpBulletImg(const Title& title) { return title.spBulletImg; }
    static SDL_Surface* Work(const Title& title) { return title.layer[0].getSurface(); }
};

struct EndroleProbe {
    static int Page(const Endrole& e) { return e.page; }
    static int PageTimer(const Endrole& e) { return e.pageTimer; }
    static void SetPage(Endrole& e, int page, int pageTimer) {
        e.page = page;
        e.pageTimer = pageTimer;
    }
    static SDL_Surface* Work(const Endrole& e) { return e.layer.getSurface(); }
    static SDL_Surface* Staff(const Endrole& e, int page) { return e.staff[page]; }
    static SDL_Surface* Digit(const Endrole& e, int d) { return e.digits[d]; }
    static SDL_Surface* PushF(const Endrole& e) { return e.pushFImg; }
    static bool Initialized(const Endrole& e) { return e.initialized != 0; }
    static bool HasMusic(const Endrole& e) { return e.music != nullptr; }
};
