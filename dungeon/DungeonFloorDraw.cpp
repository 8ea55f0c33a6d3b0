// The floor's OpenGL side: textures by depth, materials, the five display
// lists and the drawing of the visible cells. Needs a current context.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

#include "dungeon/DungeonConst.h"
#include "dungeon/DungeonFloor.h"
#include "shell/MurloCommon.h"
#include "shell/PlainDrawing.h"
#include "shell/PngImage.h"

using namespace DungeonConst;

namespace {

struct TextureSet {
    const char* wall;
    const char* floor;
    const char* door;
};

const TextureSet kSets[5] = {
    {"img/walls/rock.png", "img/walls/rock-floor.png", "img/walls/door-one.png"},
    {"img/walls/clay.png", "img/walls/clay-floor.png", "img/walls/door-two.png"},
    {"img/walls/lime.png", "img/walls/lime-floor.png", "img/walls/door-two.png"},
    {"img/walls/copper.png", "img/walls/copper-floor.png", "img/walls/door-two.png"},
    {"img/walls/melpaims.png", "img/walls/melpaims-floor.png", "img/walls/door-two.png"},
};

void Quad(const float v[4][3], const float t[4][2]) {
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(t[i][0], t[i][1]);
        glVertex3f(v[i][0], v[i][1], v[i][2]);
    }
    glEnd();
}

