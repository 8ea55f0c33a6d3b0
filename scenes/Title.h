// The title: the first scene and the one every game returns to.
//
// It shows the title picture under a pulsing light layer, the new-game and
// continue items along the bottom, and (once earned) the special-mode icon.
// A left click in the lower band starts or continues a run, F switches the
// special mode, Esc quits; the title music loops.
#pragma once

#include <SDL.h>

#include "shell/OverlayLayer.h"
#include "shell/ViewStore.h"

class VBMP3Wrap;

class Title {
public:
    Title();
    ~Title();

    // The loop's entry: 0, or -1 (MURLO_COMMON::GLOBAL_ERROR) at the first
    // failure, leaving what was made for Finalize.
    int Init(int w, int h, bool continueAvailable, bool spUnlocked);
    // The common set-up of the layers and the music: 0 or -1.
    int Init(int w, int h);
    // One frame: current (1) to stay, 2 to start a game, 99 to quit.
    int Action(int current);
    void Finalize();

    bool getUseContinue() { return useContinue; }
    bool getUseSpMode() { return spMode; }

    // One step of the light layer's pulse: up by 10 to 255, down by 10 to 0.
    static void StepLight(int* alpha, bool* rising);

    // Starts decoding the pictures every Init loads (see PreloadPNGs), so
    // that the first Init finds them ready; for the program's start.
    static void PreloadImages();

private:
    friend struct TitleProbe;  // tests set the menu and read the pulse

    void Draw();
    // Reads the pending events into the next scene id; sets *quit and stops
    // at Esc, leaving the rest queued.
    int PollEvents(int next, bool* quit);
    void ComposeLayers();
    // True when the title picture replaces every pixel of layer 0: what lay
    // there before (last turn's light) then never shows through.
    bool TitleCoversLayer() const;

    int initialized;
    int screenW;
    int screenH;
    int lightAlpha;
    bool lightRising;
    bool continueAvailable;
    bool useContinue;
    bool spUnlocked;
    bool spMode;
    VBMP3Wrap* music;
    // Layer 0 (picture and items) owns the work surface that both layers are
    // composed in; layer 1 (the light) has only its texture.
    OverlayLayer layer[2];
    SDL_Surface* titleImg;
    SDL_Surface* lightImg;
    SDL_Surface* newGameImg;
    SDL_Surface* continueImg;
    SDL_Surface* spBulletImg;  // loaded only after its sound opened: both exist together
    // Layer 0's texture holds the picture and items for this menu (the
    // continue item's state and the special mode's icon): -1 for none.
    int composedMenu;
    bool titleCovers;
    // The window as the picture layer leaves it over the clear, kept from
    // the second turn after each upload of layer 0 and put back in the turns
    // after (only when the picture covers the layer: it is then uploaded
    // only as the menu changes).
    ViewStore picture;
    bool pictureDrawn = false;  // drawn once since the last upload
    bool pictureKept = false;
    // Layer 1's texture holds the light at full strength: the pulse is then
    // given by the colour's alpha as it is drawn (only when the picture
    // covers layer 0, so the work surface need not hold the light).
    bool lightFull;
};
