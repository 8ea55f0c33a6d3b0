// The parse steps over whole texts, without a window: what each kind of line
// builds, what is dropped, and the ways a load fails.
#include "models/MQOReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

// A three-vertex triangle object; faces are appended by the test.
const std::string kTriangleVertices =
    "Object \"tri\" {\n"
    "\tvertex 3 {\n"
    "\t\t0 0 0\n"
    "\t\t1 0 0\n"
    "\t\t1 1 0\n"
    "\t}\n";

// Runs the reader straight on a string and inspects the records it builds in the model. As Init is
// bypassed, the model's directory stays empty unless a test sets it.
class MQOReaderTest : public ::testing::Test {
protected:
    // Nothing here makes a texture or a display list, so Finalize needs no
    // OpenGL context.
    void TearDown() override { model.Finalize(); }

    // Takes a new reader for every call, so no parse state carries over between calls; the model,
    // however, is the fixture's own and keeps what was read into it.
    int Read(const std::string& text) {
        MQOReader reader(&model);
        return reader.Read(text.data(), text.size());
    }

    // Uses at() on both levels, so a missing object or vertex throws and fails the test instead of
    // reading past the end of a vector.
    std::vector<float> Vertex(size_t object, size_t i) const {
        return model.objects.at(object)->vertices.at(i);
    }

    MQOModel model;
};

TEST_F(MQOReaderTest, FaceLineGivesCountIndicesMaterialAndUVPairs) {
    ASSERT_EQ(Read(kTriangleVertices +
                   "\tface 2 {\n"
                   "\t\t3 V(0 1 2) M(0) UV(0 0 1 0 1 1)\n"
                   "\t\t3 V(2 1 0)\n"
                   "\t}\n"
                   "}\n"
                   "Eof\n"),
              0);
    ASSERT_EQ(model.objects.size(), 1u);
    const _Object& o = *model.objects[0];
    // The counts come from the block headers, while the vectors hold the lines actually read;
    // other tests show that the two can differ.
    EXPECT_EQ(o.vertexCount, 3);
    EXPECT_EQ(o.faceCount, 2);
    ASSERT_EQ(o.vertices.size(), 3u);
    EXPECT_EQ(Vertex(0, 2), (std::vector<float>{1, 1, 0}));
    ASSERT_EQ(o.faces.size(), 2u);
    const _facef& f = *o.faces[0];
    EXPECT_EQ(f.num, 3);
    EXPECT_EQ(f.index[0], 0);
    EXPECT_EQ(f.index[1], 1);
    EXPECT_EQ(f.index[2], 2);
    EXPECT_EQ(f.material, 0);
    // UV values alternate between u and v: "0 0 1 0 1 1" becomes u = 0, 1, 1 and v = 0, 0, 1.
    EXPECT_FLOAT_EQ(f.u[0], 0);
    EXPECT_FLOAT_EQ(f.v[0], 0);
    EXPECT_FLOAT_EQ(f.u[1], 1);
    EXPECT_FLOAT_EQ(f.v[1], 0);
    EXPECT_FLOAT_EQ(f.u[2], 1);
    EXPECT_FLOAT_EQ(f.v[2], 1);
    // The next line starts in the count mode again and keeps the material
    // and coordinates that it does not give.
    const _facef& g = *o.faces[1];
    EXPECT_EQ(g.num, 3);
    EXPECT_EQ(g.index[0], 2);
    EXPECT_EQ(g.index[2], 0);
    EXPECT_EQ(g.material, 0);
    EXPECT_FLOAT_EQ(g.u[2], 1);
}

