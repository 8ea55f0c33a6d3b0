/*
 * Builds a drawable model from an MQO text: Init reads the file, a reader fills the materials and
 * objects through the Add and Set operations, and SetDisplayList turns each object into an OpenGL
 * list. Vertices and faces go to the object added last, so their object must come first. Drawing
 * then needs just the lists and the extent, the one measure that scales all objects alike. The
 * model owns its parts by raw pointer and releases them in Finalize, not in its destructor.
 * Texture loading, compiling, drawing and releasing need a current OpenGL context.
 */
#include "models/MQOModel.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "models/MQOReader.h"
#include "shell/PngImage.h"

namespace {

// OpenGL accepts shininess in 0..128 only; a file power above about 71 would
// ask for more.
float Shininess(float power) {
    // The negated test also turns a NaN into 0, since every comparison with NaN is false.
    if (!(power > 0)) return 0;
    return power > 128 ? 128 : power;
}

// The vertices a face lists (at most four), or 0 when one of them is not a
// vertex of the object: such a face is neither drawn nor measured.
int ListedVertices(const _facef& f, size_t vertexCount) {
    // The index array has four entries, so a num of 6 checks four of them and a negative num
    // checks none.
    int listed = f.num < 0 ? 0 : (f.num > 4 ? 4 : f.num);
    for (int k = 0; k < listed; ++k) {
        // Minus one makes the caller skip the face; 0 stays the valid count of a face that lists
        // nothing.
        if (f.index[k] < 0 || static_cast<size_t>(f.index[k]) >= vertexCount) return -1;
    }
    return listed;
}

}  // namespace

_Object::_Object()
    : color{0, 0, 0},
      color_type(0),
      translation{0, 0, 0},
      rotation{0, 0, 0},
      scale{1, 1, 1},
      spare1{0, 0, 0},
      spare2{0, 0, 0},
      spare3{1, 1, 1},
      vertexCount(0),
      faceCount(0) {}

_Object::~_Object() {}

MQOModel::MQOModel() : extent(0) {}

// Frees nothing: Finalize has to run first, or the materials, objects, textures and lists stay
// allocated.
MQOModel::~MQOModel() {}

int MQOModel::Init(const char* path) {
    // A failed load can leave materials and objects behind, and they are cleared here before the
    // next one. The lists need no test of their own, because each was compiled from an object.
    if (!materials.empty() || !objects.empty()) Finalize();

    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file) {
        printf("LoadMQO:File Open Error:%s\n", path);
        return -1;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();

    std::string p(path);
    size_t slash = p.find_last_of("/\\");
    // "data/a.mqo" gives "data", and a bare "a.mqo" gives an empty directory.
    directory = slash == std::string::npos ? std::string() : p.substr(0, slash);

    MQOReader reader(this);
    if (reader.Read(text.data(), text.size()) != 0) {
        printf("LoadMQO:LoadError:%s\n", path);
        return -1;
    }
    return SetDisplayList() == 0 ? 0 : -1;
}

std::string MQOModel::TexturePath(const std::string& name) const {
    // "%s/%s" with an empty directory would look in the file system's root
    // for a model given by its bare name: its textures lie in the working
    // directory instead.
    if (directory.empty()) return name;
    return directory + "/" + name;
}

// The copy starts without a texture whatever m says, and hasTexture turns true once the PNG is
// loaded and uploaded. A failed load keeps the name, and a name without a texture is what
// SetDisplayList later reports as an error.
void MQOModel::AddMaterial(_material* m) {
    _material* mat = new _material;
    for (int i = 0; i < 4; ++i) {
        mat->col[i] = m->col[i];
        mat->dif[i] = m->dif[i];
        mat->amb[i] = m->amb[i];
        mat->emi[i] = m->emi[i];
        mat->spc[i] = m->spc[i];
    }
    mat->power = m->power;
    mat->texture = 0;
    mat->hasTexture = false;
    mat->textureName = m->textureName;

    if (!mat->textureName.empty()) {
        unsigned char* pixels = nullptr;
        unsigned width = 0, height = 0, rowbytes = 0;
        if (LoadPNG(TexturePath(mat->textureName).c_str(), &pixels, &width, &height, &rowbytes) ==
            0) {
            GLuint name = 0;
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                              pixels);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glBindTexture(GL_TEXTURE_2D, 0);
            mat->texture = name;
            mat->hasTexture = true;
        }
        // OpenGL holds its own copy of the image by now, and deleting does no harm if pixels is
        // still null.
        delete[] pixels;
    }
    materials.push_back(mat);
}

// Takes over the colour and placement only; vertices and faces arrive later through AddVertex and
// AddFace.
void MQOModel::AddObject(_Object* o) {
    _Object* obj = new _Object;
    for (int i = 0; i < 3; ++i) {
        obj->color[i] = o->color[i];
        obj->translation[i] = o->translation[i];
        obj->rotation[i] = o->rotation[i];
        obj->scale[i] = o->scale[i];
    }
    obj->color_type = o->color_type;
    objects.push_back(obj);
}

void MQOModel::SetVertex(int count) {
    if (!objects.empty()) objects.back()->vertexCount = count;
}

void MQOModel::SetFace(int count) {
    if (!objects.empty()) objects.back()->faceCount = count;
}

void MQOModel::AddVertex(float* p) {
    if (!objects.empty()) objects.back()->vertices.push_back({p[0], p[1], p[2]});
}

void MQOModel::AddFace(_facef* f) {
    // A copy is stored because the reader fills the same record again for the next face.
    if (!objects.empty()) objects.back()->faces.push_back(new _facef(*f));
}

