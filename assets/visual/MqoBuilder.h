// Meshes built from primitives and written as MQO text in the subset the
// game's reader takes: fixed-point numbers, plain quoted names, one brace per
// line, faces wound counter-clockwise seen from outside, positions baked into
// the vertices, and the whole model scaled so its largest coordinate is 1.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "assets/visual/Canvas.h"

namespace murlo_assets {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float k);
float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
Vec3 Normalize(Vec3 a);

struct MqoMaterial {
    std::string name;
    Color col;
    float dif = 0.8f, amb = 0.5f, emi = 0, spc = 0.2f, power = 10;  // power at most 70
};

struct MqoFace {
    int n = 3;
    std::array<int, 4> v{};
    int material = 0;
};

struct MqoObject {
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<MqoFace> faces;
};

// One ring of a tube: centre, radius (0 closes the tube there) and the
// material of the band that starts at this ring.
struct TubeRing {
    Vec3 centre;
    float radius;
    int material = -1;  // -1: the tube's material
};

class MqoModel {
public:
    int AddMaterial(const MqoMaterial& m);
    // Starts a new object; later primitives go into it.
    void BeginObject(const std::string& name);

    // Primitives; each is closed, and its faces are turned outward.
    void Ellipsoid(Vec3 centre, Vec3 radii, int material, int rings = 8, int segments = 12);
    // A tube through the rings' centres; its ends are closed (a radius of 0 gives a point).
    void Tube(const std::vector<TubeRing>& rings, int material, int segments = 10, float squash = 1);
    void Box(Vec3 lo, Vec3 hi, int material);

    const std::vector<MqoObject>& objects() const { return objects_; }
    const std::vector<MqoMaterial>& materials() const { return materials_; }

    // Scales every vertex so that the largest absolute coordinate is exactly 1
    // and writes the file. false (a line on stderr) on failure.
    bool Write(const std::string& path);
    std::string Text();  // the file's text after the same scaling

private:
    void Orient(size_t firstFace);
    void Normalise();

    std::vector<MqoMaterial> materials_;
    std::vector<MqoObject> objects_;
};

}  // namespace murlo_assets
