#include "assets/Manifest.h"

namespace murlo_assets {

const std::vector<AssetEntry>& VisualManifest() {
    static const std::vector<AssetEntry> entries;
    return entries;
}

bool GenerateVisuals(const std::string&) { return true; }

}  // namespace murlo_assets
