// murlo-assets OUTDIR: writes every asset of the game under OUTDIR.
#include "assets/Manifest.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: murlo-assets OUTDIR\n");
        return 2;
    }
    const std::string out = argv[1];
    bool ok = murlo_assets::GenerateVisuals(out);
    ok = murlo_assets::GenerateAudio(out) && ok;
    return ok ? 0 : 1;
}
