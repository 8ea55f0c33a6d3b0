// One overview picture of every generated image and model, for a reviewer's
// eye: each PNG scaled into a tile over a checkerboard (so transparency
// shows), each model drawn from three sides by a small software renderer.
#pragma once

#include <string>

namespace murlo_assets {

bool WriteContactSheet(const std::string& gameDir, const std::string& outPng);

}  // namespace murlo_assets
