// A world for the behaviours' tests, without a window: a floor (a hand-made
// room or the fixed boss map), an enemy set that was never Init-ed (no models,
// no aliases) on it, the player's eye, and a record of what each turn fired
// and which sound commands it sent.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "actors/Bullet.h"
#include "actors/BulletProbe.h"
#include "actors/Enemy.h"
#include "actors/EnemyProbe.h"
#include "dungeon/DungeonConst.h"
#include "platform/Random.h"
#include "platform/SoundCommand.h"
#include "tests/dungeon/FloorFixture.h"

namespace murlo_test {

// Cell codes of an open rows x cols room walled all round.
inline std::vector<std::vector<int>> Room(int rows, int cols) {
    using namespace DungeonConst;
    std::vector<std::vector<int>> grid(rows, std::vector<int>(cols, 0));
    for (int r = 0; r < rows; ++r) {
        grid[r][0] |= WALL_COL_MINUS;
        grid[r][cols - 1] |= WALL_COL_PLUS;
    }
    for (int c = 0; c < cols; ++c) {
        grid[0][c] |= WALL_ROW_MINUS;
        grid[rows - 1][c] |= WALL_ROW_PLUS;
    }
    return grid;
}

// What one enemy shot looked like when it was made.
struct Shot {
    int type;
    float pos[3];
    float yaw;
    float pitch;
    int damage;
};

// The bullets' shared models count as loaded, so that the behaviours' shots
// activate without a window; restored once the set has released its bullets.
struct ModelsHeld {
    ModelsHeld() { ++Bullet::LoadCount; }
    ~ModelsHeld() { --Bullet::LoadCount; }
};

class BehaviourWorld {
public:
    explicit BehaviourWorld(const std::vector<std::vector<int>>& grid) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<int> cells;
        for (const auto& row : grid) cells.insert(cells.end(), row.begin(), row.end());
        floor.floor.SetCustomMap(cells.data(), static_cast<int>(grid.size()),
                                 static_cast<int>(grid[0].size()), 0, 0);
        Attach();
    }
    // The fixed boss map.
    explicit BehaviourWorld(int bossFloor) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        floor.Boss(bossFloor);
        Attach();
    }
    ~BehaviourWorld() {
        SetSoundCommandListener(nullptr);
        GameRandScript({});
    }

    // One enemy of `type` at (x, y, z); its draws are made before the test's seed.
    EnemyData* Add(float x, float y, float z, float yaw, int type) {
        set.Add(x, z, yaw, type);
        EnemyData* e = Enemies().back();
        e->pos[1] = y;
        set.setCollision(e);
        return e;
    }
    std::list<EnemyData*>& Enemies() { return EnemyProbe::Enemies(set); }
    int& BossMode() { return EnemyProbe::BossMode(set); }
    int& SeReq(int row, int col) { return EnemyProbe::SeReq(set, row, col); }

    // One turn of the set (behaviours, push-out, bullets); `shots` receives
    // the bullets it made, as they were made.
    void Turn() {
        std::set<Bullet*> before(Bullets().begin(), Bullets().end());
        set.Action(eye);
        shots.clear();
        for (Bullet* b : Bullets()) {
            if (before.count(b)) continue;
            Shot s;
            s.type = BulletProbe::Type(*b);
            s.yaw = BulletProbe::Yaw(*b);
            s.pitch = BulletProbe::Pitch(*b);
            // Undo the one move it made in its first turn (its velocity may
            // since have been stopped, as outside the visible set).
            const double y = s.yaw * M_PI / 180.0, p = s.pitch * M_PI / 180.0;
            const double dir[3] = {std::sin(y) * std::cos(p), -std::sin(p),
                                   -std::cos(y) * std::cos(p)};
            const float speed = BulletProbe::Speed(*b);
            for (int a = 0; a < 3; ++a)
                s.pos[a] = BulletProbe::Pos(*b)[a] - speed * static_cast<float>(dir[a]);
            s.damage = BulletProbe::Damage(*b);
            shots.push_back(s);
        }
    }
    // Just the routine of e, as Action would call it.
    void Behave(EnemyData* e) { EnemyProbe::Behave(set, eye, e); }

    // Collects every sound command line from now on.
    void ListenToSounds() {
        SetSoundCommandListener(
            [this](const std::string& line, int) { soundLines.push_back(line); });
    }
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : soundLines) n += l == line;
        return n;
    }

    float eye[3] = {0.0f, 0.0f, 0.0f};
    std::vector<Shot> shots;
    std::vector<std::string> soundLines;

private:
    void Attach() {
        EnemyProbe::Floor(set) = &floor.floor;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) EnemyProbe::SeReq(set, r, c) = 1;
    }
    std::list<Bullet*>& Bullets() { return EnemyProbe::Bullets(set); }

    ModelsHeld models;  // outlives the set, which finalises its bullets
    TestFloor floor;

public:
    Enemy set;
};

}  // namespace murlo_test
