// What the enemies do to the player (items, contact, enemy bullets) and what
// the player's shots do to them.
#include <cmath>

#include "EnemyFixture.h"

using namespace MURLO_COMMON;

namespace {

struct Turn {
    int damage;
    _Item item;
    float push[3];
};

}  // namespace

class EnemyContactTest : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        OpenGrid(5, 3);
        GameSrand(11);
    }
    Turn Meet(float x, float z) {
        float at[3] = {x, -1.0f, z};
        player = murlo_test::Body(at, 0.0f);
        Turn r{};
        r.damage = set.ImpacttoPlayer(&player, &r.item, r.push);
        return r;
    }
    _Collision player{};
};

TEST_F(EnemyContactTest, EnemyItemPickupIsStrictlyInsideTheRadius) {
    struct Case {
        float offset;
        bool taken;
    };
    for (const Case& c : {Case{0.5f, false}, Case{0.499f, true}, Case{0.0f, true}, Case{0.6f, false}}) {
        SCOPED_TRACE(c.offset);
        EnemyData* e = Add(4, -4, 0, 1);
        e->radius = 0.5f;
        e->hasItem = true, e->itemKind = ITEM_MEAT, e->itemAmount = 42, e->state = 100;
        Turn r = Meet(4.0f, -4.0f + c.offset);
        EXPECT_EQ(r.item.type, c.taken ? ITEM_MEAT : ITEM_NONE);
        EXPECT_EQ(r.item.amount, c.taken ? 42 : 0);
        EXPECT_EQ(e->hasItem, !c.taken);
        EXPECT_EQ(r.damage, 0);
        set.Clear();
    }
}

TEST_F(EnemyContactTest, EnemyItemExpiresAfterItsLastPickupChance) {
    struct Case {
        float spin, offset;
        bool taken, stays;
    };
    for (const Case& c : {Case{901, 0.1f, true, false}, Case{901, 3.0f, false, false}, Case{900, 3.0f, false, true}}) {
        SCOPED_TRACE(c.spin * 10 + c.offset);
        EnemyData* e = Add(4, -4, 0, 0);
        e->hasItem = true, e->itemKind = ITEM_SP_BULLET, e->itemAmount = 1, e->itemSpin = c.spin;
        Turn r = Meet(4.0f + c.offset, -4.0f);
        EXPECT_EQ(r.item.type, c.taken ? ITEM_SP_BULLET : ITEM_NONE);
        EXPECT_EQ(e->hasItem, c.stays);
        EXPECT_EQ(e->itemKind, c.stays ? ITEM_SP_BULLET : ITEM_NONE);
        set.Clear();
    }
    // A parked entry is skipped whole: no pickup, no expiry.
    EnemyData* parked = Add(4, -4, 0, 0);
    parked->inactive = true, parked->hasItem = true, parked->itemKind = ITEM_MEAT, parked->itemSpin = 950;
    Turn r = Meet(4.0f, -4.0f);
    EXPECT_EQ(r.item.type, ITEM_NONE);
    EXPECT_TRUE(parked->hasItem);
}

// Who hurts on contact, in which states, how much and how hard it pushes.
TEST_F(EnemyContactTest, EnemyContactByTypeAndState) {
    struct Case {
        int type, state, damage;
        float scale;
    };
    const Case cases[] = {
        {2, 0, 10, 0.1f},  {2, 1, 10, 0.1f},   {2, 100, 0, 0},   {2, 101, 0, 0},   {11, 0, 20, 0.1f},
        {11, 100, 0, 0},   {10, 0, 20, 0.1f},  {10, 100, 0, 0},  {20, 0, 20, 0.1f}, {20, 100, 0, 0},
        {21, 0, 0, 0},     {22, 1, 60, 0.3f},  {24, 3, 60, 0.3f}, {23, 100, 60, 0.3f}, {0, 0, 0, 0},
        {1, 0, 0, 0},      {3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 1000 + c.state);
        EnemyData* e = Add(8, -8, 0, c.type);
        e->state = c.state;
        // 0.3 toward -x from the player (from the big boosy's front sphere,
        // 0.4 ahead of it along +z): inside every kind's reach.
        Turn r = Meet(8.3f, c.type == 10 ? -7.6f : -8.0f);
        EXPECT_EQ(r.damage, c.damage);
        EXPECT_NEAR(r.push[0], -c.scale, 1e-6f);
        EXPECT_NEAR(r.push[2], 0.0f, 1e-6f);
        EXPECT_EQ(r.push[1], 0.0f);
        set.Clear();
    }
}

