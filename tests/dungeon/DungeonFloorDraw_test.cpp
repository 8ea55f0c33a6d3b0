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
        murlo_test::QuitSdl();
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
        const float target[3] = {eye[0] + dir[0], eye[1], eye[2] + dir[1]};
        DrawView(eye, target, 200.0);
    }
    // A frame from eye toward target, lit from the eye, with the visible cells
    // of the eye's cell; the pixels are read back from the bound framebuffer.
    void DrawView(const float eye[3], const float target[3], double farPlane) {
        glViewport(0, 0, kW, kH);
        glClearColor(0.0f, 0.0f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, static_cast<double>(kW) / kH, 0.1, farPlane);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], 0.0, 1.0, 0.0);
        const GLfloat light[4] = {eye[0], eye[1], eye[2], 1.0f};
        const GLfloat white[4] = {1, 1, 1, 1}, dim[4] = {0.3f, 0.3f, 0.3f, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_CULL_FACE);  // as the play scene draws
        float at[3] = {eye[0], eye[1], eye[2]};
        floor.SetDrawArea(at, 0.0f);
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

// The orthographic window of the feedback views, in world units.
const double kLeft = -6, kRight = 26, kBottom = -8, kTop = 4;

// DrawMap's polygons in feedback mode under an orthographic view, with the
// model-view `rows` (row-major) in place: window x, y and u of every vertex.
std::vector<FedVertex> FeedDrawMap(DungeonFloor& floor, const GLfloat rows[3][3]) {
    glViewport(0, 0, kW, kH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(kLeft, kRight, kBottom, kTop, -40, 40);
    glMatrixMode(GL_MODELVIEW);
    GLfloat m[16] = {0};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[c * 4 + r] = rows[r][c];
    m[15] = 1;
    glLoadMatrixf(m);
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
            vertices.push_back({v[0], v[1], 0.0f, v[7]});
        }
        i += 2 + count * stride;
    }
    return vertices;
}

// Runs DrawMap in feedback mode twice, looking toward -z and toward -x, and
// returns the vertices of every polygon in world coordinates. Only window x
// and y are read: the window depth of a door carries its polygon offset.
std::vector<FedVertex> DrawMapVertices(DungeonFloor& floor) {
    const GLfloat front[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // window x, y: world x, y
    const GLfloat side[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};  // window x: world -z
    std::vector<FedVertex> vertices = FeedDrawMap(floor, front);
    const std::vector<FedVertex> across = FeedDrawMap(floor, side);
    EXPECT_EQ(vertices.size(), across.size());
    if (vertices.size() != across.size()) return {};
    for (size_t i = 0; i < vertices.size(); ++i) {
        FedVertex& w = vertices[i];
        w.z = -static_cast<float>(kLeft + across[i].x / kW * (kRight - kLeft));
        w.x = static_cast<float>(kLeft + w.x / kW * (kRight - kLeft));
        w.y = static_cast<float>(kBottom + w.y / kH * (kTop - kBottom));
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

namespace {

// An 800 x 600 framebuffer object with a colour buffer and a depth buffer of
// exactly 16 bits, the depth that the game asks for and that many drivers
// give; Mesa gives a window more. Core entry points, else the EXT ones.
class Depth16Target {
public:
    bool Open(std::string* why) {
        if (!Load("glGenFramebuffers", &genFramebuffers) || !Load("glBindFramebuffer", &bindFramebuffer) ||
            !Load("glDeleteFramebuffers", &deleteFramebuffers) ||
            !Load("glFramebufferRenderbuffer", &framebufferRenderbuffer) ||
            !Load("glCheckFramebufferStatus", &checkFramebufferStatus) ||
            !Load("glGenRenderbuffers", &genRenderbuffers) || !Load("glBindRenderbuffer", &bindRenderbuffer) ||
            !Load("glDeleteRenderbuffers", &deleteRenderbuffers) ||
            !Load("glRenderbufferStorage", &renderbufferStorage)) {
            *why = "no framebuffer objects in this context";
            return false;
        }
        genFramebuffers(1, &fbo);
        bindFramebuffer(GL_FRAMEBUFFER, fbo);
        genRenderbuffers(2, buffers);
        bindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
        renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kW, kH);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
        bindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
        renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kW, kH);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
        bindRenderbuffer(GL_RENDERBUFFER, 0);
        if (checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            *why = "the framebuffer object is incomplete";
            return false;
        }
        GLint bits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &bits);
        if (bits != 16) {
            *why = "the depth buffer has " + std::to_string(bits) + " bits";
            return false;
        }
        return true;
    }
    ~Depth16Target() {
        if (!fbo) return;
        bindFramebuffer(GL_FRAMEBUFFER, 0);
        deleteRenderbuffers(2, buffers);
        deleteFramebuffers(1, &fbo);
    }

private:
    template <typename F>
    static bool Load(const std::string& name, F* f) {
        *f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name.c_str()));
        if (!*f) *f = reinterpret_cast<F>(SDL_GL_GetProcAddress((name + "EXT").c_str()));
        return *f != nullptr;
    }

    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    GLuint fbo = 0;
    GLuint buffers[2] = {0, 0};
};

}  // namespace

