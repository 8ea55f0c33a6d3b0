// Every generated model loads through the game's own MQO reader in a real
// OpenGL context, with the object count the drawing code indexes and the
// unit size it is drawn at.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>

#include "assets/Manifest.h"
#include "models/MQOModel.h"
#include "support/TestSupport.h"

using namespace murlo_assets;

TEST(VisualModelLoad, EveryModelLoadsThroughTheGameReader) {
    ASSERT_FALSE(murlo_test::EnsureXvfb().empty());
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(64, 64, 24, SDL_OPENGL), nullptr) << SDL_GetError();

    int models = 0;
    for (const AssetEntry& e : VisualManifest()) {
        if (e.kind != AssetKind::Mqo) continue;
        SCOPED_TRACE(e.path);
        ++models;
        const std::string path = std::string(MURLO_GAME_DIR) + "/" + e.path;
        MQOModel model;
        ASSERT_EQ(model.Init(path.c_str()), 0);
        EXPECT_EQ(static_cast<int>(model.objects.size()), e.objects);
        EXPECT_EQ(static_cast<int>(model.displayLists.size()), e.objects);
        // The largest coordinate a face uses is 1, so the model is drawn as authored.
        EXPECT_NEAR(model.extent, 1.0f, 1e-5f);
        for (const _Object* o : model.objects) EXPECT_FALSE(o->faces.empty());
        EXPECT_EQ(model.DrawObj(static_cast<unsigned>(e.objects) - 1), 0);
        EXPECT_EQ(model.DrawObj(static_cast<unsigned>(e.objects)), -1);
        model.Finalize();
    }
    EXPECT_EQ(models, 12);
    murlo_test::QuitSdl();
}
