// One overview picture of every generated image and model, for a reviewer's
// eye: each PNG scaled into a tile over a checkerboard (so transparency
// shows), each model drawn from three sides by a small software renderer;
// then the creatures posed as the game draws them (the doosy's swing and
// both its sizes on the floor, the heart open with its beam starts) and every
// creature against each wall set in the floors' own light.
#pragma once

#include <string>

namespace murlo_assets {

bool WriteContactSheet(const std::string& gameDir, const std::string& outPng);
// The height of the poses and wall sets below the manifest's tiles.
int ContactSheetExtraHeight();

}  // namespace murlo_assets
