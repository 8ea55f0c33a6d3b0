// Reaches into a bullet for the tests: every private field by reference.
#pragma once

#include "actors/Bullet.h"

// Gives tests direct read and write access to the state of one bullet. Accessors return
// references, or for pos and vel a pointer to the first of three floats, so a write changes the
// bullet itself without passing through Init, and a result is valid only while that bullet lives.
struct BulletProbe {
    static int& Active(Bullet& b) { return b.active; }
    static int& Damage(Bullet& b) { return b.damage; }
    static float& DrawScale(Bullet& b) { return b.drawScale; }
    static bool& Homing(Bullet& b) { return b.homing; }
    static float& Radius(Bullet& b) { return b.radius; }
    static float& Length(Bullet& b) { return b.length; }
    static float* Pos(Bullet& b) { return b.pos; }
    static float& Yaw(Bullet& b) { return b.yaw; }
    static float& Pitch(Bullet& b) { return b.pitch; }
    static int& Type(Bullet& b) { return b.type; }
    static int& Timer(Bullet& b) { return b.timer; }
    static int& TimerMax(Bullet& b) { return b.timerMax; }
    static int& HitState(Bullet& b) { return b.hitState; }
    static float& Speed(Bullet& b) { return b.speed; }
    static float* Vel(Bullet& b) { return b.vel; }
};
