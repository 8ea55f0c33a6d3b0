// The painters and modellers of the visual generator, one per group of files.
// Each writes its files under outDir (folders made as needed) and returns
// false after a line on standard error when a file cannot be written.
#pragma once

#include <string>

#include "assets/visual/Canvas.h"

namespace murlo_assets {

bool PaintWallTextures(const std::string& outDir);  // img/walls/
bool PaintTitleArt(const std::string& outDir);      // title picture, light, menu words
bool PaintEndingArt(const std::string& outDir);     // staff roll, result page
bool PaintHudArt(const std::string& outDir);        // gauge, sight, icons, glyphs, boss captions
bool BuildModels(const std::string& outDir);        // model/

// Shared with the title picture: the stone of the first floors, tiling.
Canvas RockWall(int size);

}  // namespace murlo_assets
