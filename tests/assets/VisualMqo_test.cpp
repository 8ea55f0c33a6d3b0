// Every generated model against what the game's reader accepts and how the
// drawing code poses it, and the writer's own checker against broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "assets/CreatureShapes.h"
#include "assets/Manifest.h"
#include "assets/visual/MqoBuilder.h"
#include "assets/visual/MqoCheck.h"
#include "support/TestSupport.h"

using namespace murlo_assets;

namespace {

MqoFile LoadModel(const std::string& rel) {
    return ParseMqo(murlo_test::ReadFile(std::string(MURLO_GAME_DIR) + "/" + rel));
}

struct Bounds {
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f}, centre;
};

Bounds BoundsOf(const MqoObject& o) {
    Bounds b;
    Vec3 sum;
    for (const Vec3& v : o.vertices) {
        b.lo = {std::min(b.lo.x, v.x), std::min(b.lo.y, v.y), std::min(b.lo.z, v.z)};
        b.hi = {std::max(b.hi.x, v.x), std::max(b.hi.y, v.y), std::max(b.hi.z, v.z)};
        sum = sum + v;
    }
    b.centre = sum * (1.0f / std::max<size_t>(1, o.vertices.size()));
    return b;
}

}  // namespace

TEST(VisualMqo, EveryModelKeepsTheReadersRules) {
    for (const AssetEntry& e : VisualManifest()) {
        if (e.kind != AssetKind::Mqo) continue;
        SCOPED_TRACE(e.path);
        const std::string text = murlo_test::ReadFile(std::string(MURLO_GAME_DIR) + "/" + e.path);
        ASSERT_FALSE(text.empty());
        MqoFile f = ParseMqo(text);
        for (const auto& p : f.problems) ADD_FAILURE() << p;
        EXPECT_EQ(static_cast<int>(f.objects.size()), e.objects);
        EXPECT_EQ(Extent(f), 1.0f);
        // No exponents, no placement lines, no texture paths, one blank after the keywords.
        EXPECT_EQ(text.find("e-"), std::string::npos);
        EXPECT_EQ(text.find("translation"), std::string::npos);
        EXPECT_EQ(text.find("tex("), std::string::npos);
        EXPECT_EQ(text.find("Object  "), std::string::npos);
        bool translucent = false;
        for (const auto& m : f.materials) {
            EXPECT_LE(m.power, 70) << m.name;
            translucent |= m.col.a < 1;
        }
        EXPECT_EQ(translucent, e.translucent);
        for (const auto& o : f.objects) {
            EXPECT_FALSE(o.faces.empty()) << o.name;
            // Closed shapes wound counter-clockwise from outside enclose a positive volume.
            EXPECT_GT(SignedVolume(o), 0) << o.name;
        }
    }
}

