// The enemy set: its models and sound aliases, the kinds with their bodies,
// the placement of a floor's enemies and the end-of-floor count.
#include "actors/Enemy.h"

#include <cstdio>
#include <iterator>
#include <new>
#include <string>

#include "actors/Bullet.h"
#include "actors/EnemySounds.h"
#include "assets/CreatureShapes.h"
#include "dungeon/DungeonFloor.h"
#include "models/MQOModel.h"
#include "platform/Random.h"
#include "shell/MurloCommon.h"
#include "shell/SoundEffects.h"

using namespace MURLO_COMMON;
using namespace enemy_sounds;

namespace {

// The last path is the file Bullet loads for type 31; this set loads and frees a copy of its own.
const char* const kEnemyModelPaths[Enemy::EnemyTypeNum] = {
    "model/boosy/boosy.mqo",       "model/doosy/doosy.mqo",       "model/poosy/poosy.mqo",
    "model/zoosy/zoosy.mqo",       "model/melpaims/melpaims.mqo", "model/bullet/Ebullet4.mqo",
};

const char* const kItemModelPaths[Enemy::ItemTypeNum] = {
    "model/items/meet/meet.mqo",
    "model/items/bullet_sp/bullet_sp.mqo",
};

// One sphere of a kind's body: offsets from the body's heading and pitch,
// distance from pos, and the radius as a factor of the enemy's radius.
struct SphereSpec {
    // Only the radius scales with the enemy. The boosy body gives the floor-10 boss (radius 3.2) a
    // front sphere of 3.2 * 0.37 = 1.184, yet its centre stays 0.4 from pos, as for the small one.
    float yawOffset, pitchOffset, distance, radiusFactor;
};

const SphereSpec kBoosyBody[] = {{0, 0, 0.4f, 0.37f}, {0, 0, 0.0f, 0.4f}, {0, 0, -0.4f, 0.35f}};
// Pitch offset 90 stacks the spheres upright while the body's pitch is 0: positive distances lie
// above pos, negative ones below.
const SphereSpec kPoosyBody[] = {{0, 90, 0.25f, 0.35f}, {0, 90, 0.0f, 0.5f}, {0, 90, -0.25f, 0.35f}};
const SphereSpec kZoosyBody[] = {{0, 90, 1.2f, 0.2f}, {0, 0, 0.0f, 0.25f}};
// The shell's spheres hang straight down its axis; their drops and sizes are
// the ones its model is built within.
constexpr SphereSpec Hanging(int i) {
    // Yaw offset 90 has no effect while the body's pitch is 0. Once the pitch changes, the chain
    // swings to the side of the heading rather than along it.
    return {90, -90, murlo_assets::kHeartSpheres[i].drop, murlo_assets::kHeartSpheres[i].radiusFactor};
}
const SphereSpec kShellBody[] = {Hanging(0), Hanging(1), Hanging(2), Hanging(3), Hanging(4), Hanging(5), Hanging(6)};
static_assert(std::size(kShellBody) == std::size(murlo_assets::kHeartSpheres));
// The cores have radius 2.0, so a factor of 0.1 makes spheres of 0.2 placed every 0.2; they
// overlap and leave no gap along the chain.
const SphereSpec kCoreBody[] = {{90, -90, 0.0f, 0.1f}, {90, -90, 0.2f, 0.1f}, {90, -90, 0.4f, 0.1f},
                                {90, -90, 0.6f, 0.1f}, {90, -90, 0.8f, 0.1f}, {90, -90, 1.0f, 0.1f},
                                {90, -90, 1.2f, 0.1f}, {90, -90, 1.4f, 0.1f}, {90, -90, 1.6f, 0.06f}};

template <int N>
void SetSphereGroup(EnemyData* e, const SphereSpec (&spec)[N]) {
    // e->radius must be set before this call, since the radii are multiplied out once, here. The
    // arrays belong to the record until FreeBody releases them, so a second call on the same
    // record would leak the first set.
    _ColSpheres& g = e->collision.shape.spheres;
    e->collision.kind = COL_SPHERES;
    g.count = N;
    g.radii = new float[N];
    g.yawOffsets = new float[N];
    g.pitchOffsets = new float[N];
    g.distances = new float[N];
    for (int i = 0; i < N; ++i) {
        g.radii[i] = spec[i].radiusFactor * e->radius;
        g.yawOffsets[i] = spec[i].yawOffset;
        g.pitchOffsets[i] = spec[i].pitchOffset;
        g.distances[i] = spec[i].distance;
    }
}

void SetSphere(EnemyData* e, float radius) {
    e->collision.kind = COL_SPHERE;
    e->collision.shape.sphere.radius = radius;
}

void FreeBody(EnemyData* e) {
    // Only a sphere group holds arrays, and the kind tells whether the record has one. Clearing
    // the pointers below lets a second call delete nothing but nulls.
    if (e->collision.kind != COL_SPHERES) return;
    _ColSpheres& g = e->collision.shape.spheres;
    delete[] g.radii;
    delete[] g.yawOffsets;
    delete[] g.pitchOffsets;
    delete[] g.distances;
    g.radii = g.yawOffsets = g.pitchOffsets = g.distances = nullptr;
}

// The kind placed on a generated floor, by its depth.
int PlacedType(int floorNumber) {
    if (floorNumber <= 10) {
        int d = GameRand() & 1;
        return d == 0 ? 0 : 1;
    }
    if (floorNumber <= 20) {
        static const int kinds[3] = {0, 2, 1};
        int d = GameRand() % 3;
        return kinds[d];
    }
    static const int kinds[4] = {0, 2, 1, 3};
    int d = GameRand() % 4;
    return kinds[d];
}

// Loads one model into `into`; false after the message of a failure.
bool LoadModel(const char* path, std::vector<MQOModel*>& into) {
    MQOModel* m = new (std::nothrow) MQOModel();
    if (m == nullptr) {
        printf("Enemy:MQOModel create error:\n");
        return false;
    }
    if (m->Init(path) == -1) {
        printf("Enemy:MQOModel init error:%s\n", path);
        m->Finalize();
        delete m;
        return false;
    }
    // Only a model that loaded enters the list; those loaded before a later failure stay there
    // until Finalize frees them.
    into.push_back(m);
    return true;
}

}  // namespace

