/*
 * Builds a model from closed primitives and saves it as Metasequoia text. Tubes, ellipsoids and
 * boxes append vertices and faces to the object opened last, so a primitive added before
 * BeginObject is silently dropped. Each primitive then passes its new faces to Orient, which makes
 * them point outward. Write calls Text, which scales the whole model through Normalise before
 * listing materials and objects. Faces refer to materials by the index AddMaterial returned and to
 * vertices by their position within their own object, so the order of both lists must not change.
 */
#include "assets/visual/MqoBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace murlo_assets {

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector comes back unchanged, which avoids a division by zero.
Vec3 Normalize(Vec3 a) {
    float l = std::sqrt(Dot(a, a));
    return l > 0 ? a * (1 / l) : a;
}

int MqoModel::AddMaterial(const MqoMaterial& m) {
    materials_.push_back(m);
    return static_cast<int>(materials_.size()) - 1;
}

void MqoModel::BeginObject(const std::string& name) {
    objects_.push_back({});
    objects_.back().name = name;
}

// A primitive is closed, so the sign of its volume tells whether its faces
// point out; a negative one is turned over as a whole.
void MqoModel::Orient(size_t firstFace) {
    // Only the faces from firstFace to the end of the current object are judged, so call this
    // right after adding one primitive. Its faces must already wind consistently among themselves,
    // since they are kept or reversed together.
    MqoObject& o = objects_.back();
    double vol = 0;
    for (size_t i = firstFace; i < o.faces.size(); ++i) {
        const MqoFace& f = o.faces[i];
        for (int k = 1; k + 1 < f.n; ++k) {
            Vec3 a = o.vertices[f.v[0]], b = o.vertices[f.v[k]], c = o.vertices[f.v[k + 1]];
            // Each fan triangle adds six times the signed volume of its tetrahedron with the
            // origin. Over a closed surface the sum does not depend on where the origin lies, and
            // only its sign is used.
            vol += Dot(a, Cross(b, c));
        }
    }
    if (vol >= 0) return;
    for (size_t i = firstFace; i < o.faces.size(); ++i) {
        MqoFace& f = o.faces[i];
        // Only the first n entries are reversed; the padding in a triangle's fourth slot must stay
        // out of its corners.
        std::reverse(f.v.begin(), f.v.begin() + f.n);
    }
}

void MqoModel::Tube(const std::vector<TubeRing>& rings, int material, int segments, float squash) {
    if (objects_.empty() || rings.size() < 2) return;
    MqoObject& o = objects_.back();
    const size_t firstFace = o.faces.size();
    const int n = static_cast<int>(rings.size());
    // Frames carried along the path so that the rings do not twist.
    Vec3 ref{0, 0, 1};
    Vec3 t0 = Normalize(rings[1].centre - rings[0].centre);
    // A reference nearly parallel to the path would give a vanishing cross product. A tube along z
    // has a dot product of 1, so it takes the x axis instead.
    if (std::fabs(Dot(ref, t0)) > 0.9f) ref = {1, 0, 0};
    Vec3 normal = Normalize(Cross(ref, t0));
    std::vector<int> start(n);  // first vertex of each ring
    std::vector<bool> pole(n);
    for (int i = 0; i < n; ++i) {
        Vec3 prev = rings[std::max(0, i - 1)].centre, next = rings[std::min(n - 1, i + 1)].centre;
        Vec3 t = Normalize(next - prev);
        // Removing the part along the new tangent keeps the normal perpendicular to the path while
        // turning it as little as possible. Each ring starts from the previous ring's normal, so
        // the rings must be visited in order.
        normal = Normalize(normal - t * Dot(normal, t));
        Vec3 bin = Cross(t, normal);
        start[i] = static_cast<int>(o.vertices.size());
        // A ring without radius becomes a single vertex, as at the point of a horn, so start[i] +
        // s is valid only for rings that are not poles.
        pole[i] = rings[i].radius <= 0;
        if (pole[i]) {
            o.vertices.push_back(rings[i].centre);
            continue;
        }
        for (int s = 0; s < segments; ++s) {
            float a = 2 * 3.14159265f * s / segments;
            float r = rings[i].radius;
            // Squash flattens the ring along bin only: radius 0.20 with squash 0.8 reaches 0.20
            // along normal and 0.16 along bin.
            o.vertices.push_back(rings[i].centre + normal * (r * std::cos(a)) + bin * (r * squash * std::sin(a)));
        }
    }
    for (int i = 0; i + 1 < n; ++i) {
        // A ring's own material colours the band from it to the next ring, so one set on the last
        // ring has no effect.
        int mat = rings[i].material >= 0 ? rings[i].material : material;
        for (int s = 0; s < segments; ++s) {
            int s1 = (s + 1) % segments;
            MqoFace f;
            f.material = mat;
            if (pole[i] && pole[i + 1]) continue;
            if (pole[i]) {
                f.n = 3;
                f.v = {start[i], start[i + 1] + s1, start[i + 1] + s, 0};
            } else if (pole[i + 1]) {
                f.n = 3;
                f.v = {start[i] + s, start[i] + s1, start[i + 1], 0};
            } else {
                f.n = 4;
                // This and both triangle cases run the same way round, as Orient can only turn the
                // whole tube.
                f.v = {start[i] + s, start[i] + s1, start[i + 1] + s1, start[i + 1] + s};
            }
            o.faces.push_back(f);
        }
    }
    // Open ends get a cap.
    for (int end : {0, n - 1}) {
        if (pole[end]) continue;
        int c = static_cast<int>(o.vertices.size());
        o.vertices.push_back(rings[end].centre);
        for (int s = 0; s < segments; ++s) {
            MqoFace f;
            f.n = 3;
            f.material = material;
            int a = start[end] + s, b = start[end] + (s + 1) % segments;
            // The two caps face opposite ways, so their corner orders are mirrored; each rim edge
            // then runs against the wall face it borders.
            f.v = end == 0 ? std::array<int, 4>{c, b, a, 0} : std::array<int, 4>{c, a, b, 0};
            o.faces.push_back(f);
        }
    }
    Orient(firstFace);
}

