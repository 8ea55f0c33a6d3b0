// Models drawn through a real OpenGL context (Mesa under a private Xvfb):
// the unit-size rule, placement, normals and materials baked into the
// lists, textures, and the release and reuse of a model.
#include "models/MQOModel.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/PngFixture.h"
#include "support/TestSupport.h"

namespace {

const int kSize = 64;

// One vertex as feedback mode reports it, turned back into the coordinates
// of the orthographic view that the fixture sets up.
struct DrawnVertex {
    // Position in view units. Larger z is nearer to the viewer.
    float x, y, z;
    // Colour after lighting if lighting is on, otherwise the current colour at that vertex.
    float r, g, b, a;
    float s, t;
};
using Polygon = std::vector<DrawnVertex>;

// Each test gets a fresh window and an empty model. Load builds the model's lists inside that
// context, and Feedback reads back the geometry they emit, so most checks compare vertices and not
// pixels.
class MQOModelDrawTest : public ::testing::Test {
protected:
    // The fatal assertions matter here: if one fails in SetUp, gtest skips the test body, which
    // would otherwise make OpenGL calls without a context.
    void SetUp() override {
        // The display must be running before SDL opens its video subsystem on it.
        ASSERT_NE(murlo_test::EnsureXvfb(), "");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(kSize, kSize, 24, SDL_OPENGL), nullptr) << SDL_GetError();
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit of a scaled model is a quarter of the window's width. The near and far values
        // of -10 and 10 put z = 10 at depth 0 and z = -10 at depth 1, which is why Feedback flips
        // the sign of z.
        glOrtho(-2, 2, -2, 2, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    void TearDown() override {
        // Lists and textures are freed through OpenGL calls, so the model has to go before the
        // context does.
        model.Finalize();
        murlo_test::QuitSdl();
    }

    // Writes the model text into the scratch directory and loads it.
    int Load(const std::string& text, const std::string& name = "m.mqo") {
        std::string path = dir / name;
        // A function that returns a value cannot use ASSERT_TRUE, so a failed write is recorded
        // here and Init still runs.
        EXPECT_TRUE(murlo_test::WriteFile(path, text));
        return model.Init(path.c_str());
    }

    // The polygons that `draw` sends down the pipeline.
    static std::vector<Polygon> Feedback(const std::function<void()>& draw) {
        // Room for 65536 values. A triangle takes 35 of them: token, count and three vertices of
        // 11 values each.
        std::vector<GLfloat> buf(1 << 16);
        // The buffer has to be named before feedback mode is entered; OpenGL rejects the switch
        // otherwise. The type asks for position, colour and texture coordinates with each vertex.
        glFeedbackBuffer(static_cast<GLsizei>(buf.size()), GL_3D_COLOR_TEXTURE, buf.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        // Leaving feedback mode returns the number of values written. It is negative if the buffer
        // overflowed; the loop below then does not run and the result is empty.
        GLint n = glRenderMode(GL_RENDER);
        std::vector<Polygon> out;
        auto vertexAt = [&](GLint i) {
            // Example: f[0] = 32 gives 32 / 64 * 4 - 2 = 0, the middle of the view, and a depth
            // f[2] of 0.45 gives -(0.9 - 1) * 10 = 1. The last two texture values of a vertex,
            // f[9] and f[10], are not used.
            const GLfloat* f = &buf[i];
            // Window coordinates back to the view: x, y in -2..2, z in -10..10.
            return DrawnVertex{(f[0] / kSize) * 4 - 2, (f[1] / kSize) * 4 - 2,
                               -(f[2] * 2 - 1) * 10, f[3], f[4], f[5], f[6], f[7], f[8]};
        };
        // Three values of position, four of RGBA colour and four of texture coordinates. It must
        // agree with the type given to glFeedbackBuffer, or the walk loses its place at the first
        // vertex.
        const GLint kVertex = 11;
        for (GLint i = 0; i < n;) {
            // Tokens are stored as floats among the data, so the walk must consume each record
            // exactly to land on the next token.
            GLint token = static_cast<GLint>(buf[i++]);
            GLint count = 0;
            if (token == GL_POLYGON_TOKEN) {
                // A polygon record states its vertex count, since clipping can change it; points
                // and lines have fixed counts.
                count = static_cast<GLint>(buf[i++]);
            } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                       token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
                count = 1;
            } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                count = 2;
            } else {
                i += 1;  // pass-through value
                continue;
            }
            Polygon p;
            // The index moves on by a whole vertex each time and so ends on the next token.
            for (GLint k = 0; k < count; ++k, i += kVertex) p.push_back(vertexAt(i));
            out.push_back(p);
        }
        return out;
    }