// A door stands only 0.02 in front of its wall, which a 16-bit depth buffer
// cannot tell apart from the wall 14 units away: the door must still show,
// head-on out to the play view's far plane (50) and at a grazing angle.
TEST_F(DungeonFloorDraw, DoorsShowInFrontOfTheirWallsWithA16BitDepthBuffer) {
    // A green door among red walls.
    ASSERT_TRUE(WriteChecker(dir / "img/walls/door-one.png", 40, 220, 40));
    ASSERT_EQ(floor.Init(80.0f), 0);
    Depth16Target target;
    std::string why;
    ASSERT_TRUE(target.Open(&why)) << why;

    // One open room of rows 0..18 and columns 0..9, with a door in the
    // middle of its row + 1 end and one in its column + 1 side, each with a
    // closed cell behind it.
    const int N = DungeonConst::FLOOR_NONE;
    const int rows = 20, cols = 11, endCol = 4, sideRow = 10;
    std::vector<int> cells(rows * cols, N);
    for (int row = 0; row < 19; ++row)
        for (int col = 0; col < 10; ++col)
            cells[row * cols + col] = (col == 9 ? 0x01 : 0) | (col == 0 ? 0x02 : 0) |
                                      (row == 18 ? 0x04 : 0) | (row == 0 ? 0x08 : 0);
    cells[18 * cols + endCol] |= 0x40;
    cells[19 * cols + endCol] = 0x8F;
    cells[sideRow * cols + 9] |= 0x10;
    cells[sideRow * cols + 10] = 0x2F;
    floor.SetCustomMap(cells.data(), rows, cols, 0, 0);

    // The door faces, 0.02 in front of their walls: the corners at the bottom
    // and the top of the opening, the face's normal and the direction along
    // the wall, in x and z.
    struct Door {
        float corners[4][3];
        float normal[2], along[2];
    };
    const float endX = 4 * 18 + 2 - 0.02f, endZ = -4.0f * endCol;
    const float sideX = 4.0f * sideRow, sideZ = -(4 * 9 + 2) + 0.02f;
    const Door endDoor = {{{endX, -2, endZ - 0.7f}, {endX, -2, endZ + 0.7f}, {endX, 1, endZ + 0.7f},
                           {endX, 1, endZ - 0.7f}},
                          {-1, 0},
                          {0, 1}};
    const Door sideDoor = {{{sideX - 0.7f, -2, sideZ}, {sideX + 0.7f, -2, sideZ}, {sideX + 0.7f, 1, sideZ},
                            {sideX - 0.7f, 1, sideZ}},
                           {0, 1},
                           {1, 0}};
    struct Case {
        const char* name;
        const Door* door;
        float angle;     // between the line of sight and the wall, degrees
        float distance;  // from the eye to the middle of the door, across the floor
    };
    const Case cases[] = {
        {"head-on-14", &endDoor, 90, 14},
        {"head-on-20", &endDoor, 90, 20},
        {"head-on-35", &endDoor, 90, 35},
        {"head-on-49.5", &endDoor, 90, 49.5f},  // the play view's far plane is 50
        {"oblique-30deg-25", &sideDoor, 30, 25},
        {"grazing-15deg-30", &sideDoor, 15, 30},
    };
    std::filesystem::create_directories(MURLO_BINARY_DIR "/test-output");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Door& d = *c.door;
        float centre[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 3; ++i) centre[i] += d.corners[k][i] / 4;
        const float sine = std::sin(c.angle * 3.14159265f / 180), cosine = std::cos(c.angle * 3.14159265f / 180);
        const float eye[3] = {centre[0] + c.distance * (sine * d.normal[0] - cosine * d.along[0]), 0.0f,
                              centre[2] + c.distance * (sine * d.normal[1] - cosine * d.along[1])};
        DrawView(eye, centre, 50.0);
        EXPECT_TRUE(SaveScreenshot(MURLO_BINARY_DIR "/test-output/dungeon_door_depth_" + std::string(c.name) +
                                   ".png"));

        // Where the opening lands on the screen, from the view just drawn.
        GLdouble model[16], projection[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        double corner[4][2];
        for (int k = 0; k < 4; ++k) {
            GLdouble z;
            ASSERT_TRUE(gluProject(d.corners[k][0], d.corners[k][1], d.corners[k][2], model, projection, viewport,
                                   &corner[k][0], &corner[k][1], &z));
        }
        double area = 0;
        for (int k = 0; k < 4; ++k)
            area += corner[k][0] * corner[(k + 1) % 4][1] - corner[(k + 1) % 4][0] * corner[k][1];
        const double turn = area > 0 ? 1.0 : -1.0;
        // Every pixel whose centre lies at least 1.5 pixels inside the opening
        // shows the door: green over red.
        int inside = 0, door = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                bool in = true;
                for (int k = 0; k < 4 && in; ++k) {
                    const double* a = corner[k];
                    const double* b = corner[(k + 1) % 4];
                    const double ex = b[0] - a[0], ey = b[1] - a[1];
                    const double cross = ex * (y + 0.5 - a[1]) - ey * (x + 0.5 - a[0]);
                    in = turn * cross / std::hypot(ex, ey) >= 1.5;
                }
                if (!in) continue;
                ++inside;
                const unsigned char* p = &pixels[(y * kW + x) * 4];
                if (p[1] > p[0]) ++door;
            }
        EXPECT_GT(inside, 40);
        EXPECT_EQ(door, inside);
    }
}