int MQOModel::SetDisplayList() {
    // Checked before any list is made, so a missing texture fails the load with no lists compiled.
    for (const _material* m : materials) {
        if (!m->hasTexture && !m->textureName.empty()) {
            printf("MQOModel:Texture Error:%s\n", m->textureName.c_str());
            return -1;
        }
    }

    extent = 0;
    for (const _Object* obj : objects) {
        GLuint list = glGenLists(1);
        if (list == 0) {
            printf("MQOModel:create DisplayList error\n");
            return -1;
        }
        glNewList(list, GL_COMPILE);
        // OpenGL applies these to a vertex in reverse: rotation about z, y and x, then the scale,
        // then the translation. They are recorded in the list and change the current matrix at
        // each call, which DrawObj undoes.
        glTranslatef(obj->translation[0], obj->translation[1], obj->translation[2]);
        glScalef(obj->scale[0], obj->scale[1], obj->scale[2]);
        glRotatef(obj->rotation[0], 1, 0, 0);
        glRotatef(obj->rotation[1], 0, 1, 0);
        glRotatef(obj->rotation[2], 0, 0, 1);

        for (const _facef* f : obj->faces) {
            int listed = ListedVertices(*f, obj->vertices.size());
            if (listed < 0) continue;

            if (f->material >= 0 && static_cast<size_t>(f->material) < materials.size()) {
                const _material* m = materials[f->material];
                glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m->dif);
                glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m->spc);
                glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m->amb);
                glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m->emi);
                glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, Shininess(m->power));
                glBindTexture(GL_TEXTURE_2D, m->hasTexture ? m->texture : 0);
            } else {
                // Without this the face would show the texture bound for the face before it.
                glBindTexture(GL_TEXTURE_2D, 0);
            }

            if (f->num != 3 && f->num != 4) {
                // Not drawn, but what it lists still sets the model's size.
                for (int k = 0; k < listed; ++k) {
                    // A num of 2 measures two vertices, and a num of 6 the first four.
                    for (float c : obj->vertices[f->index[k]]) {
                        if (std::fabs(c) > extent) extent = std::fabs(c);
                    }
                }
                continue;
            }

            // The first three vertices give the normal for the whole face, a quad included. With
            // (0,0,0), (1,0,0) and (0,1,0), a is (1,0,0), b is (0,1,0) and n becomes (0,0,1); the
            // opposite vertex order would flip it.
            const std::vector<float>& p0 = obj->vertices[f->index[0]];
            const std::vector<float>& p1 = obj->vertices[f->index[1]];
            const std::vector<float>& p2 = obj->vertices[f->index[2]];
            float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                          a[0] * b[1] - a[1] * b[0]};
            // Squaring in double keeps large components from overflowing float.
            double length = std::sqrt(static_cast<double>(n[0]) * n[0] +
                                      static_cast<double>(n[1]) * n[1] +
                                      static_cast<double>(n[2]) * n[2]);
            if (length > 0) {
                for (float& c : n) c = static_cast<float>(c / length);
            } else {
                // A degenerate face has no direction of its own.
                n[0] = 0;
                n[1] = 0;
                n[2] = 1;
            }

            glBegin(f->num == 3 ? GL_TRIANGLES : GL_QUADS);
            for (int k = 0; k < f->num; ++k) {
                const std::vector<float>& p = obj->vertices[f->index[k]];
                glTexCoord2f(f->u[k], f->v[k]);
                glNormal3f(n[0], n[1], n[2]);
                glVertex3f(p[0], p[1], p[2]);
                for (float c : p) {
                    // Coordinates are measured as stored, before the object's own placement is
                    // applied.
                    if (std::fabs(c) > extent) extent = std::fabs(c);
                }
            }
            glEnd();
        }
        glEndList();
        // Lists are stored in object order, so an index given to DrawObj also names the entry in
        // objects.
        displayLists.push_back(list);
    }
    return 0;
}

int MQOModel::DrawObj(unsigned index) {
    if (index >= displayLists.size()) {
        printf("Invalid model No.%u\n", index);
        return -1;
    }
    // A model without a drawn vertex keeps its own size.
    float s = extent > 0 ? 1 / extent : 1;
    // An extent of 50 gives a scale of 0.02. It is applied outside the list, so it shrinks the
    // object's translation too and keeps the objects in proportion. The push and pop stop this
    // scale and the list's transforms from reaching the next object.
    glPushMatrix();
    glScalef(s, s, s);
    glCallList(displayLists[index]);
    glPopMatrix();
    return 0;
}

int MQOModel::Draw() {
    for (unsigned i = 0; i < displayLists.size(); ++i) DrawObj(i);
    return 0;
}

// A second call finds the vectors empty and does nothing.
void MQOModel::Finalize() {
    for (auto it = materials.rbegin(); it != materials.rend(); ++it) {
        if ((*it)->hasTexture) glDeleteTextures(1, &(*it)->texture);
        delete *it;
    }
    materials.clear();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        // The faces are raw pointers, so they must go before the object that lists them.
        for (auto f = (*it)->faces.rbegin(); f != (*it)->faces.rend(); ++f) delete *f;
        delete *it;
    }
    objects.clear();
    for (unsigned list : displayLists) glDeleteLists(list, 1);
    displayLists.clear();
}

void FreeModels(std::vector<MQOModel*>* models) {
    for (MQOModel* m : *models) {
        if (m == nullptr) continue;
        m->Finalize();
        delete m;
    }
    models->clear();
}