TEST_F(MQOReaderTest, ObjectAttributesPrecedeTheVertexBlock) {
    // The attributes stand between the opening brace and the vertex block. The unknown keyword is
    // placed in the middle to show that it spoils neither the scale before it nor the rotation
    // after it.
    ASSERT_EQ(Read("Object \"o\" {\n"
                   "\tscale 2 3 4\n"
                   "\tvisible 7 8 9\n"  // unknown: its values are dropped
                   "\trotation 10 20 30\n"
                   "\ttranslation -1 -2.5 3.\n"
                   "\tcolor 0.5 0.6 0.7\n"
                   "\tcolor_type -1.9\n"
                   "\tvertex 1 {\n"
                   "\t\t1 1 1\n"
                   "\t}\n"
                   "}\n"),
              0);
    ASSERT_EQ(model.objects.size(), 1u);
    const _Object& o = *model.objects[0];
    EXPECT_EQ(std::vector<float>(o.scale, o.scale + 3), (std::vector<float>{2, 3, 4}));
    EXPECT_EQ(std::vector<float>(o.rotation, o.rotation + 3), (std::vector<float>{10, 20, 30}));
    // "3." without digits after the point is read as 3, and the minus sign is kept for whole and
    // fractional numbers alike.
    EXPECT_EQ(std::vector<float>(o.translation, o.translation + 3),
              (std::vector<float>{-1, -2.5f, 3}));
    EXPECT_EQ(std::vector<float>(o.color, o.color + 3), (std::vector<float>{0.5f, 0.6f, 0.7f}));
    // The fraction is cut off toward zero: -1.9 gives -1, where rounding down would give -2.
    EXPECT_EQ(o.color_type, -1);
    // None of the values 7 8 9 of the unknown keyword has landed in this field.
    EXPECT_EQ(std::vector<float>(o.spare3, o.spare3 + 3), (std::vector<float>{1, 1, 1}));
}

TEST_F(MQOReaderTest, UnknownWordOrExponentDropsTheRestOfItsBlock) {
    // The number syntax has no exponents, so "5e1" counts as an unknown word. Values are then
    // ignored until the next keyword, which here is "face".
    ASSERT_EQ(Read("Object \"o\" {\n"
                   "\tvertex 4 {\n"
                   "\t\t1 2 3\n"
                   "\t\t4 5e1 6\n"  // 4 is stored, then the word switches values off
                   "\t\t7 8 9\n"
                   "\t\t10 11 12\n"
                   "\t}\n"
                   "\tface 1 {\n"
                   "\t\t3 V(0 1 2) M(0)\n"
                   "\t}\n"
                   "}\n"),
              0);
    ASSERT_EQ(model.objects.size(), 1u);
    // Two vertices although the header announces four: the lines after the word store no value and
    // so add nothing.
    ASSERT_EQ(model.objects[0]->vertices.size(), 2u);
    EXPECT_EQ(Vertex(0, 0), (std::vector<float>{1, 2, 3}));
    // The 4 was stored before the word, and the line end still commits the vertex. Its y and z are
    // those of the line before, because lines share one work record.
    EXPECT_EQ(Vertex(0, 1), (std::vector<float>{4, 2, 3}));
    // The face keyword sets a mode again.
    EXPECT_EQ(model.objects[0]->faces.size(), 1u);
}

TEST_F(MQOReaderTest, MaterialLinesShareTheirWorkRecord) {
    // Five lines give three materials. A line is committed only if it supplied a value, and a name
    // alone does not count as one.
    ASSERT_EQ(Read("Material 4 {\n"
                   "\t\"red\" col(1 0 0 1) dif(0.5) amb(0.25) emi(1) spc(2) power(50)\n"
                   "\t\"named only\"\n"  // no value: no material
                   "\t\"noname\"\n"
                   "\t\"blue\" col(0 0 1 0.5) tex(\"blue.png\")\n"
                   "\t\"dir\" tex(\"tex/blue.png\") col(0 1 0 1)\n"
                   "}\n"),
              0);
    // The lines without values add nothing, so "blue" is material 1.
    ASSERT_EQ(model.materials.size(), 3u);
    const _material& red = *model.materials[0];
    EXPECT_EQ(std::vector<float>(red.col, red.col + 4), (std::vector<float>{1, 0, 0, 1}));
    // Each factor is multiplied into the colour, alpha included: 0.5 times (1, 0, 0, 1) is (0.5,
    // 0, 0, 0.5).
    EXPECT_EQ(std::vector<float>(red.dif, red.dif + 4), (std::vector<float>{0.5f, 0, 0, 0.5f}));
    EXPECT_EQ(std::vector<float>(red.amb, red.amb + 4),
              (std::vector<float>{0.25f, 0, 0, 0.25f}));
    EXPECT_EQ(std::vector<float>(red.emi, red.emi + 4), (std::vector<float>{1, 0, 0, 1}));
    // A factor above 1 is not limited: 2 times the red colour stays 2.
    EXPECT_EQ(std::vector<float>(red.spc, red.spc + 4), (std::vector<float>{2, 0, 0, 2}));
    // The power is stored times 1.8, so 50 becomes 90.
    EXPECT_FLOAT_EQ(red.power, 90);
    EXPECT_EQ(red.textureName, "");

    // Factors given before keep the values of the line before; the texture
    // name is the line's own.
    const _material& blue = *model.materials[1];
    EXPECT_EQ(std::vector<float>(blue.col, blue.col + 4), (std::vector<float>{0, 0, 1, 0.5f}));
    // Inherited as a finished product and not worked out again: with blue's own colour it would be
    // (0, 0, 0.5, 0.25).
    EXPECT_EQ(std::vector<float>(blue.dif, blue.dif + 4), (std::vector<float>{0.5f, 0, 0, 0.5f}));
    EXPECT_EQ(blue.textureName, "blue.png");
    // The missing file does not make Read fail, since the result above was 0; the material keeps
    // the name and has no texture.
    EXPECT_FALSE(blue.hasTexture);  // no such file beside the model

    // A name with a directory part is a word: no texture at all.
    const _material& dir = *model.materials[2];
    EXPECT_EQ(dir.textureName, "");
    EXPECT_FALSE(dir.hasTexture);
    // The colour comes after the refused name on its line and is still read.
    EXPECT_EQ(std::vector<float>(dir.col, dir.col + 4), (std::vector<float>{0, 1, 0, 1}));
}

