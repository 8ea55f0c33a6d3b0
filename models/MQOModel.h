// A model read from an MQO text file: materials with their textures, objects
// with their placement, vertices and faces, and one compiled display list per
// object. Drawn scaled so that its largest absolute vertex coordinate is 1;
// the caller places it in the world.
#pragma once

#include <string>
#include <vector>

// One material line of the file. Plain record: the reader clears it.
struct _material {
    float col[4];   // red, green, blue, alpha
    float dif[4];   // col times the file's factor
    float amb[4];
    float emi[4];
    float spc[4];
    float power;    // shininess for OpenGL (file power * 180 / 100)
    unsigned texture;   // OpenGL texture name, 0 for none
    bool hasTexture;    // the texture file was loaded
    std::string textureName;  // bare file name beside the model; "" for none
};

// One face line. Plain record: the reader clears it.
struct _facef {
    int num;        // vertex count (3 or 4 are drawn)
    int index[4];   // into the object's vertices
    int material;   // into the model's materials
    float u[4];
    float v[4];
};

// One mesh of the model.
struct _Object {
    _Object();
    ~_Object();
    _Object(const _Object&) = delete;
    _Object& operator=(const _Object&) = delete;

    float color[3];       // kept from the file, not drawn
    int color_type;       // kept from the file, not drawn
    float translation[3];
    float rotation[3];    // degrees about x, y, z
    float scale[3];
    float spare1[3], spare2[3], spare3[3];
    int vertexCount;      // as the file gives it; not read
    std::vector<std::vector<float>> vertices;  // x, y, z each
    int faceCount;        // as the file gives it; not read
    std::vector<_facef*> faces;                // owned
};

class MQOModel {
public:
    MQOModel();
    ~MQOModel();
    MQOModel(const MQOModel&) = delete;
    MQOModel& operator=(const MQOModel&) = delete;

    // Reads the file and compiles its display lists (needs the current
    // OpenGL context). 0, or -1 after one message on standard output.
    int Init(const char* path);
    // Every object; always 0.
    int Draw();
    // Object `index`; -1 when there is no such object.
    int DrawObj(unsigned index);
    // Releases the materials, textures, objects and lists; the model can be
    // loaded again.
    void Finalize();

    // Building operations, called by the reader in file order. Those that
    // act on the last object drop what comes before any object exists.
    void AddMaterial(_material* m);   // copies m and loads its texture
    void AddObject(_Object* o);       // a new object with o's placement
    void SetVertex(int count);
    void SetFace(int count);
    void AddVertex(float* p);
    void AddFace(_facef* f);
    // Compiles one list per object and measures the extent. 0 or -1.
    int SetDisplayList();

    std::vector<_material*> materials;   // owned
    std::vector<_Object*> objects;       // owned
    std::vector<unsigned> displayLists;  // one per object
    float extent;                        // largest |coordinate| that a face uses
    std::string directory;               // where the model's textures lie

private:
    // The file name of a texture beside the model.
    std::string TexturePath(const std::string& name) const;
};

// Finalises and deletes every model of a list (null entries are skipped) and
// empties it: what an owner of several models does when it lets them go.
void FreeModels(std::vector<MQOModel*>* models);