const float kWallQuad[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
const float kWallTex[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
const float kDoorQuad[4][3] = {
    {DoorPos, -1, 0.01f}, {DoorPos + DoorSize, -1, 0.01f}, {DoorPos + DoorSize, 0.5f, 0.01f},
    {DoorPos, 0.5f, 0.01f}};
const float kDoorTex[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
const float kDoorMirrorTex[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
const float kDoorOffsetFactor = -1.0f;
const float kDoorOffsetUnits = -1.0f;

void CallRotated(GLuint list, float angle, float x, float y, float z) {
    glPushMatrix();
    glRotatef(angle, x, y, z);
    glCallList(list);
    glPopMatrix();
}

}  // namespace

int DungeonFloor::Init(float /*viewAngle*/) {
    if (initialized) Finalize();
    // Set now, so that a Finalize after a failure below releases what exists.
    initialized = 1;

    glGenTextures(4, textures);
    LoadTexture(1);  // a missing image leaves its texture empty; the floor still works

    wallList = glGenLists(1);
    floorList = glGenLists(1);
    doorList = glGenLists(1);
    doorMirrorList = glGenLists(1);
    stairList = glGenLists(1);
    if (!wallList && !floorList && !doorList && !doorMirrorList && !stairList) {
        printf("create DisplayList error\n");
        return MURLO_COMMON::GLOBAL_ERROR;
    }
    CompileLists();
    return AllocateGrids();
}

void DungeonFloor::CompileLists() {
    glNewList(wallList, GL_COMPILE);
    glTranslatef(0.0f, 0.0f, -1.0f);
    glNormal3f(0.0f, 0.0f, 1.0f);
    Quad(kWallQuad, kWallTex);
    glEndList();

    glNewList(floorList, GL_COMPILE);
    {
        glTranslatef(0.0f, -1.0f, 0.0f);
        glNormal3f(0.0f, 1.0f, 0.0f);
        const float v[4][3] = {{-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};
        const float t[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
        Quad(v, t);
    }
    glEndList();

    // Treads down toward -z across the stair cell and the cell beyond it, then
    // the shaft's ceilings and side walls on two levels and the end wall.
    glNewList(stairList, GL_COMPILE);
    glTranslatef(0.0f, -1.0f, 0.0f);
    glNormal3f(0.0f, 1.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glBegin(GL_QUADS);
    for (int i = 0; i < 20; ++i) {
        float a = 0.1f * static_cast<float>(i);
        float b = 0.1f * static_cast<float>(i + 1);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(-1.0f, -a, 1.0f - 2.0f * a);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(1.0f, -a, 1.0f - 2.0f * a);
        glTexCoord2f(1.0f, b);
        glVertex3f(1.0f, -a, 1.0f - 2.0f * b);
        glTexCoord2f(0.0f, b);
        glVertex3f(-1.0f, -a, 1.0f - 2.0f * b);
    }
    glEnd();
    glTranslatef(0.0f, 1.0f, 0.0f);
    CallRotated(floorList, 180.0f, 0.0f, 0.0f, 1.0f);
    CallRotated(wallList, 90.0f, 0.0f, 1.0f, 0.0f);
    CallRotated(wallList, 270.0f, 0.0f, 1.0f, 0.0f);
    glTranslatef(0.0f, -2.0f, 0.0f);
    CallRotated(wallList, 90.0f, 0.0f, 1.0f, 0.0f);
    CallRotated(wallList, 270.0f, 0.0f, 1.0f, 0.0f);
    glTranslatef(0.0f, 2.0f, -2.0f);
    CallRotated(floorList, 180.0f, 0.0f, 0.0f, 1.0f);
    CallRotated(wallList, 0.0f, 0.0f, 1.0f, 0.0f);
    CallRotated(wallList, 90.0f, 0.0f, 1.0f, 0.0f);
    CallRotated(wallList, 270.0f, 0.0f, 1.0f, 0.0f);
    glTranslatef(0.0f, -2.0f, 0.0f);
    CallRotated(wallList, 90.0f, 0.0f, 1.0f, 0.0f);
    CallRotated(wallList, 270.0f, 0.0f, 1.0f, 0.0f);
    glEndList();

    // Both faces of a door show its image the same way round in the world, so
    // the far side of a door uses the mirrored image.
    const GLuint doors[2] = {doorList, doorMirrorList};
    for (int k = 0; k < 2; ++k) {
        glNewList(doors[k], GL_COMPILE);
        glTranslatef(0.0f, 0.0f, -1.0f);
        glNormal3f(0.0f, 0.0f, 1.0f);
        SetMaterial(1);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        Quad(kWallQuad, kWallTex);
        SetMaterial(4);
        glBindTexture(GL_TEXTURE_2D, textures[2]);
        // The door stands only 0.02 in front of its wall: with a 16-bit depth
        // buffer the two share their depth values from about 14 units on, and
        // at an angle the wall cuts through the door in stripes. Pulling the
        // door's depth toward the eye by the polygon's slope and one depth
        // step more lets it win at every distance the view reaches.
        glPushAttrib(GL_POLYGON_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(kDoorOffsetFactor, kDoorOffsetUnits);
        Quad(kDoorQuad, k == 0 ? kDoorTex : kDoorMirrorTex);
        glPopAttrib();
        glEndList();
    }
}

int DungeonFloor::LoadTexture(int set) {
    const TextureSet& paths = kSets[(set >= 2 && set <= 5) ? set - 1 : 0];
    const char* files[3] = {paths.wall, paths.floor, paths.door};
    opaqueSet = false;
    bool opaque = true;
    for (int i = 0; i < 3; ++i) {
        unsigned char* data = nullptr;
        unsigned width = 0, height = 0, rowbytes = 0;
        // The texture is built from width x height x 4 bytes; an image that
        // came back in any other layout would be read past its end.
        bool ok = LoadPNG(files[i], &data, &width, &height, &rowbytes) == 0;
        if (ok && rowbytes != width * 4) {
            delete[] data;
            ok = false;
        }
        if (!ok) {
            printf("dungeon:%s load error\n", files[i]);
            return MURLO_COMMON::GLOBAL_ERROR;
        }
        for (unsigned p = 0; p < width * height && opaque; ++p) opaque = data[4 * p + 3] == 255;
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, static_cast<GLint>(width),
                          static_cast<GLint>(height), GL_RGBA, GL_UNSIGNED_BYTE, data);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        delete[] data;
        if (i > 0) glBindTexture(GL_TEXTURE_2D, 0);
    }
    opaqueSet = opaque;
    return 0;
}

void DungeonFloor::SetMaterial(int material) {
    static const GLfloat kDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    static const GLfloat kAmbient[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    static const GLfloat kDoorDiffuse[4] = {0.5f, 0.3f, 0.1f, 1.0f};
    static const GLfloat kDoorAmbient[4] = {0.5f, 0.4f, 0.4f, 1.0f};
    static const GLfloat kSpecular[4] = {0.01f, 0.01f, 0.01f, 1.0f};
    static const GLfloat kEmission[4] = {0.1f, 0.1f, 0.1f, 1.0f};

    GLuint texture = 0;
    if (material == 1 || material == 3) texture = textures[0];
    else if (material == 2) texture = textures[1];
    const bool door = material == 4;

    glBindTexture(GL_TEXTURE_2D, texture);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, door ? kDoorDiffuse : kDiffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, kSpecular);
    glMaterialfv(GL_FRONT, GL_AMBIENT, door ? kDoorAmbient : kAmbient);
    glMaterialfv(GL_FRONT, GL_EMISSION, kEmission);
    glMaterialf(GL_FRONT, GL_SHININESS, 30.0f);
}

void DungeonFloor::DrawMap() {
    const float h = static_cast<float>(halfCell);
    // With every texel opaque and every material's alpha 1, the alpha test
    // drops nothing of the floor; off, it lets the renderer test the depth
    // before shading, so the hidden faces cost less. The same picture.
    const bool plain = PlainDrawing();
    const bool dropAlphaTest = !plain && opaqueSet && glIsEnabled(GL_ALPHA_TEST);
    if (dropAlphaTest) glDisable(GL_ALPHA_TEST);
    // Materials 1 and 3 are the same state; a material is set only when the
    // one in force differs, so the renderer sees fewer state changes.
    int current = -1;
    auto use = [&](int material) {
        const int state = material == 3 ? 1 : material;
        if (state == current && !plain) return;
        SetMaterial(material);
        current = state;
    };
    glColor3f(1.0f, 1.0f, 1.0f);
    glPushMatrix();
    glScalef(h, h, h);
    for (int row = 0; row < rows; ++row) {
        glPushMatrix();
        glTranslatef(static_cast<float>(row * halfCell), 0.0f, 0.0f);
        for (int col = 0; col < cols; ++col) {
            const int v = visible[row * cols + col];
            if (v & FLOOR_NONE) continue;
            glPushMatrix();
            glTranslatef(0.0f, 0.0f, static_cast<float>(-halfCell * col));
            if (v & FLOOR_STEP) {
                // The stair list descends toward -z: turn it to the stair's direction.
                const int dir = v & ~FLOOR_STEP;
                float angle = 0.0f;
                if (dir == WALL_COL_MINUS) angle = 180.0f;
                else if (dir == WALL_ROW_PLUS) angle = 270.0f;
                else if (dir == WALL_ROW_MINUS) angle = 90.0f;
                glRotatef(angle, 0.0f, 1.0f, 0.0f);
                use(1);
                glCallList(stairList);  // binds the wall texture of material 1 again
            } else {
                glPushMatrix();
                use(2);
                glCallList(floorList);
                glPopMatrix();
                glPushMatrix();
                glRotatef(180.0f, 0.0f, 0.0f, 1.0f);
                use(3);
                glCallList(floorList);
                glPopMatrix();
                // Each side in turn on the -z side of a quarter turn more.
                struct Side {
                    int wall, door;
                    GLuint doorList;
                };
                const Side sides[4] = {{WALL_COL_PLUS, DOOR_COL_PLUS, doorList},
                                       {WALL_ROW_MINUS, DOOR_ROW_MINUS, doorList},
                                       {WALL_COL_MINUS, DOOR_COL_MINUS, doorMirrorList},
                                       {WALL_ROW_PLUS, DOOR_ROW_PLUS, doorMirrorList}};
                for (int i = 0; i < 4; ++i) {
                    if (i > 0) glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
                    if (!(v & sides[i].wall)) continue;
                    glPushMatrix();
                    if (v & sides[i].door) {
                        glCallList(sides[i].doorList);
                        current = 4;  // the door's list leaves its own material in force
                    } else {
                        use(1);
                        glCallList(wallList);
                    }
                    glPopMatrix();
                }
            }
            glPopMatrix();
        }
        glPopMatrix();
    }
    glPopMatrix();
    if (dropAlphaTest) glEnable(GL_ALPHA_TEST);
}

void DungeonFloor::Finalize() {
    if (!initialized) return;
    glDeleteLists(wallList, 1);
    glDeleteLists(floorList, 1);
    glDeleteLists(doorMirrorList, 1);
    glDeleteLists(doorList, 1);
    glDeleteLists(stairList, 1);
    glDeleteTextures(4, textures);
    for (GLuint& t : textures) t = 0;
    wallList = floorList = doorList = doorMirrorList = stairList = 0;
    ReleaseGrids();
    initialized = 0;
}