// The reach of each single-centre kind: touching strictly inside it. The
// heart's and the core parts' are their widest spheres (0.4 and 0.2) and the
// player's own 0.4.
TEST_F(EnemyContactTest, EnemyContactReach) {
    struct Case {
        int type;
        float reach;
    };
    const Case cases[] = {{2, 0.85f}, {11, 2.1f}, {20, 0.8f}, {21, 0.6f}};
    for (const Case& c : cases) {
        for (float d : {c.reach - 0.01f, c.reach + 0.01f}) {
            SCOPED_TRACE(c.type * 100 + d);
            EnemyData* e = Add(8, -8, 0, c.type);
            e->state = 1;
            Turn r = Meet(8.0f, -8.0f - d);
            EXPECT_EQ(r.damage > 0, d < c.reach);
            set.Clear();
        }
    }
}

TEST_F(EnemyContactTest, EnemyChargeLandsOnce) {
    EnemyData* e = Add(8, -8, 0, 2);
    e->state = 3, e->timer = 40;
    Turn first = Meet(7.5f, -8.0f);  // the doosy lies toward +x
    EXPECT_EQ(first.damage, 50);
    EXPECT_NEAR(first.push[0], 0.25f, 1e-6f);
    EXPECT_NEAR(first.push[2], 0.0f, 1e-6f);
    EXPECT_EQ(e->timer, -200);
    Turn later = Meet(7.5f, -8.0f);
    EXPECT_EQ(later.damage, 10);
    EXPECT_NEAR(later.push[0], 0.1f, 1e-6f);

    EnemyData* big = Add(12, -8, 0, 11);
    big->state = 3, big->timer = 10;
    Turn boss = Meet(12.0f, -7.0f);
    EXPECT_EQ(boss.damage, 120);
    EXPECT_NEAR(boss.push[2], -0.25f, 1e-6f);
}

TEST_F(EnemyContactTest, EnemyBigBoosyHurtsOncePerTurnWhicheverSpheresTouch) {
    Add(8, -8, 0, 10);
    // All three spheres of the 3.2 body reach the player.
    EXPECT_EQ(Meet(8.1f, -8.0f).damage, 20);
    // Only the front sphere (0.4 ahead along +z, reach 1.184 + 0.3) reaches here.
    set.Clear();
    Add(8, -8, 0, 10);
    Turn front = Meet(8.0f, -7.6f + 1.45f);
    EXPECT_EQ(front.damage, 20);
    EXPECT_NEAR(front.push[2], -0.1f, 1e-6f);
    EXPECT_EQ(Meet(8.0f, -7.6f + 1.5f).damage, 0);
}

TEST_F(EnemyContactTest, EnemyCentreOverThePlayerPushesARandomWay) {
    EnemyData* needle = Add(8, -8, 0, 22);
    needle->state = 1;
    GameRandScript({90});
    Turn r = Meet(8.0f, -8.0f);
    EXPECT_EQ(r.damage, 60);
    EXPECT_NEAR(r.push[0], 0.0f, 1e-6f);
    EXPECT_NEAR(r.push[2], 0.3f, 1e-6f);
    EXPECT_EQ(GameRandScriptRemaining(), 0);
}

TEST_F(EnemyContactTest, EnemyBulletsSumTheirDamageAndTheLaterPushes) {
    Add(8, -8, 0, 2)->state = 1;  // touching too: the bullets' push replaces its push
    float a[3] = {8.2f, -1.0f, -8.0f}, b[3] = {8.0f, -0.5f, -8.1f}, far[3] = {0, -1, 0};
    Bullets().push_back(MakeOrb(a, 0.1f, 7));
    Bullets().push_back(MakeOrb(b, 0.1f, 5));
    Bullets().push_back(MakeOrb(far, 0.1f, 9));
    Bullet* spent = MakeOrb(a, 0.1f, 100);
    BulletProbe::HitState(*spent) = 1;
    Bullets().push_back(spent);
    Turn r = Meet(8.0f, -8.0f);
    EXPECT_EQ(r.damage, 10 + 7 + 5);
    EXPECT_NEAR(r.push[0], 0.0f, 1e-6f);
    EXPECT_NEAR(r.push[1], 15.0f, 1e-6f);
    EXPECT_NEAR(r.push[2], -0.1f * 0.4f, 1e-6f);
    auto it = Bullets().begin();
    EXPECT_EQ((*it++)->isHited(), 3);
    EXPECT_EQ((*it++)->isHited(), 3);
    EXPECT_EQ((*it++)->isHited(), 0);
    EXPECT_EQ((*it)->isHited(), 1);
}

