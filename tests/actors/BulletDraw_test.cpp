// What a bullet draws, captured in feedback mode: each flying model with its
// tip along the flight, the spark from its first to its last frame, nothing
// after a projectile hit, and the spark's materials.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actors/Bullet.h"
#include "actors/BulletProbe.h"
#include "actors/BulletWindow.h"
#include "platform/Random.h"

namespace {

// Drives bullets through Init, the hit calls and Move, and checks what Draw emits at each stage
// through the Feedback helper of the fixture. Feedback returns world coordinates, so vertices
// compare directly with the position given to Init. The spark test also relies on the shared
// random generator: it seeds it before the first Init and replays the same sequence for the
// expected lines. A bullet must be finalized or run out its countdown before its test ends,
// because TearDown expects no active bullet.
class BulletDraw : public BulletWindow {};

TEST_F(BulletDraw, FlyingModelTipLeadsAlongTheFlight) {
    float p[3] = {0.3f, 0.2f, 0.1f};
    const struct {
        float yaw, pitch, dir[3];
    } aims[] = {{90, 0, {1, 0, 0}}, {0, 90, {0, -1, 0}}};
    // An active bullet of type 0 holds the shared models through the loops; without it each
    // b.Finalize() would bring the count to 0 and the next Init would load them again.
    Bullet keep;
    ASSERT_EQ(keep.Init(0, p, 0, 0, 0), 0);
    for (int type : {10, 11, 12, 20, 30, 31}) {
        for (const auto& aim : aims) {
            SCOPED_TRACE("type " + std::to_string(type) + " yaw " + std::to_string(aim.yaw));
            Bullet b;
            ASSERT_EQ(b.Init(type, p, aim.yaw, aim.pitch, 1), 0);
            float scale = BulletProbe::DrawScale(b);
            std::vector<FedPrimitive> drawn = Feedback([&] { b.Draw(); });
            ASSERT_FALSE(drawn.empty());
            float ahead = -1e9f, lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
            for (const FedPrimitive& prim : drawn) {
                for (const FedVertex& v : prim.v) {
                    float r[3] = {v.x - p[0], v.y - p[1], v.z - p[2]};
                    // The dot product with the unit flight direction gives how far a vertex lies
                    // ahead of the bullet: r[0] for yaw 90, and -r[1] for pitch 90, which flies
                    // straight down.
                    ahead = std::max(ahead, r[0] * aim.dir[0] + r[1] * aim.dir[1] + r[2] * aim.dir[2]);
                    for (int i = 0; i < 3; i++) {
                        lo[i] = std::min(lo[i], r[i]);
                        hi[i] = std::max(hi[i], r[i]);
                    }
                }
            }
            // The model's tip (local z = -1, its largest coordinate) leads.
            EXPECT_NEAR(ahead, scale, 2e-4f);
            for (int i = 0; i < 3; i++) {
                EXPECT_LE(hi[i], scale + 2e-4f);
                EXPECT_GE(lo[i], -scale - 2e-4f);
                // Only the two axes across the flight must be symmetric about the position; the
                // flight axis is left out, since the tip leads there.
                if (aim.dir[i] == 0) {
                    EXPECT_NEAR(lo[i] + hi[i], 0.0f, 2e-3f);  // centred on pos
                }
            }
            b.Finalize();
        }
    }
    keep.Finalize();
}

TEST_F(BulletDraw, SparkGrowsFromNothingAlongTheWayBack) {
    // The seed must be set before Init: as the first active bullet, this ray builds the spark
    // list, and the list takes its random line ends from this sequence.
    GameSrand(77);
    float p[3] = {0.5f, 0.25f, 0.0f};
    Bullet ray;
    ASSERT_EQ(ray.Init(0, p, 90, 0, 1), 0);
    EXPECT_TRUE(Feedback([&] { ray.Draw(); }).empty());  // the ray itself is never drawn
    ray.HitWall();

    std::vector<FedPrimitive> first = Feedback([&] { ray.Draw(); });
    // 20 rounds of 4 lines. In the first frame the timer still equals its maximum of 5, so the
    // spark has size 0 and all its vertices fall on the hit point.
    ASSERT_EQ(first.size(), 80u);
    for (const FedPrimitive& line : first)
        for (const FedVertex& v : line.v) {
            EXPECT_NEAR(v.x, p[0], 1e-4f);
            EXPECT_NEAR(v.y, p[1], 1e-4f);
            EXPECT_NEAR(v.z, p[2], 1e-3f);
        }

    // Four moves take the timer from 5 to 1, the last frame drawn, where the spark has grown to (5
    // - 1) / 5 = 0.8 of its full size.
    for (int i = 0; i < 4; i++) ray.Move();
    ASSERT_FALSE(ray.isDelete());
    std::vector<FedPrimitive> last = Feedback([&] { ray.Draw(); });
    ASSERT_EQ(last.size(), 80u);
    // Yaw 90 turns the spark's local +z toward -x, back where the ray came from.
    GameSrand(77);
    for (int round = 0; round < 20; round++) {
        // The draws must be taken in the order c, b, a to match the list. The same draw gives a or
        // b two thirds of the length it gives c, because 98301 is 1.5 times 65534.
        float c = static_cast<float>(GameRand() / 65534.0);
        float b = static_cast<float>(GameRand() / 98301.0);
        float a = static_cast<float>(GameRand() / 98301.0);
        // One draw of three numbers makes four lines, mirrored in local x and y, that share the
        // same reach along local z.
        const float ends[4][3] = {{a, b, c}, {-a, b, c}, {a, -b, c}, {-a, -b, c}};
        for (int k = 0; k < 4; k++) {
            const FedPrimitive& line = last[round * 4 + k];
            SCOPED_TRACE("round " + std::to_string(round) + " line " + std::to_string(k));
            ASSERT_EQ(line.v.size(), 2u);
            EXPECT_NEAR(line.v[0].x, p[0], 1e-4f);
            // Local z becomes -x and local x becomes world z, so c = 0.5 would end the line at 0.5
            // - 0.8 * 0.5 = 0.1.
            EXPECT_NEAR(line.v[1].x, p[0] - 0.8f * ends[k][2], 1e-4f);
            EXPECT_NEAR(line.v[1].y, p[1] + 0.8f * ends[k][1], 1e-4f);
            EXPECT_NEAR(line.v[1].z, p[2] + 0.8f * ends[k][0], 1e-3f);
        }
    }
    GLfloat diffuse[4];
    // The material is GL state that outlives the draw, so this reads what the last ray.Draw() set.
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_NEAR(diffuse[0], 0.4f, 1e-6f);  // amber at a wall
    EXPECT_NEAR(diffuse[1], 0.3f, 1e-6f);
    // The fifth move ends the ray and gives back its share of the models, so no Finalize follows.
    ray.Move();
    EXPECT_TRUE(ray.isDelete());
}

TEST_F(BulletDraw, ProjectileThatHitDrawsNothing) {
    float p[3] = {0, 0, 0};
    Bullet keep, b;
    ASSERT_EQ(keep.Init(0, p, 0, 0, 0), 0);
    ASSERT_EQ(b.Init(20, p, 0, 0, 60), 0);
    EXPECT_FALSE(Feedback([&] { b.Draw(); }).empty());
    b.HitEnemy();
    b.Move();
    EXPECT_TRUE(Feedback([&] { b.Draw(); }).empty());
    // Stopped at a wall after the hit, it shows its spark again.
    b.HitWall();
    EXPECT_EQ(Feedback([&] { b.Draw(); }).size(), 80u);
    // Only one move has passed since the hit, so the countdown is still running and b must be
    // finalized by hand.
    b.Finalize();
    keep.Finalize();
}

TEST_F(BulletDraw, SparkMaterialByState) {
    const struct {
        int state;
        float diffuse[4], ambient[4], emission[4];
    } rows[] = {
        {0, {0.8f, 0.8f, 0.8f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.2f, 0.2f, 0.2f, 1}},
        {1, {0.4f, 0.3f, 0, 1}, {0.4f, 0.3f, 0, 1}, {0.2f, 0.2f, 0.2f, 1}},
        {2, {0.6f, 0.1f, 0.3f, 1}, {0.6f, 0.1f, 0.3f, 1}, {0, 0, 0, 1}},
        {3, {0.8f, 0.8f, 0.8f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.2f, 0.2f, 0.2f, 1}},
    };
    // SetMaterial needs no bullet. The rows run in one context, so state 3 must bring back the
    // emission of 0.2 that state 2 has just set to 0.
    for (const auto& row : rows) {
        SCOPED_TRACE("state " + std::to_string(row.state));
        SetMaterial(row.state);
        GLfloat got[4][4];
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, got[0]);
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, got[1]);
        glGetMaterialfv(GL_FRONT, GL_EMISSION, got[2]);
        glGetMaterialfv(GL_FRONT, GL_SPECULAR, got[3]);
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(got[0][i], row.diffuse[i], 1e-6f);
            EXPECT_NEAR(got[1][i], row.ambient[i], 1e-6f);
            EXPECT_NEAR(got[2][i], row.emission[i], 1e-6f);
            EXPECT_NEAR(got[3][i], i == 3 ? 1.0f : 0.01f, 1e-6f);
        }
        GLfloat shininess = -1;
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        EXPECT_EQ(shininess, 0.0f);
    }
}

}  // namespace
