// What passes between the enemies and the player in one turn: items picked
// up, bodies that touch, enemy bullets that hit, and the player's shots.
#include <algorithm>
#include <cmath>

#include "actors/Bullet.h"
#include "actors/Enemy.h"
#include "dungeon/DungeonFloor.h"
#include "platform/Random.h"

using namespace MURLO_COMMON;

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// How one kind hurts on contact. Kinds without a row never touch.
struct ContactRule {
    float scale;   // length of the push
    int damage;
    int chargeBonus;  // extra damage of a charge that lands (0: the kind does not charge)
};

bool RuleFor(const EnemyData* e, ContactRule* rule) {
    switch (e->type) {
    case 2:
        if (e->state == enemy_state::DEAD || e->state == enemy_state::RISING) return false;
        *rule = {0.1f, 10, 40};
        return true;
    case 10:
        if (e->state == enemy_state::DEAD) return false;
        *rule = {0.1f, 20, 0};
        return true;
    case 11:
        if (e->state == enemy_state::DEAD) return false;
        *rule = {0.1f, 20, 100};
        return true;
    case 20:
        if (e->state == enemy_state::DEAD) return false;
        *rule = {0.1f, 20, 0};
        return true;
    case 21:
    case 22:
    case 23:
    case 24:
        if (e->state == 0) return false;  // hidden in the shell
        *rule = {0.3f, 60, 0};
        return true;
    default:
        return false;
    }
}

// The planar contact test of one centre against the player's. On a touch the
// push points toward the centre and `dir` gets its unit direction; a centre
// right above the player pushes a random way.
bool Touch(float cx, float cz, const float player[3], float reach, float scale, float push[3], float dir[2]) {
    float dx = cx - player[0];
    float dz = cz - player[2];
    float d = std::sqrt(dx * dx + dz * dz);
    if (d < 1e-10f) {
        int a = GameRand() % 360;
        dir[0] = std::cos(a * kDegToRad);
        dir[1] = std::sin(a * kDegToRad);
    } else if (reach > d) {
        dir[0] = dx / d;
        dir[1] = dz / d;
    } else {
        return false;
    }
    push[0] = dir[0] * scale;
    push[2] = dir[1] * scale;
    return true;
}

// The widest sphere of a group. The heart's shell and core parts stand round
// their vertical axis through pos, their bodies drawn within their spheres,
// so this is how far their bodies reach from it: what stops a shot is also
// what a player walks into.
float Girth(const _ColSpheres& g) {
    float widest = 0.0f;
    for (int i = 0; i < g.count; ++i) widest = std::max(widest, g.radii[i]);
    return widest;
}

// The reach of a single-centre kind: its body's radius plus the margin.
float Reach(const EnemyData* e) {
    switch (e->type) {
    case 2: return e->collision.shape.sphere.radius + 0.4f;
    case 11: return e->collision.shape.sphere.radius + 0.3f;
    default: return Girth(e->collision.shape.spheres) + 0.4f;  // the shell and the core parts
    }
}

float Distance2(const float a[3], const float b[3]) {
    float s = 0.0f;
    for (int i = 0; i < 3; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
    return s;
}

}  // namespace

int Enemy::ImpacttoPlayer(_Collision* player, _Item* item, float push[3]) {
    const float* at = player->pos;
    int damage = 0;
    for (EnemyData* e : enemies) {
        if (e->inactive) continue;

        if (e->hasItem) {
            float dx = e->pos[0] - at[0], dz = e->pos[2] - at[2];
            if (dx * dx + dz * dz < e->radius * e->radius) {
                item->type = e->itemKind;
                item->amount = e->itemAmount;
                e->hasItem = false;
                e->itemKind = ITEM_NONE;
            }
        }
        // The pickup comes first, so an item in reach in its last turn is still taken.
        if (e->itemSpin > 900.0f) {
            e->hasItem = false;
            e->itemKind = ITEM_NONE;
        }

        ContactRule rule;
        if (!RuleFor(e, &rule)) continue;
        float dir[2];
        bool touched = false;
        if (e->type == 10) {
            setCollision(e);
            const _Collision& c = e->collision;
            const _ColSpheres& g = c.shape.spheres;
            for (int i = 0; i < g.count && !touched; ++i) {
                float y = (c.yaw + g.yawOffsets[i]) * kDegToRad;
                float p = (c.pitch + g.pitchOffsets[i]) * kDegToRad;
                float cx = c.pos[0] + g.distances[i] * std::sin(y) * std::cos(p);
                float cz = c.pos[2] + g.distances[i] * std::cos(y) * std::cos(p);
                touched = Touch(cx, cz, at, g.radii[i] + 0.3f, rule.scale, push, dir);
            }
        } else {
            touched = Touch(e->pos[0], e->pos[2], at, Reach(e), rule.scale, push, dir);
        }
        if (!touched) continue;
        damage += rule.damage;
        if (rule.chargeBonus != 0 && e->state == 3 && e->timer > -200) {
            damage += rule.chargeBonus;
            push[0] += 0.15f * dir[0];
            push[2] += 0.15f * dir[1];
            e->timer = -200;  // one charge lands once
        }
    }

    for (Bullet* b : bullets) {
        if (b->isHited() != 0) continue;
        float p[3];
        b->GetPos(p);
        float scratch[3] = {0, 0, 0};
        int h = b->Collision(player, scratch);
        if (h == 0) continue;
        b->HitEnemy();
        for (int i = 0; i < 3; ++i) push[i] = (p[i] - at[i]) * 0.4f;
        push[1] = 15.0f;
        damage += h;
    }

    SoundStep(at);
    return damage;
}

int Enemy::ImpactfromPlayer(Bullet* shot) {
    _Collision ray{};
    shot->getCollision(&ray);
    float wall[3];
    floor->Collision(&ray, wall);
    float origin[3];
    shot->GetPos(origin);
    float best = Distance2(wall, origin);

    EnemyData* chosen = nullptr;
    float chosenHit[3] = {0, 0, 0};
    int chosenDamage = 0;
    for (EnemyData* e : enemies) {
        // A parked minion is not skipped: inside the visible set it can be shot.
        if (e->state == enemy_state::DEAD || !floor->isVisibleMap(e->pos)) continue;
        setCollision(e);
        if (e->type == 2) e->collision.pos[1] -= 0.6f;
        if (e->type == 11) e->collision.pos[1] -= 0.65f;
        float hit[3] = {0, 0, 0};
        int c = shot->Collision(&e->collision, hit);
        if (c == 0) continue;
        float d = Distance2(hit, origin);
        if (d < best) {
            best = d;
            chosen = e;
            chosenDamage = c;
            for (int i = 0; i < 3; ++i) chosenHit[i] = hit[i];
        }
    }
    if (chosen == nullptr) return 0;

    shot->SetPos(chosenHit);
    if (chosen->type == 20) {
        shot->HitWall();  // the shell turns shots like a wall
    } else if (chosen->type >= 21 && chosen->type <= 24) {
        shot->HitEnemy();
        enemies.front()->HP -= chosenDamage;  // the parts are the shell's wounds
    } else {
        shot->HitEnemy();
        chosen->HP -= chosenDamage;
        if (chosen->HP <= 0) chosen->state = enemy_state::DEAD;
    }
    SetSE(chosen);
    return 0;
}
