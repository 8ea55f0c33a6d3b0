// One shot in the world: the player's ray, resolved in the turn it is fired,
// or an enemy projectile that flies straight (or homes for a while) until its
// owner stops it at a wall or a body. A stopped bullet shows its spark for
// timerMax turns and then finishes; its owner deletes it once isDelete says so.
//
// Every bullet shares five models and one display list of spark lines. They
// exist while at least one bullet is active: the activation that finds none
// loads them, the Finalize that leaves none frees them. The play scene keeps
// one idle template bullet active for as long as it runs, so shots never
// reload the models.
//
// Types:  0 the player's ray     10 boosy      11 poosy (homing)   12 zoosy
//        20 floor-10 boss        30 final boss's core parts   31 its shell (homing)
#pragma once

#include <vector>

#include "dungeon/Collision.h"

class MQOModel;

class Bullet {
public:
    Bullet();

    // Activates the bullet: 0, or GLOBAL_ERROR when a shared model cannot be
    // loaded (needs the current OpenGL context the first time). An active
    // bullet is left as it is.
    int Init(int type, float pos[3], float yaw, float pitch, int damage);
    void Finalize();

    // One turn: flight, or the countdown of the spark. Always 0.
    int Move();
    // The bullet's own shape as a query: a ray, or a sphere (capsule types
    // also fill the cylinder members with their length). Writes only the
    // members its type uses.
    void getCollision(MURLO_COMMON::_Collision* out);
    // The hit test against one body; the damage on a hit, else 0. For the
    // ray, `hit` receives the entry point.
    int Collision(MURLO_COMMON::_Collision* target, float hit[3]);

    void HitEnemy();
    void HitWall();
    void SetPos(float pos[3]);
    void GetPos(float out[3]);
    void Draw();

    int isHited() { return hitState; }
    bool isDelete() { return !active; }
    int getDamage() { return damage; }

    // The shared resources (class-wide).
    static std::vector<MQOModel*> models;
    static const int modelnum = 5;
    static int LoadCount;
    static unsigned int DL_Particle;

private:
    friend struct BulletProbe;  // tests read and set the flight fields

    int active;
    int damage;
    float drawScale;
    bool homing;
    float radius;
    float length;
    float pos[3];
    float yaw;
    float pitch;
    int type;
    int timer;
    int timerMax;
    int hitState;  // 0 flying, 1 stopped at a wall, 2 ray hit an enemy, 3 projectile hit
    float speed;
    float vel[3];

    // The view convention's unit direction; degrees through pi/180 in double.
    static void ViewDir(float yaw, float pitch, float out[3]);
    // Frees every shared model (and the spark list once it exists).
    static void ReleaseShared();
};

// The material of a spark: grey, amber at a wall (1), red-violet on an enemy (2).
void SetMaterial(int hitState);