// Decides what the enemy will drop, not that it has dropped it, so hasItem stays false. Of the ten
// remainders, 0 and 1 give meat worth 30 to 59, 2 and 3 give one ITEM_SP_BULLET, and the other six
// give nothing.
void Enemy::RollItem(EnemyData* e) {
    int r = GameRand() % 10;
    e->hasItem = false;
    e->itemSpin = 0.0f;
    if (r < 2) {
        e->itemKind = ITEM_MEAT;
        e->itemAmount = GameRand() % 30 + 30;
    } else if (r < 4) {
        e->itemKind = ITEM_SP_BULLET;
        e->itemAmount = 1;
    } else {
        e->itemKind = ITEM_NONE;
        e->itemAmount = 0;
    }
}

const int Enemy::EnemyTypeNum;
const int Enemy::ItemTypeNum;
const int Enemy::MaxEnemyNumber;
const int Enemy::EnemyCreateInterval;

Enemy::Enemy()
    : floor(nullptr), bossMode(0), reviveTimer(0), seReq{}, sePos{}, initialized(false) {}

// Covers only the bullets and records. The models and sound aliases go in Finalize, which the
// owner has to call beforehand.
Enemy::~Enemy() { ReleaseLists(); }

int Enemy::Init(DungeonFloor* dungeon) {
    // Set before anything can fail, so that Finalize closes the sound aliases even after an Init
    // that stopped halfway.
    initialized = true;
    bossMode = boss_mode::NORMAL;
    floor = dungeon;
    for (const char* path : kEnemyModelPaths)
        if (!LoadModel(path, models)) return GLOBAL_ERROR;
    for (const char* path : kItemModelPaths)
        if (!LoadModel(path, itemModels)) return GLOBAL_ERROR;
    for (const char* alias : kOpenOrder) {
        if (SoundEffects::OpenTyped(std::string("SE/enemy/") + alias + ".wav", alias) != 0) {
            printf("Enemy:SE Reload load error\n");
            return GLOBAL_ERROR;
        }
    }
    for (auto& row : seReq)
        for (int& slot : row) slot = SE_IDLE;
    return 0;
}

