// The ending: fourteen staff-roll pages that fade in, hold and fade out,
// then the result page with the share of the run's enemies killed.
//
// Everything is composed in one screen-sized work surface and drawn as one
// textured quad. A left click turns the page, Esc returns to the title, and
// the ending music loops throughout.
#pragma once

#include <SDL.h>

#include "shell/OverlayLayer.h"

class VBMP3Wrap;

class Endrole {
public:
    static constexpr int RoleTimer = 300;   // turns a staff page stays on screen
    static constexpr int FadeInTime = 60;   // turns of a page's fade-in
    static constexpr int FadeOutTime = 60;  // turns of its fade-out
    static constexpr int MaxPage = 14;      // staff pages, and the index of the result page

    Endrole();
    ~Endrole();

    // 0, or -1 (MURLO_COMMON::GLOBAL_ERROR) at the first failure, leaving
    // what was made for Finalize.
    int Init(int w, int h, int total, int kills);
    // One turn: current to stay, 1 for the title, 99 on a window close.
    int Action(int current);
    void Finalize();

    // The alpha of a staff page with pageTimer turns left on it.
    static int PageAlpha(int pageTimer);
    // kills * 100 / total, truncated; 0 when the totals cannot give a share
    // (no enemies placed, or a negative count from an edited save).
    static long long KillShare(int total, int kills);
    // The result page shows its hint from 90 % on.
    static bool ShowsHint(long long share) { return share > 89; }
    // The three digits the result page shows, units first (7 -> 7, 0, 0).
    static void ShareDigits(long long share, int digitsOut[3]);

private:
    friend struct EndroleProbe;  // tests look at the page state

    void Draw();
    void ComposeStaffPage();
    void ComposeResultPage();

    int initialized;
    int screenW;
    int screenH;
    int pageTimer;
    int page;
    int total;
    int kills;
    VBMP3Wrap* music;
    OverlayLayer layer;  // the screen-sized work surface and the texture it fills
    SDL_Surface* staff[MaxPage];
    SDL_Surface* digits[10];
    SDL_Surface* genocideImg;
    SDL_Surface* percentImg;
    SDL_Surface* pushFImg;
};
