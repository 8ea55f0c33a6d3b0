// One turn of the enemy set: minions rising on an engaged boss floor, every
// active enemy's behaviour, the walls' push-out, and the enemies' bullets.
#include <iterator>

#include "actors/Bullet.h"
#include "actors/Enemy.h"
#include "dungeon/DungeonFloor.h"
#include "platform/Random.h"

using namespace MURLO_COMMON;

namespace {

// A parked minion comes back below the floor and rises into play.
void Revive(EnemyData* e) {
    if (e->type == 0) {
        e->inactive = false;
        e->HP = 5;
        e->pos[1] = -3.0f;
        e->phase = 0.0f;
        e->state = enemy_state::RISING;
        e->timer = GameRand() % 100;
        e->headCur = 0.0f;
        e->roll = 0.0f;
    } else if (e->type == 2) {
        e->inactive = false;
        e->HP = 7;
        e->pos[1] = -3.0f;
        e->phase = 0.0f;
        e->state = enemy_state::RISING;
        e->headCur = 0.0f;
        e->roll = 0.0f;
    }
}

}  // namespace

int Enemy::Behave(float* eye, EnemyData* e) {
    if (behaviourHook) return behaviourHook(eye, e);
    switch (e->type) {
    case 0: return ActionBoosy(eye, e);
    case 1: return ActionPoosy(eye, e);
    case 2: return ActionDoosy(eye, e);
    case 3: return ActionZoosy(eye, e);
    case 10: return ActionBossBoosy(eye, e);
    case 11: return ActionBossDoosy(eye, e);
    case 20: return ActionMelShell(eye, e);
    case 21:
    case 22:
    case 23:
    case 24: return ActionMelCore(eye, e);
    default: return 0;
    }
}

int Enemy::Action(float eye[3]) {
    // Behaviours append their shots to `bullets` and never touch `enemies`,
    // so both walks below stay valid.
    for (EnemyData* e : enemies) {
        if (bossMode == boss_mode::ENGAGED) {
            // The countdown runs per entry visited: n entries make it drop by n a turn.
            --reviveTimer;
            if (reviveTimer <= 0 && e->inactive) {
                Revive(e);
                RollItem(e);
                reviveTimer = EnemyCreateInterval;
            }
        }
        if (e->inactive) continue;
        Behave(eye, e);
        if (!e->noFloorCol) {
            float out[3];
            floor->Collision(&e->collision, out);
            for (int i = 0; i < 3; ++i) e->pos[i] = out[i];
            setCollision(e);
        }
    }

    for (auto it = bullets.begin(); it != bullets.end();) {
        Bullet* b = *it;
        b->Move();
        _Collision shape{};
        b->getCollision(&shape);
        float p[3];
        b->GetPos(p);
        if (!floor->isVisibleMap(p)) {
            b->SetPos(p);
            b->HitWall();
        }
        float out[3];
        if (b->isHited() == 0 && floor->Collision(&shape, out) != 0) {
            b->SetPos(out);
            b->HitWall();
        }
        if (b->isDelete()) {
            delete b;
            it = bullets.erase(it);
        } else {
            ++it;
        }
    }
    return 0;
}