TEST(VisualMqo, PartsSitWhereTheDrawingMovesThem) {
    {
        // Grub: middle, head, rear in this order along +z; resting on y = -0.4.
        MqoFile f = LoadModel("model/boosy/boosy.mqo");
        ASSERT_EQ(f.objects.size(), 3u);
        Bounds mid = BoundsOf(f.objects[0]), head = BoundsOf(f.objects[1]), rear = BoundsOf(f.objects[2]);
        EXPECT_GT(head.centre.z, mid.centre.z);
        EXPECT_GT(mid.centre.z, rear.centre.z);
        EXPECT_NEAR(std::min({mid.lo.y, rear.lo.y}), -0.4f, 0.05f);
    }
    {
        // Charger: the legs hang below the body, one pair in front, one behind.
        MqoFile f = LoadModel("model/doosy/doosy.mqo");
        ASSERT_EQ(f.objects.size(), 3u);
        Bounds body = BoundsOf(f.objects[0]), front = BoundsOf(f.objects[1]), back = BoundsOf(f.objects[2]);
        EXPECT_LT(front.lo.y, body.lo.y);
        EXPECT_GT(front.centre.z, 0);
        EXPECT_LT(back.centre.z, 0);
        EXPECT_GT(body.hi.z - body.lo.z, 2 * (body.hi.y - body.lo.y)) << "a low, long body";
    }
    {
        // Lantern: both objects centred on the y axis; the shell encloses the core.
        MqoFile f = LoadModel("model/poosy/poosy.mqo");
        ASSERT_EQ(f.objects.size(), 2u);
        for (const auto& o : f.objects) {
            Bounds b = BoundsOf(o);
            EXPECT_NEAR(b.centre.x, 0, 0.01f) << o.name;
            EXPECT_NEAR(b.centre.z, 0, 0.01f) << o.name;
            EXPECT_NEAR(b.lo.x, -b.hi.x, 0.05f) << o.name;
        }
        Bounds core = BoundsOf(f.objects[0]), shell = BoundsOf(f.objects[1]);
        EXPECT_GT(shell.hi.y, core.hi.y);
        EXPECT_GT(shell.hi.x, core.hi.x);
    }
    {
        // Lurcher: legs below the hips, torso above them, the head on top,
        // centred on the y axis so that it turns in place.
        MqoFile f = LoadModel("model/zoosy/zoosy.mqo");
        ASSERT_EQ(f.objects.size(), 3u);
        Bounds legs = BoundsOf(f.objects[0]), torso = BoundsOf(f.objects[1]), head = BoundsOf(f.objects[2]);
        EXPECT_LT(legs.lo.y, 0);
        EXPECT_GT(torso.centre.y, legs.centre.y);
        EXPECT_GT(head.lo.y, torso.centre.y);
        EXPECT_EQ(head.hi.y, 1.0f);
        EXPECT_NEAR(head.centre.x, 0, 0.02f);
        EXPECT_NEAR(head.centre.z, 0, 0.1f);
    }
    {
        // Heart: the shell hangs around the origin, its crown above it; each
        // core part hangs from it down to a point, so that flipped about x it
        // stands as a needle.
        MqoFile f = LoadModel("model/melpaims/melpaims.mqo");
        ASSERT_EQ(f.objects.size(), 5u);
        Bounds shell = BoundsOf(f.objects[0]);
        EXPECT_GT(shell.hi.y, 0.15f);
        EXPECT_LT(shell.lo.y, -0.8f);
        for (int i = 1; i <= 4; ++i) {
            Bounds part = BoundsOf(f.objects[i]);
            EXPECT_LE(part.hi.y, 0.05f) << i;
            EXPECT_LT(part.lo.y, -0.8f) << i;
            // Parts 1 and 3 open toward -z, 2 and 4 toward +z.
            EXPECT_EQ(part.centre.z < 0, i % 2 == 1) << i;
        }
    }
    // Every shot points its tip along -z.
    for (int i = 1; i <= 5; ++i) {
        MqoFile f = LoadModel("model/bullet/Ebullet" + std::to_string(i) + ".mqo");
        float minZ = 0;
        for (const auto& o : f.objects) minZ = std::min(minZ, BoundsOf(o).lo.z);
        EXPECT_EQ(minZ, -1.0f) << i;
    }
}

// The doosy's legs turn about its origin by 0 to -20 degrees: at rest the
// hooves stand on the small doosy's floor, no swing digs them lower, and
// whatever lies below the floor-20 boss's floor is hoof forward of the
// pivot, which the swing lifts.
TEST(VisualMqo, DoosyLegsStandAndStepAboutTheirPivot) {
    MqoFile f = LoadModel("model/doosy/doosy.mqo");
    ASSERT_EQ(f.objects.size(), 3u);
    for (int leg = 1; leg <= 2; ++leg) {
        SCOPED_TRACE(f.objects[leg].name);
        auto lowest = [&](float deg) {
            const float c = std::cos(deg * M_PI / 180), s = std::sin(deg * M_PI / 180);
            float lo = 1e9f;
            for (const Vec3& v : f.objects[leg].vertices) lo = std::min(lo, v.y * c - v.z * s);
            return lo;
        };
        EXPECT_NEAR(lowest(0), -kDoosyFloor, 1e-3f);
        for (float deg = -2; deg >= -20; deg -= 2) EXPECT_GT(lowest(deg), lowest(0)) << deg;
        for (const Vec3& v : f.objects[leg].vertices)
            if (v.y < -kBigDoosyFloor) {
                EXPECT_GT(v.z, 0.01f) << v.y;
            }
        if (leg == 1) {
            EXPECT_GT(lowest(-20), -kBigDoosyFloor) << "the front hooves clear even the boss's floor";
        }
    }
    Bounds body = BoundsOf(f.objects[0]);
    EXPECT_GT(body.lo.y, -kBigDoosyFloor) << "the body stays clear of the floor";
}

