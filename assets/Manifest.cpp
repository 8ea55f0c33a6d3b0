/*
 * Appends the audio entries to the visual ones.
 */
#include "assets/Manifest.h"

namespace murlo_assets {

std::vector<AssetEntry> FullManifest() {
    // Copied, so the insert leaves the referenced list unchanged.
    std::vector<AssetEntry> all = VisualManifest();
    const auto& audio = AudioManifest();
    all.insert(all.end(), audio.begin(), audio.end());
    return all;
}

}  // namespace murlo_assets
