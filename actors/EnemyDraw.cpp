// The enemies' picture: their bullets, every visible enemy posed from its
// animation fields, and the items the dead left lying.
#include <GL/gl.h>

#include <cmath>
#include <type_traits>

#include "actors/Bullet.h"
#include "actors/Enemy.h"
#include "dungeon/DungeonFloor.h"
#include "models/MQOModel.h"

using namespace MURLO_COMMON;

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

float SinDeg(float a) { return std::sin(a * kDegToRad); }
float CosDeg(float a) { return std::cos(a * kDegToRad); }

// Body segments slide back and forth along z, each a little behind the last.
void DrawBoosy(MQOModel* m, const EnemyData* e) {
    // The slide (sin + 1) * k runs from 0 to 2k: 0 to 0.4 for type 0, 0 to 0.1 for type 10, before
    // Draw scales it by the radius.
    const float k = e->type == 10 ? 0.05f : 0.2f;
    const float phi = e->phase;
    glRotatef(e->roll, 0, 0, 1);
    glPushMatrix();
    glTranslatef(0, 0, (SinDeg(phi - 30) + 1) * k);
    m->DrawObj(0);
    glPopMatrix();
    glPushMatrix();
    // Pitching before the slide moves this segment along its own tilted axis instead of the
    // body's.
    glRotatef(e->headCur, 1, 0, 0);
    glTranslatef(0, 0, (SinDeg(phi) + 1) * k);
    m->DrawObj(1);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(0, 0, (SinDeg(phi - 70) + 1) * k);
    m->DrawObj(2);
    glPopMatrix();
}

// The bell is blended over the core, then written to depth alone so that
// what lies behind it stays hidden.
void DrawPoosy(MQOModel* m) {
    m->DrawObj(0);
    // With depth writes off, the bell's faces cannot hide one another while they blend. Both masks
    // must be back on at the end, since later draws and glClear obey them.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    m->DrawObj(1);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    m->DrawObj(1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void DrawDoosy(MQOModel* m, const EnemyData* e) {
    const float h = e->type == 11 ? -0.65f : -0.55f;
    const float phi = e->phase;
    glPushMatrix();
    glTranslatef(0, h, 0);
    m->DrawObj(0);
    glPushMatrix();
    glRotatef((SinDeg(phi) + 1) * -10, 1, 0, 0);
    m->DrawObj(1);
    glPopMatrix();
    glPushMatrix();
    glRotatef((SinDeg(phi + 100) + 1) * -10, 1, 0, 0);
    m->DrawObj(2);
    glPopMatrix();
    glPopMatrix();
}

void DrawZoosy(MQOModel* m, const EnemyData* e) {
    // The same curve as Stride in ActionZoosy's file, so the picture keeps time with the walk: g
    // is -0.2 at phase 30 and 1.8 at phase 210, a pitch of -3 to 27 degrees for object 1.
    const float g = 0.8f - CosDeg(e->phase - 30);
    const bool dead = e->state == 100;
    glPushMatrix();
    glPushMatrix();
    m->DrawObj(0);
    glPopMatrix();
    glPushMatrix();
    glRotatef(g * 15, 1, 0, 0);
    // ActionZoosy raises roll to 90 after death; through the sine the fall starts fast and settles
    // at -75 degrees.
    if (dead) glRotatef(SinDeg(e->roll) * -75, 1, 0, 0);
    m->DrawObj(1);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(0, g * -0.05f, g * 0.15f);
    if (dead) glRotatef(SinDeg(e->roll) * -70, 1, 0, 0);
    glRotatef(e->headCur, 0, 1, 0);
    m->DrawObj(2);
    glPopMatrix();
    glPopMatrix();
}

// The shell's shake: its behaviour writes random angles and the shake's size.
void DrawShell(MQOModel* m, const EnemyData* e) {
    glRotatef(90, 0, 1, 0);
    glPushMatrix();
    glTranslatef(SinDeg(e->roll) * e->speed, SinDeg(e->headCur) * e->speed, SinDeg(e->headTarget) * e->speed);
    m->DrawObj(0);
    glPopMatrix();
}

void DrawCorePart(MQOModel* m, const EnemyData* e) {
    if (e->state == 0) return;  // hidden inside the shell
    glRotatef(90, 0, 1, 0);
    glRotatef(e->roll, 1, 0, 0);
    // Types 21 to 24 pick objects 1 to 4 of the model whose object 0 is the shell.
    m->DrawObj(static_cast<unsigned>(e->type - 20));
}

}  // namespace

// Draw, DrawnState and TurnItems share this test, so they agree on which entries count.
bool Enemy::Shown(EnemyData* e) const { return !e->inactive && floor->isVisibleMap(e->pos); }

// Appends the address and raw bytes of each shown entry, without clearing what the caller already
// holds. With bullets in flight it returns false and adds nothing, because these bytes do not
// describe the bullets.
bool Enemy::DrawnState(std::vector<unsigned char>* out) const {
    static_assert(std::is_trivially_copyable<EnemyData>::value, "an entry is described by its bytes");
    if (!bullets.empty()) return false;
    for (EnemyData* e : enemies) {
        if (!Shown(e)) continue;
        // This copies the pointer's own value, which tells apart two entries with equal contents.
        const unsigned char* at = reinterpret_cast<const unsigned char*>(&e);
        out->insert(out->end(), at, at + sizeof e);
        at = reinterpret_cast<const unsigned char*>(e);
        out->insert(out->end(), at, at + sizeof *e);
    }
    return true;
}

void Enemy::Draw() {
    for (Bullet* b : bullets) b->Draw();

    for (EnemyData* e : enemies) {
        if (!Shown(e)) continue;

        glPushMatrix();
        glTranslatef(e->pos[0], e->pos[1], e->pos[2]);
        // Scaling here puts the offsets used by the part functions in units of the enemy's radius.
        glScalef(e->radius, e->radius, e->radius);
        glRotatef(e->yaw, 0, 1, 0);
        glRotatef(e->tilt, 1, 0, 0);
        switch (e->type) {
        case 0:
        case 10: DrawBoosy(models[0], e); break;
        case 1: DrawPoosy(models[2]); break;
        case 2:
        case 11: DrawDoosy(models[1], e); break;
        case 3: DrawZoosy(models[3], e); break;
        case 20: DrawShell(models[4], e); break;
        case 21:
        case 22:
        case 23:
        case 24: DrawCorePart(models[4], e); break;
        default: break;
        }
        glPopMatrix();

        // A fresh matrix keeps the body's scale, yaw and tilt off the item.
        glPushMatrix();
        if (e->hasItem && (e->itemKind == ITEM_MEAT || e->itemKind == ITEM_SP_BULLET)) {
            // Items lie on the floor, wherever the body that dropped them went.
            glTranslatef(e->pos[0], -0.2f, e->pos[2]);
            glRotatef(e->itemSpin, 0, 1, 0);
            glRotatef(30, 1, 0, 0);
            glScalef(0.25f, 0.25f, 0.25f);
            itemModels[e->itemKind == ITEM_MEAT ? 0 : 1]->Draw();
        }
        glPopMatrix();
    }
}

// Kept apart from Draw, so drawing changes no entry. Each call turns a shown item by one degree;
// one out of sight stands still.
void Enemy::TurnItems() {
    for (EnemyData* e : enemies) {
        if (Shown(e) && e->hasItem && (e->itemKind == ITEM_MEAT || e->itemKind == ITEM_SP_BULLET)) e->itemSpin += 1.0f;
    }
}