TEST_F(MQOReaderTest, HeaderIsOptionalAndValuesOutsideBracketsAreDropped) {
    // The same object text is read twice, once bare and once wrapped in a header, a scene chunk
    // and loose numbers, and both must build the same model.
    const std::string body = kTriangleVertices +
                             "\tface 1 {\n"
                             "\t\t3 V(0 1 2)\n"
                             "\t}\n"
                             "}\n";
    // The Scene values sit under keywords that the reader does not know, and "9 8 7" stands after
    // the last brace, outside any chunk. Neither may become a vertex, a material or an object.
    ASSERT_EQ(Read("Metasequoia Document\n"
                   "Format Text Ver 1.0\n"
                   "\n"
                   "Scene {\n"
                   "\tpos 0 0 1500\n"
                   "\tamb 0.25 0.25 0.25\n"
                   "}\n" +
                   body + "9 8 7\nEof\n"),
              0);
    // A second model is needed because the fixture's own already holds the first result.
    MQOModel plain;
    MQOReader reader(&plain);
    ASSERT_EQ(reader.Read(body.data(), body.size()), 0);

    ASSERT_EQ(model.objects.size(), 1u);
    ASSERT_EQ(plain.objects.size(), 1u);
    EXPECT_EQ(model.materials.size(), 0u);
    EXPECT_EQ(model.objects[0]->vertices, plain.objects[0]->vertices);
    ASSERT_EQ(model.objects[0]->faces.size(), 1u);
    EXPECT_EQ(model.objects[0]->faces[0]->index[2], 2);
    // The fixture's TearDown releases just its own model, so this local one is released here.
    plain.Finalize();
}

TEST_F(MQOReaderTest, LineEndsCommitOnceWhateverTheirForm) {
    // Mixes CRLF with bare LF and puts empty lines and lines of blanks after a material, after
    // vertices and after a face, the places where a line end commits a record.
    ASSERT_EQ(Read("Material 1 {\r\n"
                   "\t\"m\" col(1 1 1 1)\r\n\r\n  \r\n\n"
                   "}\r\n"
                   "Object \"o\" {\r\n"
                   "\tvertex 3 {\r\n"
                   "\t\t0 0 0\r\n\r\n"
                   "\t\t1 0 0\n \t \n\n"
                   "\t\t1 1 0\r\n"
                   "\t}\r\n"
                   "\tface 2 {\r\n"
                   "\t\t3 V(0 1 2) M(0)\r\n\r\n"
                   "\t\t3 V(2 1 0) M(0)\r\n"
                   "\t}\r\n"
                   "}\r\n"),
              0);
    // A commit on each line end would add further copies of the material, as the work record still
    // holds its values on the empty lines.
    EXPECT_EQ(model.materials.size(), 1u);
    ASSERT_EQ(model.objects.size(), 1u);
    EXPECT_EQ(model.objects[0]->vertices.size(), 3u);
    EXPECT_EQ(model.objects[0]->faces.size(), 2u);
}

