// The play scene: one floor of the dungeon at a time, with the player, the
// enemy set, the player's shots, the head-up display, the overlay's flashes
// and fades, the doors, the stairs, the boss sequences and the music.
//
// Each turn reads the pending SDL events into one PlayInput and runs the
// turn's rules (scenes/PlayRules.h, scenes/PlayHud.h) over the scene's
// PlayState in this order: input, knock-back, walking, doors, stairs and
// the floor change, the visible cells with contact, items, enemies and
// shots, the boss introduction, the boss defeat, the head-up display, life,
// then the upload, the countdown, the music loop, the drawing and the
// items' turn.
#pragma once

#include <list>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "scenes/PlayRules.h"
#include "shell/OverlayLayer.h"
#include "shell/ViewStore.h"

class Bullet;
class DungeonFloor;
class Enemy;
class VBMP3Wrap;

class GameMain {
public:
    GameMain();
    ~GameMain();
    GameMain(const GameMain&) = delete;
    GameMain& operator=(const GameMain&) = delete;

    // The loop's entry: the run's special mode and totals, then the scene.
    int Init(int w, int h, int floor, bool spMode, int total, int kills);
    // Builds the scene for `floor` (1..30; anything else is floor 1): the
    // first floor of its music segment is built, `floor` is shown. 0, or -1
    // (MURLO_COMMON::GLOBAL_ERROR) at the first failure, leaving what was
    // made for Finalize.
    int Init(int w, int h, int floor);
    // One turn from the pending SDL events: 2 stay, 1 back to the title, 3
    // the last boss is beaten, 99 quit, -1 fatal error.
    int Action(int current);
    // The same turn from input given as a value (a replay).
    int Action(int current, const PlayInput& input);
    void Finalize();

    int GetFloor() { return state.floor; }
    void getKillData(int* total, int* kills);

    // Reads the turn's pending events as the turn takes them: up to a quit
    // request, which stays the turn's last, and the rest stay queued; after
    // an Esc, the queue is read to its end for a quit request alone.
    PlayInput ReadInput();

private:
    friend struct GameMainProbe;  // tests place the player and end fights

    int CreateStatDisp();
    void Lighting();
    void Draw();
    void DrawViewAndDisplay();  // the floor, the enemies, the shots and the head-up display

    void Apply(PlayEffects& fx);   // the sounds, the pointer and the shots asked for
    int FloorChange();             // 0, or -1 when the floor's music fails to open
    int BossIntroduction();        // 0 or -1
    int BossDefeat(int* next);     // 0 or -1
    void MoveShots();
    // Composes the display of `s`, with the boss caption the scene holds,
    // onto `work` (whose rows it covers are transparent).
    void ComposeHud(const PlayState& s, SDL_Surface* work) const;
    // The plain way's display (see shell/PlainDrawing.h).
    void DrawPlainHud();
    // Everything the display is composed from: equal keys, equal displays.
    struct HudKey {
        bool paused = false;
        int life = 0, capacity = 0, ammo = 0, weapon = 0, stock = 0;
        int floorAlpha = -1, floor = 0;  // the floor number's alpha, -1 when it is not shown
        const SDL_Surface* bossText = nullptr;
        unsigned bossTextSerial = 0;
        bool operator==(const HudKey& other) const;
    };
    HudKey CurrentHudKey() const;
    // Everything a view with no bullet or shot in it is drawn from: the
    // camera, the visible grid and the enemies drawn (the floor's lists and
    // textures stay until the floor changes, when the kept views go).
    struct ViewKey {
        float pos[3] = {0, 0, 0};
        float yaw = 0, pitch = 0;
        std::vector<int> cells;
        std::vector<unsigned char> enemies;
        bool operator==(const ViewKey& other) const;
    };
    // Draws the floor, the enemies and the shots, or puts back a kept view
    // that would come out the same.
    void DrawView();
    void DrawViewItself();
    void LeaveViewState();  // the state a view leaves, drawn or put back
    void ForgetViews();
    void ClearHudRows();
    void UploadHud();
    // SDL_MapRGBA's arguments in the 2D convention's order (shell/PngImage.h).
    void Paint(int alpha, int blue, int green, int red);
    // Fills the overlay's work surface and texture for the paint in force,
    // unless they already hold what this turn's drawing needs; done as the
    // overlay is drawn.
    void ComposePaint();
    // The colour's alpha the overlay is drawn with: it scales the paint.
    float PaintAlpha() const;
    void ApplyLifePaint(LifePaint paint);
    // Changes the track: close, open, play. False after the BGM message.
    bool ChangeTrack(const char* path);
    bool MusicIdle();
    bool ShowBossLine(int boss, int line);  // false after the message
    int GlyphWidth(const std::vector<SDL_Surface*>& font, int glyph) const;

    int initialized;
    PlayState state;
    PlayState displayed;  // the state as the turn's display was composed from it
    Enemy* enemy;
    VBMP3Wrap* music;
    OverlayLayer hud;      // the head-up display, composed in software when its key changes
    // Full-screen flashes and fades: a paint is one colour throughout, so a
    // few texels of it cover the window as the whole screen's would, texel
    // for texel the same colour. The plain way paints a screen-sized layer
    // (made on first use).
    static const int PAINT_TEXELS_W = 16, PAINT_TEXELS_H = 12;
    OverlayLayer overlay;
    OverlayLayer plainOverlay;
    OverlayLayer plainHud;  // the plain way's display, made on first use
    OverlayLayer& PaintLayer();
    SDL_Surface* roundIcons[3];            // normal, special, empty slot
    std::vector<SDL_Surface*> floorFont;   // 0..9, B, F; null for a missing digit
    std::vector<SDL_Surface*> stockFont;   // 0..9, times, bullet; null for a missing digit
    SDL_Surface* sight;
    SDL_Surface* gauge;
    SDL_Surface* bossText;
    SDL_Surface* pauseImg;
    Bullet* templateBullet;  // keeps the bullets' models loaded while the scene runs
    std::list<Bullet*> shots;
    DungeonFloor* dungeon;
    std::vector<char> hudRows;                 // rows of the display that held something last turn
    std::vector<std::pair<int, int>> hudRuns;  // rows to clear and upload this turn: first, count
    HudKey hudKey;                             // what the display was last composed from
    bool hudKeyValid;
    unsigned bossTextSerial;                   // counts the boss lines loaded
    bool overlayShown;                         // the overlay's last paint is visible
    int paint[4];                              // the paint in force, as Paint's arguments
    Uint32 composedPaint;                      // the pixel the overlay was last filled with
    ViewStore views;                           // views kept while the body is held still
    ViewKey viewKeys[ViewStore::SLOTS];
    bool viewKept[ViewStore::SLOTS] = {false, false};
    int nextView = 0;                          // the slot the next view to keep goes to
    unsigned viewsPutBack = 0;                 // turns whose view was a kept one

    // The overlay shows the damage flash (kept for the whole process).
    static bool flashDamage;
};
