// Reaches into an enemy set for the tests: its lists, its boss fields and
// its sound requests.
#pragma once

#include <list>

#include "actors/Enemy.h"

struct EnemyProbe {
    static std::list<EnemyData*>& Enemies(Enemy& set) { return set.enemies; }
    static std::list<Bullet*>& Bullets(Enemy& set) { return set.bullets; }
    static DungeonFloor*& Floor(Enemy& set) { return set.floor; }
    static int& BossMode(Enemy& set) { return set.bossMode; }
    static int& ReviveTimer(Enemy& set) { return set.reviveTimer; }
    static int& SeReq(Enemy& set, int row, int col) { return set.seReq[row][col]; }
    static float* SePos(Enemy& set, int row, int col) { return set.sePos[row][col]; }
    static int Behave(Enemy& set, float* eye, EnemyData* e) { return set.Behave(eye, e); }
    static void SoundStep(Enemy& set, const float listener[3]) { set.SoundStep(listener); }

    // The behaviours' own steps.
    static auto Sense(Enemy& set, const float* eye, const EnemyData* e) { return set.Sense(eye, e); }
    static int SeparateBoosy(Enemy& set, EnemyData* e) {
        return set.Separate(e, Enemy::SeparationRow::Boosy);
    }
    static int SeparatePoosy(Enemy& set, EnemyData* e) {
        return set.Separate(e, Enemy::SeparationRow::Poosy);
    }
    static int SeparateZoosy(Enemy& set, EnemyData* e) {
        return set.Separate(e, Enemy::SeparationRow::Zoosy);
    }
    static bool Recycle(Enemy& set, EnemyData* e) { return set.Recycle(e); }
};

// Builds the shots and projectiles the tests hand to an enemy set, without
// the shared models: an inactive bullet never reaches them.
#include "BulletProbe.h"

inline Bullet* MakeShot(const float pos[3], float yaw, float pitch, int damage) {
    Bullet* b = new Bullet();
    BulletProbe::Type(*b) = 0;
    for (int i = 0; i < 3; ++i) BulletProbe::Pos(*b)[i] = pos[i];
    BulletProbe::Yaw(*b) = yaw;
    BulletProbe::Pitch(*b) = pitch;
    BulletProbe::Damage(*b) = damage;
    BulletProbe::HitState(*b) = 0;
    BulletProbe::TimerMax(*b) = 5;
    return b;
}

// An enemy's homing orb (a plain sphere) of `radius` at pos.
inline Bullet* MakeOrb(const float pos[3], float radius, int damage) {
    Bullet* b = new Bullet();
    BulletProbe::Type(*b) = 11;
    for (int i = 0; i < 3; ++i) BulletProbe::Pos(*b)[i] = pos[i];
    BulletProbe::Radius(*b) = radius;
    BulletProbe::Damage(*b) = damage;
    BulletProbe::HitState(*b) = 0;
    BulletProbe::TimerMax(*b) = 5;
    return b;
}
