// The floor drawn in a real OpenGL context (Mesa under a private Xvfb), with
// wall textures written by this test into a scratch game directory.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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
    murlo_test::PngPicture picture;
    picture.width = picture.height = 64;
    picture.colorType = 6;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool dark = ((x / 8) + (y / 8)) % 2;
            picture.samples.push_back(static_cast<unsigned>(dark ? r / 2 : r));
            picture.samples.push_back(static_cast<unsigned>(dark ? g / 2 : g));
            picture.samples.push_back(static_cast<unsigned>(dark ? b / 2 : b));
            picture.samples.push_back(255);
        }
    return murlo_test::WritePng(path, picture);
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
        murlo_test::PngPicture picture;
        picture.width = kW;
        picture.height = kH;
        picture.colorType = 6;
        picture.samples.reserve(pixels.size());
        for (int y = 0; y < kH; ++y)  // OpenGL rows run bottom up
            for (int i = 0; i < kW * 4; ++i) picture.samples.push_back(pixels[(kH - 1 - y) * kW * 4 + i]);
        return murlo_test::WritePng(path, picture);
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

// Floors that load no set keep the textures they have: an image changed on
// disk after its set was loaded shows only once its set is loaded again.
TEST_F(DungeonFloorDraw, FloorsWithoutASetKeepTheLoadedImages) {
    ASSERT_EQ(floor.Init(80.0f), 0);
    ASSERT_TRUE(WriteChecker(dir / "img/walls/rock.png", 200, 200, 200));
    for (int f : {1, 2, 5}) {
        SCOPED_TRACE(f);
        NewFloor(f);
        DrawFrame();
        EXPECT_EQ(Hue(Mean(0, 60)), "red");
    }
    NewFloor(6);
    ASSERT_TRUE(WriteChecker(dir / "img/walls/clay.png", 200, 200, 200));
    for (int f : {7, 8, 10}) {
        SCOPED_TRACE(f);
        NewFloor(f);
        DrawFrame();
        EXPECT_EQ(Hue(Mean(0, 60)), "green");
    }
    NewFloor(6);
    DrawFrame();
    EXPECT_EQ(Hue(Mean(0, 60)), "grey");
}

namespace {

// One vertex of DrawMap's output caught in feedback mode, back in world
// coordinates, with its texture's u.
struct FedVertex {
    float x, y, z, u;
};

// Runs DrawMap in feedback mode under an orthographic view whose window x,
// y and depth are world x, y and z, and returns the vertices of every polygon.
std::vector<FedVertex> DrawMapVertices(DungeonFloor& floor) {
    const double left = -6, right = 26, bottom = -8, top = 4, nearD = -6, farD = 26;
    glViewport(0, 0, kW, kH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, right, bottom, top, nearD, farD);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    std::vector<GLfloat> buffer(1 << 18);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    floor.DrawMap();
    const int n = glRenderMode(GL_RENDER);
    std::vector<FedVertex> vertices;
    EXPECT_GT(n, 0);
    const int stride = 3 + 4 + 4;  // position, RGBA colour, texture
    for (int i = 0; i < n;) {
        if (buffer[i] != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << buffer[i];
            break;
        }
        const int count = static_cast<int>(buffer[i + 1]);
        for (int k = 0; k < count; ++k) {
            const GLfloat* v = &buffer[i + 2 + k * stride];
            FedVertex w;
            w.x = static_cast<float>(left + v[0] / kW * (right - left));
            w.y = static_cast<float>(bottom + v[1] / kH * (top - bottom));
            const double zNdc = 2.0 * v[2] - 1.0;
            w.z = static_cast<float>(-(zNdc * (farD - nearD) + (farD + nearD)) / 2.0);
            w.u = v[7];
            vertices.push_back(w);
        }
        i += 2 + count * stride;
    }
    return vertices;
}

}  // namespace