// The core parts' girth from the shared header, and the beam starts of the
// open core: wherever the heart faces, each part's beam starts on the
// heart's halo, which shines by itself alone (no diffuse, no ambient).
TEST(VisualMqo, HeartKeepsItsGirthsAndItsHaloMeetsTheBeams) {
    MqoFile f = LoadModel("model/melpaims/melpaims.mqo");
    ASSERT_EQ(f.objects.size(), 5u);
    for (int i = 1; i <= 4; ++i) {
        Bounds part = BoundsOf(f.objects[i]);
        EXPECT_NEAR((part.hi.x - part.lo.x) / 2, kCorePartGirth, 1e-4f) << i;
    }
    int vent = -1;
    for (size_t i = 0; i < f.materials.size(); ++i)
        if (f.materials[i].name == "beam_halo") vent = static_cast<int>(i);
    ASSERT_GE(vent, 0);
    EXPECT_EQ(f.materials[vent].dif, 0);
    EXPECT_EQ(f.materials[vent].amb, 0);
    EXPECT_GT(f.materials[vent].emi, 0.9f);
    std::vector<Vec3> glow;
    for (const auto& face : f.objects[0].faces)
        if (face.material == vent)
            for (int k = 0; k < face.n; ++k) glow.push_back(f.objects[0].vertices[face.v[k]]);
    const float side[4] = {-1, 1, -1, 1}, dist[4] = {1.5f, 1.5f, 0.7f, 0.7f};
    const float radius = 2;
    for (int yaw = 0; yaw < 360; yaw += 15) {
        const double a = yaw * M_PI / 180;
        for (int p = 0; p < 4; ++p) {
            // The beam start relative to the heart, in world units.
            const double wx = side[p] * dist[p] * std::cos(a), wy = -0.85, wz = side[p] * dist[p] * std::sin(a);
            // Back through the drawing: the radius, the yaw about y, then a further 90 about y.
            const double t = -(a + M_PI / 2);
            const double mx = (wx * std::cos(t) + wz * std::sin(t)) / radius, my = wy / radius,
                         mz = (-wx * std::sin(t) + wz * std::cos(t)) / radius;
            double nearest = 1e9;
            for (const Vec3& g : glow) nearest = std::min(nearest, std::sqrt((g.x - mx) * (g.x - mx) + (g.y - my) * (g.y - my) + (g.z - mz) * (g.z - mz)));
            EXPECT_LT(nearest, 0.05) << "part " << 21 + p << " at yaw " << yaw;
        }
    }
}

