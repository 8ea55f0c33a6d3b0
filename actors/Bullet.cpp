/*
 * Carries one shot from activation to its end. Init fixes size, speed and velocity by type, Move
 * adds that velocity once a turn, and HitWall or HitEnemy stops the bullet and starts the
 * countdown that ends in Finalize. hitState joins these steps: Move counts down while it is not 0,
 * and Draw uses it to choose between the flying model, a spark and nothing. The models and the
 * spark list are shared through a class-wide count of active bullets, so each successful
 * activation needs its Finalize, and the calls that load or free them need the OpenGL context.
 */
#include "actors/Bullet.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <new>

#include "models/MQOModel.h"
#include "platform/Random.h"
#include "shell/MurloCommon.h"
#include "shell/Geometry.h"

using MURLO_COMMON::_Collision;

std::vector<MQOModel*> Bullet::models;
// Counts active bullets, not loaded models. Init raises it only after loading has succeeded, so a
// failed first Init leaves it at 0 and the next one tries again.
int Bullet::LoadCount = 0;
unsigned int Bullet::DL_Particle = 0;

namespace {

// ModelOf holds indices into this list, so the order matters: type 12 takes index 4, the fifth
// path.
const char* const kModelPaths[Bullet::modelnum] = {
    "model/bullet/Ebullet1.mqo", "model/bullet/Ebullet2.mqo", "model/bullet/Ebullet3.mqo",
    "model/bullet/Ebullet4.mqo", "model/bullet/Ebullet5.mqo",
};


// Index into Bullet::models of the flying model, -1 for none.
int ModelOf(int type) {
    switch (type) {
        case 10: case 20: return 0;
        case 11: return 1;
        case 30: return 2;
        case 31: return 3;
        case 12: return 4;
        default: return -1;
    }
}

// The same six types have an index in ModelOf; a new projectile type has to be entered in both.
bool IsProjectile(int type) {
    return type == 10 || type == 11 || type == 12 || type == 20 || type == 30 || type == 31;
}

// Twenty rounds of four lines fanning out along +z, so a spark opens back
// toward where the shot came from.
void CompileSparks() {
    Bullet::DL_Particle = glGenLists(1);
    glNewList(Bullet::DL_Particle, GL_COMPILE);
    glBegin(GL_LINES);
    // The shapes are rolled once, at compilation, so every spark shows the same lines until the
    // list is rebuilt. The smaller divisor of c lets a line reach 1.5 times as far back as
    // sideways (98301 / 65534).
    for (int i = 0; i < 20; i++) {
        float c = static_cast<float>(GameRand() / 65534.0);
        float b = static_cast<float>(GameRand() / 98301.0);
        float a = static_cast<float>(GameRand() / 98301.0);
        glColor3f(0.0f, 0.0f, 0.0f);
        glVertex3f(0.0f, 0.0f, 0.0f); glVertex3f(a, b, c);
        glVertex3f(0.0f, 0.0f, 0.0f); glVertex3f(-a, b, c);
        glVertex3f(0.0f, 0.0f, 0.0f); glVertex3f(a, -b, c);
        glVertex3f(0.0f, 0.0f, 0.0f); glVertex3f(-a, -b, c);
    }
    glEnd();
    glEndList();
}

}  // namespace

// Every field defined: an owner may move and test a bullet whose Init
// failed once before it deletes it.
Bullet::Bullet()
    : active(0), damage(0), drawScale(0.0f), homing(false), radius(0.0f), length(0.0f),
      pos{0.0f, 0.0f, 0.0f}, yaw(0.0f), pitch(0.0f), type(-1), timer(0), timerMax(5),
      hitState(0), speed(0.0f), vel{0.0f, 0.0f, 0.0f} {}

// Yaw 0 and pitch 0 look along (0, 0, -1), yaw 90 along (1, 0, 0), and a positive pitch looks
// down. The result has unit length, which the speed scaling in Init and the projections in the hit
// tests rely on.
void Bullet::ViewDir(float yaw, float pitch, float out[3]) {
    double y = yaw * kDegToRad;
    double p = pitch * kDegToRad;
    out[0] = static_cast<float>(std::sin(y) * std::cos(p));
    out[1] = static_cast<float>(-std::sin(p));
    out[2] = static_cast<float>(-std::cos(y) * std::cos(p));
}

