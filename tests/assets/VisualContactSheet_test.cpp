// Renders the contact sheet of every generated image and model into
// build/contact-sheet.png, and checks that it shows them.
#include <gtest/gtest.h>

#include "assets/Manifest.h"
#include "assets/visual/Canvas.h"
#include "assets/visual/ContactSheet.h"

using namespace murlo_assets;

TEST(VisualContactSheet, ShowsEveryImageAndModel) {
    const std::string out = std::string(MURLO_BINARY_DIR) + "/contact-sheet.png";
    ASSERT_TRUE(WriteContactSheet(MURLO_GAME_DIR, out));
    PngInfo sheet;
    ASSERT_TRUE(ReadPng(out, &sheet));
    const int tiles = static_cast<int>(VisualManifest().size());
    EXPECT_EQ(sheet.width, 8 * 200);
    EXPECT_EQ(sheet.height, (tiles + 7) / 8 * 170);
    // Every tile holds something other than the empty checkerboard or backdrop:
    // count distinct colours in each tile's picture area.
    for (int t = 0; t < tiles; ++t) {
        const int x0 = (t % 8) * 200, y0 = (t / 8) * 170;
        uint32_t first = 0;
        bool varied = false;
        for (int y = y0 + 10; y < y0 + 140 && !varied; y += 3)
            for (int x = x0 + 10; x < x0 + 190; x += 3) {
                const uint8_t* p = &sheet.rgba[(static_cast<size_t>(y) * sheet.width + x) * 4];
                uint32_t c = (p[0] << 16) | (p[1] << 8) | p[2];
                if (x == x0 + 10 && y == y0 + 10) first = c;
                else if (c != first && c != 0x4B4B4Fu && c != 0x6B6B75u && c != 0x1A1A21u) {
                    varied = true;
                    break;
                }
            }
        EXPECT_TRUE(varied) << VisualManifest()[t].path << " looks empty on the sheet";
    }
}