// Each creature turns toward the player through its yaw: the walkers take
// 180 - sight yaw and are drawn turned by it; the heart's shell takes
// -sight yaw and is drawn turned a further 90 degrees. Its eyes must end up
// on the side that faces the player.
TEST(VisualMqo, EyesFaceThePlayerAsTheDrawingTurnsThem) {
    struct Case {
        const char* path;
        const char* eyeMaterial;
        float yawFromSight;  // the yaw is this plus sight * sightSign
        float sightSign;
        float extraTurn;     // the drawing's own turn about y after the yaw
    };
    const Case cases[] = {
        {"model/boosy/boosy.mqo", "eye_red", 180, -1, 0},
        {"model/doosy/doosy.mqo", "eye_amber", 180, -1, 0},
        {"model/zoosy/zoosy.mqo", "eye_orange", 180, -1, 0},
        {"model/melpaims/melpaims.mqo", "heart_eye", 0, -1, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MqoFile f = LoadModel(c.path);
        int eye = -1;
        for (size_t i = 0; i < f.materials.size(); ++i)
            if (f.materials[i].name == c.eyeMaterial) eye = static_cast<int>(i);
        ASSERT_GE(eye, 0);
        Vec3 sum;
        int n = 0;
        for (const auto& o : f.objects)
            for (const auto& face : o.faces)
                if (face.material == eye)
                    for (int k = 0; k < face.n; ++k) sum = sum + o.vertices[face.v[k]], ++n;
        ASSERT_GT(n, 0);
        const Vec3 e = sum * (1.0f / n);
        for (float sight : {0.0f, 70.0f, 160.0f, 250.0f}) {
            // glRotatef(a, 0, 1, 0) takes (x, z) to (x cos a + z sin a, -x sin a + z cos a).
            const double a = (c.yawFromSight + c.sightSign * sight + c.extraTurn) * M_PI / 180;
            const double wx = e.x * std::cos(a) + e.z * std::sin(a), wz = -e.x * std::sin(a) + e.z * std::cos(a);
            // The view direction of the sight yaw: (sin, -cos) in x and z.
            const double s = sight * M_PI / 180;
            const double toward = (wx * std::sin(s) - wz * std::cos(s)) / std::hypot(wx, wz);
            EXPECT_GT(toward, 0.9) << "sight yaw " << sight;
        }
    }
}

TEST(VisualMqo, CheckerRejectsWhatTheReaderWouldMisread) {
    MqoModel good;
    good.AddMaterial({"skin", {1, 1, 1, 1}});
    good.BeginObject("cube");
    good.Box({-1, -1, -1}, {1, 1, 1}, 0);
    const std::string text = good.Text();
    ASSERT_TRUE(ParseMqo(text).problems.empty());
    struct Case {
        const char* what;
        std::string from, to;
    };
    const Case cases[] = {
        {"exponent", "1.000000 1.000000 1.000000", "1e0 1.000000 1.000000"},
        {"name with a slash", "\"cube\"", "\"a/cube\""},
        {"brace after a value", "\t}\n}\n", "\t} }\n"},
        {"power above 70", "power(10.000000)", "power(90.000000)"},
        {"face of five", "4 V(0 2 3 1)", "5 V(0 2 3 1 4)"},
        {"index out of range", "V(0 2 3 1)", "V(0 2 3 9)"},
        {"not scaled to 1", "1.000000 1.000000 1.000000", "0.500000 0.500000 0.500000"},
    };
    for (const Case& c : cases) {
        std::string bad = text;
        size_t p = bad.find(c.from);
        ASSERT_NE(p, std::string::npos) << c.what;
        bad.replace(p, c.from.size(), c.to);
        if (std::string(c.what) == "not scaled to 1") {
            // Halve every number, so that no coordinate stays at 1.
            bad = text;
            for (size_t q; (q = bad.find("1.000000")) != std::string::npos;) bad.replace(q, 8, "0.500000");
        }
        EXPECT_FALSE(ParseMqo(bad).problems.empty()) << c.what;
    }
}

TEST(VisualMqo, PrimitivesAreClosedAndFaceOutward) {
    MqoModel m;
    m.AddMaterial({"m", {1, 1, 1, 1}});
    m.BeginObject("ellipsoid");
    m.Ellipsoid({0.5f, 0, 0}, {0.5f, 0.25f, 0.25f}, 0, 24, 48);
    m.BeginObject("tube");
    m.Tube({{{0, 0, 0}, 0.5f}, {{0, 0, 1}, 0.5f}}, 0, 48);  // a cylinder, capped
    m.BeginObject("cone");
    m.Tube({{{0, 0, 1}, 0}, {{0, 0, 0}, 0.5f}}, 0, 48);  // drawn from its point
    MqoFile f = ParseMqo(m.Text());
    ASSERT_EQ(f.objects.size(), 3u);
    // After scaling by 1 (the tube already reaches z = 1) the volumes are the solids' own.
    EXPECT_NEAR(SignedVolume(f.objects[0]), 4.0 / 3 * M_PI * 0.5 * 0.25 * 0.25, 0.002);
    EXPECT_NEAR(SignedVolume(f.objects[1]), M_PI * 0.25, 0.005);
    EXPECT_NEAR(SignedVolume(f.objects[2]), M_PI * 0.25 / 3, 0.005);
    // Every face's normal points away from its object's axis or centre.
    for (const auto& o : f.objects) {
        Bounds b = BoundsOf(o);
        for (const auto& face : o.faces) {
            Vec3 p0 = o.vertices[face.v[0]], p1 = o.vertices[face.v[1]], p2 = o.vertices[face.v[2]];
            Vec3 n = Cross(p1 - p0, p2 - p0);
            Vec3 mid = (p0 + p1 + p2) * (1.0f / 3);
            Vec3 centre = b.centre;
            EXPECT_GT(Dot(n, mid - centre), 0) << o.name;
        }
    }
}
