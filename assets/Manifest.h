// Every file the game loads from its working directory, with what the loaders
// assume of it. The generator writes exactly these files; the asset tests
// check each against its rules.
#pragma once

#include <string>
#include <vector>

namespace murlo_assets {

enum class AssetKind { Png, Mqo, Wav, Mp3 };

struct AssetEntry {
    std::string path;  // relative to the game directory, e.g. "img/Sight.png"
    AssetKind kind;
    // Rules checked by the tests. 0 means "not constrained".
    int width = 0, height = 0;        // PNG: exact size
    int maxWidth = 0, maxHeight = 0;  // PNG: size limits
    bool opaque = false;              // PNG: every alpha is 255
    bool powerOfTwo = false;          // PNG: both sides powers of two
    int objects = 0;                  // MQO: number of objects
    double minSeconds = 0, maxSeconds = 0;  // WAV/MP3: length band
    // Further PNG rules (all optional).
    std::string sameSize = {};           // every PNG of this group has one width and height
    std::string sameHeight = {};         // every PNG of this group has one height
    bool binaryAlpha = false;         // alpha only 0 or 255
    int clearX = 0, clearY = 0, clearW = 0, clearH = 0;  // a window that must be alpha 0
    bool emptyRightHalf = false;      // the right half is alpha 0
    bool translucent = false;         // MQO: some material has alpha below 1
};

// The images and models (written by the visual generator).
const std::vector<AssetEntry>& VisualManifest();
// The sound effects, music and spoken lines (written by the audio generator).
const std::vector<AssetEntry>& AudioManifest();
// Both lists together.
std::vector<AssetEntry> FullManifest();

// Writers: each creates every file of its manifest under outDir (folders
// included) and returns false, after a line on standard error, on failure.
bool GenerateVisuals(const std::string& outDir);
bool GenerateAudio(const std::string& outDir);

}  // namespace murlo_assets