void Bullet::ReleaseShared() {
    FreeModels(&models);
    if (DL_Particle != 0) {
        glDeleteLists(DL_Particle, 1);
        DL_Particle = 0;
    }
}

int Bullet::Init(int type, float pos[3], float yaw, float pitch, int damage) {
    if (LoadCount == 0) {
        for (int i = 0; i < modelnum; i++) {
            MQOModel* m = new (std::nothrow) MQOModel();
            if (!m) {
                printf("Bullet:MQOModel Bulletmodel Alloc Error\n");
                ReleaseShared();
                return MURLO_COMMON::GLOBAL_ERROR;
            }
            if (m->Init(kModelPaths[i]) == -1) {
                printf("Bullet:MQOModel Bulletmodel Init Error %s\n", kModelPaths[i]);
                // m is not in the list yet, so ReleaseShared would not reach it.
                m->Finalize();
                delete m;
                // A retry must start from an empty list, or every model index
                // of the type table would shift.
                ReleaseShared();
                return MURLO_COMMON::GLOBAL_ERROR;
            }
            models.push_back(m);
        }
        CompileSparks();
    }
    if (active) return 0;

    active = 1;
    LoadCount += 1;
    for (int i = 0; i < 3; i++) this->pos[i] = pos[i];
    this->yaw = yaw;
    this->pitch = pitch;
    this->type = type;
    this->damage = damage;
    hitState = 0;
    timer = 0;
    timerMax = 5;
    speed = 0.0f;
    vel[0] = vel[1] = vel[2] = 0.0f;

    switch (type) {
        case 0:
            speed = 0.0f;
            break;
        case 10:
            radius = 0.1f; length = 0.4f; drawScale = 0.4f; homing = false; speed = 0.13f;
            break;
        case 11:
            radius = 0.1f; drawScale = 0.1f; homing = true; speed = 0.08f;
            break;
        case 12:
            radius = 0.05f; length = 0.13f; drawScale = 0.045f; homing = false;
            // Adds 0 to 19 thousandths, so speeds run from 0.1 to 0.119.
            speed = static_cast<float>(0.1 + (GameRand() % 20) * 0.001);
            break;
        case 20:
            radius = 0.2f; length = 0.8f; drawScale = 0.8f; homing = false; speed = 0.13f;
            break;
        case 30:
            radius = 0.2f; length = 0.8f; drawScale = 0.8f; homing = false; speed = 0.11f;
            break;
        case 31:
            radius = 0.1f; drawScale = 0.1f; homing = true; speed = 0.08f;
            break;
        default:
            break;
    }
    if (IsProjectile(type)) {
        float d[3];
        ViewDir(yaw, pitch, d);
        // Type 10 at yaw 90 and pitch 0 gets (0.13, 0, 0). Later only the homing branch of
        // Collision gives a new course.
        for (int i = 0; i < 3; i++) vel[i] = speed * d[i];
    }
    return 0;
}

void Bullet::Finalize() {
    if (!active) return;
    // Without the active test above, a second call would lower the count twice and could free the
    // models while other bullets still use them.
    LoadCount -= 1;
    if (LoadCount == 0) ReleaseShared();
    active = 0;
}

int Bullet::Move() {
    for (int i = 0; i < 3; i++) pos[i] += vel[i];
    if (hitState != 0) {
        // With timerMax 5 the timer runs 4, 3, 2, 1, 0, and the fifth Move after the hit finishes
        // the bullet.
        timer -= 1;
        if (timer <= 0) Finalize();
    }
    return 0;
}

