// One turn of the enemy set, with stand-in behaviours: revivals on an
// engaged boss floor, the walls' push-out, and the enemies' bullets.
#include "EnemyFixture.h"

class EnemyActionTest : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        set.SetBehaviourHook([this](float*, EnemyData* e) {
            ++calls;
            set.setCollision(e);
            return 0;
        });
        // The play scene's template bullet keeps the shared models alive.
        Bullet::LoadCount += 1;
    }
    void TearDown() override {
        set.Clear();
        Bullet::LoadCount -= 1;
        EnemyTest::TearDown();
    }
    void Turn() { set.Action(eye); }
    int Risen() {
        int n = 0;
        for (EnemyData* e : Enemies()) n += (e->type != 10 && e->type != 11 && !e->inactive);
        return n;
    }
    float eye[3] = {0, -0.4f, 0};
    int calls = 0;
};

TEST_F(EnemyActionTest, EnemyMinionsRiseOneAtOnceThenOneEvery250Turns) {
    t.Boss(10);
    GameSrand(8);
    set.Add(15, 10);
    Turn();  // not engaged: nobody rises
    EXPECT_EQ(Risen(), 0);
    EXPECT_EQ(calls, 1);

    EnemyProbe::BossMode(set) = 2;
    GameSrand(21);
    calls = 0;
    Turn();
    EXPECT_EQ(Risen(), 1);
    EXPECT_EQ(calls, 2);  // the boss and the minion that rose
    EnemyData* first = *std::next(Enemies().begin());
    GameSrand(21);
    int timer = GameRand() % 100;
    EXPECT_EQ(first->state, 101);
    EXPECT_EQ(first->HP, 5);
    EXPECT_FLOAT_EQ(first->pos[1], -3.0f);
    EXPECT_EQ(first->timer, timer);
    EXPECT_FALSE(first->hasItem);
    EXPECT_EQ(EnemyProbe::ReviveTimer(set), 1500 - 4);

    for (int turn = 2; turn <= 250; ++turn) Turn();
    EXPECT_EQ(Risen(), 1);
    Turn();
    EXPECT_EQ(Risen(), 2);
    EXPECT_FALSE((*std::next(Enemies().begin(), 2))->inactive);
}

TEST_F(EnemyActionTest, EnemyRevivedDoosyKeepsItsTimerAndRollsAnItem) {
    t.Boss(20);
    GameSrand(4);
    set.Add(25, 20);
    EnemyData* doosy = *std::next(Enemies().begin());
    doosy->timer = 77, doosy->roll = 40, doosy->headCur = 12, doosy->phase = 9;
    EnemyProbe::BossMode(set) = 2;
    GameRandScript({2});  // the item roll: special bullets
    Turn();
    EXPECT_EQ(GameRandScriptRemaining(), 0);
    EXPECT_EQ(doosy->state, 101);
    EXPECT_EQ(doosy->HP, 7);
    EXPECT_EQ(doosy->timer, 77);
    EXPECT_EQ(doosy->roll, 0.0f);
    EXPECT_EQ(doosy->headCur, 0.0f);
    EXPECT_EQ(doosy->phase, 0.0f);
    EXPECT_EQ(doosy->itemKind, MURLO_COMMON::ITEM_SP_BULLET);
    EXPECT_EQ(doosy->itemAmount, 1);
}

TEST_F(EnemyActionTest, EnemyOnANormalFloorNeverCountsDown) {
    OpenGrid(3, 3);
    Add(4, -4, 0, 0);
    EnemyProbe::ReviveTimer(set) = 77;
    Turn();
    EXPECT_EQ(EnemyProbe::ReviveTimer(set), 77);
}

// The walls set the body's place after its behaviour, unless it is exempt.
TEST_F(EnemyActionTest, EnemyWallsPushOutUnlessExempt) {
    OpenGrid(2, 3);
    EnemyData* held = Add(4, -4, 0, 2);     // sunk below the floor
    held->pos[0] = 5.9f;                    // and into the wall of x = 6
    EnemyData* exempt = Add(4, -8, 0, 2);
    exempt->noFloorCol = true;
    EnemyData* parked = Add(0, -4, 0, 2);
    parked->inactive = true;
    Turn();
    EXPECT_EQ(calls, 2);
    EXPECT_NEAR(held->pos[1], -2.0f + 0.45f, 1e-4f);
    EXPECT_LE(held->pos[0], 6.0f - 0.45f + 1e-4f);
    EXPECT_FLOAT_EQ(held->collision.pos[1], held->pos[1]);
    EXPECT_FLOAT_EQ(exempt->pos[1], -4.0f);
    EXPECT_FLOAT_EQ(parked->pos[1], -4.0f);
}

TEST_F(EnemyActionTest, EnemyBulletLeavingTheVisibleSetStopsAsAtAWall) {
    OpenGrid(3, 3);
    SeeFrom(1, 1);
    float in[3] = {4.0f, -0.5f, -4.0f}, out[3] = {40.0f, -0.5f, -4.0f}, wall[3] = {9.95f, -0.5f, -4.0f};
    Bullet* flying = MakeOrb(in, 0.1f, 5);
    Bullet* lost = MakeOrb(out, 0.1f, 5);
    Bullet* walled = MakeOrb(wall, 0.1f, 5);
    // Active as Init makes them, each counted among the holders of the
    // shared models, which every one that goes gives back.
    for (Bullet* b : {flying, lost, walled}) {
        BulletProbe::Active(*b) = 1;
        Bullet::LoadCount += 1;
    }
    Bullets() = {flying, lost, walled};
    Turn();
    EXPECT_EQ(flying->isHited(), 0);
    EXPECT_EQ(lost->isHited(), 1);
    float p[3];
    lost->GetPos(p);
    EXPECT_FLOAT_EQ(p[0], 40.0f);
    EXPECT_EQ(walled->isHited(), 1);
    walled->GetPos(p);
    EXPECT_NEAR(p[0], 10.0f - 0.1f, 1e-4f);
    // The stopped ones show their spark and then go; the flying one stays.
    for (int i = 0; i < 5 && Bullets().size() > 1; ++i) Turn();
    ASSERT_EQ(Bullets().size(), 1u);
    EXPECT_EQ(Bullets().front(), flying);
}