// A corridor of rows along +x, one column wide, with a wall across row 2's
// far side; the shot flies along +x from row 0.
class EnemyShotTest : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        OpenGrid(6, 1);
        SeeFrom(0, 0);
        ASSERT_NE(t.floor.VisibleCode(3, 0), DungeonConst::FLOOR_NONE);
    }
    void Fire(float y = -0.4f, int damage = 3) {
        float o[3] = {0.0f, y, 0.0f};
        shot = MakeShot(o, 90.0f, 0.0f, damage);
        set.ImpactfromPlayer(shot);
    }
    void TearDown() override {
        delete shot;
        EnemyTest::TearDown();
    }
    Bullet* shot = nullptr;
};

TEST_F(EnemyShotTest, EnemyShotHitsTheNearestBodyBeforeTheWall) {
    EnemyData* far = Add(12, 0, 0, 0);
    EnemyData* near = Add(8, 0, 0, 0);
    far->pos[1] = near->pos[1] = -0.4f;
    Fire();
    EXPECT_EQ(shot->isHited(), 2);
    EXPECT_EQ(near->HP, 2);
    EXPECT_EQ(far->HP, 5);
    float p[3];
    shot->GetPos(p);
    EXPECT_LT(p[0], 8.0f);
    EXPECT_GT(p[0], 7.0f);
    EXPECT_EQ(EnemyProbe::SeReq(set, 1, 0), 2);  // boosy damaged
    EXPECT_FLOAT_EQ(EnemyProbe::SePos(set, 1, 0)[0], 8.0f);
}

TEST_F(EnemyShotTest, EnemyShotStopsAtAWallBeforeTheEnemy) {
    // Only the shot's ray meets the wall: the enemy's cell stays visible.
    const int W = DungeonConst::WALL_ROW_PLUS, E = DungeonConst::WALL_ROW_MINUS;
    t.Grid({{0, 0}, {W, 0}, {E, 0}, {0, 0}});
    SeeFrom(0, 0);
    ASSERT_NE(t.floor.VisibleCode(3, 0), DungeonConst::FLOOR_NONE);
    EnemyData* e = Add(12, 0, 0, 0);
    e->pos[1] = -0.4f;
    Fire();
    EXPECT_EQ(shot->isHited(), 0);
    EXPECT_EQ(e->HP, 5);
    float p[3];
    shot->GetPos(p);
    EXPECT_FLOAT_EQ(p[0], 0.0f);
}

TEST_F(EnemyShotTest, EnemyShotMeetsTheDoosysLoweredSphere) {
    // Centre 0.6 above the shot: only the lowered sphere is in its way.
    EnemyData* e = Add(8, 0, 0, 2);
    e->pos[1] = 0.2f;
    Fire();
    EXPECT_EQ(shot->isHited(), 2);
    EXPECT_EQ(e->HP, 4);
    EXPECT_FLOAT_EQ(e->collision.pos[1], 0.2f - 0.6f);
    // Level with the shot, the lowered sphere lies below it.
    set.Clear();
    EnemyData* low = Add(8, 0, 0, 2);
    low->pos[1] = -0.4f;
    delete shot;
    Fire();
    EXPECT_EQ(shot->isHited(), 0);
}

TEST_F(EnemyShotTest, EnemyShotAtTheShellSparksAndAtACorePartWoundsTheShell) {
    EnemyData* shell = Add(12, 0, 0, 20);
    EnemyData* part = Add(8, 0, 0, 21);
    part->state = 1;
    lines.clear();
    Fire(-0.4f, 4);
    EXPECT_EQ(shot->isHited(), 2);
    EXPECT_EQ(shell->HP, 146);
    EXPECT_EQ(part->HP, 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"stop boss3-damaged", "seek boss3-damaged to start", "play boss3-damaged"}));

    part->pos[0] = 20.0f;  // out of the way
    lines.clear();
    delete shot;
    Fire(-0.4f, 4);
    EXPECT_EQ(shot->isHited(), 1);
    EXPECT_EQ(shell->HP, 146);
    EXPECT_TRUE(lines.empty());
}

TEST_F(EnemyShotTest, EnemyShotKillsParkedOrNotButNeverOutOfSight) {
    EnemyData* parked = Add(8, 0, 0, 0);
    parked->inactive = true, parked->pos[1] = -0.4f, parked->HP = 2;
    Fire(-0.4f, 3);
    EXPECT_EQ(parked->state, 100);
    EXPECT_EQ(EnemyProbe::SeReq(set, 0, 0), 2);  // boosy dead
    // Dead, it no longer stops shots.
    delete shot;
    Fire();
    EXPECT_EQ(shot->isHited(), 0);

    set.Clear();
    EnemyData* e = Add(8, 0, 0, 0);
    e->pos[1] = -0.4f;
    float away[3] = {400, 0, -400};
    t.floor.SetDrawArea(away, 0);  // nothing visible
    delete shot;
    Fire();
    EXPECT_EQ(shot->isHited(), 0);
    EXPECT_EQ(e->HP, 5);
}