void Enemy::Finalize() {
    FreeModels(&models);
    FreeModels(&itemModels);
    if (initialized) {
        for (const char* alias : kCloseOrder) SoundEffects::Close(alias);
    }
    // Leaving play on an error skips Clear: what is still listed goes here.
    ReleaseLists();
    initialized = false;
}

void Enemy::ReleaseLists() {
    for (Bullet* b : bullets) {
        // Deleting a bullet does not lower the shared count. Without Finalize the count would stay
        // above 0 and the bullet models would remain loaded.
        b->Finalize();
        delete b;
    }
    bullets.clear();
    for (EnemyData* e : enemies) {
        FreeBody(e);
        delete e;
    }
    enemies.clear();
}

int Enemy::Add(int count, int floorNumber) {
    if (count > MaxEnemyNumber) count = MaxEnemyNumber;
    int rows = 0, cols = 0;
    floor->MapSize(&rows, &cols);
    const bool hasCells = rows > 0 && cols > 0;
    std::vector<char> used(hasCells ? static_cast<size_t>(rows) * cols : 0, 0);
    // The single-enemy Add reads bossMode to choose between parking and rolling an item, so the
    // mode has to be set before each placement below.
    bossMode = boss_mode::NORMAL;
    int bossCell[3] = {3, 0, 5};
    float boss[3];
    floor->getMaptoWorld(bossCell, boss);

    if (floorNumber == 10 || floorNumber == 20) {
        count = 0;
        bossMode = boss_mode::WAITING;
        // The boss goes in first because StateBoss and Clear look only at the front entry. On
        // floor 30 the shell, type 20, takes that place.
        Add(boss[0], boss[2], 0.0f, floorNumber == 10 ? 10 : 11);
        const int minion = floorNumber == 10 ? 0 : 2;
        for (int i = 1; i <= 5; ++i) {
            int cell[3] = {i, 0, 5};
            float p[3];
            floor->getMaptoWorld(cell, p);
            int yaw = GameRand() % 360;
            Add(p[0], p[2], static_cast<float>(yaw), minion);
        }
    } else if (floorNumber == 30) {
        count = 0;
        bossMode = boss_mode::WAITING;
        for (int t = 20; t <= 24; ++t) Add(boss[0], boss[2], 180.0f, t);
    }

    int placed = 0;
    // A floor without cells has nowhere to put anyone (and nothing to draw a cell from).
    if (!hasCells) return 0;
    for (int n = 0; n < count; ++n) {
        // A taken cell or one without floor costs an attempt, and after 50 this enemy is given up.
        // A crowded floor can therefore get fewer than count, and the return value tells how many
        // were placed.
        for (int attempt = 0; attempt < 50; ++attempt) {
            int row = GameRand() % rows;
            int col = GameRand() % cols;
            char& flag = used[static_cast<size_t>(row) * cols + col];
            if (flag || !floor->isFloor(row, col)) continue;
            flag = 1;
            ++placed;
            int cell[3] = {row, 0, col};
            float p[3];
            floor->getMaptoWorld(cell, p);
            int type = PlacedType(floorNumber);
            int yaw = GameRand() % 360;
            Add(p[0], p[2], static_cast<float>(yaw), type);
            break;
        }
    }
    return placed;
}

