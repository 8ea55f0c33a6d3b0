// Every picture and model the game loads, with the rules its loaders and
// layout code rely on; the generator writes exactly these files.
#include <cstdio>
#include <string>

#include "assets/BossLines.h"
#include "assets/Manifest.h"
#include "assets/visual/VisualArt.h"

namespace murlo_assets {

namespace {

// Lists the pictures and models of the game with what is expected of each, and runs the painters
// that write them. Small helpers start an entry, Build appends the entries in groups and sets
// further fields where a picture has a rule of its own, and VisualManifest hands out the finished
// table. GenerateVisuals does not read that table, so a file added or renamed in a painter must be
// changed here by hand too.
AssetEntry Png(const std::string& path) {
    AssetEntry e;
    e.path = path;
    e.kind = AssetKind::Png;
    return e;
}

AssetEntry Sized(const std::string& path, int w, int h, bool opaque) {
    AssetEntry e = Png(path);
    e.width = w;
    e.height = h;
    e.opaque = opaque;
    return e;
}

// The two strings are group labels, not measures. The ten stock digits carry both "stock-digit"
// and "stock", while times.png and bullet.png join them through "stock" alone, so they share the
// height label but not the size label.
AssetEntry Glyph(const std::string& path, const char* size, const char* height, bool binary) {
    AssetEntry e = Png(path);
    e.sameSize = size;
    e.sameHeight = height;
    e.binaryAlpha = binary;
    return e;
}

AssetEntry Mqo(const std::string& path, int objects, bool translucent = false) {
    AssetEntry e;
    e.path = path;
    e.kind = AssetKind::Mqo;
    e.objects = objects;
    e.translucent = translucent;
    return e;
}

std::vector<AssetEntry> Build() {
    std::vector<AssetEntry> v;
    // Title.
    v.push_back(Sized("img/MURLO-title.png", 800, 600, true));
    v.push_back(Sized("img/MURLO-title-light.png", 800, 600, false));
    // The menu words get upper limits instead of exact sizes, so their painted extent can change
    // with the lettering.
    for (const char* item : {"img/fonts/new-game.png", "img/fonts/continue.png"}) {
        AssetEntry e = Png(item);
        e.maxWidth = 350;
        e.maxHeight = 100;
        e.binaryAlpha = true;  // composed with one alpha per pixel
        v.push_back(e);
    }
    // Head-up display.
    v.push_back(Glyph("img/bullet.png", "rounds", "", false));
    v.push_back(Glyph("img/bullet_sp.png", "rounds", "", false));
    v.push_back(Glyph("img/bullet_shadow.png", "rounds", "", true));  // its alpha is ANDed with 0x55
    for (int d = 0; d <= 9; ++d)
        v.push_back(Glyph("img/fonts/floor/" + std::to_string(d) + ".png", "floor-glyph", "floor", true));
    v.push_back(Glyph("img/fonts/floor/B.png", "floor-glyph", "floor", true));
    {
        // F takes the height label of the floor digits but not their size label, because half of
        // its picture is empty.
        AssetEntry f = Glyph("img/fonts/floor/F.png", "", "floor", true);
        f.emptyRightHalf = true;  // the screen's edge cuts it at half its width
        v.push_back(f);
    }
    for (int d = 0; d <= 9; ++d)
        v.push_back(Glyph("img/fonts/spbulletnum/" + std::to_string(d) + ".png", "stock-digit", "stock", false));
    v.push_back(Glyph("img/fonts/spbulletnum/times.png", "", "stock", false));
    v.push_back(Glyph("img/fonts/spbulletnum/bullet.png", "", "stock", false));
    {
        AssetEntry p = Png("img/fonts/pause.png");
        p.maxWidth = 800;
        p.maxHeight = 600;
        v.push_back(p);
    }
    {
        AssetEntry g = Sized("img/life-gauge.png", 400, 80, false);
        // The clear rectangle spans x 77 to 367 and y 40 to 64, inside the 400 by 80 picture.
        // Moving the window in the painted gauge means changing these four numbers.
        g.clearX = 77;  // the life bar shows through here
        g.clearY = 40;
        g.clearW = 290;
        g.clearH = 24;
        v.push_back(g);
    }
    v.push_back(Sized("img/Sight.png", 48, 48, false));
    // Walls.
    for (const char* set : {"rock", "clay", "lime", "copper", "melpaims"}) {
        for (const char* suffix : {"", "-floor"}) {
            // Five sets with two suffixes give ten names, such as rock.png and rock-floor.png.
            // Names and the size of 256 must agree with the list in PaintWallTextures.
            AssetEntry e = Sized(std::string("img/walls/") + set + suffix + ".png", 256, 256, true);
            e.powerOfTwo = true;
            v.push_back(e);
        }
    }
    for (const char* door : {"img/walls/door-one.png", "img/walls/door-two.png"}) {
        AssetEntry e = Sized(door, 128, 256, true);
        e.powerOfTwo = true;
        v.push_back(e);
    }
    // Boss captions.
    for (const BossLine& line : kBossLines) {
        AssetEntry e = Png("img/fonts/boss" + std::to_string(line.boss) + "-word" +
                           std::to_string(line.line) + ".png");
        e.maxWidth = 800;
        e.maxHeight = 600;
        v.push_back(e);
    }
    // Ending.
    for (int i = 1; i <= 14; ++i) v.push_back(Sized("img/staff/" + std::to_string(i) + ".png", 800, 600, true));
    for (int d = 0; d <= 9; ++d)
        v.push_back(Glyph("img/fonts/genocide/" + std::to_string(d) + ".png", "result-digit", "", true));
    v.push_back(Glyph("img/fonts/genocide/genocide.png", "", "", true));
    v.push_back(Glyph("img/fonts/genocide/percent.png", "", "", true));
    {
        AssetEntry e = Glyph("img/fonts/push-F.png", "", "", true);
        e.maxWidth = 650;
        v.push_back(e);
    }
    // Models.
    for (int i = 1; i <= 5; ++i) v.push_back(Mqo("model/bullet/Ebullet" + std::to_string(i) + ".mqo", 2));
    v.push_back(Mqo("model/boosy/boosy.mqo", 3));
    v.push_back(Mqo("model/doosy/doosy.mqo", 3));
    v.push_back(Mqo("model/poosy/poosy.mqo", 2, true));
    v.push_back(Mqo("model/zoosy/zoosy.mqo", 3));
    v.push_back(Mqo("model/melpaims/melpaims.mqo", 5));
    v.push_back(Mqo("model/items/meet/meet.mqo", 2));
    v.push_back(Mqo("model/items/bullet_sp/bullet_sp.mqo", 2));
    return v;
}

}  // namespace

const std::vector<AssetEntry>& VisualManifest() {
    // Built once, on the first call; later calls return the same vector, so callers may keep the
    // reference while the program runs.
    static const std::vector<AssetEntry> entries = Build();
    return entries;
}

bool GenerateVisuals(const std::string& outDir) {
    bool ok = PaintWallTextures(outDir);
    // The painter stands left of && so that it runs even after an earlier failure. With ok first,
    // one failed group would skip the groups after it.
    ok = PaintTitleArt(outDir) && ok;
    ok = PaintHudArt(outDir) && ok;
    ok = PaintEndingArt(outDir) && ok;
    ok = BuildModels(outDir) && ok;
    if (!ok) std::fprintf(stderr, "murlo-assets: some pictures or models were not written\n");
    return ok;
}

}  // namespace murlo_assets