// The stair is turned by its own code, seen from its access cell or standing
// on it: tread i lies 0.2 i below the floor, centred 0.4 i - 1.8 from the
// stair's centre in the stair's direction.
TEST_F(DungeonFloorDraw, StairDescendsInItsOwnDirection) {
    ASSERT_EQ(floor.Init(80.0f), 0);
    const int N = DungeonConst::FLOOR_NONE;
    struct Case {
        int dir, accessCode, stairRow, stairCol;
        float dx, dcol;  // the stair's direction in world x and in -z
    };
    const Case cases[] = {{1, 0x0E, 2, 3, 0, 1}, {2, 0x0D, 2, 1, 0, -1},
                          {4, 0x0B, 3, 2, 1, 0}, {8, 0x07, 1, 2, -1, 0}};
    for (const Case& c : cases) {
        std::vector<int> cells(25, N);
        cells[2 * 5 + 2] = c.accessCode;
        cells[c.stairRow * 5 + c.stairCol] = DungeonConst::FLOOR_STEP + c.dir;
        floor.SetCustomMap(cells.data(), 5, 5, 2, 2);
        for (bool onStair : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "stair " << c.dir << (onStair ? " from the stair" : ""));
            float eye[3] = {onStair ? 4.0f * c.stairRow : 8.0f, -0.6f,
                            onStair ? -4.0f * c.stairCol : -8.0f};
            floor.SetDrawArea(eye, 0.0f);
            ASSERT_EQ(floor.VisibleCode(c.stairRow, c.stairCol), DungeonConst::FLOOR_STEP + c.dir);
            const std::vector<FedVertex> vertices = DrawMapVertices(floor);
            for (int i = 1; i < 20; ++i) {
                const float y = -2.0f - 0.2f * i;
                float minX = 1e9f, maxX = -1e9f, minC = 1e9f, maxC = -1e9f;
                int found = 0;
                for (const FedVertex& v : vertices)
                    if (std::fabs(v.y - y) < 0.02f) {
                        ++found;
                        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
                        minC = std::min(minC, -v.z), maxC = std::max(maxC, -v.z);
                    }
                ASSERT_GT(found, 0) << "tread " << i;
                const float along = 0.4f * i - 1.8f;
                EXPECT_NEAR((minX + maxX) / 2, 4.0f * c.stairRow + along * c.dx, 0.02f) << "tread " << i;
                EXPECT_NEAR((minC + maxC) / 2, 4.0f * c.stairCol + along * c.dcol, 0.02f) << "tread " << i;
                // 0.4 deep along the stair, the cell's width across it.
                EXPECT_NEAR(maxX - minX, c.dx != 0 ? 0.4f : 4.0f, 0.02f) << "tread " << i;
                EXPECT_NEAR(maxC - minC, c.dcol != 0 ? 0.4f : 4.0f, 0.02f) << "tread " << i;
            }
        }
    }
}

// Each door stands in the wall it belongs to, and both of its faces show the
// image the same way round in the world: the image's left edge (u = 0) is at
// the same end of the opening seen from either cell.
TEST_F(DungeonFloorDraw, DoorsStandInTheirWallsTheSameWayRoundFromBothSides) {
    ASSERT_EQ(floor.Init(80.0f), 0);
    const int N = DungeonConst::FLOOR_NONE;
    // Four closed cells with a door between every pair of neighbours.
    const int cells[16] = {N, N, N, N, N, 0x5F, 0x6F, N, N, 0x9F, 0xAF, N, N, N, N, N};
    floor.SetCustomMap(cells, 4, 4, 1, 1);
    struct Door {
        int row, col, bit;  // the cell and the door's side
        float x, c;         // the middle of the opening at the top of the door, x and -z
        bool acrossX;       // the wall runs along x (a column-side door)
    };
    const Door doors[] = {
        {1, 1, 0x10, 4, 6, true},  {1, 2, 0x20, 4, 6, true},  {2, 1, 0x10, 8, 6, true},
        {2, 2, 0x20, 8, 6, true},  {1, 1, 0x40, 6, 4, false}, {2, 1, 0x80, 6, 4, false},
        {1, 2, 0x40, 6, 8, false}, {2, 2, 0x80, 6, 8, false},
    };
    float leftEdge[8];  // where u = 0 lies along the wall, for each face
    for (float& e : leftEdge) e = std::nanf("");
    for (int k = 0; k < 8; ++k) {
        const Door& d = doors[k];
        SCOPED_TRACE(::testing::Message() << d.row << "," << d.col << " door " << d.bit);
        float eye[3] = {4.0f * d.row, -0.6f, -4.0f * d.col};
        floor.SetDrawArea(eye, 0.0f);
        // The door's top edge (y = 1) is the only geometry at that height.
        int found = 0;
        for (const FedVertex& v : DrawMapVertices(floor)) {
            if (std::fabs(v.y - 1.0f) > 0.01f) continue;
            const float along = d.acrossX ? v.x - d.x : -v.z - d.c;
            const float across = d.acrossX ? -v.z - d.c : v.x - d.x;
            // The face stands 0.02 in front of its wall, on its own cell's side.
            const float towardCell = d.acrossX ? 4.0f * d.col - d.c : 4.0f * d.row - d.x;
            if (std::fabs(across) > 0.1f || std::fabs(along) > 1.0f) continue;
            if (across * towardCell < 0) continue;
            EXPECT_NEAR(std::fabs(across), 0.02f, 0.005f);
            EXPECT_NEAR(std::fabs(along), 0.7f, 0.005f);
            if (v.u < 0.5f) leftEdge[k] = along;
            ++found;
        }
        // Two corners, each in both triangles when the quad is split.
        EXPECT_GE(found, 2);
    }
    for (int k = 0; k < 8; k += 2) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(leftEdge[k], leftEdge[k + 1], 0.01f);
    }
}
