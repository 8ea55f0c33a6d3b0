// The creatures, shots and items, built from ellipsoids and tubes. Each model
// is laid out for the way the game draws it: the objects that the drawing
// code moves on their own are separate objects, shaped around the point it
// turns them about (the model's origin), in the order it indexes them.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "assets/CreatureShapes.h"
#include "assets/visual/MqoBuilder.h"
#include "assets/visual/VisualArt.h"

namespace murlo_assets {

namespace {

constexpr float kPi = 3.14159265f;

MqoMaterial Mat(const char* name, Color c, float dif, float amb, float emi, float spc, float power) {
    MqoMaterial m;
    m.name = name;
    m.col = c;
    m.dif = dif;
    m.amb = amb;
    m.emi = emi;
    m.spc = spc;
    m.power = power;
    return m;
}

void Limb(MqoModel& m, Vec3 a, Vec3 b, float ra, float rb, int mat, int seg = 8) {
    m.Tube({{a, ra}, {b, rb}}, mat, seg);
}

// A horn, claw or tentacle: a quadratic curve from a through c toward b,
// thinning from r0 to a point.
void Horn(MqoModel& m, Vec3 a, Vec3 c, Vec3 b, float r0, int mat, int steps = 6, int seg = 8, int tipMat = -1) {
    std::vector<TubeRing> rings;
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        Vec3 p = a * ((1 - t) * (1 - t)) + c * (2 * t * (1 - t)) + b * (t * t);
        int ringMat = (tipMat >= 0 && t >= 0.6f) ? tipMat : -1;
        rings.push_back({p, r0 * (1 - t), ringMat});
    }
    m.Tube(rings, mat, seg);
}

Vec3 V(float x, float y, float z) { return {x, y, z}; }

// Forward is +z; the floor lies at y = -0.4. The segments slide along z in
// the gait, the head pitches about the x axis through the origin.
bool Boosy(const std::string& path) {
    MqoModel m;
    int skin = m.AddMaterial(Mat("grub_skin", {0.88f, 0.80f, 0.60f, 1}, 0.9f, 0.55f, 0.05f, 0.35f, 25));
    int fold = m.AddMaterial(Mat("grub_fold", {0.58f, 0.46f, 0.30f, 1}, 0.9f, 0.5f, 0, 0.1f, 5));
    int chitin = m.AddMaterial(Mat("head_chitin", {0.40f, 0.17f, 0.10f, 1}, 0.9f, 0.5f, 0, 0.7f, 50));
    int eye = m.AddMaterial(Mat("eye_red", {1.0f, 0.15f, 0.05f, 1}, 0.8f, 0.4f, 0.8f, 0.9f, 60));
    int maw = m.AddMaterial(Mat("maw", {0.35f, 0.02f, 0.05f, 1}, 0.9f, 0.5f, 0.1f, 0.5f, 40));
    int tooth = m.AddMaterial(Mat("mandible", {0.92f, 0.88f, 0.72f, 1}, 0.9f, 0.6f, 0, 0.6f, 40));
    int spot = m.AddMaterial(Mat("spot", {0.45f, 0.55f, 0.25f, 1}, 0.9f, 0.5f, 0.05f, 0.2f, 10));

    m.BeginObject("middle");
    m.Ellipsoid(V(0, 0, -0.2f), V(0.40f, 0.36f, 0.36f), skin, 10, 16);
    m.Ellipsoid(V(0, 0, -0.2f), V(0.415f, 0.375f, 0.07f), fold, 6, 16);
    for (float x : {-0.16f, 0.16f}) m.Ellipsoid(V(x, 0.30f, -0.2f), V(0.08f, 0.05f, 0.1f), spot, 5, 8);
    for (float x : {-0.28f, 0.28f})
        for (float z : {-0.32f, -0.08f}) Limb(m, V(x, -0.22f, z), V(x * 1.2f, -0.4f, z + 0.03f), 0.06f, 0.02f, fold, 6);

    m.BeginObject("head");
    m.Ellipsoid(V(0, 0.03f, 0.28f), V(0.34f, 0.30f, 0.30f), chitin, 10, 16);
    m.Ellipsoid(V(0, 0.06f, 0.24f), V(0.36f, 0.22f, 0.2f), skin, 8, 16);  // the soft collar behind the helmet
    m.Ellipsoid(V(0, -0.08f, 0.52f), V(0.17f, 0.12f, 0.08f), maw, 6, 12);
    for (float s : {-1.0f, 1.0f}) {
        Horn(m, V(0.13f * s, -0.08f, 0.50f), V(0.22f * s, -0.10f, 0.70f), V(0.04f * s, -0.14f, 0.84f), 0.05f, tooth, 6, 6);
        m.Ellipsoid(V(0.11f * s, 0.17f, 0.50f), V(0.05f, 0.05f, 0.04f), eye, 5, 8);
        m.Ellipsoid(V(0.22f * s, 0.11f, 0.45f), V(0.04f, 0.04f, 0.03f), eye, 5, 8);
        m.Ellipsoid(V(0.05f * s, 0.24f, 0.44f), V(0.03f, 0.03f, 0.03f), eye, 4, 6);
    }

    m.BeginObject("rear");
    m.Ellipsoid(V(0, -0.04f, -0.62f), V(0.34f, 0.31f, 0.32f), skin, 10, 16);
    m.Ellipsoid(V(0, -0.04f, -0.62f), V(0.35f, 0.32f, 0.06f), fold, 6, 16);
    m.Ellipsoid(V(0, -0.12f, -0.90f), V(0.17f, 0.14f, 0.14f), fold, 6, 12);
    for (float x : {-0.14f, 0.14f}) m.Ellipsoid(V(x, 0.24f, -0.62f), V(0.07f, 0.045f, 0.09f), spot, 5, 8);
    return m.Write(path);
}

// A low, long charger: forward +z. The drawing lowers the model by 0.55
// (0.65 for the floor-20 boss) and swings each leg pair by 0 to -20 degrees
// about the x axis through the origin, a point just above the floor. So every
// hoof stands forward of the origin, where the swing lifts it and carries it
// forward, and the tops of the legs sit deep in the body, which hides how
// they move. The small doosy's floor lies at y = -kDoosyFloor; the boss's
// lies higher (its collision sphere is smaller against its size), so the
// hooves are straight-walled pads that the boss's floor cuts through their
// wall: both stand on a flat hoof, neither floats.
bool Doosy(const std::string& path) {
    constexpr float kHoof = 0.062f;  // a hoof's radius
    MqoModel m;
    int hide = m.AddMaterial(Mat("hide", {0.30f, 0.31f, 0.38f, 1}, 0.9f, 0.5f, 0, 0.25f, 15));
    int plate = m.AddMaterial(Mat("plate", {0.62f, 0.46f, 0.24f, 1}, 0.9f, 0.55f, 0, 0.8f, 55));
    int horn = m.AddMaterial(Mat("horn", {0.93f, 0.88f, 0.76f, 1}, 0.9f, 0.6f, 0.02f, 0.6f, 45));
    int eye = m.AddMaterial(Mat("eye_amber", {1.0f, 0.8f, 0.1f, 1}, 0.8f, 0.4f, 0.9f, 0.9f, 60));
    int leg = m.AddMaterial(Mat("leg", {0.22f, 0.20f, 0.24f, 1}, 0.9f, 0.5f, 0, 0.2f, 10));
    int hoof = m.AddMaterial(Mat("hoof", {0.08f, 0.07f, 0.07f, 1}, 0.9f, 0.5f, 0, 0.5f, 30));
    int snout = m.AddMaterial(Mat("snout", {0.55f, 0.30f, 0.32f, 1}, 0.9f, 0.5f, 0, 0.3f, 20));

    m.BeginObject("body");
    m.Ellipsoid(V(0, 0.40f, 0.10f), V(0.36f, 0.27f, 0.66f), hide, 10, 16);
    for (int i = 0; i < 4; ++i) {
        float z = -0.38f + i * 0.28f;
        m.Ellipsoid(V(0, 0.60f - 0.02f * std::fabs(i - 1.5f), z), V(0.31f, 0.11f, 0.17f), plate, 6, 14);
        Horn(m, V(0, 0.68f, z), V(0, 0.76f, z - 0.03f), V(0, 0.82f, z - 0.1f), 0.04f, horn, 3, 6);
    }
    m.Ellipsoid(V(0, 0.38f, 0.72f), V(0.23f, 0.21f, 0.23f), hide, 8, 14);
    m.Ellipsoid(V(0, 0.31f, 0.91f), V(0.11f, 0.09f, 0.08f), snout, 6, 10);
    for (float s : {-1.0f, 1.0f}) {
        Horn(m, V(0.14f * s, 0.44f, 0.82f), V(0.26f * s, 0.50f, 0.92f), V(0.20f * s, 0.66f, 1.0f), 0.055f, horn, 6, 8);
        Horn(m, V(0.07f * s, 0.26f, 0.92f), V(0.12f * s, 0.23f, 0.98f), V(0.12f * s, 0.32f, 1.0f), 0.025f, horn, 3, 6);
        m.Ellipsoid(V(0.13f * s, 0.47f, 0.87f), V(0.035f, 0.03f, 0.03f), eye, 4, 8);
    }
    Horn(m, V(0, 0.38f, -0.52f), V(0, 0.36f, -0.66f), V(0, 0.26f, -0.74f), 0.05f, hide, 4, 6);

    // Front pair under the chest, rear pair slanting forward from the haunch.
    struct Pair {
        const char* name;
        float hipZ, kneeZ, footZ;
    };
    const Pair pairs[2] = {{"legs_front", 0.46f, 0.50f, 0.47f}, {"legs_rear", -0.20f, -0.02f, 0.14f}};
    for (const Pair& p : pairs) {
        m.BeginObject(p.name);
        for (float s : {-1.0f, 1.0f}) {
            Vec3 hip = V(0.22f * s, 0.34f, p.hipZ), knee = V(0.29f * s, 0.10f, p.kneeZ), foot = V(0.29f * s, -0.04f, p.footZ);
            m.Ellipsoid(hip, V(0.10f, 0.10f, 0.11f), hide, 6, 10);
            Limb(m, hip, knee, 0.085f, 0.065f, leg);
            Limb(m, knee, foot, 0.065f, 0.05f, leg);
            m.Tube({{V(foot.x, -0.02f, foot.z), 0.05f}, {V(foot.x, -0.05f, foot.z), kHoof},
                    {V(foot.x, -kDoosyFloor, foot.z), kHoof}},
                   hoof, 10);
        }
    }
    return m.Write(path);
}

// A drifting lantern: a glowing core in a translucent bell, symmetric about
// the y axis. The drawing blends the shell over the core.
bool Poosy(const std::string& path) {
    MqoModel m;
    int core = m.AddMaterial(Mat("core_glow", {0.65f, 0.95f, 1.0f, 1}, 0.9f, 0.5f, 0.85f, 0.9f, 60));
    int heart = m.AddMaterial(Mat("core_ring", {0.25f, 0.45f, 0.85f, 1}, 0.9f, 0.5f, 0.5f, 0.5f, 40));
    int bell = m.AddMaterial(Mat("bell", {0.55f, 0.75f, 0.98f, 0.42f}, 1.0f, 0.6f, 0.25f, 0.8f, 60));
    int tendril = m.AddMaterial(Mat("tendril", {0.75f, 0.55f, 0.95f, 0.55f}, 1.0f, 0.6f, 0.3f, 0.5f, 40));

    m.BeginObject("core");
    m.Ellipsoid(V(0, 0.05f, 0), V(0.27f, 0.27f, 0.27f), core, 10, 14);
    m.Ellipsoid(V(0, 0.05f, 0), V(0.31f, 0.05f, 0.31f), heart, 4, 16);
    m.Ellipsoid(V(0, -0.25f, 0), V(0.08f, 0.08f, 0.08f), core, 5, 8);

    m.BeginObject("shell");
    // The bell: a dome with a rim, closed underneath by a shallow inner vault.
    std::vector<TubeRing> profile = {{V(0, 0.66f, 0), 0},     {V(0, 0.62f, 0), 0.25f},  {V(0, 0.50f, 0), 0.47f},
                                     {V(0, 0.30f, 0), 0.60f}, {V(0, 0.05f, 0), 0.66f},  {V(0, -0.16f, 0), 0.70f},
                                     {V(0, -0.22f, 0), 0.62f}, {V(0, -0.18f, 0), 0.45f}, {V(0, -0.08f, 0), 0.2f},
                                     {V(0, -0.05f, 0), 0}};
    m.Tube(profile, bell, 16);
    m.Ellipsoid(V(0, 0.70f, 0), V(0.09f, 0.07f, 0.09f), tendril, 5, 8);
    for (int i = 0; i < 6; ++i) {
        float a = 2 * kPi * i / 6;
        float c = std::cos(a), s = std::sin(a);
        Horn(m, V(0.46f * c, -0.18f, 0.46f * s), V(0.62f * c, -0.55f, 0.62f * s), V(0.36f * c, -1.0f, 0.36f * s), 0.06f, tendril, 6, 6);
    }
    return m.Write(path);
}

// A hunched lurcher: legs below the origin (the floor is at y = -0.25), a
// torso that leans about the x axis at the hips, and a head centred on the y
// axis near the top so that it turns in place.
bool Zoosy(const std::string& path) {
    MqoModel m;
    // Ashen and cold against the green, copper and flesh of the deep walls,
    // with dark violet for the belly, hands and feet.
    int skin = m.AddMaterial(Mat("grey_skin", {0.68f, 0.72f, 0.82f, 1}, 0.9f, 0.6f, 0.12f, 0.35f, 20));
    int dark = m.AddMaterial(Mat("dark_skin", {0.24f, 0.19f, 0.34f, 1}, 0.9f, 0.55f, 0.05f, 0.25f, 10));
    int bone = m.AddMaterial(Mat("bone", {0.88f, 0.84f, 0.72f, 1}, 0.9f, 0.6f, 0.02f, 0.6f, 45));
    int eye = m.AddMaterial(Mat("eye_orange", {1.0f, 0.55f, 0.1f, 1}, 0.8f, 0.4f, 0.9f, 0.9f, 60));
    int flesh = m.AddMaterial(Mat("flesh", {0.55f, 0.12f, 0.10f, 1}, 0.9f, 0.5f, 0.05f, 0.5f, 35));

    m.BeginObject("legs");
    m.Ellipsoid(V(0, 0.02f, 0), V(0.20f, 0.10f, 0.13f), dark, 6, 12);
    for (float s : {-1.0f, 1.0f}) {
        Vec3 hip = V(0.12f * s, 0.0f, 0), knee = V(0.16f * s, -0.11f, 0.07f), ankle = V(0.15f * s, -0.22f, -0.02f);
        Limb(m, hip, knee, 0.075f, 0.055f, skin);
        Limb(m, knee, ankle, 0.055f, 0.04f, skin);
        m.Ellipsoid(V(0.15f * s, -0.232f, 0.03f), V(0.06f, 0.018f, 0.10f), dark, 4, 8);
        for (float t : {-0.03f, 0.0f, 0.03f})
            Horn(m, V(0.15f * s + t, -0.235f, 0.1f), V(0.15f * s + t * 1.3f, -0.24f, 0.14f), V(0.15f * s + t * 1.5f, -0.25f, 0.16f), 0.015f, bone, 2, 5);
    }

    m.BeginObject("torso");
    m.Tube({{V(0, 0.03f, 0), 0.12f}, {V(0, 0.18f, 0.01f), 0.15f}, {V(0, 0.36f, 0.03f), 0.20f},
            {V(0, 0.50f, 0.04f), 0.21f}, {V(0, 0.62f, 0.05f), 0.12f}, {V(0, 0.68f, 0.05f), 0.07f}},
           skin, 12, 0.8f);
    for (int i = 0; i < 3; ++i)
        m.Ellipsoid(V(0, 0.30f + 0.08f * i, 0.06f), V(0.19f, 0.02f, 0.15f), dark, 4, 12);  // ribs
    for (int i = 0; i < 4; ++i) {
        float y = 0.22f + 0.12f * i;
        Horn(m, V(0, y, -0.12f), V(0, y + 0.05f, -0.2f), V(0, y + 0.12f, -0.26f), 0.035f, bone, 3, 6);
    }
    for (float s : {-1.0f, 1.0f}) {
        Vec3 shoulder = V(0.25f * s, 0.54f, 0.03f), elbow = V(0.33f * s, 0.28f, 0.10f), hand = V(0.30f * s, 0.03f, 0.18f);
        m.Ellipsoid(shoulder, V(0.09f, 0.08f, 0.09f), skin, 6, 10);
        Limb(m, shoulder, elbow, 0.06f, 0.05f, skin);
        Limb(m, elbow, hand, 0.05f, 0.035f, skin);
        m.Ellipsoid(hand, V(0.045f, 0.05f, 0.045f), dark, 5, 8);
        for (float t : {-0.03f, 0.0f, 0.03f})
            Horn(m, hand, V(hand.x + t, -0.05f, hand.z + 0.05f), V(hand.x + t * 1.4f, -0.09f, hand.z + 0.02f), 0.02f, bone, 3, 5);
    }

    m.BeginObject("head");
    m.Ellipsoid(V(0, 0.82f, 0.02f), V(0.16f, 0.15f, 0.17f), skin, 10, 14);
    m.Ellipsoid(V(0, 0.83f, 0.16f), V(0.075f, 0.07f, 0.04f), eye, 6, 10);
    m.Ellipsoid(V(0, 0.71f, 0.08f), V(0.12f, 0.05f, 0.12f), flesh, 6, 12);
    for (float s : {-1.0f, 1.0f}) {
        Horn(m, V(0.09f * s, 0.92f, 0.0f), V(0.16f * s, 0.98f, -0.02f), V(0.18f * s, 1.0f, -0.12f), 0.035f, bone, 4, 6);
        for (float x : {0.03f, 0.07f})
            Horn(m, V(x * s, 0.70f, 0.17f), V(x * s, 0.67f, 0.18f), V(x * s, 0.64f, 0.17f), 0.012f, bone, 2, 5);
    }
    return m.Write(path);
}

// How far the spheres that stop shots reach out from the heart's axis at
// height y of the model (0 where none reaches).
float HeartReach(float y) {
    float reach = 0;
    for (const HangingSphere& s : kHeartSpheres) {
        const float dy = y + s.drop / 2, r = s.radiusFactor;
        if (dy * dy < r * r) reach = std::max(reach, std::sqrt(r * r - dy * dy));
    }
    return reach;
}

// The dungeon's heart, floating in its chamber. Its yaw is the negated
// sight yaw and the drawing turns it a further 90 degrees about y, so the
// side that faces the player is +x: the eye sits there. Its four core parts
// hang from the origin and roll about the x axis: parts 1 and 3 swing toward
// -z, 2 and 4 toward +z, so each curves the way it opens; flipped, they are
// needles.
// Its solid body, flesh and armour, lies within the spheres that stop shots:
// a hanging sac that bulges over each sphere and is banded in armour where
// two meet. The beams of the open core start farther out, a fixed drop below
// the origin and a fixed distance out, but the side they start on turns
// twice as fast as the body: seen in the model, each part's beam start runs
// round a circle about the y axis as the heart turns. Those circles are drawn
// as light, two thin ribbons that shine by themselves round a glowing
// seam of the body, so the beams leave the halo at every heading and nothing
// out there looks solid.
bool Melpaims(const std::string& path) {
    MqoModel m;
    int flesh = m.AddMaterial(Mat("heart_flesh", {0.70f, 0.30f, 0.64f, 1}, 0.9f, 0.6f, 0.12f, 0.6f, 40));
    int vein = m.AddMaterial(Mat("vein", {0.90f, 0.55f, 1.0f, 1}, 0.9f, 0.5f, 0.55f, 0.4f, 30));
    int eye = m.AddMaterial(Mat("heart_eye", {1.0f, 0.85f, 0.30f, 1}, 0.8f, 0.4f, 0.9f, 0.9f, 60));
    int lid = m.AddMaterial(Mat("lid", {0.22f, 0.04f, 0.07f, 1}, 0.9f, 0.5f, 0, 0.3f, 20));
    int claw = m.AddMaterial(Mat("claw", {0.80f, 0.70f, 0.90f, 1}, 0.9f, 0.55f, 0.1f, 0.8f, 55));
    int tip = m.AddMaterial(Mat("claw_glow", {1.0f, 0.35f, 0.85f, 1}, 0.8f, 0.4f, 0.8f, 0.9f, 60));
    int stalk = m.AddMaterial(Mat("stalk", {0.22f, 0.05f, 0.08f, 1}, 0.9f, 0.5f, 0, 0.3f, 15));
    int armour = m.AddMaterial(Mat("armour", {0.30f, 0.08f, 0.22f, 1}, 0.9f, 0.6f, 0.08f, 0.7f, 45));
    int vent = m.AddMaterial(Mat("vent_glow", {1.0f, 0.55f, 0.95f, 1}, 0.8f, 0.4f, 0.95f, 0.9f, 60));
    // Light, not body: no diffuse or ambient response, it only shines.
    int halo = m.AddMaterial(Mat("beam_halo", {1.0f, 0.62f, 0.96f, 1}, 0, 0, 1.0f, 0, 10));

    m.BeginObject("shell");
    const float drop = kHeartBeamDrop;
    // The sac: rings a little inside the spheres' reach, from the crown
    // down to the point above the last sphere's bottom. Where two spheres
    // meet, an armour band; round the beam drop, the glowing seam.
    const float top = kHeartSpheres[0].radiusFactor - kHeartSpheres[0].drop / 2;
    const float bottom = -0.99f;  // the core's needles set the model's size at 1
    const float step = 0.025f, fill = 0.96f;
    std::vector<TubeRing> body = {{V(0, top * fill, 0), 0}};
    std::vector<float> seams;
    for (size_t i = 0; i + 1 < std::size(kHeartSpheres); ++i)
        seams.push_back(-(kHeartSpheres[i].drop + kHeartSpheres[i + 1].drop) / 4);
    for (float y = top - step; y > bottom + step / 2; y -= step) {
        int mat = -1;
        for (float s : seams)
            if (std::fabs(y - s) < step / 2) mat = armour;
        if (std::fabs(y + drop) <= step) mat = vent;
        body.push_back({V(0, y, 0), HeartReach(y) * fill, mat});
    }
    body.push_back({V(0, bottom, 0), 0});
    m.Tube(body, flesh, 24);
    // The severed vessel on its crown.
    m.Tube({{V(0, top - 0.06f, 0), 0.07f}, {V(0, top - 0.01f, 0), 0.06f}, {V(0, top + 0.004f, 0), 0.045f}}, stalk, 10);
    // The rings of light through the beam starts.
    for (float r : {kHeartInnerVent, kHeartOuterVent}) {
        std::vector<TubeRing> ring;
        for (int i = 0; i <= 64; ++i) {
            float a = 2 * kPi * i / 64;
            ring.push_back({V(r * std::cos(a), -drop, r * std::sin(a)), 0.035f});
        }
        m.Tube(ring, halo, 6, 0.3f);  // a ribbon: 0.07 high, 0.02 thick
    }
    // Veins down the upper sac, each a chain of swollen beads along a meridian.
    for (int k = 0; k < 7; ++k) {
        float a = 2 * kPi * (k + 0.5f) / 7;
        for (int i = 0; i < 5; ++i) {
            float y = 0.08f - 0.09f * i, r = HeartReach(y) * fill;
            float wob = 0.15f * std::sin(static_cast<float>(i) * 1.7f + k);
            m.Ellipsoid(V(r * std::cos(a + wob), y, r * std::sin(a + wob)), V(0.012f, 0.03f, 0.012f), vein, 4, 6);
        }
    }
    // The eye on the sac's fullest bulge, lidded above and below.
    const float eyeY = -kHeartSpheres[1].drop / 2;
    m.Ellipsoid(V(0.165f, eyeY, 0), V(0.035f, 0.07f, 0.085f), eye, 8, 12);
    m.Ellipsoid(V(0.19f, eyeY, 0), V(0.014f, 0.06f, 0.014f), lid, 4, 8);  // the slit pupil
    m.Ellipsoid(V(0.17f, eyeY + 0.08f, 0), V(0.03f, 0.02f, 0.09f), lid, 5, 10);
    m.Ellipsoid(V(0.17f, eyeY - 0.08f, 0), V(0.03f, 0.02f, 0.09f), lid, 5, 10);

    for (int part = 1; part <= 4; ++part) {
        m.BeginObject("core" + std::to_string(part));
        float side = (part % 2 == 1) ? -1.0f : 1.0f;  // the way the part opens
        float len = part <= 2 ? 1.0f : 0.86f;
        float x = part <= 2 ? 0.05f : -0.05f;
        std::vector<TubeRing> rings;
        // The needle's profile, thickest at its joint's girth.
        const float radii[] = {0, 0.7f, 1.0f, 0.94f, 0.76f, 0.59f, 0.41f, 0.24f, 0};
        for (int i = 0; i <= 8; ++i) {
            float t = i / 8.0f;
            float y = 0.03f - (len + 0.03f) * t;
            float z = side * 0.14f * t * t;
            rings.push_back({V(x, y, z), radii[i] * kCorePartGirth, t >= 0.62f ? tip : -1});
        }
        m.Tube(rings, claw, 10);
        // The joint it hangs from.
        m.Ellipsoid(V(x, -0.12f, side * 0.005f), V(kCorePartGirth, 0.07f, kCorePartGirth), vein, 6, 10);
    }
    return m.Write(path);
}

// Enemy shots point their tip along -z.
bool Shots(const std::string& dir) {
    {
        MqoModel m;  // the grub's spit: an elongated glob of acid
        int acid = m.AddMaterial(Mat("acid", {0.75f, 1.0f, 0.25f, 1}, 0.8f, 0.5f, 0.9f, 0.8f, 50));
        int drop = m.AddMaterial(Mat("acid_drop", {0.55f, 0.85f, 0.15f, 1}, 0.8f, 0.5f, 0.7f, 0.5f, 30));
        m.BeginObject("glob");
        m.Tube({{V(0, 0, -1.0f), 0}, {V(0, 0, -0.75f), 0.16f}, {V(0, 0, -0.35f), 0.25f}, {V(0, 0, 0.2f), 0.22f},
                {V(0, 0, 0.6f), 0.12f}, {V(0, 0, 0.8f), 0}},
               acid, 10);
        m.BeginObject("drops");
        m.Ellipsoid(V(0.05f, 0.04f, 0.88f), V(0.07f, 0.07f, 0.08f), drop, 5, 8);
        m.Ellipsoid(V(-0.06f, -0.03f, 0.97f), V(0.04f, 0.04f, 0.03f), drop, 4, 6);
        if (!m.Write(dir + "Ebullet1.mqo")) return false;
    }
    {
        MqoModel m;  // the lantern's homing orb
        int orb = m.AddMaterial(Mat("orb", {0.55f, 0.95f, 1.0f, 1}, 0.8f, 0.5f, 0.9f, 0.9f, 60));
        int mote = m.AddMaterial(Mat("mote", {0.85f, 0.6f, 1.0f, 1}, 0.8f, 0.5f, 0.8f, 0.5f, 30));
        m.BeginObject("orb");
        m.Ellipsoid(V(0, 0, 0), V(0.72f, 0.72f, 0.72f), orb, 8, 12);
        m.Tube({{V(0, 0, -0.6f), 0.25f}, {V(0, 0, -1.0f), 0}}, orb, 8);
        m.BeginObject("motes");
        for (int i = 0; i < 4; ++i) {
            float a = kPi / 2 * i + kPi / 4;
            m.Ellipsoid(V(0.84f * std::cos(a), 0.84f * std::sin(a), 0.1f), V(0.14f, 0.14f, 0.14f), mote, 4, 6);
        }
        if (!m.Write(dir + "Ebullet2.mqo")) return false;
    }
    {
        MqoModel m;  // the heart's beam: a violet spear of light
        int beam = m.AddMaterial(Mat("beam", {1.0f, 0.4f, 0.95f, 1}, 0.8f, 0.5f, 1.0f, 0.9f, 60));
        int spark = m.AddMaterial(Mat("beam_spark", {1.0f, 0.85f, 1.0f, 1}, 0.8f, 0.5f, 1.0f, 0.5f, 30));
        m.BeginObject("spear");
        m.Tube({{V(0, 0, -1.0f), 0}, {V(0, 0, -0.7f), 0.2f}, {V(0, 0, -0.3f), 0.16f}, {V(0, 0, 0.5f), 0.07f},
                {V(0, 0, 1.0f), 0}},
               beam, 8);
        m.BeginObject("sparks");
        m.Ellipsoid(V(0.12f, 0.08f, 0.2f), V(0.05f, 0.05f, 0.12f), spark, 4, 6);
        m.Ellipsoid(V(-0.1f, -0.1f, 0.55f), V(0.04f, 0.04f, 0.1f), spark, 4, 6);
        m.Ellipsoid(V(0.02f, 0.12f, 0.78f), V(0.03f, 0.03f, 0.08f), spark, 4, 6);
        if (!m.Write(dir + "Ebullet3.mqo")) return false;
    }
    {
        MqoModel m;  // the heart's volley: a thorned blood orb
        int blood = m.AddMaterial(Mat("blood_orb", {1.0f, 0.15f, 0.35f, 1}, 0.8f, 0.5f, 0.85f, 0.9f, 60));
        int thorn = m.AddMaterial(Mat("thorn", {0.95f, 0.75f, 0.9f, 1}, 0.8f, 0.5f, 0.5f, 0.6f, 40));
        m.BeginObject("orb");
        m.Ellipsoid(V(0, 0, 0), V(0.58f, 0.58f, 0.58f), blood, 8, 12);
        m.BeginObject("thorns");
        const Vec3 dirs[] = {V(1, 0, 0), V(-1, 0, 0), V(0, 1, 0), V(0, -1, 0), V(0, 0, 1), V(0, 0, -1)};
        for (const Vec3& d : dirs) m.Tube({{d * 0.45f, 0.14f}, {d * 1.0f, 0}}, thorn, 6);
        if (!m.Write(dir + "Ebullet4.mqo")) return false;
    }
    {
        MqoModel m;  // the lurcher's dart: a bone needle with fins
        int boneTip = m.AddMaterial(Mat("dart_tip", {1.0f, 0.7f, 0.3f, 1}, 0.8f, 0.5f, 0.8f, 0.8f, 50));
        int fin = m.AddMaterial(Mat("dart_fin", {0.9f, 0.85f, 0.7f, 1}, 0.8f, 0.5f, 0.4f, 0.4f, 20));
        m.BeginObject("dart");
        m.Tube({{V(0, 0, -1.0f), 0}, {V(0, 0, -0.3f), 0.17f}, {V(0, 0, 0.5f), 0.11f}, {V(0, 0, 0.7f), 0}}, boneTip, 8);
        m.BeginObject("fins");
        m.Box(V(-0.02f, -0.32f, 0.45f), V(0.02f, 0.32f, 1.0f), fin);
        m.Box(V(-0.32f, -0.02f, 0.45f), V(0.32f, 0.02f, 1.0f), fin);
        if (!m.Write(dir + "Ebullet5.mqo")) return false;
    }
    return true;
}

bool Items(const std::string& dir) {
    {
        MqoModel m;  // meat on the bone
        int meat = m.AddMaterial(Mat("roast", {0.62f, 0.25f, 0.12f, 1}, 0.9f, 0.6f, 0.1f, 0.7f, 40));
        int crisp = m.AddMaterial(Mat("crisp", {0.40f, 0.15f, 0.06f, 1}, 0.9f, 0.6f, 0.05f, 0.5f, 30));
        int bone = m.AddMaterial(Mat("bone", {0.96f, 0.92f, 0.82f, 1}, 0.9f, 0.7f, 0.15f, 0.5f, 30));
        m.BeginObject("meat");
        m.Ellipsoid(V(0, 0, -0.2f), V(0.52f, 0.48f, 0.68f), meat, 10, 14);
        m.Ellipsoid(V(0, 0.05f, -0.15f), V(0.53f, 0.42f, 0.12f), crisp, 6, 14);
        m.Ellipsoid(V(0, 0.02f, -0.52f), V(0.45f, 0.4f, 0.1f), crisp, 6, 14);
        m.BeginObject("bone");
        Limb(m, V(0, 0, 0.35f), V(0, 0, 0.86f), 0.11f, 0.1f, bone);
        m.Ellipsoid(V(0.09f, 0, 0.92f), V(0.12f, 0.12f, 0.1f), bone, 6, 10);
        m.Ellipsoid(V(-0.09f, 0, 0.92f), V(0.12f, 0.12f, 0.1f), bone, 6, 10);
        if (!m.Write(dir + "meet/meet.mqo")) return false;
    }
    {
        MqoModel m;  // the special cartridge, standing upright
        int caseMat = m.AddMaterial(Mat("steel_case", {0.55f, 0.55f, 0.62f, 1}, 0.9f, 0.6f, 0.1f, 0.9f, 60));
        int glow = m.AddMaterial(Mat("sp_glow", {1.0f, 0.25f, 0.6f, 1}, 0.8f, 0.5f, 0.9f, 0.9f, 60));
        m.BeginObject("case");
        m.Tube({{V(0, -1.0f, 0), 0.34f}, {V(0, -0.9f, 0), 0.34f}, {V(0, -0.88f, 0), 0.27f}, {V(0, -0.8f, 0), 0.3f},
                {V(0, 0.3f, 0), 0.3f}},
               caseMat, 14);
        m.Tube({{V(0, -0.35f, 0), 0.31f}, {V(0, -0.22f, 0), 0.31f}}, glow, 14);
        m.BeginObject("tip");
        m.Tube({{V(0, 0.3f, 0), 0.28f}, {V(0, 0.55f, 0), 0.25f}, {V(0, 0.78f, 0), 0.17f}, {V(0, 0.93f, 0), 0.08f},
                {V(0, 1.0f, 0), 0}},
               glow, 14);
        if (!m.Write(dir + "bullet_sp/bullet_sp.mqo")) return false;
    }
    return true;
}

}  // namespace

bool BuildModels(const std::string& outDir) {
    const std::string dir = outDir + "/model/";
    return Shots(dir + "bullet/") && Boosy(dir + "boosy/boosy.mqo") && Doosy(dir + "doosy/doosy.mqo") &&
           Poosy(dir + "poosy/poosy.mqo") && Zoosy(dir + "zoosy/zoosy.mqo") && Melpaims(dir + "melpaims/melpaims.mqo") &&
           Items(dir + "items/");
}

}  // namespace murlo_assets
