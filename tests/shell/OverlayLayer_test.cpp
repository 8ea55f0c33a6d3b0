// The overlay layer in a real OpenGL context: texture size, upload, and the
// quad as the title and the ending draw it, read back from the frame buffer.
#include "shell/OverlayLayer.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <GL/glu.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/PlainDrawing.h"
#include "shell/PngImage.h"
#include "support/TestSupport.h"

namespace {

TEST(OverlayLayerSize, IsThePowerOfTwoNotBelowTheScreen) {
    const unsigned cases[][2] = {{1, 1}, {2, 2}, {3, 4}, {600, 1024}, {800, 1024}, {1024, 1024},
                                 {1025, 2048}};
    for (const auto& c : cases) {
        EXPECT_EQ(OverlayLayer::TextureSize(c[0]), c[1]) << c[0];
    }
}

class OverlayLayerWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(murlo_test::EnsureXvfb(), "");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(800, 600, 32, SDL_OPENGL), nullptr) << SDL_GetError();
        // The projection of the title and the ending.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 800, 0, 600, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override {
        layer.Finalize();
        murlo_test::QuitSdl();
    }

    // Screen pixel (x, y), y counted from the top as in the image.
    void ReadPixel(int x, int y, unsigned char rgba[4]) {
        glReadPixels(x, 599 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
    void ExpectPixel(int x, int y, int r, int g, int b) {
        unsigned char px[4];
        ReadPixel(x, y, px);
        EXPECT_NEAR(px[0], r, 2) << "at (" << x << ", " << y << ")";
        EXPECT_NEAR(px[1], g, 2) << "at (" << x << ", " << y << ")";
        EXPECT_NEAR(px[2], b, 2) << "at (" << x << ", " << y << ")";
    }
    void ClearTo(float r, float g, float b) {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    OverlayLayer layer;
};

TEST_F(OverlayLayerWindow, MakesAScreenSizedSurfaceAndATextureOfTheNextPowerOfTwo) {
    ASSERT_EQ(layer.Init(800, 600), 0);
    SDL_Surface* work = layer.getSurface();
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->w, 800);
    EXPECT_EQ(work->h, 600);
    EXPECT_EQ(work->format->Rmask, 0xFF000000u);
    EXPECT_EQ(work->format->Amask, 0x000000FFu);
    EXPECT_EQ(static_cast<Uint32*>(work->pixels)[0], 0u);  // transparent black
    EXPECT_EQ(layer.getTexW(), 1024u);
    EXPECT_EQ(layer.getTexH(), 1024u);

    GLint w = 0, h = 0, filter = 0;
    glBindTexture(GL_TEXTURE_2D, layer.getTexture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 1024);
    EXPECT_EQ(filter, GL_NEAREST);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A surface made leaves SDL's error text as it found it (SDL 2 under
// sdl12-compat leaves one behind), so the turn's error report shows only
// what failed: nothing, or an earlier failure's own text.
TEST_F(OverlayLayerWindow, MakingASurfaceLeavesSdlsErrorTextAsItWas) {
    const std::string picture = std::string(MURLO_GAME_DIR) + "/img/MURLO-title.png";
    for (const std::string before : {"", "an earlier failure"}) {
        SCOPED_TRACE("error text before: '" + before + "'");
        before.empty() ? SDL_ClearError() : SDL_SetError("%s", before.c_str());
        ASSERT_EQ(layer.Init(800, 600), 0);
        EXPECT_EQ(std::string(SDL_GetError()), before) << "the overlay's work surface";
        layer.Finalize();
        SDL_Surface* loaded = nullptr;
        ASSERT_EQ(LoadPNGtoSDLSurface(picture.c_str(), &loaded), 0);
        EXPECT_EQ(std::string(SDL_GetError()), before) << "a picture's surface";
        // The surface does not own the pixels it wraps.
        unsigned char* pixels = static_cast<unsigned char*>(loaded->pixels);
        SDL_FreeSurface(loaded);
        delete[] pixels;
    }
}

TEST_F(OverlayLayerWindow, RedAtAlpha85BlendsOverTheScene) {
    ASSERT_EQ(layer.Init(800, 600), 0);
    SDL_Surface* work = layer.getSurface();
    // Under the 2D convention these arguments are red at alpha 0x55 on screen.
    SDL_FillRect(work, nullptr, SDL_MapRGBA(work->format, 0x55, 0, 0, 0xFF));
    ASSERT_EQ(layer.Upload(), 0);

    ClearTo(0.0f, 0.0f, 1.0f);
    layer.Draw2D(0.0f);
    ExpectPixel(400, 300, 85, 0, 170);
    ExpectPixel(5, 5, 85, 0, 170);
    ExpectPixel(790, 590, 85, 0, 170);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A layer of opaque texels drawn at a third of its strength blends
// everywhere (its opaque parts too), and leaves the colour white after.
TEST_F(OverlayLayerWindow, AnOpaqueLayerScaledByAlphaBlendsOverTheScene) {
    ASSERT_EQ(layer.Init(800, 600), 0);
    SDL_Surface* work = layer.getSurface();
    SDL_FillRect(work, nullptr, SDL_MapRGBA(work->format, 0xFF, 0, 0, 0xFF));
    ASSERT_EQ(layer.Upload(), 0);

    ClearTo(0.0f, 0.0f, 1.0f);
    layer.Draw2D(0.0f, 85.0f / 255.0f);
    ExpectPixel(400, 300, 85, 0, 170);
    ExpectPixel(5, 5, 85, 0, 170);
    ExpectPixel(790, 590, 85, 0, 170);
    GLfloat colour[4] = {0, 0, 0, 0};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[3], 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OverlayLayerWindow, ShowsImageRowZeroAtTheTopAndTheWholeLayerAcross) {
    ASSERT_EQ(layer.Init(800, 600), 0);
    SDL_Surface* work = layer.getSurface();
    // Opaque green in the top 20 rows, opaque red in the right 20 columns,
    // transparent elsewhere (memory bytes R, G, B, A).
    SDL_Rect top = {0, 0, 800, 20};
    SDL_Rect right = {780, 20, 20, 580};
    SDL_FillRect(work, &top, SDL_MapRGBA(work->format, 0xFF, 0, 0xFF, 0));
    SDL_FillRect(work, &right, SDL_MapRGBA(work->format, 0xFF, 0, 0, 0xFF));
    // Opaque blue in image rows 570 to 579: only the right vertical texture
    // ratio (600 / 1024) brings them to the same rows on screen.
    SDL_Rect low = {0, 570, 780, 10};
    SDL_FillRect(work, &low, SDL_MapRGBA(work->format, 0xFF, 0xFF, 0, 0));
    ASSERT_EQ(layer.Upload(), 0);

    ClearTo(0.0f, 0.0f, 0.0f);
    layer.Draw2D(0.0f);
    ExpectPixel(400, 5, 0, 255, 0);     // image row 5 near the top of the screen
    ExpectPixel(400, 40, 0, 0, 0);      // transparent below the band
    ExpectPixel(400, 575, 0, 0, 255);   // the low band where the image has it
    ExpectPixel(400, 560, 0, 0, 0);
    ExpectPixel(400, 595, 0, 0, 0);     // the bottom stays clear
    ExpectPixel(790, 300, 255, 0, 0);   // the right band reaches the right edge
    ExpectPixel(760, 300, 0, 0, 0);
    // The quad's corners stop at (w - 1, h - 1): the last screen column and
    // the top screen row are left as the scene had them.
    ExpectPixel(799, 300, 0, 0, 0);
    ExpectPixel(400, 0, 0, 0, 0);
    ExpectPixel(798, 300, 255, 0, 0);
    ExpectPixel(400, 1, 0, 255, 0);
}

TEST_F(OverlayLayerWindow, ATextureOnlyLayerTakesAnotherLayersSurface) {
    ASSERT_EQ(layer.Init(800, 600), 0);
    OverlayLayer light;
    ASSERT_EQ(light.InitTexture(800, 600), 0);
    EXPECT_EQ(light.getSurface(), nullptr);
    EXPECT_NE(light.getTexture(), layer.getTexture());

    SDL_Surface* work = layer.getSurface();
    SDL_FillRect(work, nullptr, SDL_MapRGBA(work->format, 0xFF, 0, 0xFF, 0));
    ASSERT_EQ(light.Upload(work), 0);
    ClearTo(0.0f, 0.0f, 0.0f);
    light.Draw2D(0.0f);
    ExpectPixel(400, 300, 0, 255, 0);
    light.Finalize();
    EXPECT_EQ(light.Upload(work), -1);
}

TEST_F(OverlayLayerWindow, UploadRefusesANullSurfaceAndSkipsAnEmptyOne) {
    EXPECT_EQ(MURLO_COMMON::SDL_Surface_to_GLTexture(nullptr, 1), -1);
    ASSERT_EQ(layer.Init(800, 600), 0);
    SDL_Surface* empty = SDL_CreateRGBSurface(SDL_SWSURFACE, 0, 0, 32, 0xFF000000, 0x00FF0000,
                                              0x0000FF00, 0x000000FF);
    if (empty != nullptr) {
        EXPECT_EQ(layer.Upload(empty), 0);
        SDL_FreeSurface(empty);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

// Small pieces scattered over a transparent layer (opaque, half-transparent,
// a single texel, pieces on block edges and at the layer's border, texels
// next to a block's edge and an opaque block of its own), drawn
// cut into parts at each block size, must give the bytes of the one
// blended quad: under the 2D projection and under the play scene's
// perspective, where the layer does not map texel for texel.
TEST_F(OverlayLayerWindow, ScatteredPiecesAtEveryBlockSizeDrawAsTheWholeQuad) {
    struct Piece {
        int x, y, w, h;
        Uint8 alpha;
    };
    const Piece pieces[] = {{0, 0, 400, 80, 255},  {77, 40, 120, 24, 200}, {752, 0, 48, 60, 255},
                            {376, 276, 48, 48, 128}, {15, 15, 1, 1, 255},   {31, 33, 2, 30, 90},
                            {0, 560, 200, 40, 255},  {799, 599, 1, 1, 60},  {512, 300, 17, 3, 255},
                            // single texels on the first and last columns and rows of blocks
                            {64, 128, 1, 1, 255},    {127, 191, 1, 1, 200}, {288, 415, 1, 1, 255},
                            {447, 448, 1, 1, 255},   {640, 96, 32, 32, 255}};
    auto read = [] {
        std::vector<unsigned char> px(800 * 600 * 4);
        glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    };
    // The play scene's layers lie at 0.50002 in front of the eye, near texel
    // for texel; nearer and farther they are enlarged and reduced.
    // Shifted by half a pixel, each pixel's centre falls on the edge
    // between two texels: the last pixels of a block's cell show the next
    // block's first texels.
    const struct {
        const char* name;
        bool perspective;
        float z;
        float shift;
    } views[] = {{"2D", false, 0.0f, 0.0f},
                 {"2D, texel edges on pixel centres", false, 0.0f, 0.5f},
                 {"the play scene's depth", true, -0.50002f, 0.0f},
                 {"enlarged", true, -0.37f, 0.0f},
                 {"reduced", true, -0.81f, 0.0f}};
    for (int block : {8, 16, 32}) {
        for (const auto& v : views) {
            SCOPED_TRACE(std::string(v.name) + ", blocks of " + std::to_string(block));
            ASSERT_EQ(layer.Init(800, 600, block), 0);
            SDL_Surface* work = layer.getSurface();
            for (const Piece& p : pieces) {
                SDL_Rect r = {static_cast<Sint16>(p.x), static_cast<Sint16>(p.y), static_cast<Uint16>(p.w),
                              static_cast<Uint16>(p.h)};
                SDL_FillRect(work, &r, SDL_MapRGBA(work->format, p.alpha, 40, 200, 90));
            }
            ASSERT_EQ(layer.Upload(), 0);
            if (v.perspective) {
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                gluPerspective(60.0, 800.0 / 600.0, 0.1, 50.0);
                glMatrixMode(GL_MODELVIEW);
            }
            std::vector<unsigned char> frames[2];
            for (int plain = 0; plain < 2; plain++) {
                SetPlainDrawing(plain == 1);
                ClearTo(0.3f, 0.1f, 0.6f);
                if (v.perspective) layer.DrawQuad(-0.38f, -0.288f, 0.38f, 0.288f, v.z);
                else if (v.shift != 0.0f) layer.DrawQuad(-v.shift, -v.shift, 800.0f - v.shift, 600.0f - v.shift, 0.0f);
                else layer.Draw2D(0.0f);
                frames[plain] = read();
            }
            SetPlainDrawing(false);
            EXPECT_TRUE(frames[0] == frames[1]);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(0, 800, 0, 600, -1, 1);
            glMatrixMode(GL_MODELVIEW);
        }
    }
}
