// The final boss on the fixed boss map: the shell's choice of attack, the
// volley, the opening's frame-indexed timeline, the dig, the death's two
// phases, and a dig cut short before an opening.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "BehaviourFixture.h"

namespace {

using murlo_test::BehaviourWorld;

class BehaviourFinalBoss : public ::testing::Test {
protected:
    BehaviourFinalBoss() : world(30) {
        for (int t = 20; t <= 24; ++t) world.Add(12.0f, 0.8f, -20.0f, 180.0f, t);
        shell = world.Enemies().front();
        for (EnemyData* e : world.Enemies())
            if (e != shell) parts.push_back(e);
        See();
    }
    void See() { world.eye[0] = 12.0f, world.eye[1] = 0.0f, world.eye[2] = -10.0f; }
    void Hide() { world.eye[0] = 100.0f, world.eye[1] = 0.0f, world.eye[2] = 100.0f; }
    // Watching with its timer about to run out: the next seen frame chooses.
    // One watching frame first, as in play, puts the parts away.
    void ReadyToChoose(int last, int repeat) {
        shell->state = 201, shell->timer = 2;
        world.Turn();
        shell->shellLastAttack = last, shell->shellRepeat = repeat;
    }
    BehaviourWorld world;
    EnemyData* shell;
    std::vector<EnemyData*> parts;
};

TEST_F(BehaviourFinalBoss, AttackChoiceTable) {
    const struct {
        const char* name;
        int last, repeat;
        std::vector<int> draws;
        int taken, repeatAfter, timer;
    } cases[] = {
        {"first choice takes the draw", 201, 0, {0}, 202, 1, 40},
        {"a new attack", 202, 2, {1}, 209, 1, 50},
        {"opening again once", 202, 1, {0}, 202, 2, 40},
        {"a third opening: the volley", 202, 2, {0, 0}, 3, 1, 210},
        {"a third opening: the dig", 202, 2, {0, 1}, 209, 1, 50},
        {"dig again once", 209, 1, {1}, 209, 2, 50},
        {"a third dig: the volley", 209, 2, {1, 0}, 3, 1, 210},
        {"a third dig: the opening", 209, 2, {1, 1}, 202, 1, 40},
        {"never two volleys: the opening", 3, 1, {2, 0}, 202, 1, 40},
        {"never two volleys: the dig", 3, 1, {2, 1}, 209, 1, 50},
    };
    for (const auto& c : cases) {
        ReadyToChoose(c.last, c.repeat);
        GameRandScript(c.draws);
        world.Behave(shell);
        EXPECT_EQ(GameRandScriptRemaining(), 0) << c.name;
        EXPECT_EQ(shell->state, c.taken) << c.name;
        EXPECT_EQ(shell->shellLastAttack, c.taken) << c.name;
        EXPECT_EQ(shell->shellRepeat, c.repeatAfter) << c.name;
        EXPECT_EQ(shell->timer, c.timer) << c.name;
    }
}

TEST_F(BehaviourFinalBoss, VolleyOfFourHomingShots) {
    ReadyToChoose(201, 0);
    GameRandScript({2});
    world.Turn();  // frame 0: the choice
    ASSERT_EQ(shell->state, 3);
    std::vector<int> frames;
    for (int frame = 1; frame <= 250; ++frame) {
        world.Turn();
        for (const auto& s : world.shots) {
            frames.push_back(frame);
            EXPECT_EQ(s.type, 31);
            EXPECT_EQ(s.damage, 60);
            EXPECT_NEAR(s.pos[0], shell->pos[0], 1e-4);
            EXPECT_NEAR(s.pos[1], shell->pos[1], 1e-4);
            EXPECT_NEAR(s.pos[2], shell->pos[2], 1e-4);
            EXPECT_NEAR(s.yaw, 180.0f, 1e-3);  // the sight yaw: toward +z, the eye
            EXPECT_EQ(s.pitch, 0.0f);
            EXPECT_EQ(world.SeReq(2, 2), 2);
        }
        if (frame == 210) {
            EXPECT_EQ(shell->state, 3);
        }
        if (frame == 211) {
            EXPECT_EQ(shell->state, 201);
        }
        if (frame == 249) {
            EXPECT_EQ(shell->state, 201);
        }
    }
    EXPECT_EQ(frames, (std::vector<int>{11, 61, 111, 161}));
    EXPECT_NE(shell->state, 201);  // frame 250: the next choice
}

TEST_F(BehaviourFinalBoss, OpeningTimeline) {
    ReadyToChoose(201, 0);
    GameRandScript({0});
    world.ListenToSounds();
    std::vector<int> burstFrames;
    const float openRoll[4] = {66.0f, -66.0f, 33.0f, -33.0f};
    const float closedRoll[4] = {-2.0f, 2.0f, -1.0f, 1.0f};
    for (int frame = 0; frame <= 231; ++frame) {
        const size_t beamsBefore = static_cast<size_t>(world.Count("play boss3-beam"));
        world.Turn();
        if (!world.shots.empty()) {
            burstFrames.push_back(frame);
            EXPECT_EQ(world.shots.size(), 12u) << frame;  // three from each part
            for (const auto& s : world.shots) EXPECT_EQ(s.type, 30);
            EXPECT_EQ(static_cast<size_t>(world.Count("play boss3-beam")), beamsBefore + 1);
        }
        if (frame == 33) {
            EXPECT_EQ(parts[0]->state, 1);
        }
        if (frame == 34) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(parts[i]->state, 3) << i;
                EXPECT_FLOAT_EQ(parts[i]->roll, openRoll[i]) << i;
            }
        }
        if (frame == 141) {
            EXPECT_EQ(shell->state, 204);
        }
        if (frame == 165) {
            EXPECT_FLOAT_EQ(parts[0]->roll, 66.0f);
        }
        if (frame == 166) {
            EXPECT_FLOAT_EQ(parts[0]->roll, 64.0f);
        }
        if (frame == 199) {
            EXPECT_EQ(parts[0]->state, 1);
        }
        if (frame == 200) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(parts[i]->state, 0) << i;
                EXPECT_FLOAT_EQ(parts[i]->roll, closedRoll[i]) << i;
            }
        }
        if (frame == 231) {
            EXPECT_EQ(shell->state, 201);
        }
    }
    EXPECT_EQ(burstFrames, (std::vector<int>{51, 61, 71, 81, 91, 101, 111, 131}));
}