    murlo_test::TempDir dir;
    MQOModel model;
};

// Writes a w x h PNG filled with one RGBA colour.
bool WritePng(const std::string& path, unsigned w, unsigned h, const unsigned char rgba[4]) {
    murlo_test::PngPicture picture;
    picture.width = w;
    picture.height = h;
    // One sample at a time: GCC 12 at -O3 takes the range insert of four
    // bytes into a vector of wider samples for an overflow, which it is not.
    picture.samples.reserve(4u * w * h);
    for (unsigned i = 0; i < w * h; ++i) {
        // Samples lie pixel after pixel in R, G, B, A order. With one colour throughout, the tests
        // do not depend on which row comes first.
        for (int c = 0; c < 4; ++c) picture.samples.push_back(rgba[c]);
    }
    return murlo_test::WritePng(path, picture);
}

// A cube of side 10 around the origin, every face textured by `texture`.
std::string CubeText(const std::string& texture) {
    // The extent is 5, so the cube is drawn from -1 to 1 on each axis. The first face lies at z =
    // 5, toward the viewer, and the UV lists hold nothing but 0 and 1, which lets a test compare
    // them exactly.
    return "Metasequoia Document\n"
           "Format Text Ver 1.0\n"
           "\n"
           "Material 1 {\n"
           "\t\"skin\" col(1.000 1.000 1.000 1.000) dif(1.000) amb(0.250) emi(0.000) "
           "spc(0.000) power(5.00) tex(\"" +
           texture +
           "\")\n"
           "}\n"
           "Object \"cube\" {\n"
           "\tvisible 15\n"
           "\tshading 1\n"
           "\tvertex 8 {\n"
           "\t\t-5 -5 5\n\t\t5 -5 5\n\t\t5 5 5\n\t\t-5 5 5\n"
           "\t\t-5 -5 -5\n\t\t5 -5 -5\n\t\t5 5 -5\n\t\t-5 5 -5\n"
           "\t}\n"
           "\tface 6 {\n"
           "\t\t4 V(0 1 2 3) M(0) UV(0 1 1 1 1 0 0 0)\n"
           "\t\t4 V(5 4 7 6) M(0) UV(0 1 1 1 1 0 0 0)\n"
           "\t\t4 V(1 5 6 2) M(0) UV(0 1 1 1 1 0 0 0)\n"
           "\t\t4 V(4 0 3 7) M(0) UV(0 1 1 1 1 0 0 0)\n"
           "\t\t4 V(3 2 6 7) M(0) UV(0 1 1 1 1 0 0 0)\n"
           "\t\t4 V(4 5 1 0) M(0) UV(0 1 1 1 1 0 0 0)\n"
           "\t}\n"
           "}\n"
           "Eof\n";
}

// The three colour channels differ, so swapped channels would show in a pixel check.
const unsigned char kTexel[4] = {200, 40, 10, 255};

TEST_F(MQOModelDrawTest, DrawsAtOneOverTheExtentAfterThePlacement) {
    // Largest coordinate 5: drawn at 0.2 whatever the translation; the
    // second object is turned about z first, then about x.
    ASSERT_EQ(Load("Object \"moved\" {\n"
                   "\ttranslation 2 0 0\n"
                   "\tvertex 3 {\n\t\t0 0 0\n\t\t5 0 0\n\t\t5 5 0\n\t}\n"
                   "\tface 1 {\n\t\t3 V(0 1 2)\n\t}\n"
                   "}\n"
                   "Object \"turned\" {\n"
                   "\trotation 90 0 90\n"
                   "\tvertex 3 {\n\t\t5 0 0\n\t\t0 0 0\n\t\t0 0 1\n\t}\n"
                   "\tface 1 {\n\t\t3 V(0 1 2)\n\t}\n"
                   "}\n"),
              0);
    // The translation of 2 is not measured: counting it would give 7 and a different scale.
    EXPECT_FLOAT_EQ(model.extent, 5);
    ASSERT_EQ(model.displayLists.size(), 2u);

    auto moved = Feedback([&] { EXPECT_EQ(model.DrawObj(0), 0); });
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_EQ(moved[0].size(), 3u);
    // The placement comes before the scale: x is (0 + 2) * 0.2 = 0.4 and (5 + 2) * 0.2 = 1.4, and
    // y is 5 * 0.2 = 1. Scaling first would leave the shift at a full 2 units.
    const float expected[3][2] = {{0.4f, 0}, {1.4f, 0}, {1.4f, 1}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(moved[0][k].x, expected[k][0], 0.01) << k;
        EXPECT_NEAR(moved[0][k].y, expected[k][1], 0.01) << k;
    }

    auto turned = Feedback([&] { model.DrawObj(1); });
    ASSERT_EQ(turned.size(), 1u);
    // (5, 0, 0): about z to (0, 5, 0), then about x to (0, 0, 5), times 0.2.
    EXPECT_NEAR(turned[0][0].x, 0, 0.01);
    EXPECT_NEAR(turned[0][0].y, 0, 0.01);
    // This tells the two orders apart: turning about x first would leave (5, 0, 0) in place, and
    // the turn about z would then end at y = 1 with z = 0.
    EXPECT_NEAR(turned[0][0].z, 1, 0.01);

    // Draw covers both objects with one triangle each. The turned one lies in the plane x = 0,
    // edge-on to the view, and is still expected in the feedback.
    EXPECT_EQ(Feedback([&] { EXPECT_EQ(model.Draw(), 0); }).size(), 2u);
}

TEST_F(MQOModelDrawTest, DrawObjBeyondTheObjectsDrawsNothing) {
    // With a single object, number 1 is the first one out of range.
    ASSERT_EQ(Load("Object \"o\" {\n"
                   "\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t}\n"
                   "\tface 1 {\n\t\t3 V(0 1 2)\n\t}\n"
                   "}\n"),
              0);
    testing::internal::CaptureStdout();
    std::vector<Polygon> drawn;
    int result = 0;
    // The result travels through a captured variable because Feedback returns the polygons and
    // discards what the lambda returns.
    drawn = Feedback([&] { result = model.DrawObj(1); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid model No.1\n");
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(drawn.empty());
}

// One face block with its expected outcome. Extent and drawn count are kept apart because a face
// can widen the model without being drawn.
struct FaceCase {
    // Printed when the case fails.
    const char* what;
    // One or two face lines, put as they are into the face block.
    const char* faces;
    float extent;
    // Number of polygons that Draw should emit.
    size_t drawn;
};

TEST_F(MQOModelDrawTest, FacesWithBadIndicesAreSkippedAndNotMeasured) {
    // Vertex 3 lies far out: only faces that really use it may widen the model.
    const FaceCase cases[] = {
        {"a good triangle", "3 V(0 1 2)", 1, 1},
        {"an index past the vertices", "3 V(3 1 4)", 0, 0},
        {"a negative index", "3 V(-1 0 1)", 0, 0},
        {"a bad fourth index of a quad", "4 V(0 1 2 9)", 0, 0},
        {"a two-vertex face is measured, not drawn", "2 V(3 0)", 10, 0},
        {"a face of five lists four vertices", "5 V(0 1 2 3)", 10, 0},
        {"a bad face beside a good one", "3 V(0 1 2)\n\t\t3 V(3 1 7)", 1, 1},
    };
    // Vertices 0 to 2 reach 1 and vertex 3 reaches 10, so the extent shows which faces were
    // measured. In "3 V(3 1 4)" index 4 is past the last vertex, 3, and the face is dropped whole:
    // the extent stays 0, although index 3 is good. The header says two faces throughout, also
    // where one line follows.
    for (const FaceCase& c : cases) {
        ASSERT_EQ(Load(std::string("Object \"o\" {\n"
                                   "\tvertex 4 {\n\t\t1 0 0\n\t\t0 1 0\n\t\t0 0 0\n\t\t10 0 0\n\t}\n"
                                   "\tface 2 {\n\t\t") +
                       c.faces + "\n\t}\n}\n"),
                  0)
            << c.what;
        EXPECT_FLOAT_EQ(model.extent, c.extent) << c.what;
        EXPECT_EQ(Feedback([&] { model.Draw(); }).size(), c.drawn) << c.what;
    }
}

TEST_F(MQOModelDrawTest, EachVertexCarriesItsOwnTextureCoordinates) {
    // Every vertex of the triangle and of the quad has its own u, v pair:
    // a drawn vertex must carry the pair given at its place in the face.
    ASSERT_EQ(Load("Object \"o\" {\n"
                   "\tvertex 7 {\n\t\t0 0 0\n\t\t4 0 0\n\t\t0 4 0\n"
                   "\t\t-4 -4 0\n\t\t-2 -4 0\n\t\t-2 -2 0\n\t\t-4 -2 0\n\t}\n"
                   "\tface 2 {\n"
                   "\t\t3 V(0 1 2) UV(0.1 0.2 0.3 0.4 0.5 0.6)\n"
                   "\t\t4 V(3 4 5 6) UV(0.11 0.12 0.13 0.14 0.15 0.16 0.17 0.18)\n"
                   "\t}\n"
                   "}\n"),
              0);
    // The position serves as the key for finding the vertex, the s, t pair as the value to check.
    // The positions lie far further apart than the tolerance of 0.01, so a drawn vertex matches
    // one entry at most.
    struct Expected {
        float x, y, s, t;
    };
    // Positions after the scale by 1 / 4.
    const Expected expected[] = {{0, 0, 0.1f, 0.2f},      {1, 0, 0.3f, 0.4f},
                                 {0, 1, 0.5f, 0.6f},      {-1, -1, 0.11f, 0.12f},
                                 {-0.5f, -1, 0.13f, 0.14f}, {-0.5f, -0.5f, 0.15f, 0.16f},
                                 {-1, -0.5f, 0.17f, 0.18f}};
    auto drawn = Feedback([&] { model.Draw(); });
    // The quad may arrive as one polygon or as two triangles, so the count has only a lower bound.
    ASSERT_GE(drawn.size(), 2u);
    // Marks the corners that turned up. Without it a missing corner would pass unnoticed, as the
    // loop checks just what was drawn.
    std::vector<bool> seen(7, false);
    for (const Polygon& p : drawn) {
        for (const DrawnVertex& v : p) {
            // Stays false for a vertex at a place that no entry lists, which would mean a wrong
            // position or scale.
            bool found = false;
            for (size_t i = 0; i < 7; ++i) {
                if (std::fabs(v.x - expected[i].x) > 0.01 || std::fabs(v.y - expected[i].y) > 0.01)
                    continue;
                found = true;
                seen[i] = true;
                EXPECT_NEAR(v.s, expected[i].s, 1e-4) << i;
                EXPECT_NEAR(v.t, expected[i].t, 1e-4) << i;
            }
            EXPECT_TRUE(found) << v.x << " " << v.y;
        }
    }
    for (size_t i = 0; i < 7; ++i) EXPECT_TRUE(seen[i]) << i;
}

TEST_F(MQOModelDrawTest, ModelWithoutExtentKeepsItsSize) {
    // Every vertex at the origin: the extent is 0 and the model is drawn as
    // it is, not scaled by infinity.
    ASSERT_EQ(Load("Object \"o\" {\n"
                   "\ttranslation 1 0.5 0\n"
                   "\tvertex 1 {\n\t\t0 0 0\n\t}\n"
                   "\tface 1 {\n\t\t3 V(0 0 0)\n\t}\n"
                   "}\n"),
              0);
    EXPECT_FLOAT_EQ(model.extent, 0);
    // Three corners in one place make a triangle without area, which may leave nothing to report
    // when filled. Point mode reports its corners instead.
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    auto drawn = Feedback([&] { model.Draw(); });
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    ASSERT_FALSE(drawn.empty());
    for (const Polygon& p : drawn) {
        for (const DrawnVertex& v : p) {
            // The translation arrives unscaled too: 1 and 0.5 as given in the text.
            EXPECT_NEAR(v.x, 1, 0.01);
            EXPECT_NEAR(v.y, 0.5, 0.01);
        }
    }
}

TEST_F(MQOModelDrawTest, NormalsAndMaterialsAreBakedPerFace) {
    // The default light shines along +z; with no ambient part a face's grey
    // is its diffuse factor times the cosine of its normal to the light.
    ASSERT_EQ(Load("Material 2 {\n"
                   "\t\"grey\" col(1 1 1 1) dif(0.5) amb(0) emi(0) spc(0) power(0)\n"
                   "\t\"red\" col(1 0 0 1) dif(1) amb(0) emi(0) spc(0) power(0)\n"
                   "}\n"
                   "Object \"o\" {\n"
                   "\tvertex 5 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t\t0 1 0\n\t\t0 1 1\n\t}\n"
                   "\tface 7 {\n"
                   "\t\t3 V(0 1 2) M(1)\n"     // red
                   "\t\t3 V(0 1 2) M(7)\n"     // out of range: still red
                   "\t\t3 V(0 1 2) M(-1)\n"    // likewise
                   "\t\t3 V(0 1 2) M(0)\n"     // grey, facing the light
                   "\t\t3 V(2 1 0) M(0)\n"     // facing away: dark
                   "\t\t4 V(0 0 1 2) M(0)\n"   // no normal of its own: toward +z
                   "\t\t3 V(0 1 4) M(0)\n"     // tilted by 45 degrees
                   "\t}\n"
                   "}\n"),
              0);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat noAmbient[4] = {0, 0, 0, 1};
    // OpenGL's default global ambient light is a dark grey, not black. Setting it to zero leaves
    // light 0 as the one source of the shades below.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, noAmbient);
    auto drawn = Feedback([&] { model.Draw(); });
    glDisable(GL_LIGHTING);

    // Each polygon's first vertex, in order; the quad may come as two.
    ASSERT_GE(drawn.size(), 7u);
    // The first three faces share the red material. The fourth is 0.5 * 1 grey, the fifth has its
    // normal along -z and gets nothing, and the sixth is the quad, lit at full 0.5.
    const float expected[][3] = {{1, 0, 0},       {1, 0, 0},       {1, 0, 0}, {0.5f, 0.5f, 0.5f},
                                 {0, 0, 0},       {0.5f, 0.5f, 0.5f}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(drawn[i][0].r, expected[i][0], 0.01) << i;
        EXPECT_NEAR(drawn[i][0].g, expected[i][1], 0.01) << i;
        EXPECT_NEAR(drawn[i][0].b, expected[i][2], 0.01) << i;
    }
    // Covers the quad, whether it is one polygon or two, and stops before the last polygon. With
    // eight polygons it checks numbers 5 and 6, with seven just number 5.
    for (size_t i = 5; i + 1 < drawn.size(); ++i) {
        for (const DrawnVertex& v : drawn[i]) EXPECT_NEAR(v.r, 0.5, 0.01) << i;
    }
    // The edges (1, 0, 0) and (0, 1, 1) give the normal (0, -1, 1), whose cosine to +z is the root
    // of 0.5; times the factor 0.5 that is about 0.354.
    const float tilted = 0.5f * std::sqrt(0.5f);
    for (const DrawnVertex& v : drawn.back()) EXPECT_NEAR(v.r, tilted, 0.01);
}

TEST_F(MQOModelDrawTest, ShininessStaysWithinWhatOpenGLAccepts) {
    // The expected shininess is the power times 1.8, held within 0 to 128: 71 gives 127.8 and
    // passes unchanged, 100 gives 180 and becomes 128, -10 becomes 0.
    const struct {
        const char* power;
        float shininess;
    } cases[] = {{"50", 90}, {"71", 127.8f}, {"100", 128}, {"-10", 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(Load(std::string("Material 1 {\n\t\"m\" col(1 1 1 1) power(") + c.power +
                       ")\n}\n"
                       "Object \"o\" {\n"
                       "\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t}\n"
                       "\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n"
                       "}\n"),
                  0);
        // Clears errors left by earlier calls, so that the check after Draw sees those of Draw
        // alone. One call may return just one of several pending errors, hence the loop.
        while (glGetError() != GL_NO_ERROR) {
        }
        model.Draw();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.power;
        // A value outside the valid range, so a query that writes nothing cannot pass.
        GLfloat shininess = -1;
        // Running the list changes the current material, and that state remains after Draw, where
        // it can be read back. A shininess out of range would have raised an error and kept the
        // old value.
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        EXPECT_NEAR(shininess, c.shininess, 0.01) << c.power;
    }
}

TEST_F(MQOModelDrawTest, TexturedCubeLoadsAndDrawsItsTexture) {
    // The picture must exist before the load, because a missing one makes Init fail.
    ASSERT_TRUE(WritePng(dir / "skin.png", 4, 4, kTexel));
    ASSERT_EQ(Load(CubeText("skin.png")), 0);
    ASSERT_EQ(model.materials.size(), 1u);
    ASSERT_TRUE(model.materials[0]->hasTexture);
    EXPECT_TRUE(glIsTexture(model.materials[0]->texture));
    EXPECT_FLOAT_EQ(model.extent, 5);

    auto drawn = Feedback([&] { model.Draw(); });
    // Six quads, or up to twelve triangles if the driver splits them.
    ASSERT_GE(drawn.size(), 6u);
    float largest = 0;
    for (const Polygon& p : drawn) {
        for (const DrawnVertex& v : p) {
            largest = std::fmax(largest, std::fmax(std::fabs(v.x), std::fabs(v.y)));
            EXPECT_TRUE(v.s == 0 || v.s == 1);
        }
    }
    EXPECT_NEAR(largest, 1, 0.01);

    // Face-on, the middle pixel shows the texture.
    glEnable(GL_TEXTURE_2D);
    // The first face in the list is the nearest one; without the depth test, later faces could be
    // drawn over it.
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // By default the texel is multiplied by the current colour, so white leaves it unchanged.
    glColor4f(1, 1, 1, 1);
    model.Draw();
    unsigned char px[4] = {0, 0, 0, 0};
    // The cube spans pixels 16 to 48 on both axes, so the middle pixel lies well inside its front
    // face.
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_NEAR(px[0], kTexel[0], 2);
    EXPECT_NEAR(px[1], kTexel[1], 2);
    EXPECT_NEAR(px[2], kTexel[2], 2);
    glDisable(GL_TEXTURE_2D);
    // Draw leaves the texture bound, and disabling texturing does not undo the binding.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(model.materials[0]->texture));
}

TEST_F(MQOModelDrawTest, TexturesLieBesideTheModelWhateverTheLengthOfTheirNames) {
    // Each name fits the usual limit of 255 bytes for one path component, while joined they pass
    // 220 characters before the scratch directory is even added.
    const std::string longDir = std::string(120, 'd');
    const std::string longName = std::string(100, 't') + ".png";
    ASSERT_EQ(mkdir((dir / longDir).c_str(), 0755), 0);
    ASSERT_TRUE(WritePng(dir / (longDir + "/" + longName), 2, 2, kTexel));
    ASSERT_EQ(Load(CubeText(longName), longDir + "/cube.mqo"), 0);
    EXPECT_EQ(model.directory, dir / longDir);
    EXPECT_EQ(model.materials.at(0)->textureName, longName);
    EXPECT_TRUE(model.materials[0]->hasTexture);

    // A model named without a directory finds its texture in the working
    // directory.
    char cwd[4096];
    // The working directory belongs to the whole process, so it is saved here and restored before
    // the result is checked; later tests then run where they expect to.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir((dir / longDir).c_str()), 0);
    int result = model.Init("cube.mqo");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(model.directory, "");
    EXPECT_TRUE(model.materials.at(0)->hasTexture);
}

TEST_F(MQOModelDrawTest, TexturesNamedWithBlanksOrNonAsciiBytesAreFoundBesideTheModel) {
    // Blanks, bytes above 127 and the byte values of braces must all pass through the reader into
    // the file name unchanged.
    const std::string names[] = {
        "skin 1.png",
        "\xe8\x82\x8c.png",          // UTF-8
        "\x83\x7b\x83\x7d 2.png",     // Shift-JIS with the bytes of "{" and "}"
    };
    for (const std::string& name : names) {
        ASSERT_TRUE(WritePng(dir / name, 2, 2, kTexel)) << name;
        ASSERT_EQ(Load(CubeText(name)), 0) << name;
        ASSERT_EQ(model.materials.size(), 1u) << name;
        EXPECT_EQ(model.materials[0]->textureName, name);
        EXPECT_TRUE(model.materials[0]->hasTexture) << name;
        EXPECT_TRUE(glIsTexture(model.materials[0]->texture)) << name;
        // All six faces arrive, so a brace byte inside the name did not disturb the bracket count
        // of the chunks after it.
        EXPECT_EQ(model.objects.at(0)->faces.size(), 6u) << name;
    }
}

TEST_F(MQOModelDrawTest, TextureNamesWithADirectoryPartGiveNoTexture) {
    // The files exist, so a lookup that followed the name would find them.
    ASSERT_EQ(mkdir((dir / "tex").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "models").c_str(), 0755), 0);
    ASSERT_TRUE(WritePng(dir / "tex/skin.png", 2, 2, kTexel));
    ASSERT_TRUE(WritePng(dir / "skin.png", 2, 2, kTexel));
    // The texture name as written in the material, and the model file it is written in, relative
    // to the scratch directory. In the last case "../skin.png" seen from "models" would reach the
    // existing file.
    const struct {
        std::string name;
        std::string model;
    } cases[] = {
        {"tex/skin.png", "m.mqo"},
        {dir / "skin.png", "m.mqo"},
        {"../skin.png", "models/m.mqo"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        int result = Load(CubeText(c.name), c.model);
        // A refused name is treated as no texture at all: no message and a successful load, unlike
        // a plain name whose file is missing.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        ASSERT_EQ(result, 0) << c.name;
        ASSERT_EQ(model.materials.size(), 1u) << c.name;
        EXPECT_FALSE(model.materials[0]->hasTexture) << c.name;
        EXPECT_EQ(model.materials[0]->textureName, "") << c.name;
    }
}

TEST_F(MQOModelDrawTest, MissingTextureFailsTheLoad) {
    testing::internal::CaptureStdout();
    int result = Load(CubeText("absent.png"));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, -1);
    // Searches for the line instead of comparing the whole output, since further messages may
    // surround it.
    EXPECT_NE(out.find("MQOModel:Texture Error:absent.png\n"), std::string::npos) << out;
    EXPECT_TRUE(model.displayLists.empty());
}

TEST_F(MQOModelDrawTest, FinalizeReleasesAndInitReusesTheModel) {
    ASSERT_TRUE(WritePng(dir / "skin.png", 4, 4, kTexel));
    ASSERT_EQ(Load(CubeText("skin.png")), 0);
    // The names are copied because Finalize empties the vectors that hold them, and they are
    // needed afterwards to ask OpenGL whether the objects still exist.
    GLuint texture = model.materials.at(0)->texture;
    GLuint list = model.displayLists.at(0);
    ASSERT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(glIsList(list));

    model.Finalize();
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(glIsList(list));
    EXPECT_TRUE(model.materials.empty());
    EXPECT_TRUE(model.objects.empty());
    EXPECT_TRUE(model.displayLists.empty());

    // Two objects without materials whose largest coordinates are 2 and 1: the extent is shared by
    // the whole model, so 2 is expected.
    const std::string two =
        "Object \"a\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t2 0 0\n\t\t2 2 0\n\t}\n"
        "\tface 1 {\n\t\t3 V(0 1 2)\n\t}\n}\n"
        "Object \"b\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t1 1 0\n\t}\n"
        "\tface 1 {\n\t\t3 V(0 1 2)\n\t}\n}\n";
    ASSERT_EQ(Load(two, "two.mqo"), 0);
    EXPECT_EQ(model.objects.size(), 2u);
    EXPECT_FLOAT_EQ(model.extent, 2);
    EXPECT_EQ(Feedback([&] { model.Draw(); }).size(), 2u);

    // Loading over a loaded model releases the old lists first.
    std::vector<unsigned> old = model.displayLists;
    ASSERT_EQ(Load(CubeText("skin.png")), 0);
    EXPECT_EQ(model.objects.size(), 1u);
    EXPECT_EQ(model.displayLists.size(), 1u);
    for (unsigned name : old) {
        // OpenGL may hand a freed list name out again, so an old name that still exists is
        // accepted if it is the new list. There are two old names and one new list, so at least
        // one must be gone.
        bool reused = name == model.displayLists[0];
        EXPECT_TRUE(reused || !glIsList(name)) << name;
    }
}

}  // namespace
