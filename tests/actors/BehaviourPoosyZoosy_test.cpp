// The Poosy's engagement within 8 units and its shot period; the Zoosy's
// head targets, its twice-counting walk and its five-bullet volley.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BehaviourFixture.h"

namespace {

using murlo_test::BehaviourWorld;
using murlo_test::Room;

// Yaws and phases are in degrees while std::sin and std::cos take radians. The result stays
// double, so an expected value is rounded to float only where a test casts it.
double Rad(double deg) { return deg * M_PI / 180.0; }

// Runs a single Behave call per distance. The scripted random value doubles as a probe: an engaged
// Poosy leaves it unread, one out of reach consumes it to choose its next state.
TEST(BehaviourPoosy, EngagesWithinEightUnitsOnly) {
    const struct {
        float distance;
        bool engaged;
    } cases[] = {{8.0f, true}, {8.01f, false}};
    for (const auto& c : cases) {
        BehaviourWorld world(Room(3, 6));
        EnemyData* p = world.Add(4.0f, 0.0f, -4.0f, 100.0f, 1);
        p->state = 0, p->timer = 7;
        // The eye shares x and y with the Poosy, so the whole distance lies along z: 8 puts it at
        // z -12, and the limit itself still counts as within reach.
        world.eye[0] = 4.0f, world.eye[1] = 0.0f, world.eye[2] = -4.0f - c.distance;
        GameRandScript({5});  // undecided: a spin
        world.Behave(p);
        if (c.engaged) {
            EXPECT_EQ(p->yaw, 0.0f);  // the sight yaw toward -z, as it comes
            EXPECT_EQ(p->timer, 6);
            EXPECT_EQ(p->state, 0);
            // One value left over proves that engaging skipped the random choice of state.
            EXPECT_EQ(GameRandScriptRemaining(), 1);
        } else {
            // The spin starts in the same call that chooses it: the yaw goes from 100 to 105, and
            // the timer of 7 is replaced rather than counted down.
            EXPECT_FLOAT_EQ(p->yaw, 105.0f);
            EXPECT_EQ(p->state, 2);
            EXPECT_EQ(p->timer, 10);
        }
    }
}

// The timer alone sets the rhythm. The shot in frame 1 sets it to 100, frames 2 to 101 bring it to
// 0, and frame 102 fires again. The 210 frames have room for a third shot at 203 but not for a
// fourth at 304.
TEST(BehaviourPoosy, FiresAtOnceThenEvery101Frames) {
    BehaviourWorld world(Room(3, 6));
    EnemyData* p = world.Add(4.0f, 0.0f, -4.0f, 0.0f, 1);
    p->timer = 0;
    world.eye[0] = 4.0f, world.eye[1] = -1.0f, world.eye[2] = -10.0f;
    std::vector<int> shotFrames;
    for (int frame = 1; frame <= 210; ++frame) {
        // Position and phase must be copied before Turn, because the shot is expected to leave
        // from where the body stood, and bobbed, at the start of the frame.
        const float before[3] = {p->pos[0], p->pos[1], p->pos[2]};
        const float bob = 0.005f * static_cast<float>(std::sin(Rad(p->phase)));
        world.Turn();
        for (const auto& s : world.shots) {
            shotFrames.push_back(frame);
            EXPECT_EQ(s.type, 11);
            EXPECT_EQ(s.damage, 60);
            EXPECT_NEAR(s.pos[0], before[0], 1e-4);
            EXPECT_NEAR(s.pos[1], before[1] + bob, 1e-4);
            EXPECT_NEAR(s.pos[2], before[2], 1e-4);
            // Toward the eye: view yaw 0 (-z), looking down.
            EXPECT_NEAR(s.yaw, 0.0f, 1e-3);
            EXPECT_GT(s.pitch, 0.0f);
            EXPECT_EQ(world.SeReq(2, 2), 2);
        }
    }
    EXPECT_EQ(shotFrames, (std::vector<int>{1, 102, 203}));
}

// A drifting Poosy at (4, 0, -4) of a 3 x 6 room, heading yaw 100, and three
// eyes: in sight 5.85 away, in sight 8.01 away, and 7 away behind the wall.
class PoosyDrift : public ::testing::Test {
protected:
    PoosyDrift() : world(Room(3, 6)) {
        p = world.Add(4.0f, 0.0f, -4.0f, kHeading, 1);
        // The tilt is set away from 0 so that a test can tell an engaged frame, which levels it,
        // from a drifting one, which leaves it alone.
        p->state = 1, p->tilt = -5.0f;
    }
    void EyeAt(const float at[3]) {
        for (int a = 0; a < 3; ++a) world.eye[a] = at[a];
    }
    // The drift step: backward along the body's heading.
    void ExpectDrifted(const float before[3], float yaw, const std::string& what) {
        // Body yaw 0 faces +z, and the minus sign makes the step run backward. At yaw 100 a frame
        // moves x by about -0.0098 and z by about +0.0017.
        EXPECT_NEAR(p->pos[0], before[0] - 0.01f * std::sin(Rad(yaw)), 1e-5) << what;
        EXPECT_NEAR(p->pos[2], before[2] - 0.01f * std::cos(Rad(yaw)), 1e-5) << what;
    }
    // Compares exactly, without a tolerance, since a held Poosy must not take even a tiny step.
    // Height is left out here and in the drift check.
    void ExpectHeld(const float before[3], const std::string& what) {
        EXPECT_EQ(p->pos[0], before[0]) << what;
        EXPECT_EQ(p->pos[2], before[2]) << what;
    }