TEST_F(MQOReaderTest, FaceBlockWithoutVertexBlockGoesToTheObjectBefore) {
    // The first object is closed before the second chunk starts. It is the vertex block that adds
    // an object to the model, so "second" never becomes one, and its faces go to the last object
    // added.
    ASSERT_EQ(Read(kTriangleVertices + "}\n" +
                   "Object \"second\" {\n"
                   "\tface 1 {\n"
                   "\t\t3 V(0 1 2)\n"
                   "\t}\n"
                   "}\n"),
              0);
    ASSERT_EQ(model.objects.size(), 1u);
    EXPECT_EQ(model.objects[0]->faces.size(), 1u);
    // The count comes from the header in the second chunk, so it follows the faces to the earlier
    // object.
    EXPECT_EQ(model.objects[0]->faceCount, 1);
}

// Names as the modeller saves them: any punctuation, Shift-JIS (whose
// second bytes may be those of "{" and "}") or UTF-8. The name is dropped,
// but the chunk it opens keeps every value, and so does the chunk after it.
TEST_F(MQOReaderTest, AnyQuotedNameKeepsItsChunk) {
    // The byte 0x7b is "{" and 0x7d is "}". Taken as brackets, they would upset the nesting, and
    // the load would fail or lose values.
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"colon", "body:wing"},
        {"blanks", "left arm\t2"},
        {"hash", "#1"},
        {"slashes", "a/b\\c"},
        {"empty", ""},
        {"Shift-JIS opening brace byte", "\x83\x7b"},
        {"Shift-JIS closing brace byte", "\x83\x7d"},
        {"Shift-JIS parentheses and brace bytes", "\x83\x7d(\x83\x7b"},
        {"UTF-8", "\xe8\x83\xb4\xe4\xbd\x93"},
    };
    for (const auto& c : cases) {
        // The same quoted name opens the object and stands first on the material line, so both
        // places are tested with each name.
        const std::string q = "\"" + c.name + "\"";
        const std::string text = "Material 2 {\n"
                                 "\t" + q + " col(0.5 0.25 1 1) dif(0.5) power(50)\n"
                                 "\t\"plain\" col(1 1 1 1)\n"
                                 "}\n"
                                 "Object " + q + " {\n"
                                 "\tscale 2 2 2\n"
                                 "\tvertex 3 {\n"
                                 "\t\t0 0 0\n"
                                 "\t\t1 0 0\n"
                                 "\t\t1 1 0\n"
                                 "\t}\n"
                                 "\tface 1 {\n"
                                 "\t\t3 V(0 1 2) M(1)\n"
                                 "\t}\n"
                                 "}\n" +
                                 kTriangleVertices + "}\nEof\n";
        // Every case starts with an empty model and a new reader, so one case cannot affect the
        // counts of the next.
        MQOModel m;
        MQOReader reader(&m);
        // Bracket errors are printed to stdout, so an empty capture shows that no byte of the name
        // was taken for a bracket.
        testing::internal::CaptureStdout();
        int result = reader.Read(text.data(), text.size());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
        EXPECT_EQ(result, 0) << c.what;
        ASSERT_EQ(m.materials.size(), 2u) << c.what;
        const _material& first = *m.materials[0];
        EXPECT_EQ(std::vector<float>(first.col, first.col + 4),
                  (std::vector<float>{0.5f, 0.25f, 1, 1}))
            << c.what;
        // The blue part of the colour, 1, times the factor 0.5; the factor after the name was
        // therefore read.
        EXPECT_FLOAT_EQ(first.dif[2], 0.5f) << c.what;
        EXPECT_FLOAT_EQ(first.power, 90) << c.what;
        ASSERT_EQ(m.objects.size(), 2u) << c.what;
        const _Object& named = *m.objects[0];
        EXPECT_EQ(std::vector<float>(named.scale, named.scale + 3), (std::vector<float>{2, 2, 2}))
            << c.what;
        ASSERT_EQ(named.vertices.size(), 3u) << c.what;
        EXPECT_EQ(named.vertices[2], (std::vector<float>{1, 1, 0})) << c.what;
        ASSERT_EQ(named.faces.size(), 1u) << c.what;
        // Material 1 is the "plain" line, so both material lines were committed, in order.
        EXPECT_EQ(named.faces[0]->material, 1) << c.what;
        // The object after the named one is whole as well, which shows that the named chunk was
        // closed at its own brace.
        EXPECT_EQ(m.objects[1]->vertices.size(), 3u) << c.what;
        m.Finalize();
    }
}