// The doors' depth offset is theirs alone: whatever polygon offset the caller
// had is in force again once the floor has been drawn.
TEST_F(DungeonFloorDraw, DrawingDoorsLeavesTheCallersPolygonOffset) {
    ASSERT_EQ(floor.Init(80.0f), 0);
    const int N = DungeonConst::FLOOR_NONE;
    const int cells[4] = {0x4F, N, 0x8F, N};  // two cells with a door between them
    floor.SetCustomMap(cells, 2, 2, 0, 0);
    const float eye[3] = {0.0f, 0.0f, 0.0f}, toward[3] = {1.0f, 0.0f, 0.0f};
    const struct {
        bool enabled;
        float factor, units;
    } states[] = {{false, 0.0f, 0.0f}, {true, 1.5f, 2.0f}};
    for (const auto& s : states) {
        SCOPED_TRACE(s.enabled);
        if (s.enabled) glEnable(GL_POLYGON_OFFSET_FILL);
        else glDisable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(s.factor, s.units);
        DrawView(eye, toward, 50.0);
        ASSERT_EQ(floor.VisibleCode(0, 0), 0x4F);  // the door's cell was drawn
        GLfloat factor = -9, units = -9;
        glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
        glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
        EXPECT_EQ(glIsEnabled(GL_POLYGON_OFFSET_FILL), s.enabled ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(factor, s.factor);
        EXPECT_EQ(units, s.units);
    }
}
