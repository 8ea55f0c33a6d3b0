/*
 * Reads MQO text line by line into materials, objects, vertices and faces, and notes broken rules
 * in the problems list instead of stopping at the first. A mode variable remembers which block the
 * current line belongs to, while small helpers test numbers and names and pull out bracketed
 * values. Index checks look at what has been read so far, so materials must come before faces, and
 * an object's vertices before its faces.
 */
#include "assets/visual/MqoCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace murlo_assets {

namespace {

// Takes an optional minus, at least one digit, then optionally a point and more digits: -0.5 and
// 12 pass, while .5, +1, 1e-3 and an empty string fail.
bool IsNumber(const std::string& s) {
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (digits == 0) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    }
    return i == s.size();
}

bool NameOk(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && std::string("_.-[]~(){}").find(c) == std::string::npos)
            return false;
    return true;
}

// The numbers inside "key(...)" on a line, checked to be plain fixed-point.
std::vector<float> Values(const std::string& line, const std::string& key, MqoFile* f) {
    std::vector<float> out;
    size_t p = line.find(key + "(");
    // A missing key gives an empty list and no problem; the caller decides from the count whether
    // the key was required.
    if (p == std::string::npos) return out;
    size_t e = line.find(')', p);
    std::istringstream in(line.substr(p + key.size() + 1, e - p - key.size() - 1));
    std::string tok;
    while (in >> tok) {
        // A bad token still adds a value below, so the count stays right and the line is not
        // reported again for its length.
        if (!IsNumber(tok)) f->problems.push_back("not a plain number: " + tok);
        out.push_back(std::strtof(tok.c_str(), nullptr));
    }
    return out;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

MqoFile ParseMqo(const std::string& text) {
    MqoFile f;
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(Trim(line));
    f.headerOk = lines.size() > 2 && lines[0] == "Metasequoia Document" && lines[1] == "Format Text Ver 1.0";
    if (!f.headerOk) f.problems.push_back("header");
    enum { None, Materials, Object, Vertices, Faces } mode = None;
    for (const std::string& l : lines) {
        if (l.empty() || l == "Eof") continue;
        if (l.find('}') != std::string::npos && l != "}") f.problems.push_back("brace not on its own line: " + l);
        if (l == "}") {
            // Closing a vertex or face block returns to the object around it; other braces end a
            // top-level block.
            mode = (mode == Vertices || mode == Faces) ? Object : None;
            continue;
        }
        // Limited to vertex lines, since keywords and keys such as face or emi hold the letter e
        // themselves.
        if (l.find('e') != std::string::npos && mode == Vertices) f.problems.push_back("exponent: " + l);
        if (l.rfind("Material ", 0) == 0) {
            mode = Materials;
            continue;
        }
        if (l.rfind("Object \"", 0) == 0) {
            std::string name = l.substr(8, l.find('"', 8) - 8);
            if (!NameOk(name)) f.problems.push_back("object name: " + name);
            f.objects.push_back({});
            f.objects.back().name = name;
            mode = Object;
            continue;
        }
        if (l.rfind("vertex ", 0) == 0) {
            mode = Vertices;
            continue;
        }
        if (l.rfind("face ", 0) == 0) {
            mode = Faces;
            continue;
        }
        if (mode == Materials) {
            MqoMaterial m;
            m.name = l.size() > 1 && l[0] == '"' ? l.substr(1, l.find('"', 1) - 1) : "";
            if (!NameOk(m.name)) f.problems.push_back("material name: " + m.name);
            auto col = Values(l, "col", &f);
            if (col.size() == 4) m.col = {col[0], col[1], col[2], col[3]};
            else f.problems.push_back("col: " + l);
            auto one = [&](const char* key, float* v) {
                auto vals = Values(l, key, &f);
                if (vals.size() == 1) *v = vals[0];
            };
            // These keys are optional: one that is absent keeps the default from MqoMaterial, such
            // as 0.8 for dif.
            one("dif", &m.dif);
            one("amb", &m.amb);
            one("emi", &m.emi);
            one("spc", &m.spc);
            one("power", &m.power);
            if (m.power > 70) f.problems.push_back("power above 70: " + m.name);
            if (l.find("tex(") != std::string::npos) {
                size_t p = l.find("tex(\"") + 5;
                std::string tex = l.substr(p, l.find('"', p) - p);
                if (!NameOk(tex)) f.problems.push_back("texture name: " + tex);
            }
            f.materials.push_back(m);
        } else if (mode == Vertices && !f.objects.empty()) {
            std::istringstream vs(l);
            std::string a, b, c;
            vs >> a >> b >> c;
            if (!IsNumber(a) || !IsNumber(b) || !IsNumber(c)) f.problems.push_back("vertex: " + l);
            f.objects.back().vertices.push_back({std::strtof(a.c_str(), nullptr), std::strtof(b.c_str(), nullptr),
                                                 std::strtof(c.c_str(), nullptr)});
        } else if (mode == Faces && !f.objects.empty()) {
            MqoFace face;
            face.n = std::atoi(l.c_str());
            auto idx = Values(l, "V", &f);
            auto mat = Values(l, "M", &f);
            // For "4 V(0 1 2 3) M(0)" atoi stops at the blank and gives 4, which must match the
            // four indices. A line that fails here is dropped, while one with an index out of
            // range is reported but kept.
            if ((face.n != 3 && face.n != 4) || static_cast<int>(idx.size()) != face.n || mat.size() != 1) {
                f.problems.push_back("face: " + l);
                continue;
            }
            for (int k = 0; k < face.n; ++k) {
                face.v[k] = static_cast<int>(idx[k]);
                if (face.v[k] < 0 || face.v[k] >= static_cast<int>(f.objects.back().vertices.size()))
                    f.problems.push_back("vertex index: " + l);
            }
            face.material = static_cast<int>(mat[0]);
            if (face.material < 0 || face.material >= static_cast<int>(f.materials.size()))
                f.problems.push_back("material index: " + l);
            f.objects.back().faces.push_back(face);
        }
    }
    // The exact comparison works because a decimal 1 reads back as exactly 1.0f. Text without
    // vertices has extent 0 and is reported here too.
    if (Extent(f) != 1.0f) f.problems.push_back("largest coordinate is not 1");
    return f;
}

// Sums signed tetrahedra between the origin and each triangle, cutting a quad into the fan 0 1 2
// and 0 2 3. The triangle (1,0,0), (0,1,0), (0,0,1) adds 1/6. The mesh must be closed for the sum
// to be its volume wherever the origin lies.
double SignedVolume(const MqoObject& o) {
    double vol = 0;
    for (const MqoFace& f : o.faces)
        for (int k = 1; k + 1 < f.n; ++k) {
            Vec3 a = o.vertices[f.v[0]], b = o.vertices[f.v[k]], c = o.vertices[f.v[k + 1]];
            vol += Dot(a, Cross(b, c)) / 6.0;
        }
    return vol;
}

float Extent(const MqoFile& f) {
    float e = 0;
    for (const auto& o : f.objects)
        for (const auto& v : o.vertices) e = std::max({e, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    return e;
}

}  // namespace murlo_assets