// A texture is looked for beside the model only: a name that reaches
// elsewhere leaves the material without one, whatever else it holds.
TEST_F(MQOReaderTest, TextureNamesStayBesideTheModel) {
    // Stays empty throughout, so no accepted name can find a file and no OpenGL context is needed.
    murlo_test::TempDir dir;
    // The name as written in the file, and the name that the material should hold. An empty second
    // string means that the name is refused. Two dots are refused as a whole name but accepted
    // inside one, as in "a..png".
    const struct {
        std::string name;
        std::string kept;
    } cases[] = {
        {"skin 2.png", "skin 2.png"},
        {"\x83\x7b\x83\x7d.png", "\x83\x7b\x83\x7d.png"},  // Shift-JIS
        {"\xe8\x83\xb4.png", "\xe8\x83\xb4.png"},
        {"#1 (x)~.png", "#1 (x)~.png"},
        {"a..png", "a..png"},
        {"tex/skin.png", ""},
        {"../skin.png", ""},
        {"..", ""},
        {"tex\\skin.png", ""},
        // The byte of a backslash reads as a directory part even as the
        // second byte of a Shift-JIS character.
        {"\x83\x5c.png", ""},
        {"C:skin.png", ""},
        {"skin.png:alt", ""},
        {std::string("skin.png\0.x", 11), ""},  // would open "skin.png"
    };
    // The name is joined to the text as a std::string, so the zero byte in the last case reaches
    // the reader; a C string would end at it.
    for (const auto& c : cases) {
        const std::string text = "Material 1 {\n"
                                 "\t\"m\" col(1 1 1 1) tex(\"" + c.name + "\")\n"
                                 "}\n";
        // Set by hand because Read is called directly; Init would take the directory from the
        // model's path.
        model.directory = dir.path();  // empty
        MQOReader reader(&model);
        // A refused name is not an error: the load succeeds and the material is still added.
        ASSERT_EQ(reader.Read(text.data(), text.size()), 0) << c.name;
        ASSERT_EQ(model.materials.size(), 1u) << c.name;
        EXPECT_EQ(model.materials[0]->textureName, c.kept) << c.name;
        EXPECT_FALSE(model.materials[0]->hasTexture) << c.name;  // nothing lies beside it
        // Empties the model, so that the next case again finds exactly one material.
        model.Finalize();
    }
}

