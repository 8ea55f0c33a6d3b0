// The enemies' voices: what each hit requests, and the exact lines of the
// sound step that starts the requests and keeps their volumes.
#include "EnemyFixture.h"

using Lines = std::vector<std::string>;

// Checks enemy sounds in two halves that meet in a table of 3 by 4 slots, each with a request
// state and a place. For some enemy types SetSE marks a slot with 2 and notes where the enemy is;
// for others it sends the sound commands at once and leaves the table alone. ImpacttoPlayer later
// starts the marked slots and sets volumes by their distance from the player. The commands sent
// collect in `lines`, which the tests clear just before the call they check.
class EnemySoundTest : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        // 1 is the idle state: from here a slot makes a sound only if the test asks for it.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) EnemyProbe::SeReq(set, r, c) = 1;
    }
    // The step as the play frame runs it, with the player's centre at `at`.
    void Step(float x, float y, float z) {
        float at[3] = {x, y, z};
        _Collision player = murlo_test::Body(at, 0.0f);
        _Item item{};
        float push[3] = {0, 0, 0};
        set.ImpacttoPlayer(&player, &item, push);
    }
    // Writes the slot directly, without an enemy or SetSE, so a test can pick any slot and an
    // exact distance.
    void Request(int row, int col, float x, float y, float z) {
        EnemyProbe::SeReq(set, row, col) = 2;
        float* p = EnemyProbe::SePos(set, row, col);
        p[0] = x, p[1] = y, p[2] = z;
    }
    using _Collision = MURLO_COMMON::_Collision;
    using _Item = MURLO_COMMON::_Item;
};

TEST_F(EnemySoundTest, EnemySetSERequestsBySlotOrPlaysTheBossesAtOnce) {
    struct Case {
        int type, state;
        int row, col;  // -1: no slot
        Lines direct;
    };
    // State 100 asks for row 0, the other states here for row 1. Columns don't follow type
    // numbers: type 1 uses column 2 and type 2 column 1. Type 23 plays its damaged sound even at
    // 100, and type 20 is silent.
    const Case cases[] = {
        {0, 100, 0, 0, {}},
        {0, 1, 1, 0, {}},
        {1, 3, 1, 2, {}},
        {2, 100, 0, 1, {}},
        {3, 0, 1, 3, {}},
        {10, 100, -1, -1, {"stop big-boosy-dead", "seek big-boosy-dead to start", "play big-boosy-dead"}},
        {10, 3, -1, -1, {"stop big-boosy-damaged", "seek big-boosy-damaged to start", "play big-boosy-damaged"}},
        {11, 100, -1, -1, {"stop big-doosy-dead", "seek big-doosy-dead to start", "play big-doosy-dead"}},
        {11, 0, -1, -1, {"stop big-doosy-damaged", "seek big-doosy-damaged to start", "play big-doosy-damaged"}},
        {23, 100, -1, -1, {"stop boss3-damaged", "seek boss3-damaged to start", "play boss3-damaged"}},
        {20, 0, -1, -1, {}},
        {20, 100, -1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 1000 + c.state);
        EnemyData* e = Add(3, -5, 0, c.type);
        e->state = c.state;
        lines.clear();
        set.SetSE(e);
        EXPECT_EQ(lines, c.direct);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) {
                // With row and col at -1 this is never true, so such a case demands that all
                // twelve slots stay at 1.
                bool asked = r == c.row && k == c.col;
                EXPECT_EQ(EnemyProbe::SeReq(set, r, k), asked ? 2 : 1) << r << k;
                if (asked) {
                    EXPECT_FLOAT_EQ(EnemyProbe::SePos(set, r, k)[2], -5.0f);
                }
                // Back to idle, as the next case uses the same set.
                EnemyProbe::SeReq(set, r, k) = 1;
            }
    }
}

TEST_F(EnemySoundTest, EnemySoundStepStartsRequestsAtTheirVolumeAndKeepsThemUpToDate) {
    Request(2, 2, 1, 2, 3);            // at the listener: 1000
    Request(0, 0, 1 + 6, 2 + 8, 3);    // 10 away: (300 - 100) * 1000 / 300 = 666
    Request(1, 3, 1, 2, 3 - 17.33f);   // beyond 17.32: 0, and still started
    Request(2, 1, 1, 2, 3);
    EnemyProbe::SeReq(set, 2, 1) = 3;  // not a state of the table: idle
    lines.clear();
    Step(1, 2, 3);
    // Starts come in table order, row by row, not in the order requested: slot (2, 2) was asked
    // for first and starts last.
    EXPECT_EQ(lines, (Lines{
                         "stop boosy-dead", "seek boosy-dead to start", "setaudio boosy-dead left volume to 666",
                         "setaudio boosy-dead right volume to 666", "play boosy-dead",
                         "stop zoosy-damaged", "seek zoosy-damaged to start", "setaudio zoosy-damaged left volume to 0",
                         "setaudio zoosy-damaged right volume to 0", "play zoosy-damaged",
                         "stop poosy-attack", "seek poosy-attack to start", "setaudio poosy-attack left volume to 1000",
                         "setaudio poosy-attack right volume to 1000", "play poosy-attack",
                     }));
    // A started slot moves from 2 to 4, which keeps the next step from starting it again.
    EXPECT_EQ(EnemyProbe::SeReq(set, 2, 2), 4);
    EXPECT_EQ(EnemyProbe::SeReq(set, 2, 1), 3);

    // Played once, a slot's volume follows the listener every turn after.
    lines.clear();
    // The listener now stands on the boosy's place, 10 from the poosy's, so their volumes swap;
    // the zoosy's squared distance is about 400, past 300, and stays at 0.
    Step(1 + 6, 2 + 8, 3);
    EXPECT_EQ(lines, (Lines{
                         "setaudio boosy-dead left volume to 1000", "setaudio boosy-dead right volume to 1000",
                         "setaudio zoosy-damaged left volume to 0", "setaudio zoosy-damaged right volume to 0",
                         "setaudio poosy-attack left volume to 666", "setaudio poosy-attack right volume to 666",
                     }));
}

TEST_F(EnemySoundTest, EnemyRequestsOfOneTurnStartOnceAtTheLatest) {
    // Two doosies run over in one turn: one start, at the later one's place.
    EnemyData* a = Add(10, 0, 0, 2);
    EnemyData* b = Add(0, 0, 0, 2);
    a->state = b->state = 100;
    set.SetSE(a);
    set.SetSE(b);
    lines.clear();
    Step(0, -4, 0);
    // 1000 shows that b's place replaced a's: a, 10 to the side, could give 666 at most.
    EXPECT_EQ(lines, (Lines{"stop doosy-dead", "seek doosy-dead to start", "setaudio doosy-dead left volume to 1000",
                            "setaudio doosy-dead right volume to 1000", "play doosy-dead"}));
    // A new request of a playing slot starts it again.
    set.SetSE(a);
    lines.clear();
    Step(0, -4, 0);
    EXPECT_EQ(lines.front(), "stop doosy-dead");
    // Five commands make one full start; a slot that merely went on playing would send just its
    // two volumes.
    EXPECT_EQ(lines.size(), 5u);
}