// The first burst of an opening, for the player in several directions: each
// part fires its three beams from its own side of the heading, lowered, and
// fans them by two draws a beam (yaw first) around the line to the player.
TEST_F(BehaviourFinalBoss, BeamBurstOriginsAndSpreadPerPart) {
    const double kDeg = M_PI / 180.0;
    struct Part {
        float side, distance;
        int spread;
    };
    const Part part[4] = {
        {-1.0f, 1.5f, -10}, {1.0f, 1.5f, 10}, {-1.0f, 0.7f, -5}, {1.0f, 0.7f, 5}};
    const float sightYaws[] = {0.0f, 60.0f, 135.0f, 250.0f};
    const unsigned seed = 4242;
    for (const float sight : sightYaws) {
        SCOPED_TRACE(::testing::Message() << "sight yaw " << sight);
        // The player 6 away in that direction (the sight's z runs against the world's).
        world.eye[0] = shell->pos[0] + 6.0f * static_cast<float>(std::sin(sight * kDeg));
        world.eye[1] = 0.0f;
        world.eye[2] = shell->pos[2] - 6.0f * static_cast<float>(std::cos(sight * kDeg));
        ReadyToChoose(201, 0);
        GameRandScript({0});
        for (int frame = 0; frame <= 50; ++frame) world.Turn();  // the opening, then 203
        ASSERT_EQ(shell->state, 203);
        ASSERT_EQ(GameRandScriptRemaining(), 0);
        // The shell heads at minus the sight yaw, and the parts with it.
        ASSERT_NEAR(shell->yaw, -sight, 1e-3);

        // Frame 51, the first burst, as a turn calls the routines, so that
        // every beam is read where it was made, before any move.
        auto& bullets = EnemyProbe::Bullets(world.set);
        const size_t before = bullets.size();
        GameSrand(seed);
        for (EnemyData* e : world.Enemies()) world.Behave(e);
        ASSERT_EQ(bullets.size(), before + 12);

        GameSrand(seed);
        auto beam = std::next(bullets.begin(), static_cast<long>(before));
        for (int i = 0; i < 4; ++i) {
            const EnemyData* p = parts[i];
            SCOPED_TRACE(::testing::Message() << "part " << p->type);
            EXPECT_EQ(p->yaw, shell->yaw);
            // The part stands where the shell stood when it opened.
            EXPECT_FLOAT_EQ(p->pos[0], shell->pos[0]);
            EXPECT_FLOAT_EQ(p->pos[1], shell->pos[1]);
            EXPECT_FLOAT_EQ(p->pos[2], shell->pos[2]);
            // Sideways by cos and sin of the heading itself, as the part fires.
            const double y = p->yaw * kDeg;
            const double off = part[i].side * part[i].distance;
            const double origin[3] = {p->pos[0] + off * std::cos(y), p->pos[1] - 0.85,
                                      p->pos[2] + off * std::sin(y)};
            for (int k = 0; k < 3; ++k, ++beam) {
                Bullet& b = **beam;
                const int yawDraw = GameRand() % 20;
                const int pitchDraw = GameRand() % 10;
                EXPECT_EQ(BulletProbe::Type(b), 30);
                EXPECT_EQ(BulletProbe::Damage(b), 60);
                for (int a = 0; a < 3; ++a)
                    EXPECT_NEAR(BulletProbe::Pos(b)[a], origin[a], 1e-5) << "axis " << a;
                const float yaw = static_cast<float>(yawDraw + part[i].spread - 10) - p->yaw;
                EXPECT_FLOAT_EQ(BulletProbe::Yaw(b), yaw) << "beam " << k;
                const float pitch = static_cast<float>(pitchDraw - 5);
                EXPECT_FLOAT_EQ(BulletProbe::Pitch(b), pitch) << "beam " << k;
            }
        }
    }
}