// Fixtures for the mends: outside input that would write or read out of
// bounds. Each must load without a sanitizer report.
TEST_F(MQOReaderTest, ExtraValuesOfAKeywordAreIgnored) {
    // Every list of values runs well past the size of its field. The surplus must be dropped, and
    // the next keyword or line must start again at its first element.
    ASSERT_EQ(Read("Material 1 {\n"
                   "\t\"m\" col(0.1 0.2 0.3 0.4 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9)\n"
                   "}\n"
                   "Object \"o\" {\n"
                   "\tscale 1 2 3 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9\n"
                   "\trotation 4 5 6 9 9 9 9 9 9 9 9 9 9 9 9 9\n"
                   "\ttranslation 7 8 9 9 9 9 9 9 9 9 9 9 9 9 9\n"
                   "\tcolor 0 0 1 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9\n"
                   "\tvertex 3 {\n"
                   "\t\t0 0 0 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9\n"
                   "\t\t1 0 0\n"
                   "\t\t1 1 0\n"
                   "\t}\n"
                   "\tface 1 {\n"
                   "\t\t3 V(0 1 2 2 9 9 9 9 9 9 9 9 9 9 9 9) "
                   "UV(1 2 3 4 5 6 7 8 9 9 9 9 9 9 9 9 9 9)\n"
                   "\t}\n"
                   "}\n"),
              0);
    ASSERT_EQ(model.materials.size(), 1u);
    const _material& m = *model.materials[0];
    // The first four values are kept and the 9s are gone, so later values do not overwrite earlier
    // ones either.
    EXPECT_EQ(std::vector<float>(m.col, m.col + 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_FLOAT_EQ(m.dif[0], 0);  // nothing spilled into the next field
    ASSERT_EQ(model.objects.size(), 1u);
    const _Object& o = *model.objects[0];
    EXPECT_EQ(std::vector<float>(o.scale, o.scale + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<float>(o.rotation, o.rotation + 3), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(std::vector<float>(o.translation, o.translation + 3),
              (std::vector<float>{7, 8, 9}));
    EXPECT_EQ(std::vector<float>(o.color, o.color + 3), (std::vector<float>{0, 0, 1}));
    // Three coordinates are stored, and the surplus on the line does not start another vertex.
    EXPECT_EQ(Vertex(0, 0), (std::vector<float>{0, 0, 0}));
    ASSERT_EQ(o.faces.size(), 1u);
    const _facef& f = *o.faces[0];
    // A face has room for four indices. The fourth is stored even though the face count is 3.
    EXPECT_EQ(std::vector<int>(f.index, f.index + 4), (std::vector<int>{0, 1, 2, 2}));
    // Eight values fill the four pairs: the odd places go to u and the even places to v, and
    // everything from the ninth on is dropped.
    EXPECT_EQ(std::vector<float>(f.u, f.u + 4), (std::vector<float>{1, 3, 5, 7}));
    EXPECT_EQ(std::vector<float>(f.v, f.v + 4), (std::vector<float>{2, 4, 6, 8}));
    // The line gives no M, and none of the surplus indices or coordinates has reached the
    // material.
    EXPECT_EQ(f.material, 0);
}

TEST_F(MQOReaderTest, FacesBeforeAnyObjectAreDropped) {
    // "early" has no vertex block and so adds no object. Unlike a later chunk without vertices, it
    // has no earlier object that could take its faces.
    ASSERT_EQ(Read("Object \"early\" {\n"
                   "\tface 2 {\n"
                   "\t\t3 V(0 1 2)\n"
                   "\t\t4 V(0 1 2 3)\n"
                   "\t}\n"
                   "}\n" +
                   kTriangleVertices + "}\n"),
              0);
    ASSERT_EQ(model.objects.size(), 1u);
    // The dropped faces are not held back for the object that follows.
    EXPECT_EQ(model.objects[0]->faces.size(), 0u);
    // The announced count of 2 is dropped along with the faces.
    EXPECT_EQ(model.objects[0]->faceCount, 0);
}

TEST_F(MQOReaderTest, HugeNumbersStayWithinTheirFields) {
    // Sixty digits exceed the range of int and also that of float, which ends near 3.4e38.
    const std::string huge(60, '9');
    ASSERT_EQ(Read(kTriangleVertices + "\tcolor_type " + huge + "\n" + "\tface " + huge +
                   " {\n"
                   "\t\t" + huge + " V(-" + huge + " 1 2) M(" + huge + ")\n"
                   "\t}\n"
                   "}\n"),
              0);
    const _Object& o = *model.objects.at(0);
    // The count is held at the largest int. It is just the announced number; the single face line
    // below still gives one face.
    EXPECT_EQ(o.faceCount, 2147483647);
    ASSERT_EQ(o.faces.size(), 1u);
    EXPECT_EQ(o.faces[0]->num, 2147483647);
    // The smallest int, written as a difference because 2147483648 does not fit an int before the
    // minus sign is applied.
    EXPECT_EQ(o.faces[0]->index[0], -2147483647 - 1);
    EXPECT_EQ(o.faces[0]->material, 2147483647);
}

TEST(MQOReader, NoStateOfOneLoadReachesTheNext) {
    // The broken file leaves an object chunk, a face block and a parenthesis
    // open, in the middle of a face line.
    const std::string broken = kTriangleVertices +
                               "\tface 1 {\n"
                               "\t\t3 V(0 1 2) M(3) UV(0.5 0.5 }\n";
    // The face line gives neither M nor UV, so a material of 3 or a coordinate of 0.5 left over
    // from the broken file would show in the face read from this one.
    const std::string good =
        "Material 1 {\n"
        "\t\"m\" col(1 1 1 1)\n"
        "}\n"
        "Object \"o\" {\n"
        "\tvertex 1 {\n"
        "\t\t4 5 6\n"
        "\t}\n"
        "\tface 1 {\n"
        "\t\t3 V(0 0 0)\n"
        "\t}\n"
        "}\n";
    MQOModel first, second;
    // One reader serves both loads on purpose; a new reader for the second would hide any state
    // that it carries over.
    MQOReader reader(&first);
    testing::internal::CaptureStdout();
    // Fails because "}" arrives while the "(" of UV is the innermost open bracket. The message is
    // captured just to keep it out of the test output; another test checks its wording.
    EXPECT_EQ(reader.Read(broken.data(), broken.size()), -1);
    testing::internal::GetCapturedStdout();
    // Points the reader at a second model, so what is found there can come from the second text or
    // the reader's own state, but not from the first model.
    reader.model = &second;
    ASSERT_EQ(reader.Read(good.data(), good.size()), 0);
    // If the brackets left open by the broken text still counted, this chunk would not be read at
    // the top level.
    EXPECT_EQ(second.materials.size(), 1u);
    ASSERT_EQ(second.objects.size(), 1u);
    ASSERT_EQ(second.objects[0]->faces.size(), 1u);
    const _facef& f = *second.objects[0]->faces[0];
    EXPECT_EQ(f.material, 0);
    EXPECT_FLOAT_EQ(f.u[0], 0);
    // The vertex block is read afresh as well, with no coordinate left from the triangle.
    EXPECT_EQ(second.objects[0]->vertices[0], (std::vector<float>{4, 5, 6}));
    first.Finalize();
    second.Finalize();
}

// A whole file given to Init, with the expected result and output. For a case that loads, the
// message is empty and no output at all is expected.
struct FailureCase {
    const char* what;
    // Held as a std::string, so it can be written to the file as it is.
    std::string text;
    int result;
    std::string message;  // before the load error line, if the load fails
};

// Goes through Init and a real file, because the closing error line with the path comes from there
// and not from the bracket checks.
TEST(MQOReader, LoadFailuresAndTheirMessages) {
    murlo_test::TempDir dir;
    const std::string path = dir / "m.mqo";
    // The nesting limit covers braces and parentheses together: five of each make ten and load,
    // while a sixth parenthesis makes eleven and fails without a message of its own. A bracket
    // that closes the wrong kind is an error, but one left open at the end is not. Of the
    // versions, 2.0 is refused, and a number with two digits before the point is not taken for a
    // version.
    const FailureCase cases[] = {
        {"compressed format", "Metasequoia Document\nFormat Compress\n", -1, ""},
        {"version 2", "Format Text Ver 2.0\n", -1, "LoadMQO:unsupported version\n"},
        {"version 1.0 with a second digit", "Format Text Ver 1.05\n", 0, ""},
        {"version 1, then a blank", "Ver 1 2\n", 0, ""},
        {"two-digit major version is no version", "Ver 10.0\n", 0, ""},
        {"brace closing a parenthesis", "Object \"o\" {\n\tV(0 }\n", -1,
         "LoadMQO:cannot find \"{\" :( \n"},
        {"parenthesis closing a brace", "Scene {\n)\n", -1, "LoadMQO:cannot find \"(\" :{ \n"},
        {"brace with none open", "}\n", -1, "LoadMQO:cannot find \"{\" :? \n"},
        {"parenthesis with none open", "Scene ( ) )\n", -1, "LoadMQO:cannot find \"(\" :? \n"},
        {"ten brackets open", "{{{{{((((( ))))) }}}}}\n", 0, ""},
        {"eleven brackets open", "{{{{{(((((( ))))) }}}}}}\n", -1, ""},
        {"brackets left open at the end", "Scene {\n\t(\n", 0, ""},
        {"nothing read after Eof", "Eof\n}\n", 0, ""},
    };
    for (const FailureCase& c : cases) {
        // The same file is overwritten for each case, so the path in the expected message stays
        // the same.
        ASSERT_TRUE(murlo_test::WriteFile(path, c.text));
        // A new model per case, so a failed load leaves nothing behind for the next one.
        MQOModel model;
        testing::internal::CaptureStdout();
        int result = model.Init(path.c_str());
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(out, "") << c.what;
        } else {
            // The specific message comes first, if there is one, followed by the general load
            // error with the path exactly as it was passed to Init.
            EXPECT_EQ(out, c.message + "LoadMQO:LoadError:" + path + "\n") << c.what;
        }
        model.Finalize();
    }

    MQOModel model;
    // Not created, so the open itself fails. That has its own message, and the general load error
    // line does not follow it.
    const std::string missing = dir / "missing.mqo";
    testing::internal::CaptureStdout();
    EXPECT_EQ(model.Init(missing.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "LoadMQO:File Open Error:" + missing + "\n");
}

}  // namespace
