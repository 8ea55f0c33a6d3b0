// Renders the contact sheet of every generated image and model into
// build/contact-sheet.png, and checks that it shows them.
#include <gtest/gtest.h>

#include "assets/Manifest.h"
#include "assets/visual/Canvas.h"
#include "assets/visual/ContactSheet.h"

#include <vector>

using namespace murlo_assets;

// Writes the sheet, reads it back and works out from the manifest where each tile lies: images
// eight to a row, then models four to a row. After the size check it samples each tile until one
// pixel proves that something is drawn there.
TEST(VisualContactSheet, ShowsEveryImageAndModel) {
    const std::string out = std::string(MURLO_BINARY_DIR) + "/contact-sheet.png";
    ASSERT_TRUE(WriteContactSheet(MURLO_GAME_DIR, out));
    PngInfo sheet;
    ASSERT_TRUE(ReadPng(out, &sheet));
    std::vector<const AssetEntry*> pngs, models;
    for (const AssetEntry& e : VisualManifest()) (e.kind == AssetKind::Png ? pngs : models).push_back(&e);
    // Rounds up so that a part-filled row counts: 9 images give (9 + 7) / 8 = 2 rows.
    const int pngRows = (static_cast<int>(pngs.size()) + 7) / 8;
    EXPECT_EQ(sheet.width, 8 * 200);
    EXPECT_EQ(sheet.height, pngRows * 170 + (static_cast<int>(models.size()) + 3) / 4 * 240 + ContactSheetExtraHeight());
    // Every tile holds something other than the empty checkerboard or backdrop.
    for (size_t t = 0; t < pngs.size() + models.size(); ++t) {
        const bool isPng = t < pngs.size();
        const int k = static_cast<int>(isPng ? t : t - pngs.size());
        const int x0 = isPng ? (k % 8) * 200 : (k % 4) * 400;
        // With 2 image rows, model 5 starts at x 400, y 340 + 240 = 580.
        const int y0 = isPng ? (k / 8) * 170 : pngRows * 170 + (k / 4) * 240;
        uint32_t first = 0;
        bool varied = false;
        // The break below leaves only the inner loop, so varied has to end this one.
        for (int y = y0 + 10; y < y0 + 140 && !varied; y += 3)
            for (int x = x0 + 10; x < x0 + 190; x += 3) {
                const uint8_t* p = &sheet.rgba[(static_cast<size_t>(y) * sheet.width + x) * 4];
                uint32_t c = (p[0] << 16) | (p[1] << 8) | p[2];
                // The first sample is only the reference, so a tile of one flat colour fails.
                if (x == x0 + 10 && y == y0 + 10) first = c;
                else if (c != first && c != 0x4B4B4Fu && c != 0x6B6B75u && c != 0x1A1A21u) {
                    varied = true;
                    break;
                }
            }
        EXPECT_TRUE(varied) << (isPng ? pngs[t] : models[k])->path << " looks empty on the sheet";
    }
}
