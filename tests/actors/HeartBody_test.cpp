// The heart's drawn body against what stops shots and what hurts on contact:
// the generated model, read by the game's own reader in a real GL context and
// placed as the drawing places it, beside the shell's sphere group, the real
// shot resolution and the real contact step.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "GameDirWindow.h"
#include "models/MQOModel.h"

using namespace MURLO_COMMON;

namespace {

struct P3 {
    double x, y, z;
};

constexpr double kRad = 3.141592653589793 / 180.0;

// glRotatef about y, in degrees.
P3 TurnY(P3 v, double deg) {
    const double c = std::cos(deg * kRad), s = std::sin(deg * kRad);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// A triangle of the shell's solid body, in the world.
struct Tri {
    P3 a, b, c;
};

const float kEyeHeight = -0.4f;  // a standing player's eye: body centre -1.0 plus 0.6

}  // namespace

class HeartBodyTest : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(window.Open(32));
        ASSERT_EQ(model.Init(const_cast<char*>("model/melpaims/melpaims.mqo")), 0);
        ASSERT_GT(model.extent, 0.0f);
        ASSERT_GE(model.objects.size(), 1u);
        // A corridor along +x, one cell wide, seen from its first cell.
        OpenGrid(6, 1);
        SeeFrom(0, 0);
        shell = Add(12, 0, 180, 20);
    }
    void TearDown() override {
        model.Finalize();
        window.Close();
        EnemyTest::TearDown();
    }

    // What reads as light shines by its own emission alone: no diffuse and no
    // ambient response. Everything else of the shell is solid body.
    bool IsLight(int material) const {
        if (material < 0 || material >= static_cast<int>(model.materials.size())) return false;
        const _material* m = model.materials[static_cast<size_t>(material)];
        return m->dif[0] == 0 && m->dif[1] == 0 && m->dif[2] == 0 && m->amb[0] == 0 && m->amb[1] == 0 &&
               m->amb[2] == 0;
    }

    // A vertex of the shell (object 0) where the drawing puts it: unit size,
    // times the radius, turned by the yaw and a further 90 about y, at pos.
    // A living shell neither tilts nor shakes.
    P3 Place(const std::vector<float>& v) const {
        const double k = shell->radius / model.extent;
        P3 p = TurnY(TurnY({v[0] * k, v[1] * k, v[2] * k}, 90), shell->yaw);
        return {p.x + shell->pos[0], p.y + shell->pos[1], p.z + shell->pos[2]};
    }

    std::vector<Tri> BodyTriangles() const {
        std::vector<Tri> out;
        const _Object* o = model.objects[0];
        for (const _facef* f : o->faces) {
            if (IsLight(f->material) || f->num < 3) continue;
            for (int k = 1; k + 1 < f->num; ++k)
                out.push_back({Place(o->vertices[f->index[0]]), Place(o->vertices[f->index[k]]),
                               Place(o->vertices[f->index[k + 1]])});
        }
        return out;
    }

    // Does a level shot along +x from (x0, y, z) pass through a drawn body
    // triangle ahead of it?
    static bool Meets(const std::vector<Tri>& body, double x0, double y, double z) {
        for (const Tri& t : body) {
            if (std::max({t.a.x, t.b.x, t.c.x}) <= x0) continue;
            auto side = [&](P3 p, P3 q) { return (q.y - p.y) * (z - p.z) - (q.z - p.z) * (y - p.y); };
            const double s0 = side(t.a, t.b), s1 = side(t.b, t.c), s2 = side(t.c, t.a);
            if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) {
                if (s0 == 0 && s1 == 0 && s2 == 0) continue;  // seen edge on
                return true;
            }
        }
        return false;
    }

    // The centres of the shell's spheres, placed by the sphere rule from its
    // collision record.
    std::vector<P3> SphereCentres() {
        const _Collision& c = shell->collision;
        const _ColSpheres& g = c.shape.spheres;
        std::vector<P3> out;
        for (int i = 0; i < g.count; ++i) {
            const double y = (c.yaw + g.yawOffsets[i]) * kRad, p = (c.pitch + g.pitchOffsets[i]) * kRad;
            out.push_back({c.pos[0] + g.distances[i] * std::sin(y) * std::cos(p), c.pos[1] + g.distances[i] * std::sin(p),
                           c.pos[2] + g.distances[i] * std::cos(y) * std::cos(p)});
        }
        return out;
    }

    MQOModel model;
    EnemyData* shell = nullptr;
    GameDirWindow window;
};

