// A collision query: one shape, where it is, which way it faces. The floor
// answers it against its walls; the bullets use the same record as the target
// of their hit tests. A plain record, copied whole and passed by pointer.
#pragma once

namespace MURLO_COMMON {

// Shape kinds. The kind is compared as unsigned; 5 and every other value is
// no shape at all.
const int COL_SPHERE = 1;
const int COL_SPHERES = 2;
const int COL_CYLINDER = 3;
const int COL_CUBE = 4;
const int COL_RAY = 6;

// A single sphere. A producer may fill the cylinder members as well (a capsule
// projectile is handed to the floor as its sphere): radius is shared.
struct _ColSphere {
    float radius;
};

// A group of spheres placed around pos by the body convention; the arrays
// belong to the producer.
struct _ColSpheres {
    int count;
    float* radii;
    float* yawOffsets;
    float* pitchOffsets;
    float* distances;
};

// A cylinder whose axis of the whole length is centred on pos.
struct _ColCylinder {
    float radius;
    float length;
    float yawOffset;
    float pitchOffset;
};

// A box: eight corner offsets from pos, each (along x, along y, along -z).
struct _ColCube {
    float corners[8][3];
};

// A ray from pos, by the view convention.
struct _ColRay {
    float yawOffset;
    float pitchOffset;
};

struct _Collision {
    int kind;
    float pos[3];
    float yaw;    // degrees
    float pitch;  // degrees
    union {
        _ColSphere sphere;
        _ColSpheres spheres;
        _ColCylinder cylinder;
        _ColCube cube;
        _ColRay ray;
    } shape;
    // 1: a sphere may pass a door it faces, a sphere or cylinder may enter a
    // stair cell it faces.
    unsigned char passFlag;
};

}  // namespace MURLO_COMMON
