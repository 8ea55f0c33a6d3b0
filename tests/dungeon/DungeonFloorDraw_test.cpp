// The floor drawn in a real OpenGL context (Mesa under a private Xvfb), with
// wall textures written by this test into a scratch game directory.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/PngFixture.h"
#include "support/TestSupport.h"
#include "dungeon/DungeonFloor.h"
#include "dungeon/DungeonMake.h"

namespace {

const int kW = 800, kH = 600;

// A 64 x 64 checker of a colour and its half.
bool WriteChecker(const std::string& path, int r, int g, int b) {
    murlo_test::PngSpec spec;
    spec.width = spec.height = 64;
    spec.colorType = 6;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool dark = ((x / 8) + (y / 8)) % 2;
            spec.samples.push_back(static_cast<unsigned>(dark ? r / 2 : r));
            spec.samples.push_back(static_cast<unsigned>(dark ? g / 2 : g));
            spec.samples.push_back(static_cast<unsigned>(dark ? b / 2 : b));
            spec.samples.push_back(255);
        }
    return murlo_test::WritePng(path, spec);
}

struct Rgb {
    double r, g, b;
};

class DungeonFloorDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(murlo_test::EnsureXvfb().empty());
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        ASSERT_NE(SDL_SetVideoMode(kW, kH, 32, SDL_OPENGL), nullptr) << SDL_GetError();

        std::filesystem::create_directories(dir.path() + "/img/walls");
        // Each set's walls in their own hue; floors grey but clay's cyan; doors brown.
        const struct {
            const char* name;
            int r, g, b;
        } walls[] = {{"rock", 220, 40, 40},   {"clay", 40, 220, 40},     {"lime", 40, 40, 220},
                     {"copper", 220, 220, 40}, {"melpaims", 220, 40, 220}};
        for (const auto& w : walls) {
            ASSERT_TRUE(WriteChecker(dir / ("img/walls/" + std::string(w.name) + ".png"), w.r, w.g, w.b));
            const bool clay = std::string(w.name) == "clay";
            ASSERT_TRUE(WriteChecker(dir / ("img/walls/" + std::string(w.name) + "-floor.png"),
                                     clay ? 40 : 200, 200, 200));
        }
        ASSERT_TRUE(WriteChecker(dir / "img/walls/door-one.png", 160, 100, 40));
        ASSERT_TRUE(WriteChecker(dir / "img/walls/door-two.png", 160, 100, 40));
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir = cwd;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override {
        floor.Finalize();
        SDL_Quit();
        if (!oldDir.empty()) {
            EXPECT_EQ(chdir(oldDir.c_str()), 0);
        }
    }

    // A frame from the back of the start cell, looking out through an open
    // side where it has one, lit from the eye.
    void DrawFrame() {
        const int code = floor.CellCode(static_cast<int>(start[0]) / 4, static_cast<int>(-start[2]) / 4);
        float dir[2] = {0.0f, -1.0f};  // x, z
        if (!(code & 0x01)) dir[0] = 0.0f, dir[1] = -1.0f;
        else if (!(code & 0x02)) dir[0] = 0.0f, dir[1] = 1.0f;
        else if (!(code & 0x04)) dir[0] = 1.0f, dir[1] = 0.0f;
        else if (!(code & 0x08)) dir[0] = -1.0f, dir[1] = 0.0f;
        const float eye[3] = {start[0] - 1.8f * dir[0], 0.0f, start[2] - 1.8f * dir[1]};
        glViewport(0, 0, kW, kH);
        glClearColor(0.0f, 0.0f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, static_cast<double>(kW) / kH, 0.1, 200.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(eye[0], eye[1], eye[2], eye[0] + dir[0], eye[1], eye[2] + dir[1], 0.0, 1.0, 0.0);
        const GLfloat light[4] = {eye[0], eye[1], eye[2], 1.0f};
        const GLfloat white[4] = {1, 1, 1, 1}, dim[4] = {0.3f, 0.3f, 0.3f, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        floor.SetDrawArea(start, 0.0f);
        floor.DrawMap();
        glFinish();
        pixels.assign(kW * kH * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // Mean colour of the rows [y0, y1) counted from the top.
    Rgb Mean(int y0, int y1) const {
        Rgb m = {0, 0, 0};
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kW; ++x) {
                const unsigned char* p = &pixels[((kH - 1 - y) * kW + x) * 4];
                m.r += p[0];
                m.g += p[1];
                m.b += p[2];
                ++n;
            }
        return {m.r / n, m.g / n, m.b / n};
    }
    bool SaveScreenshot(const std::string& path) const {
        murlo_test::PngSpec spec;
        spec.width = kW;
        spec.height = kH;
        spec.colorType = 6;
        spec.samples.reserve(pixels.size());
        for (int y = 0; y < kH; ++y)  // OpenGL rows run bottom up
            for (int i = 0; i < kW * 4; ++i) spec.samples.push_back(pixels[(kH - 1 - y) * kW * 4 + i]);
        return murlo_test::WritePng(path, spec);
    }
    void NewFloor(int floorNumber) {
        DungeonMake::SetClockSource([floorNumber] { return std::time_t(500000 + floorNumber); });
        floor.SetMap(start, floorNumber);
        DungeonMake::SetClockSource(nullptr);
    }

    murlo_test::TempDir dir;
    std::string oldDir;
    DungeonFloor floor;
    float start[3] = {0, 0, 0};
    std::vector<unsigned char> pixels;
};

// Which set's walls the ceiling shows: the top band of the frame.
std::string Hue(const Rgb& c) {
    const double hi = 1.6;
    if (c.r > hi * c.b && c.g > hi * c.b) return "yellow";
    if (c.r > hi * c.g && c.b > hi * c.g) return "magenta";
    if (c.r > hi * c.g && c.r > hi * c.b) return "red";
    if (c.g > hi * c.r && c.g > hi * c.b) return "green";
    if (c.b > hi * c.r && c.b > hi * c.g) return "blue";
    if (c.g > hi * c.r && c.b > hi * c.r) return "cyan";
    return "grey";
}

}  // namespace

TEST_F(DungeonFloorDraw, StartRoomIsLitAndTextured) {
    ASSERT_EQ(floor.Init(80.0f), 0);
    NewFloor(1);
    DrawFrame();
    std::filesystem::create_directories(MURLO_BINARY_DIR "/test-output");
    EXPECT_TRUE(SaveScreenshot(MURLO_BINARY_DIR "/test-output/dungeon_floor_start.png"));

    int drawn = 0;
    std::vector<bool> shades(256 * 256, false);
    int distinct = 0;
    for (int i = 0; i < kW * kH; ++i) {
        const unsigned char* p = &pixels[i * 4];
        if (!(p[0] == 0 && p[1] == 0 && p[2] == 64)) ++drawn;
        int key = (p[0] << 8) | p[1];
        if (!shades[key]) {
            shades[key] = true;
            ++distinct;
        }
    }
    // The room fills the view: floor, ceiling and walls; the checker and the
    // light give many shades.
    EXPECT_GT(drawn, kW * kH * 95 / 100);
    EXPECT_GT(distinct, 50);
    EXPECT_EQ(Hue(Mean(0, 60)), "red");     // the ceiling shows the rock walls' image
    EXPECT_EQ(Hue(Mean(540, 600)), "grey");  // the floor image
    Rgb top = Mean(0, 60);
    EXPECT_GT(top.r, 40.0);  // lit, not black
}

TEST_F(DungeonFloorDraw, TextureSetsChangeWithDepth) {
    ASSERT_EQ(floor.Init(80.0f), 0);
    const struct {
        int floor;
        const char* hue;
    } steps[] = {{1, "red"},  {5, "red"},     {6, "green"}, {7, "green"}, {10, "green"},
                 {11, "blue"}, {21, "yellow"}, {22, "yellow"}, {27, "magenta"}, {30, "magenta"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.floor);
        NewFloor(s.floor);
        DrawFrame();
        EXPECT_EQ(Hue(Mean(0, 60)), s.hue);
    }
    // A second Init starts again from the first set.
    ASSERT_EQ(floor.Init(80.0f), 0);
    NewFloor(2);
    DrawFrame();
    EXPECT_EQ(Hue(Mean(0, 60)), "red");
}

TEST_F(DungeonFloorDraw, MissingImageKeepsTheRestOfThePreviousSet) {
    ASSERT_EQ(floor.Init(80.0f), 0);
    NewFloor(6);
    std::filesystem::remove(dir / "img/walls/lime-floor.png");
    testing::internal::CaptureStdout();
    EXPECT_EQ(floor.LoadTexture(3), -1);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("dungeon:img/walls/lime-floor.png load error"), std::string::npos) << said;
    DrawFrame();
    EXPECT_EQ(Hue(Mean(0, 60)), "blue");     // the lime walls loaded before the failure
    EXPECT_EQ(Hue(Mean(540, 600)), "cyan");  // the clay floor stays
}