// Every vertex of the solid body lies within 1.1 times the radius of one of
// the spheres that stop shots, wherever the heart faces.
TEST_F(HeartBodyTest, SolidBodyLiesWithinTheSpheresThatStopShots) {
    ASSERT_EQ(shell->collision.kind, COL_SPHERES);
    const _ColSpheres& g = shell->collision.shape.spheres;
    int bodyVertices = 0;
    for (float yaw : {0.0f, 60.0f, 135.0f}) {
        SCOPED_TRACE(yaw);
        shell->yaw = yaw;
        set.setCollision(shell);
        const std::vector<P3> centres = SphereCentres();
        double worst = 0;  // the largest distance over 1.1 x radius of the nearest fit
        P3 worstAt{0, 0, 0};
        for (const Tri& t : BodyTriangles())
            for (const P3& v : {t.a, t.b, t.c}) {
                ++bodyVertices;
                double best = 1e9;
                for (int i = 0; i < g.count; ++i) {
                    const double d = std::sqrt((v.x - centres[i].x) * (v.x - centres[i].x) + (v.y - centres[i].y) * (v.y - centres[i].y) +
                                               (v.z - centres[i].z) * (v.z - centres[i].z));
                    best = std::min(best, d / (1.1 * g.radii[i]));
                }
                if (best > worst) worst = best, worstAt = v;
            }
        EXPECT_LE(worst, 1.0) << "vertex at (" << worstAt.x << ", " << worstAt.y << ", " << worstAt.z << ")";
    }
    EXPECT_GT(bodyVertices, 300) << "the shell has a solid body";
}

// Level shots at eye height, from the corridor's first cell, at sideways
// offsets across the heart and at the heights it takes while it digs: every
// shot that meets the drawn body is stopped by the shell.
TEST_F(HeartBodyTest, ShotsThatMeetTheDrawnBodyAreStopped) {
    const float heights[] = {0.8f, 0.3f, -0.2f, -0.73f};
    const float offsets[] = {0.0f, 0.1f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.6f, 0.8f, 1.0f, 1.2f};
    for (float yaw : {0.0f, 60.0f, 135.0f})
        for (float h : heights) {
            shell->yaw = yaw;
            shell->pos[1] = h;
            const std::vector<Tri> body = BodyTriangles();
            int met = 0;
            for (float off : offsets)
                for (float s : {-1.0f, 1.0f}) {
                    const float z = s * off;
                    SCOPED_TRACE(testing::Message() << "yaw " << yaw << ", heart at " << h << ", offset " << z);
                    const float origin[3] = {0.0f, kEyeHeight, z};
                    if (!Meets(body, origin[0], origin[1], origin[2])) continue;
                    ++met;
                    Bullet* shot = MakeShot(origin, 90.0f, 0.0f, 3);
                    set.ImpactfromPlayer(shot);
                    EXPECT_EQ(shot->isHited(), 1) << "the shot flies through the drawn body";
                    float at[3];
                    shot->GetPos(at);
                    EXPECT_LT(at[0], shell->pos[0]) << "stopped on the near side";
                    delete shot;
                }
            EXPECT_GT(met, 1) << "yaw " << yaw << ", heart at " << h << ": the body stands at eye height";
        }
}

// Walking into the drawn body hurts and standing clear of it does not: the
// reach follows the body's girth as drawn, within the same tenth.
TEST_F(HeartBodyTest, ContactReachFollowsTheDrawnGirth) {
    double girth = 0;
    for (const Tri& t : BodyTriangles())
        for (const P3& v : {t.a, t.b, t.c}) girth = std::max(girth, std::hypot(v.x - shell->pos[0], v.z - shell->pos[2]));
    ASSERT_GT(girth, 0.2);
    shell->state = 201;
    struct Case {
        double distance;
        bool hurts;
    };
    const double body = 0.4;  // the player's own radius
    const Case cases[] = {{body + girth / 1.1 - 0.01, true}, {body + girth * 1.1 + 0.01, false}};
    for (const Case& c : cases)
        for (double a : {0.0, 100.0, 230.0}) {
            SCOPED_TRACE(testing::Message() << "distance " << c.distance << " at " << a << " degrees");
            const float at[3] = {static_cast<float>(shell->pos[0] + c.distance * std::cos(a * kRad)), -1.0f,
                                 static_cast<float>(shell->pos[2] + c.distance * std::sin(a * kRad))};
            _Collision player = murlo_test::Body(at, 0.0f);
            _Item item{};
            float push[3] = {0, 0, 0};
            EXPECT_EQ(set.ImpacttoPlayer(&player, &item, push) > 0, c.hurts);
        }
}