void Bullet::getCollision(_Collision* out) {
    for (int i = 0; i < 3; i++) out->pos[i] = pos[i];
    out->yaw = yaw;
    out->pitch = pitch;
    out->passFlag = 0;
    switch (type) {
        case 0:
            out->kind = MURLO_COMMON::COL_RAY;
            out->shape.ray.yawOffset = 0.0f;
            out->shape.ray.pitchOffset = 0.0f;
            break;
        case 10: case 12: case 20: case 30:
            // Handed to the floor as its sphere; the hit test reads the
            // capsule's length from the cylinder members behind the radius.
            out->kind = MURLO_COMMON::COL_SPHERE;
            out->shape.cylinder.radius = radius;
            out->shape.cylinder.length = length;
            out->shape.cylinder.yawOffset = 0.0f;
            out->shape.cylinder.pitchOffset = 0.0f;
            break;
        case 11: case 31:
            out->kind = MURLO_COMMON::COL_SPHERE;
            out->shape.sphere.radius = radius;
            break;
        default:
            break;
    }
}

void Bullet::HitEnemy() {
    if (type == 0 || IsProjectile(type)) {
        // Only the first hit starts the countdown, so a repeated call cannot prolong it.
        if (hitState == 0) timer = timerMax;
        // Draw has no branch for state 3: a projectile vanishes on a body, while the ray leaves a
        // spark.
        hitState = (type == 0) ? 2 : 3;
    }
    vel[0] = vel[1] = vel[2] = 0.0f;
}

void Bullet::HitWall() {
    if (type == 0 || IsProjectile(type)) {
        if (hitState == 0) timer = timerMax;
        // A wall hit after an enemy hit replaces the state, and with it the spark's material, but
        // not the running timer.
        hitState = 1;
    }
    vel[0] = vel[1] = vel[2] = 0.0f;
}

void Bullet::SetPos(float p[3]) {
    for (int i = 0; i < 3; i++) pos[i] = p[i];
}

void Bullet::GetPos(float out[3]) {
    for (int i = 0; i < 3; i++) out[i] = pos[i];
}

void Bullet::Draw() {
    if (hitState == 0) {
        int index = ModelOf(type);
        if (index < 0 || index >= static_cast<int>(models.size()) || !models[index]) return;
        glPushMatrix();
        glTranslatef(pos[0], pos[1], pos[2]);
        glScalef(drawScale, drawScale, drawScale);
        // The negative angles, with yaw applied outside pitch, carry the model's -z axis onto the
        // ViewDir direction.
        glRotatef(-yaw, 0.0f, 1.0f, 0.0f);
        glRotatef(-pitch, 1.0f, 0.0f, 0.0f);
        models[index]->Draw();
        glPopMatrix();
    } else if (hitState == 1 || hitState == 2) {
        glPushMatrix();
        glTranslatef(pos[0], pos[1], pos[2]);
        // The spark grows as the timer falls: 4 gives 0.2 and 1 gives 0.8. The casts keep this
        // from being an integer division.
        float s = 1.0f - static_cast<float>(timer) / static_cast<float>(timerMax);
        glScalef(s, s, s);
        glRotatef(-yaw, 0.0f, 1.0f, 0.0f);
        glRotatef(-pitch, 1.0f, 0.0f, 0.0f);
        SetMaterial(hitState);
        glCallList(DL_Particle);
        glPopMatrix();
    }
}

void SetMaterial(int hitState) {
    GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    GLfloat specular[4] = {0.01f, 0.01f, 0.01f, 1.0f};
    GLfloat ambient[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    GLfloat emission[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    if (hitState == 1) {
        const GLfloat amber[4] = {0.4f, 0.3f, 0.0f, 1.0f};
        for (int i = 0; i < 4; i++) diffuse[i] = ambient[i] = amber[i];
    } else if (hitState == 2) {
        const GLfloat violet[4] = {0.6f, 0.1f, 0.3f, 1.0f};
        const GLfloat dark[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (int i = 0; i < 4; i++) {
            diffuse[i] = ambient[i] = violet[i];
            emission[i] = dark[i];
        }
    }
    // The spark lines carry no texture coordinates, so a texture left bound could tint them.
    glBindTexture(GL_TEXTURE_2D, 0);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_EMISSION, emission);
    glMaterialf(GL_FRONT, GL_SHININESS, 0.0f);
}