    static constexpr float kHeading = 100.0f;
    const float nearEye[3] = {7.0f, 0.5f, -9.0f};   // (3, 0.5, -5) away
    const float farEye[3] = {4.0f, 0.0f, -12.01f};  // 8.01 along -z
    const float walledEye[3] = {4.0f, 0.0f, 3.0f};  // past the wall at z 2
    // The view yaw and pitch toward the near eye, worked out apart.
    const float sightYaw = static_cast<float>(std::atan2(3.0, 5.0) * 180.0 / M_PI);
    // A negative view pitch looks up. The eye is 0.5 higher at a distance of sqrt(34.25), which
    // gives about -4.9 degrees; the yaw above comes to about 31.
    const float sightPitch = static_cast<float>(-std::asin(0.5 / std::sqrt(34.25)) * 180.0 / M_PI);
    BehaviourWorld world;
    EnemyData* p;
};

TEST_F(PoosyDrift, OneFrameByWhereThePlayerStands) {
    // The values index the eyes array below, so both must keep the same order.
    enum Eye { Near, Far, Walled };
    const struct {
        const char* name;
        Eye eye;
        int timer;
        bool engaged;
        int timerAfter, stateAfter;
        bool shot;
    } cases[] = {
        {"in sight within 8, drift running: the timer counts the cooldown", Near, 30, true, 29, 1, false},
        {"in sight, the drift's last frame: the timer reaches 0, no shot", Near, 1, true, 0, 1, false},
        {"in sight, the timer out: fires, the state kept", Near, 0, true, 100, 1, true},
        {"in sight 8.01 away: drifts on", Far, 30, false, 29, 1, false},
        {"7 away behind the wall: drifts on", Walled, 30, false, 29, 1, false},
        {"8.01 away, the drift's last frame: undecided", Far, 1, false, 0, 0, false},
    };
    const float* eyes[] = {nearEye, farEye, walledEye};
    for (const auto& c : cases) {
        // One Poosy serves all the cases, so whatever a frame may change is put back first. The
        // phase is not reset, which is why the bob is worked out anew for each case.
        p->state = 1, p->tilt = -5.0f, p->yaw = kHeading, p->timer = c.timer;
        p->pos[0] = 4.0f, p->pos[1] = 0.0f, p->pos[2] = -4.0f;
        // Set to 1 so that both outcomes show: a shot turns it into 2, and a frame without one
        // must leave the 1 standing.
        world.SeReq(2, 2) = 1;
        EyeAt(eyes[c.eye]);
        const float before[3] = {p->pos[0], p->pos[1], p->pos[2]};
        const float bob = 0.005f * static_cast<float>(std::sin(Rad(p->phase)));
        GameRandScript({1});  // were the state step to decide, a drift
        world.Turn();
        // Holds for the last case too: the frame that ends the drift only sets state 0 and draws
        // nothing yet.
        EXPECT_EQ(GameRandScriptRemaining(), 1) << c.name;
        EXPECT_EQ(p->timer, c.timerAfter) << c.name;
        EXPECT_EQ(p->state, c.stateAfter) << c.name;
        if (c.engaged) {
            EXPECT_EQ(p->tilt, 0.0f) << c.name;
            // The two conventions are far apart here: the view yaw is about 31, while 180 minus it
            // would be about 149.
            EXPECT_NEAR(p->yaw, sightYaw, 1e-3) << c.name;  // the view yaw, not 180 minus it
            ExpectHeld(before, c.name);
        } else {
            EXPECT_EQ(p->tilt, -5.0f) << c.name;
            EXPECT_EQ(p->yaw, kHeading) << c.name;
            ExpectDrifted(before, kHeading, c.name);
        }
        // Has to be an ASSERT: it leaves the test on a wrong count, before shots[0] could be read
        // from an empty list.
        ASSERT_EQ(world.shots.size(), c.shot ? 1u : 0u) << c.name;
        EXPECT_EQ(world.SeReq(2, 2), c.shot ? 2 : 1) << c.name;
        if (c.shot) {
            const auto& s = world.shots[0];
            EXPECT_EQ(s.type, 11);
            EXPECT_EQ(s.damage, 60);
            EXPECT_NEAR(s.yaw, sightYaw, 1e-3);
            EXPECT_NEAR(s.pitch, sightPitch, 1e-3);
            EXPECT_NEAR(s.pos[0], before[0], 1e-4);
            EXPECT_NEAR(s.pos[1], before[1] + bob, 1e-4);
            EXPECT_NEAR(s.pos[2], before[2], 1e-4);
        }
    }
}

// Drifting with 12 frames left: 4 frames out of reach, 12 in sight (the
// cooldown runs the 8 left down, the 9th fires and starts 100), then behind
// the wall: it drifts on, along the yaw it took, the 97 frames left.
TEST_F(PoosyDrift, PausedInSightThenResumedWithWhatIsLeft) {
    // Drift and cooldown share this one timer, so time in sight uses up the drift, and a shot's
    // 100 becomes the length of the drift that follows. Traced: 12 - 4 = 8, eight frames to 0, a
    // shot to 100, three more frames to 97, then 97 frames to 0.
    p->timer = 12;
    const struct {
        const float* eye;
        int frames;
        int timerAfter;
    } phases[] = {{farEye, 4, 8}, {nearEye, 12, 97}, {walledEye, 97, 0}};
    std::vector<int> shotFrames;
    int frame = 0;
    float taken = kHeading;  // the sight yaw of the last frame in sight
    for (const auto& phase : phases) {
        EyeAt(phase.eye);
        // Compares addresses, not coordinates, which works because the table holds pointers to the
        // fixture's own arrays.
        const bool engaged = phase.eye == nearEye;
        for (int i = 0; i < phase.frames; ++i) {
            ++frame;
            const std::string at = "frame " + std::to_string(frame);
            const float before[3] = {p->pos[0], p->pos[1], p->pos[2]};
            const float yaw = p->yaw;
            world.Turn();
            if (!world.shots.empty()) shotFrames.push_back(frame);
            if (engaged) {
                ExpectHeld(before, at);
                // Worked out from the current position, because the fixture's sightYaw only fits
                // the starting point. Four drift frames shift the Poosy by 0.04, which already
                // turns the yaw from about 30.96 to 31.26, far beyond the tolerance.
                const double toward = std::atan2(phase.eye[0] - before[0], before[2] - phase.eye[2]);
                EXPECT_NEAR(p->yaw, toward * 180.0 / M_PI, 1e-3) << at;
                taken = p->yaw;
            } else {
                ExpectDrifted(before, yaw, at);
            }
            // Drifting until the last frame of what was left.
            const bool last = phase.timerAfter == 0 && i == phase.frames - 1;
            ASSERT_EQ(p->state, last ? 0 : 1) << at;
        }
        EXPECT_EQ(p->timer, phase.timerAfter) << "frame " << frame;
    }
    EXPECT_EQ(shotFrames, (std::vector<int>{4 + 9}));
    EXPECT_EQ(p->yaw, taken);  // the resumed drift keeps the sight yaw
}

// A 5 x 7 room; the Zoosy at its middle, cell (2, 3), heading yaw 0 (+z).
class BehaviourZoosy : public ::testing::Test {
protected:
    // Cells are 4 units apart, with rows along +x and columns along -z, so cell (2, 3) is at x 8,
    // z -12.
    BehaviourZoosy() : world(Room(5, 7)) { z = world.Add(8.0f, kRest, -12.0f, 0.0f, 3); }
    // The eye 5 units away, `offset` degrees from the body's heading.
    void EyeAt(float offset) {
        // The offset is added to the current yaw and position, so both must be set before this is
        // called.
        const double a = Rad(z->yaw + offset);
        world.eye[0] = z->pos[0] + 5.0f * static_cast<float>(std::sin(a));
        world.eye[1] = z->pos[1];
        world.eye[2] = z->pos[2] + 5.0f * static_cast<float>(std::cos(a));
    }
    static constexpr float kRest = -1.625f;
    BehaviourWorld world;
    EnemyData* z;
};

// Each case runs one frame from a full reset. The head target is the eye's offset from the body,
// limited to 60 either way, and a volley (state 3) needs the timer at 0: the same 30 degrees with
// 20 left gives state 20.
TEST_F(BehaviourZoosy, HeadTargetTable) {
    const struct {
        const char* name;
        float offset, headCur;
        int timer;
        float target;
        int state;
        float headAfter;
    } cases[] = {
        {"50 up: turns its head, no volley", 50.0f, 0.0f, 0, 50.0f, 20, 2.0f},
        {"70 up: head target stops at 60", 70.0f, 0.0f, 0, 60.0f, 20, 2.0f},
        {"70 down: stops at -60", -70.0f, 0.0f, 0, -60.0f, 30, -2.0f},
        {"30 up, head on it, timer out: volley", 30.0f, 29.0f, 0, 30.0f, 3, 28.0f},
        {"30 up, head on it, timer running", 30.0f, 29.0f, 20, 30.0f, 20, 28.0f},
        {"aligned 2 below: the smaller gap, as it stands", -2.0f, 0.0f, 20, 2.0f, 1, 0.0f},
        {"head held while the timer is above 110", 50.0f, 0.0f, 115, 50.0f, 20, 0.0f},
    };
    for (const auto& c : cases) {
        z->state = 0, z->yaw = 0.0f, z->headCur = c.headCur, z->headTarget = 0.0f;
        z->timer = c.timer + 1;  // the common countdown takes one first
        z->pos[0] = 8.0f, z->pos[1] = kRest, z->pos[2] = -12.0f;
        EyeAt(c.offset);
        world.Behave(z);
        EXPECT_NEAR(z->headTarget, c.target, 1e-3) << c.name;
        EXPECT_EQ(z->state, c.state) << c.name;
        EXPECT_NEAR(z->headCur, c.headAfter, 1e-3) << c.name;
    }
}

TEST_F(BehaviourZoosy, WalkStartedAt60LastsThirtyOneFrames) {
    world.eye[0] = 100.0f, world.eye[2] = 100.0f;
    z->state = 1, z->timer = 60;
    int frames = 0;
    while (z->state == 1 && frames < 100) {
        // Loaded again before each frame, so that a draw finds its value in whichever frame the
        // walk ends.
        GameRandScript({3});
        world.Turn();
        ++frames;
    }
    // Two counts a frame use up 60 in 30 frames, and state 1 is left in the one after. A single
    // count would take about twice as long.
    EXPECT_EQ(frames, 31);
}

TEST_F(BehaviourZoosy, VolleyOfFive) {
    world.eye[0] = 100.0f, world.eye[2] = 100.0f;  // unseen: the volley runs all the same
    z->state = 3, z->timer = 0, z->yaw = 30.0f, z->headTarget = 10.0f, z->phase = 100.0f;
    // Turns the body yaw and head angle into a view yaw: 180 - 30 - 10 = 140.
    const float B = 180.0f - 30.0f - 10.0f;
    const float s = static_cast<float>(0.05 * (0.8 - std::cos(Rad(100.0 - 30.0))));
    // The point the volley is measured from: 0.15 ahead of the body along its heading and 1.2 up,
    // less a sway of about 0.023 at this phase.
    const float M[3] = {z->pos[0] + 0.15f * static_cast<float>(std::sin(Rad(30.0))),
                        z->pos[1] + 1.2f - s,
                        z->pos[2] + 0.15f * static_cast<float>(std::cos(Rad(30.0)))};
    // Each bullet's own draws, then the bullet's speed draw.
    GameSrand(4242);
    float yaws[5], pitches[5];
    for (int k = 0; k < 3; ++k) {
        // The 3-degree spacing counts twice, once for the place on the arc and once for the aim.
        // With draws of 0 to 4 the yaws fall in 134 to 138, 140 to 144 and 146 to 150.
        yaws[k] = B + 3.0f * (k - 1) + 3.0f * (k - 1) + static_cast<float>(GameRand() % 5);
        pitches[k] = 0.0f;
        // The speed draw is thrown away but must be taken, or each later bullet would be compared
        // with the wrong random numbers.
        GameRand();
    }
    for (int j = 0; j < 2; ++j) {
        const int sign = j == 0 ? -1 : 1;
        // Yaw is drawn before pitch, and swapping them would break the match. Here the spread is
        // centred, from -2 to 2, so the yaw stays within 138 to 142.
        yaws[3 + j] = B + static_cast<float>(GameRand() % 5) - 2.0f;
        pitches[3 + j] = 3.0f * sign + static_cast<float>(GameRand() % 5) - 2.0f;
        GameRand();
    }
    // Rewinds the generator so that Turn meets the same sequence. An extra draw before or between
    // the bullets would shift the expected values.
    GameSrand(4242);
    world.Turn();
    ASSERT_EQ(world.shots.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const auto& shot = world.shots[i];
        EXPECT_EQ(shot.type, 12);
        EXPECT_EQ(shot.damage, 20);
        EXPECT_FLOAT_EQ(shot.yaw, yaws[i]) << i;
        EXPECT_FLOAT_EQ(shot.pitch, pitches[i]) << i;
    }
    for (int k = 0; k < 3; ++k) {
        // Only one 3-degree step goes into the position, so the bullets start at 137, 140 and 143
        // degrees, half a unit out. The cosine is subtracted because view yaw 0 points to -z.
        const double A = Rad(B + 3.0 * (k - 1));
        EXPECT_NEAR(world.shots[k].pos[0], M[0] + 0.5 * std::sin(A), 1e-4);
        EXPECT_NEAR(world.shots[k].pos[1], M[1], 1e-4);
        EXPECT_NEAR(world.shots[k].pos[2], M[2] - 0.5 * std::cos(A), 1e-4);
    }
    EXPECT_NEAR(world.shots[3].pos[1], M[1] + 0.1f, 1e-4);  // the upper one climbs
    EXPECT_NEAR(world.shots[4].pos[1], M[1] - 0.1f, 1e-4);
    // The sign holds for any seed: the pitch is -3 plus a spread of -2 to 2, so it lies between -5
    // and -1, and the lower bullet mirrors it.
    EXPECT_LT(world.shots[3].pitch, 0.0f);
    EXPECT_GT(world.shots[4].pitch, 0.0f);
    EXPECT_EQ(world.SeReq(2, 3), 2);
    EXPECT_EQ(z->timer, 119);
}

}  // namespace
