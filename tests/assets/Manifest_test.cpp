// The whole manifest against the game directory, and the generator's
// promise that the same code writes the same bytes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "assets/Manifest.h"
#include "support/TestSupport.h"

using namespace murlo_assets;

namespace {

// Adds to `out` the path of each file under `root`/`rel`, calling itself for every directory it
// meets. The paths are relative to `root`, so the result can be compared directly with the
// manifest's. Directories are not recorded themselves, so an empty one leaves no trace, and one
// that cannot be opened adds nothing. Start with an empty `rel` to list the whole tree.
void ListFiles(const std::string& root, const std::string& rel, std::set<std::string>* out) {
    DIR* d = opendir((root + "/" + rel).c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // Following these two would recurse into the same directory or climb out of `root`.
        if (name == "." || name == "..") continue;
        // At the top level the name stands alone: "img" first, then "img/walls" one level down. A
        // leading slash would keep every path from matching the manifest.
        std::string path = rel.empty() ? name : rel + "/" + name;
        struct stat st;
        if (stat((root + "/" + path).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) ListFiles(root, path, out);
        else out->insert(path);
    }
    closedir(d);
}

}  // namespace

TEST(Manifest, EveryFileIsInTheGameDirectory) {
    const auto all = FullManifest();
    // With an empty manifest the loop below would check nothing and still pass.
    ASSERT_FALSE(all.empty());
    std::set<std::string> seen;
    for (const AssetEntry& e : all) {
        EXPECT_TRUE(seen.insert(e.path).second) << "listed twice: " << e.path;
        struct stat st;
        EXPECT_EQ(stat((std::string(MURLO_GAME_DIR) + "/" + e.path).c_str(), &st), 0) << e.path;
        EXPECT_GT(st.st_size, 0) << e.path;
    }
}

// Generates into two fresh directories, then compares sets, so both an unlisted file and a missing
// one fail. After that each listed file must hold the same bytes in both runs and in the game
// directory.
TEST(Manifest, VisualsAreTheSameBytesEveryRunAndNothingElse) {
    murlo_test::TempDir a, b;
    ASSERT_TRUE(GenerateVisuals(a.path()));
    ASSERT_TRUE(GenerateVisuals(b.path()));
    std::set<std::string> listed;
    for (const AssetEntry& e : VisualManifest()) listed.insert(e.path);
    std::set<std::string> written;
    ListFiles(a.path(), "", &written);
    EXPECT_EQ(written, listed) << "the generator writes files the manifest does not list, or misses some";
    for (const std::string& path : listed) {
        const std::string first = murlo_test::ReadFile(a / path);
        // A missing file reads as an empty string, so without this stop two missing files would
        // count as equal.
        ASSERT_FALSE(first.empty()) << path;
        EXPECT_EQ(first, murlo_test::ReadFile(b / path)) << path << " differs between two runs";
        // Fails when the generator has changed but the game directory still holds its earlier
        // output.
        EXPECT_EQ(first, murlo_test::ReadFile(std::string(MURLO_GAME_DIR) + "/" + path))
            << path << " in the game directory is not what the generator writes now";
    }
}

// The paths the game's loaders open, spelt as they spell them (case matters
// on Linux). The manifest builds its names in loops of its own, so this list
// catches a name that both the generator and the manifest got wrong.
TEST(Manifest, HoldsEveryPathTheGameOpens) {
    // Names that follow no pattern are written out here and the numbered or suffixed ones are
    // appended below. The order is free, since the final comparison is between sets.
    std::vector<std::string> want = {
        "img/MURLO-title.png", "img/MURLO-title-light.png", "img/fonts/new-game.png", "img/fonts/continue.png",
        "img/bullet_sp.png", "img/bullet.png", "img/bullet_shadow.png", "img/fonts/floor/B.png",
        "img/fonts/floor/F.png", "img/fonts/spbulletnum/times.png", "img/fonts/spbulletnum/bullet.png",
        "img/fonts/pause.png", "img/life-gauge.png", "img/Sight.png", "img/walls/door-one.png",
        "img/walls/door-two.png", "img/fonts/genocide/genocide.png", "img/fonts/genocide/percent.png",
        "img/fonts/push-F.png",
        "model/bullet/Ebullet1.mqo", "model/bullet/Ebullet2.mqo", "model/bullet/Ebullet3.mqo",
        "model/bullet/Ebullet4.mqo", "model/bullet/Ebullet5.mqo", "model/boosy/boosy.mqo", "model/doosy/doosy.mqo",
        "model/poosy/poosy.mqo", "model/zoosy/zoosy.mqo", "model/melpaims/melpaims.mqo",
        "model/items/meet/meet.mqo", "model/items/bullet_sp/bullet_sp.mqo",
        "SE/shot.wav", "SE/sp-shot.wav", "SE/empty.wav", "SE/reload1.wav", "SE/reload2.wav", "SE/player/ugh.wav",
        "SE/player/dead.wav", "SE/player/eating.wav", "SE/player/geeeeeppu.wav", "SE/sp-bullet-get.wav",
        "SE/door-open.wav", "SE/locked-door.wav", "SE/unlock.wav", "SE/downstairs.wav",
        "sounds/Murlo_title.mp3", "sounds/MOT_1.mp3", "sounds/MOT_2.mp3", "sounds/MOT_3.mp3", "sounds/MOT_4.mp3",
        "sounds/MOT_5.mp3", "sounds/Ancient_MurderLp.mp3", "sounds/Ancient_OrderLp.mp3",
        "sounds/Ancient_PromiseLp.mp3", "sounds/quiet_snow_field.mp3",
    };
    // Two images a set: "rock" gives rock.png and rock-floor.png.
    for (const char* set : {"rock", "clay", "lime", "copper", "melpaims"}) {
        want.push_back(std::string("img/walls/") + set + ".png");
        want.push_back(std::string("img/walls/") + set + "-floor.png");
    }
    // Three fonts of ten digits make 30 paths. The floor font's B and F are in the fixed list
    // above.
    for (int d = 0; d <= 9; ++d) {
        want.push_back("img/fonts/floor/" + std::to_string(d) + ".png");
        want.push_back("img/fonts/spbulletnum/" + std::to_string(d) + ".png");
        want.push_back("img/fonts/genocide/" + std::to_string(d) + ".png");
    }
    // The numbers carry no leading zero: 1.png up to 14.png.
    for (int i = 1; i <= 14; ++i) want.push_back("img/staff/" + std::to_string(i) + ".png");
    for (const char* alias :
         {"boosy-damaged", "boosy-dead", "boosy-attack", "doosy-damaged", "doosy-dead", "doosy-attack",
          "poosy-damaged", "poosy-dead", "poosy-attack", "zoosy-damaged", "zoosy-dead", "zoosy-attack",
          "big-boosy-damaged", "big-boosy-dead", "big-doosy-damaged", "big-doosy-run-over", "big-doosy-dead",
          "boss3-damaged", "boss3-needle", "boss3-digging", "boss3-beam", "boss3-dying1", "boss3-dying2"})
        want.push_back(std::string("SE/enemy/") + alias + ".wav");
    // Boss lines: boss 1 lines 1 and 2, boss 2 lines 1 to 4, boss 3 lines 1 to 3.
    for (int boss = 1; boss <= 3; ++boss)
        for (int n = 1; n <= (boss == 1 ? 2 : boss == 2 ? 4 : 3); ++n) {
            want.push_back("SE/enemy/boss" + std::to_string(boss) + "-voice" + std::to_string(n) + ".mp3");
            want.push_back("img/fonts/boss" + std::to_string(boss) + "-word" + std::to_string(n) + ".png");
        }
    std::set<std::string> listed;
    for (const AssetEntry& e : FullManifest()) listed.insert(e.path);
    // Checked one by one first, so that each missing path is named in its own failure.
    for (const std::string& p : want) EXPECT_EQ(listed.count(p), 1u) << p;
    // Equality also catches the other direction, a listed file that is not wanted above. A new
    // asset therefore has to be added both to the manifest and to this test.
    EXPECT_EQ(std::set<std::string>(want.begin(), want.end()), listed) << "the manifest lists files nothing opens";
}
