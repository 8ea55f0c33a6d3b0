// Test access to the play scene: its state, its floor and enemy set, its
// surfaces, and the moves a test makes in place of a player: standing on
// the stair, in front of a door or of a wall, and ending a boss fight.
#pragma once

#include <list>
#include <utility>

#include <SDL.h>

#include "actors/Enemy.h"
#include "actors/EnemyProbe.h"
#include "dungeon/DungeonConst.h"
#include "dungeon/DungeonFloor.h"
#include "scenes/GameMain.h"
#include "scenes/SceneImage.h"

struct GameMainProbe {
    static PlayState& State(GameMain& g) { return g.state; }
    static DungeonFloor& Floor(GameMain& g) { return *g.dungeon; }
    static Enemy& Enemies(GameMain& g) { return *g.enemy; }
    static std::list<Bullet*>& Shots(GameMain& g) { return g.shots; }
    static SDL_Surface* Icon(GameMain& g, int i) { return g.roundIcons[i]; }
    static SDL_Surface* FloorGlyph(GameMain& g, int i) { return g.floorFont[i]; }
    static size_t FloorGlyphs(GameMain& g) { return g.floorFont.size(); }
    static SDL_Surface* BossText(GameMain& g) { return g.bossText; }
    static SDL_Surface* Hud(GameMain& g) { return g.hud.getSurface(); }
    static SDL_Surface* Overlay(GameMain& g) { return g.PaintLayer().getSurface(); }
    // The colour's alpha the overlay is drawn with (it scales the paint).
    static float PaintAlpha(GameMain& g) { return g.PaintAlpha(); }
    // The turn's drawing alone, and a paint as the life step would make it.
    static void Draw(GameMain& g) { g.Draw(); }
    static void ApplyLifePaint(GameMain& g, LifePaint paint) { g.ApplyLifePaint(paint); }
    static void Paint(GameMain& g, int alpha, int blue, int green, int red) { g.Paint(alpha, blue, green, red); }
    // How many turns' views were put back from kept ones.
    static unsigned ViewsPutBack(GameMain& g) { return g.viewsPutBack; }

    // An enemy of kind `type` added to the scene's set at (x, z), beside
    // whatever the floor placed (a floor may place none): the set moves and
    // draws it as one of its own.
    static EnemyData* AddEnemy(GameMain& g, int type, float x, float z) {
        g.enemy->Add(x, z, 0.0f, type);
        return EnemyProbe::Enemies(*g.enemy).back();
    }

    // The body at the centre of the floor's stair cell; false without one.
    static bool PlaceOnStairs(GameMain& g) {
        int rows = 0, cols = 0;
        g.dungeon->MapSize(&rows, &cols);
        for (int r = 0; r < rows; r++) {
            for (int c = 0; c < cols; c++) {
                if ((g.dungeon->CellCode(r, c) & DungeonConst::FLOOR_STEP) == 0) continue;
                int cell[3] = {r, 0, c};
                float at[3];
                g.dungeon->getMaptoWorld(cell, at);
                g.state.pos[0] = at[0];
                g.state.pos[2] = at[2];
                return true;
            }
        }
        return false;
    }

    // The body in the passage zone of the first door of the map, facing it.
    static bool PlaceAtDoor(GameMain& g) {
        int rows = 0, cols = 0;
        g.dungeon->MapSize(&rows, &cols);
        const struct {
            int bit;
            float r, s, yaw;
        } sides[] = {{DungeonConst::DOOR_COL_PLUS, 0, 0.75f, 0},
                     {DungeonConst::DOOR_COL_MINUS, 0, -0.75f, 180},
                     {DungeonConst::DOOR_ROW_PLUS, 0.75f, 0, 90},
                     {DungeonConst::DOOR_ROW_MINUS, -0.75f, 0, 270}};
        for (int row = 0; row < rows; row++) {
            for (int col = 0; col < cols; col++) {
                const int code = g.dungeon->CellCode(row, col);
                if (code & (DungeonConst::FLOOR_NONE | DungeonConst::FLOOR_STEP)) continue;
                for (const auto& side : sides) {
                    if ((code & side.bit) == 0) continue;
                    g.state.pos[0] = 4.0f * row + 2.0f * side.r;
                    g.state.pos[2] = -(4.0f * col + 2.0f * side.s);
                    g.state.yaw = side.yaw;
                    return true;
                }
            }
        }
        return false;
    }

    // The body at the centre of the first cell of the map with a plain wall
    // (no door in it), facing that wall from half a cell away.
    static bool PlaceFacingWall(GameMain& g) {
        int rows = 0, cols = 0;
        g.dungeon->MapSize(&rows, &cols);
        const struct {
            int wall, door;
            float yaw;
        } sides[] = {{DungeonConst::WALL_COL_PLUS, DungeonConst::DOOR_COL_PLUS, 0},
                     {DungeonConst::WALL_COL_MINUS, DungeonConst::DOOR_COL_MINUS, 180},
                     {DungeonConst::WALL_ROW_PLUS, DungeonConst::DOOR_ROW_PLUS, 90},
                     {DungeonConst::WALL_ROW_MINUS, DungeonConst::DOOR_ROW_MINUS, 270}};
        for (int row = 0; row < rows; row++) {
            for (int col = 0; col < cols; col++) {
                const int code = g.dungeon->CellCode(row, col);
                if (code & (DungeonConst::FLOOR_NONE | DungeonConst::FLOOR_STEP)) continue;
                for (const auto& side : sides) {
                    if ((code & side.wall) == 0 || (code & side.door) != 0) continue;
                    int cell[3] = {row, 0, col};
                    float at[3];
                    g.dungeon->getMaptoWorld(cell, at);
                    g.state.pos[0] = at[0];
                    g.state.pos[2] = at[2];
                    g.state.yaw = side.yaw;
                    g.state.pitch = 0;
                    return true;
                }
            }
        }
        return false;
    }

    // Shows `line` of `boss` as a turn does, the caption shown before it held
    // while the new one is made and then swapped into its place: a new
    // caption at the old one's address, whatever address the allocator would
    // have given it. False without a caption before, or when the line does
    // not load.
    static bool ShowBossLineInPlace(GameMain& g, int boss, int line) {
        SDL_Surface* held = g.bossText;
        if (held == nullptr) return false;
        g.bossText = nullptr;
        if (!g.ShowBossLine(boss, line)) {
            g.bossText = held;
            return false;
        }
        SDL_Surface* made = g.bossText;
        std::swap(*held, *made);
        g.bossText = held;
        FreeSceneImage(&made);  // now the old caption's pixels and format
        return true;
    }

    // The boss (the first entry of a boss floor) dies: its own routine then
    // collapses it and reports it gone.
    static bool EndFight(GameMain& g) {
        std::list<EnemyData*>& all = EnemyProbe::Enemies(*g.enemy);
        if (all.empty() || all.front()->bossState != 1) return false;
        EnemyData* boss = all.front();
        boss->HP = 0;
        boss->state = 100;
        boss->timer = 1;
        return true;
    }
};