TEST_F(BehaviourFinalBoss, DigSinksRaisesNeedlesAndComesBackLower) {
    ReadyToChoose(201, 0);
    GameRandScript({1});
    world.ListenToSounds();
    world.Turn();  // frame 0
    ASSERT_EQ(shell->state, 209);
    float lowest = shell->pos[1];
    for (int frame = 1; frame <= 551; ++frame) {
        world.Turn();
        if (shell->pos[1] < lowest) lowest = shell->pos[1];
        if (frame == 51) {
            EXPECT_EQ(shell->state, 210);
        }
        if (frame == 80) {
            // Part 21 stands under the player, fully up.
            EXPECT_EQ(parts[0]->state, 3);
            EXPECT_NEAR(parts[0]->pos[1], -1.8f, 1e-4);
            EXPECT_FLOAT_EQ(parts[0]->pos[0], world.eye[0]);
            EXPECT_FLOAT_EQ(parts[0]->pos[2], world.eye[2]);
            EXPECT_FLOAT_EQ(parts[0]->tilt, 180.0f);
        }
        if (frame == 251) {
            EXPECT_EQ(shell->shellSecondPass, 1);
        }
        if (frame == 550) {
            EXPECT_EQ(shell->state, 215);
        }
    }
    EXPECT_EQ(shell->state, 201);
    EXPECT_EQ(shell->shellSecondPass, 0);
    EXPECT_NEAR(lowest, 0.8f - 51 * 0.03f, 1e-4);
    EXPECT_NEAR(shell->pos[1], 0.77f, 1e-4);
    EXPECT_EQ(world.Count("play boss3-digging"), 1);
    EXPECT_EQ(world.Count("play boss3-needle"), 8);
    for (EnemyData* p : parts) {
        EXPECT_EQ(p->state, 0);
        EXPECT_EQ(p->tilt, 0.0f);
    }
}

// A dig cut short with a needle up, then an opening: the part must open as
// a part, not posed as the needle it was.
TEST_F(BehaviourFinalBoss, DigCutShortLeavesNoNeedleAtTheNextOpening) {
    ReadyToChoose(201, 0);
    GameRandScript({1});
    for (int frame = 0; frame <= 120; ++frame) world.Turn();  // into stage 211
    ASSERT_EQ(shell->state, 211);
    ASSERT_EQ(parts[0]->tilt, 180.0f);
    Hide();
    world.Turn();
    EXPECT_EQ(shell->state, 0);
    See();
    ReadyToChoose(209, 1);
    GameRandScript({0});
    world.Turn();
    ASSERT_EQ(shell->state, 202);
    world.Turn();
    for (EnemyData* p : parts) {
        EXPECT_EQ(p->state, 1);
        EXPECT_EQ(p->tilt, 0.0f) << "part " << p->type;
        EXPECT_FLOAT_EQ(p->collision.pitch, p->roll);
    }
}

TEST_F(BehaviourFinalBoss, DeathInTwoPhases) {
    world.ListenToSounds();
    ReadyToChoose(201, 0);
    shell->HP = 0;
    shell->timer = 30;  // no choice due: dies on its next watching frame
    world.Turn();
    ASSERT_EQ(shell->state, 100);
    EXPECT_EQ(world.Count("play boss3-dying1"), 1);
    Hide();  // the death runs whether or not the player is seen
    for (int frame = 1; frame <= 120; ++frame) {
        world.Turn();
        EXPECT_GE(shell->roll, -90.0f);
        EXPECT_LT(shell->roll, 90.0f);
        EXPECT_FLOAT_EQ(shell->speed, 0.03f);
        EXPECT_EQ(world.BossMode(), 3);
        if (frame < 120) {
            EXPECT_EQ(world.set.StateBoss(), 1) << frame;
        }
    }
    EXPECT_EQ(world.set.StateBoss(), 2);
    EXPECT_EQ(world.Count("play boss3-dying2"), 1);
    for (int frame = 1; frame <= 300; ++frame) {
        world.Turn();
        if (frame == 99) {
            EXPECT_FLOAT_EQ(shell->pos[1], 0.8f);
        }
        if (frame == 100) {
            EXPECT_FLOAT_EQ(shell->pos[1], -5.0f);
        }
        if (frame < 300) {
            EXPECT_EQ(world.set.StateBoss(), 2) << frame;
        }
    }
    EXPECT_EQ(world.set.StateBoss(), 3);
    EXPECT_EQ(world.Count("play boss3-dying1"), 1);
    EXPECT_EQ(world.Count("play boss3-dying2"), 1);
}

}  // namespace
