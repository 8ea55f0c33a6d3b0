// The enemy set with its real models and sounds: loading and release, and
// the drawing of every kind (through OpenGL feedback under Xvfb).
#include <GL/gl.h>
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "EnemyFixture.h"
#include "GameDirWindow.h"
#include "actors/EnemySounds.h"
#include "support/TestSupport.h"

namespace {

struct Drawn {
    int polygons = 0;
    float lo[3] = {1e9f, 1e9f, 1e9f};
    float hi[3] = {-1e9f, -1e9f, -1e9f};
};

const int kSize = 64;

const float kHalf = 6.0f;  // the view spans 12 world units around its centre

}  // namespace

class EnemyDrawTest : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(window.Open(kSize));
        SetSoundCommandListener([this](const std::string& line, int result) {
            lines.push_back(line);
            results.push_back(result);
        });
        OpenGrid(3, 3);
        SeeFrom(1, 1);
        ASSERT_EQ(set.Init(&t.floor), 0);
    }
    void TearDown() override {
        set.Finalize();
        window.Close();
        EnemyTest::TearDown();
    }

    // What Draw sends down the pipeline, in world units, seen along -z from
    // above the centre (cx, cy).
    Drawn Feedback(float cx, float cy) {
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(cx - kHalf, cx + kHalf, cy - kHalf, cy + kHalf, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        std::vector<GLfloat> buf(1 << 20);
        glFeedbackBuffer(static_cast<GLsizei>(buf.size()), GL_3D, buf.data());
        glRenderMode(GL_FEEDBACK);
        set.Draw();
        GLint n = glRenderMode(GL_RENDER);
        EXPECT_GE(n, 0) << "feedback buffer overflow";
        Drawn d;
        for (GLint i = 0; i < n;) {
            GLint token = static_cast<GLint>(buf[i++]);
            if (token != GL_POLYGON_TOKEN) {
                ++i;
                continue;
            }
            GLint count = static_cast<GLint>(buf[i++]);
            ++d.polygons;
            for (GLint k = 0; k < count; ++k, i += 3) {
                float x = cx - kHalf + buf[i] / kSize * 2 * kHalf;
                float y = cy - kHalf + buf[i + 1] / kSize * 2 * kHalf;
                float p[2] = {x, y};
                for (int a = 0; a < 2; ++a) {
                    d.lo[a] = std::min(d.lo[a], p[a]);
                    d.hi[a] = std::max(d.hi[a], p[a]);
                }
            }
        }
        // Nothing else may be left on the matrix stack or in the states.
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        return d;
    }

    std::vector<int> results;
    GameDirWindow window;
};

TEST_F(EnemyDrawTest, EnemyInitOpensEveryAliasAndFinalizeClosesThem) {
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[0], "open \"SE/enemy/boosy-damaged.wav\" alias boosy-damaged type mpegvideo");
    for (size_t i = 0; i < 23; ++i) {
        std::string alias = enemy_sounds::kOpenOrder[i];
        EXPECT_EQ(lines[i], "open \"SE/enemy/" + alias + ".wav\" alias " + alias + " type mpegvideo");
        EXPECT_EQ(results[i], 0) << alias;
    }
    EXPECT_EQ(lines[16], "open \"SE/enemy/big-doosy-dead.wav\" alias big-doosy-dead type mpegvideo");
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(EnemyProbe::SeReq(set, r, c), 1);

    // Leaving play on an error skips Clear: Finalize releases what is listed.
    Add(4, -4, 0, 0);
    Add(4, -4, 0, 2);
    Bullets().push_back(new Bullet());
    lines.clear();
    set.Finalize();
    EXPECT_TRUE(Enemies().empty());
    EXPECT_TRUE(Bullets().empty());
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[3], "close poosy-damaged");
    EXPECT_EQ(lines[14], "close big-doosy-run-over");
    for (size_t i = 0; i < 23; ++i) EXPECT_EQ(lines[i], std::string("close ") + enemy_sounds::kCloseOrder[i]);
}

