// The whole manifest against the game directory, and the generator's
// promise that the same code writes the same bytes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "assets/Manifest.h"
#include "support/TestSupport.h"

using namespace murlo_assets;

namespace {

void ListFiles(const std::string& root, const std::string& rel, std::set<std::string>* out) {
    DIR* d = opendir((root + "/" + rel).c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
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
    ASSERT_FALSE(all.empty());
    std::set<std::string> seen;
    for (const AssetEntry& e : all) {
        EXPECT_TRUE(seen.insert(e.path).second) << "listed twice: " << e.path;
        struct stat st;
        EXPECT_EQ(stat((std::string(MURLO_GAME_DIR) + "/" + e.path).c_str(), &st), 0) << e.path;
        EXPECT_GT(st.st_size, 0) << e.path;
    }
}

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
        ASSERT_FALSE(first.empty()) << path;
        EXPECT_EQ(first, murlo_test::ReadFile(b / path)) << path << " differs between two runs";
        EXPECT_EQ(first, murlo_test::ReadFile(std::string(MURLO_GAME_DIR) + "/" + path))
            << path << " in the game directory is not what the generator writes now";
    }
}