int Enemy::Add(float x, float z, float yaw, int type) {
    // Value-initialised: every field starts at zero, the collision kind too.
    EnemyData* e = new EnemyData();
    e->pos[0] = x;
    e->pos[1] = -4.0f;
    e->pos[2] = z;
    e->yaw = yaw;
    e->type = type;
    e->state = 0;
    e->timer = GameRand() % 50 + 50;
    e->collision.yaw = yaw;
    e->collision.pitch = 0.0f;
    e->collision.passFlag = 0;

    // On a boss floor everyone starts parked and without an item. The block after the switch wakes
    // the boss kinds, which leaves the minions parked.
    if (bossMode != boss_mode::NORMAL) {
        reviveTimer = 0;
        e->noFloorCol = true;
        e->inactive = true;
        e->hasItem = false;
        e->itemKind = ITEM_NONE;
        e->itemAmount = 0;
        e->itemSpin = 0.0f;
    } else {
        RollItem(e);
    }

    switch (type) {
    case 0:
        e->HP = 5, e->radius = 0.8f, e->speed = 0.01f;
        SetSphereGroup(e, kBoosyBody);
        break;
    case 1:
        e->HP = 3, e->radius = 0.4f, e->speed = 0.01f, e->pos[1] = 1.0f;
        SetSphereGroup(e, kPoosyBody);
        break;
    case 2:
        e->HP = 7, e->radius = 0.65f, e->speed = 0.03f;
        SetSphere(e, 0.45f);
        break;
    case 3:
        e->HP = 6, e->radius = 1.5f, e->speed = 0.01f;
        SetSphereGroup(e, kZoosyBody);
        break;
    case 10:
        e->HP = 100, e->radius = 3.2f, e->speed = 0.01f;
        SetSphereGroup(e, kBoosyBody);
        break;
    case 11:
        e->HP = 150, e->radius = 2.5f, e->speed = 0.02f;
        SetSphere(e, 1.8f);
        break;
    case 20:
        e->HP = 150, e->radius = 2.0f, e->speed = 0.0f, e->pos[1] = 0.8f;
        SetSphereGroup(e, kShellBody);
        break;
    case 21:
    case 22:
    case 23:
    case 24:
        e->HP = 1, e->radius = 2.0f, e->speed = 0.0f, e->pos[1] = 0.8f;
        SetSphereGroup(e, kCoreBody);
        break;
    // An unlisted type is still appended, with HP, radius and speed at 0.
    default:
        break;
    }
    if (type == 10 || type == 11) {
        e->bossState = boss_state::ALIVE, e->itemKind = ITEM_NONE, e->noFloorCol = false, e->inactive = false;
    } else if (type == 20) {
        e->shellLastAttack = 201, e->shellRepeat = 0;
        e->bossState = boss_state::ALIVE, e->itemKind = ITEM_NONE, e->noFloorCol = true, e->inactive = false;
    } else if (type >= 21 && type <= 24) {
        e->bossState = boss_state::NONE, e->itemKind = ITEM_NONE, e->noFloorCol = true, e->inactive = false;
    }
    // Copied after the switch, because some kinds replace the starting height of -4 there.
    for (int i = 0; i < 3; ++i) e->collision.pos[i] = e->pos[i];
    enemies.push_back(e);
    return 0;
}

int Enemy::Clear() {
    for (const char* alias : kStopOrder) SoundEffects::Stop(alias);
    for (Bullet* b : bullets) {
        b->Finalize();
        delete b;
    }
    bullets.clear();
    // Read before the records are deleted. A boss at the front keeps the result at 0; otherwise
    // the enemies in state DEAD at this moment are counted.
    const bool counting = !enemies.empty() && enemies.front()->bossState == boss_state::NONE;
    int kills = 0;
    for (EnemyData* e : enemies) {
        if (counting && e->state == enemy_state::DEAD) ++kills;
        FreeBody(e);
        delete e;
    }
    enemies.clear();
    return kills;
}

int Enemy::StateBoss() {
    if (enemies.empty()) return boss_state::NONE;
    int s = enemies.front()->bossState;
    return (s >= boss_state::ALIVE && s <= boss_state::GONE) ? s : boss_state::NONE;
}

// The bullet tests read this record rather than the enemy's own fields, so a change of pos or yaw
// reaches them only through this copy. Kind, shape and passFlag are left alone.
int Enemy::setCollision(EnemyData* e) {
    for (int i = 0; i < 3; ++i) e->collision.pos[i] = e->pos[i];
    e->collision.yaw = e->yaw;
    if (e->type == 0 || e->type == 10) {
        // the boosies keep the pitch their behaviours give them
    } else if (e->type == 1) {
        // The poosy's spheres stand at pitch offset 90, so the minus sign leans the upper one
        // forward for a positive tilt: tilt 10 gives 80 degrees, whose cosine is positive along
        // the heading.
        e->collision.pitch = -e->tilt;
    } else if (e->type >= 21 && e->type <= 24) {
        e->collision.pitch = e->tilt + e->roll;
    } else {
        e->collision.pitch = e->tilt;
    }
    return 0;
}
