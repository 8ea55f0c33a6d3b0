// Every model of the game directory read through the game's reader: each
// object keeps the vertices and faces its file declares, each material line
// its material, and no object of the file is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "models/MQOModel.h"
#include "models/MQOReader.h"
#include "support/TestSupport.h"

namespace {

// Lines of the text that begin with `prefix`.
int LinesStartingWith(const std::string& text, const std::string& prefix) {
    int n = 0;
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, prefix.size(), prefix) == 0) ++n;
        size_t next = text.find('\n', at);
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return n;
}

TEST(GameModels, EveryObjectKeepsTheCountsItsFileDeclares) {
    std::vector<std::string> paths;
    for (const auto& e :
         std::filesystem::recursive_directory_iterator(std::string(MURLO_GAME_DIR) + "/model")) {
        if (e.path().extension() == ".mqo") paths.push_back(e.path().string());
    }
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string text = murlo_test::ReadFile(path);
        // The game's models are plain: no textures, so no OpenGL is reached.
        ASSERT_EQ(text.find("tex("), std::string::npos);
        MQOModel model;
        MQOReader reader(&model);
        testing::internal::CaptureStdout();
        EXPECT_EQ(reader.Read(text.data(), text.size()), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(static_cast<int>(model.materials.size()), reader.MaterialNum);
        const int declared = LinesStartingWith(text, "Object ");
        ASSERT_GT(declared, 0);
        EXPECT_EQ(static_cast<int>(model.objects.size()), declared);
        for (const _Object* o : model.objects) {
            EXPECT_GT(o->vertexCount, 0);
            EXPECT_EQ(static_cast<int>(o->vertices.size()), o->vertexCount);
            EXPECT_GT(o->faceCount, 0);
            EXPECT_EQ(static_cast<int>(o->faces.size()), o->faceCount);
        }
        model.Finalize();
    }
}

}  // namespace