TEST_F(EnemyDrawTest, EnemyInitFailsOnAMissingModel) {
    set.Finalize();
    Enemy other;
    murlo_test::TempDir empty;
    ASSERT_EQ(chdir(empty.path().c_str()), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(other.Init(&t.floor), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Enemy:MQOModel init error:model/boosy/boosy.mqo"), std::string::npos) << out;
    other.Finalize();
    ASSERT_EQ(chdir(MURLO_GAME_DIR), 0);
}

// Every kind once posed and once dead, in the middle of the visible room.
TEST_F(EnemyDrawTest, EnemyEveryKindDrawsPosedAndDead) {
    struct Kind {
        int type;
        std::function<void(EnemyData*)> pose;
    };
    const std::vector<Kind> kinds = {
        {0, [](EnemyData* e) { e->phase = 40, e->headCur = 20; }},
        {10, [](EnemyData* e) { e->phase = 40, e->headCur = -20; }},
        {1, [](EnemyData* e) { e->tilt = 30; }},
        {2, [](EnemyData* e) { e->phase = 90; }},
        {11, [](EnemyData* e) { e->phase = 270; }},
        {3, [](EnemyData* e) { e->phase = 60, e->headCur = 45; }},
        {20, [](EnemyData* e) { e->roll = 30, e->headCur = -60, e->headTarget = 10, e->speed = 0.03f; }},
        {21, [](EnemyData* e) { e->state = 1, e->roll = 66; }},
        {24, [](EnemyData* e) { e->state = 3, e->tilt = 180; }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.type);
        EnemyData* e = Add(4, -4, 0, k.type);
        e->pos[1] = -1.0f;
        k.pose(e);
        Drawn posed = Feedback(4, -1);
        EXPECT_GT(posed.polygons, 50);
        // Within the body's size of where it stands.
        float reach = e->radius * 1.6f;
        EXPECT_GT(posed.lo[0], 4 - reach);
        EXPECT_LT(posed.hi[0], 4 + reach);
        EXPECT_GT(posed.lo[1], -1 - reach);
        EXPECT_LT(posed.hi[1], -1 + reach);

        e->state = 100, e->roll = 90;
        Drawn dead = Feedback(4, -1);
        EXPECT_GT(dead.polygons, 50);
        set.Clear();
    }
}

TEST_F(EnemyDrawTest, EnemyUnseenOrParkedDrawsNothingAndItsItemDoesNotAge) {
    EnemyData* hidden = Add(4, -4, 0, 21);  // a core part at rest: nothing of its own
    EXPECT_EQ(Feedback(4, -1).polygons, 0);

    // An item lies on the floor at height -0.2, wherever its body went.
    hidden->pos[1] = -6.0f;
    hidden->hasItem = true, hidden->itemKind = MURLO_COMMON::ITEM_MEAT, hidden->itemSpin = 10;
    Drawn item = Feedback(4, -1);
    EXPECT_GT(item.polygons, 20);
    EXPECT_NEAR((item.lo[1] + item.hi[1]) / 2, -0.2f, 0.15f);
    EXPECT_LT(item.hi[1] - item.lo[1], 0.6f);
    // Drawing leaves it as it was (a drawing may be skipped or repeated);
    // the turn after its drawing turns it.
    EXPECT_FLOAT_EQ(hidden->itemSpin, 10.0f);
    set.TurnItems();
    EXPECT_FLOAT_EQ(hidden->itemSpin, 11.0f);

    hidden->inactive = true;
    EXPECT_EQ(Feedback(4, -1).polygons, 0);
    set.TurnItems();
    EXPECT_FLOAT_EQ(hidden->itemSpin, 11.0f);

    hidden->inactive = false;
    float away[3] = {400, 0, -400};
    t.floor.SetDrawArea(away, 0);
    EXPECT_EQ(Feedback(4, -1).polygons, 0);
    set.TurnItems();
    EXPECT_FLOAT_EQ(hidden->itemSpin, 11.0f);
}
