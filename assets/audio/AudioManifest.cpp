#include "assets/Manifest.h"

namespace murlo_assets {

const std::vector<AssetEntry>& AudioManifest() {
    static const std::vector<AssetEntry> entries;
    return entries;
}

bool GenerateAudio(const std::string&) { return true; }

}  // namespace murlo_assets
