// A small reader of the MQO files this generator writes, for its own checks
// and previews: materials, objects, vertices and faces, and what the game's
// loader would object to.
#pragma once

#include <string>
#include <vector>

#include "assets/visual/MqoBuilder.h"

namespace murlo_assets {

struct MqoFile {
    bool headerOk = false;
    std::vector<MqoMaterial> materials;
    std::vector<MqoObject> objects;
    std::vector<std::string> problems;  // empty when the file keeps every rule
};

// Parses text as written by MqoModel::Text and checks the rules of the
// game's reader: numbers without exponents, names from the allowed set,
// braces on lines of their own, 3- or 4-vertex faces with valid indices and
// materials, power at most 70, a largest absolute coordinate of exactly 1.
MqoFile ParseMqo(const std::string& text);

// Signed volume of an object; positive when its faces wind counter-clockwise
// seen from outside.
double SignedVolume(const MqoObject& o);
float Extent(const MqoFile& f);

}  // namespace murlo_assets