// The poles lie on the y axis through c, with rings - 1 circles of vertices between them, so rings
// must be at least 2. With 10 rings and 16 segments that makes 2 + 9 * 16 = 146 vertices.
void MqoModel::Ellipsoid(Vec3 c, Vec3 r, int material, int rings, int segments) {
    if (objects_.empty()) return;
    MqoObject& o = objects_.back();
    const size_t firstFace = o.faces.size();
    const int top = static_cast<int>(o.vertices.size());
    o.vertices.push_back({c.x, c.y + r.y, c.z});
    for (int i = 1; i < rings; ++i) {
        float phi = 3.14159265f * i / rings;
        for (int s = 0; s < segments; ++s) {
            float a = 2 * 3.14159265f * s / segments;
            o.vertices.push_back({c.x + r.x * std::sin(phi) * std::cos(a), c.y + r.y * std::cos(phi),
                                  c.z + r.z * std::sin(phi) * std::sin(a)});
        }
    }
    const int bottom = static_cast<int>(o.vertices.size());
    o.vertices.push_back({c.x, c.y - r.y, c.z});
    // Valid for circles 1 to rings - 1; the modulo joins the last segment to the first without
    // duplicate vertices.
    auto ring = [&](int i, int s) { return top + 1 + (i - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s) {
        MqoFace f;
        f.material = material;
        f.n = 3;
        f.v = {top, ring(1, s + 1), ring(1, s), 0};
        o.faces.push_back(f);
        f.v = {bottom, ring(rings - 1, s), ring(rings - 1, s + 1), 0};
        o.faces.push_back(f);
        for (int i = 1; i + 1 < rings; ++i) {
            f.n = 4;
            f.v = {ring(i, s), ring(i, s + 1), ring(i + 1, s + 1), ring(i + 1, s)};
            o.faces.push_back(f);
        }
    }
    Orient(firstFace);
}

void MqoModel::Box(Vec3 lo, Vec3 hi, int material) {
    if (objects_.empty()) return;
    MqoObject& o = objects_.back();
    const size_t firstFace = o.faces.size();
    const int b = static_cast<int>(o.vertices.size());
    // Bits 0, 1 and 2 of i pick the high side in x, y and z: corner 5 is high x, low y, high z.
    for (int i = 0; i < 8; ++i)
        o.vertices.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    // Each row walks round one side, neighbouring corners differing in one bit, and all six wind
    // alike.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        MqoFace f;
        f.n = 4;
        f.material = material;
        f.v = {b + q[0], b + q[1], b + q[2], b + q[3]};
        o.faces.push_back(f);
    }
    Orient(firstFace);
}

// One factor for all objects, applied about the origin, keeps their proportions and pivots
// together. If the largest coordinate is 1.04 in size, 0.52 becomes 0.5. Geometry added after this
// has run would be in a different scale from the rest.
void MqoModel::Normalise() {
    float extent = 0;
    for (const auto& o : objects_)
        for (const auto& v : o.vertices) extent = std::max({extent, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    if (extent <= 0) return;
    for (auto& o : objects_)
        for (auto& v : o.vertices) {
            // Division, not a multiplication by 1/extent, so the largest lands on exactly 1.
            v.x /= extent;
            v.y /= extent;
            v.z /= extent;
        }
}

static std::string Num(float v) {
    char buf[32];
    if (std::fabs(v) < 5e-7f) v = 0;  // no "-0.000000"
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

std::string MqoModel::Text() {
    Normalise();
    std::string s = "Metasequoia Document\nFormat Text Ver 1.0\n\n";
    s += "Material " + std::to_string(materials_.size()) + " {\n";
    for (const auto& m : materials_) {
        s += "\t\"" + m.name + "\" col(" + Num(m.col.r) + " " + Num(m.col.g) + " " + Num(m.col.b) + " " + Num(m.col.a) +
             ") dif(" + Num(m.dif) + ") amb(" + Num(m.amb) + ") emi(" + Num(m.emi) + ") spc(" + Num(m.spc) +
             ") power(" + Num(std::min(m.power, 70.0f)) + ")\n";
    }
    s += "}\n";
    for (const auto& o : objects_) {
        s += "Object \"" + o.name + "\" {\n";
        s += "\tvertex " + std::to_string(o.vertices.size()) + " {\n";
        for (const auto& v : o.vertices) s += "\t\t" + Num(v.x) + " " + Num(v.y) + " " + Num(v.z) + "\n";
        s += "\t}\n";
        s += "\tface " + std::to_string(o.faces.size()) + " {\n";
        for (const auto& f : o.faces) {
            s += "\t\t" + std::to_string(f.n) + " V(";
            // Only n indices are written, leaving out a triangle's padding, as in "3 V(0 2 1)
            // M(4)".
            for (int k = 0; k < f.n; ++k) s += (k ? " " : "") + std::to_string(f.v[k]);
            s += ") M(" + std::to_string(f.material) + ")\n";
        }
        s += "\t}\n";
        s += "}\n";
    }
    s += "Eof\n";
    return s;
}

bool MqoModel::Write(const std::string& path) {
    if (!MakeParentDirs(path)) return false;
    std::string text = Text();
    // Binary mode keeps the line ends as written on every platform.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "murlo-assets: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close comes first so that it also happens after a short write; it can itself report a
    // failure to flush buffered data.
    return (std::fclose(f) == 0) && ok;
}

}  // namespace murlo_assets
