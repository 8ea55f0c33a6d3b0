// A bullet's life with the real shot models: the shared models and spark list
// that follow the count of active bullets, the type table, the countdown of a
// stopped shot, a missing model file, and a bullet that was never activated.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "actors/Bullet.h"
#include "actors/BulletProbe.h"
#include "actors/BulletWindow.h"
#include "platform/Random.h"
#include "shell/MurloCommon.h"
#include "support/TestSupport.h"

namespace {

using MURLO_COMMON::_Collision;

// Every field, so a comparison shows that nothing changed.
struct Snapshot {
    int active, damage, type, timer, timerMax, hitState;
    bool homing;
    float drawScale, radius, length, yaw, pitch, speed, pos[3], vel[3];

    // Takes a non-const bullet because the probe hands out mutable references. The values are
    // copied, so later changes to the bullet do not reach the snapshot.
    explicit Snapshot(Bullet& b)
        : active(BulletProbe::Active(b)), damage(BulletProbe::Damage(b)), type(BulletProbe::Type(b)),
          timer(BulletProbe::Timer(b)), timerMax(BulletProbe::TimerMax(b)),
          hitState(BulletProbe::HitState(b)), homing(BulletProbe::Homing(b)),
          drawScale(BulletProbe::DrawScale(b)), radius(BulletProbe::Radius(b)),
          length(BulletProbe::Length(b)), yaw(BulletProbe::Yaw(b)), pitch(BulletProbe::Pitch(b)),
          speed(BulletProbe::Speed(b)) {
        for (int i = 0; i < 3; i++) {
            pos[i] = BulletProbe::Pos(b)[i];
            vel[i] = BulletProbe::Vel(b)[i];
        }
    }
    // Equality is exact, without tolerance, since the point is that nothing was written. The two
    // arrays are compared by bytes, so even 0.0 and -0.0 would count as a change.
    bool operator==(const Snapshot& o) const {
        return active == o.active && damage == o.damage && type == o.type && timer == o.timer &&
               timerMax == o.timerMax && hitState == o.hitState && homing == o.homing &&
               drawScale == o.drawScale && radius == o.radius && length == o.length && yaw == o.yaw &&
               pitch == o.pitch && speed == o.speed && std::memcmp(pos, o.pos, sizeof pos) == 0 &&
               std::memcmp(vel, o.vel, sizeof vel) == 0;
    }
};

// The count, the models and the spark list are static and shared by all the tests here, so each
// test has to bring the count back to 0 before TearDown checks it.
class BulletLifecycle : public BulletWindow {};

TEST_F(BulletLifecycle, SharedModelsFollowTheActiveCount) {
    float p[3] = {1, 2, 3};
    Bullet a, b, c;
    ASSERT_EQ(a.Init(10, p, 0, 0, 30), 0);
    EXPECT_EQ(Bullet::LoadCount, 1);
    ASSERT_EQ(Bullet::models.size(), 5u);
    // The list name and the first model's address are kept so that later steps can tell sharing
    // from reloading, and can ask GL about the list once it has been released.
    unsigned firstList = Bullet::DL_Particle;
    EXPECT_TRUE(glIsList(firstList));
    MQOModel* first = Bullet::models[0];

    ASSERT_EQ(b.Init(0, p, 0, 0, 1), 0);
    EXPECT_EQ(Bullet::LoadCount, 2);
    EXPECT_EQ(Bullet::models[0], first);  // not loaded again
    EXPECT_EQ(Bullet::DL_Particle, firstList);

    // Init on an active bullet changes nothing, its count included.
    Snapshot before(a);
    // Type, position, angles and damage all differ from those a was given, so any field that Init
    // wrote would show in the snapshot. The call still returns 0.
    float elsewhere[3] = {9, 9, 9};
    EXPECT_EQ(a.Init(12, elsewhere, 45, 10, 5), 0);
    EXPECT_TRUE(Snapshot(a) == before);
    EXPECT_EQ(Bullet::LoadCount, 2);

    // Finalize on an inactive bullet changes nothing either.
    Snapshot idle(c);
    c.Finalize();
    EXPECT_TRUE(Snapshot(c) == idle);
    EXPECT_EQ(Bullet::LoadCount, 2);

    // The count goes from 2 to 1, and b still needs the models, so nothing may be released yet.
    a.Finalize();
    EXPECT_TRUE(a.isDelete());
    EXPECT_EQ(Bullet::LoadCount, 1);
    EXPECT_EQ(Bullet::models.size(), 5u);
    EXPECT_TRUE(glIsList(firstList));

    // The last active bullet takes the models and the spark list with it.
    b.Finalize();
    EXPECT_EQ(Bullet::LoadCount, 0);
    EXPECT_TRUE(Bullet::models.empty());
    EXPECT_FALSE(glIsList(firstList));

    // A full release must leave the shared state ready for a fresh load by the next bullet.
    ASSERT_EQ(c.Init(11, p, 0, 0, 60), 0);
    EXPECT_EQ(Bullet::LoadCount, 1);
    EXPECT_EQ(Bullet::models.size(), 5u);
    EXPECT_TRUE(glIsList(Bullet::DL_Particle));
    c.Finalize();
    a.Finalize();  // already inactive: the count must not go below 0
    EXPECT_EQ(Bullet::LoadCount, 0);
}

// One row of expected values for a type. A negative speed means that Init picks it at random, so
// only its agreement with the velocity is checked. A capsule row reports the kind COL_SPHERE but
// fills the cylinder member of the shape.
struct TypeRow {
    int type;
    float radius, length, drawScale;  // kKept: Init leaves the field as it was
    bool homing;
    float speed;
    int kind;  // of getCollision; 0: left as it was
    bool capsule;
};
// Matches no radius, length or scale in the table, so a field that still holds it was not written
// by Init.
const float kKept = -7.0f;

// Type 7 stands for types that Init does not know: it still returns 0 and activates the bullet,
// but gives it no speed and no collision kind.
const TypeRow kTypes[] = {
    {0, kKept, kKept, kKept, false, 0.0f, MURLO_COMMON::COL_RAY, false},
    {10, 0.1f, 0.4f, 0.4f, false, 0.13f, MURLO_COMMON::COL_SPHERE, true},
    {11, 0.1f, kKept, 0.1f, true, 0.08f, MURLO_COMMON::COL_SPHERE, false},
    {12, 0.05f, 0.13f, 0.045f, false, -1.0f, MURLO_COMMON::COL_SPHERE, true},
    {20, 0.2f, 0.8f, 0.8f, false, 0.13f, MURLO_COMMON::COL_SPHERE, true},
    {30, 0.2f, 0.8f, 0.8f, false, 0.11f, MURLO_COMMON::COL_SPHERE, true},
    {31, 0.1f, kKept, 0.1f, true, 0.08f, MURLO_COMMON::COL_SPHERE, false},
    {7, kKept, kKept, kKept, false, 0.0f, 0, false},
};

TEST_F(BulletLifecycle, TypeTableFieldsCollisionAndVelocity) {
    float p[3] = {1, 2, 3};
    const struct {
        float yaw, pitch, dir[3];
    } aims[] = {{90, 0, {1, 0, 0}}, {0, 90, {0, -1, 0}}, {180, 0, {0, 0, 1}}};
    for (const TypeRow& row : kTypes) {
        for (const auto& aim : aims) {
            SCOPED_TRACE("type " + std::to_string(row.type) + " yaw " + std::to_string(aim.yaw));
            // A fresh bullet for each pair of type and aim, because Init does nothing on one that
            // is already active.
            Bullet b;
            BulletProbe::Radius(b) = BulletProbe::Length(b) = BulletProbe::DrawScale(b) = kKept;
            BulletProbe::Homing(b) = row.homing;  // a dash for the ray and unknown types
            ASSERT_EQ(b.Init(row.type, p, aim.yaw, aim.pitch, 42), 0);
            EXPECT_EQ(b.getDamage(), 42);
            EXPECT_EQ(b.isHited(), 0);
            EXPECT_FALSE(b.isDelete());
            EXPECT_EQ(BulletProbe::Radius(b), row.radius);
            EXPECT_EQ(BulletProbe::Length(b), row.length);
            EXPECT_EQ(BulletProbe::DrawScale(b), row.drawScale);
            EXPECT_EQ(BulletProbe::Homing(b), row.homing);
            EXPECT_EQ(BulletProbe::TimerMax(b), 5);
            float speed = BulletProbe::Speed(b);
            // The random speed of type 12 has no fixed value to compare; the velocity check below
            // uses the speed read back from the bullet.
            if (row.speed >= 0) {
                EXPECT_EQ(speed, row.speed);
            }
            // The velocity is the speed times the unit direction: type 10 at yaw 180 gives (0, 0,
            // 0.13).
            for (int i = 0; i < 3; i++) EXPECT_NEAR(BulletProbe::Vel(b)[i], speed * aim.dir[i], 1e-6f);

            // Every member the type does not use keeps the caller's bytes.
            _Collision q;
            // A non-zero fill makes even a written 0 visible, and the copy keeps the pattern for
            // comparison.
            std::memset(&q, 0x5A, sizeof q);
            _Collision untouched = q;
            b.getCollision(&q);
            EXPECT_EQ(q.kind, row.kind ? row.kind : untouched.kind);
            EXPECT_EQ(q.pos[0], 1.0f);
            EXPECT_EQ(q.pos[2], 3.0f);
            EXPECT_EQ(q.yaw, aim.yaw);
            EXPECT_EQ(q.pitch, aim.pitch);
            EXPECT_EQ(q.passFlag, 0);
            if (row.kind == MURLO_COMMON::COL_RAY) {
                EXPECT_EQ(q.shape.ray.yawOffset, 0.0f);
                EXPECT_EQ(q.shape.ray.pitchOffset, 0.0f);
                // The shape members share storage. The ray fills the first two floats, so the 8
                // bytes from the cylinder's yawOffset on must be unchanged.
                EXPECT_EQ(std::memcmp(&q.shape.cylinder.yawOffset, &untouched.shape.cylinder.yawOffset, 8), 0);
            } else if (row.capsule) {
                EXPECT_EQ(q.shape.cylinder.radius, row.radius);
                EXPECT_EQ(q.shape.cylinder.length, row.length);
                EXPECT_EQ(q.shape.cylinder.yawOffset, 0.0f);
                EXPECT_EQ(q.shape.cylinder.pitchOffset, 0.0f);
            } else if (row.kind == MURLO_COMMON::COL_SPHERE) {
                EXPECT_EQ(q.shape.sphere.radius, row.radius);
                // The sphere uses only the first float; the 12 bytes after it are the cylinder's
                // length and its two offsets.
                EXPECT_EQ(std::memcmp(&q.shape.cylinder.length, &untouched.shape.cylinder.length, 12), 0);
            } else {
                EXPECT_EQ(std::memcmp(&q.shape, &untouched.shape, sizeof q.shape), 0);
            }
            b.Finalize();
        }
    }
    // The ray has no velocity whatever its angles.
    Bullet ray;
    // Both angles are off the axes, so a speed other than 0 would show in the velocity.
    ASSERT_EQ(ray.Init(0, p, 37, -20, 5), 0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(BulletProbe::Vel(ray)[i], 0.0f);
    ray.Finalize();
}

TEST_F(BulletLifecycle, ZoosySpeedIsOneDrawOfTwentySteps) {
    float p[3] = {0, 0, 0};
    Bullet holder;  // keeps the models, so each Init draws only the speed
    ASSERT_EQ(holder.Init(0, p, 0, 0, 0), 0);
    // Seeded after the holder's Init, since loading the models also draws random numbers and would
    // shift the sequence.
    GameSrand(4242);
    std::vector<float> speeds;
    for (int i = 0; i < 200; i++) {
        Bullet b;
        ASSERT_EQ(b.Init(12, p, 0, 0, 20), 0);
        speeds.push_back(BulletProbe::Speed(b));
        b.Finalize();
    }
    holder.Finalize();
    // The same seed replays the draws in order, one for each Init above. A step of 7, for example,
    // must have given the speed 0.107.
    GameSrand(4242);
    std::set<int> steps;
    for (float s : speeds) {
        int step = GameRand() % 20;
        EXPECT_NEAR(s, 0.1 + step * 0.001, 1e-7);
        EXPECT_NEAR(s * 1000.0, std::round(s * 1000.0), 1e-4);
        EXPECT_GE(s, 0.1f - 1e-7f);
        EXPECT_LE(s, 0.119f + 1e-7f);
        steps.insert(step);
    }
    // The 200 draws have to reach each of the steps 0 to 19, so the speeds cover the whole range
    // from 0.100 to 0.119.
    EXPECT_EQ(steps.size(), 20u);
}

TEST_F(BulletLifecycle, StoppedShotFinishesOnItsFifthMove) {
    float p[3] = {0, 0, 0};
    Bullet keep, b;
    ASSERT_EQ(keep.Init(0, p, 0, 0, 0), 0);
    ASSERT_EQ(b.Init(10, p, 90, 0, 30), 0);
    // The countdown runs only after a hit, so 50 moves, ten times its length, leave the shot alive
    // and 50 * 0.13 = 6.5 along x.
    for (int i = 0; i < 50; i++) b.Move();  // a flying shot is never finished
    EXPECT_FALSE(b.isDelete());
    float at[3];
    b.GetPos(at);
    EXPECT_NEAR(at[0], 50 * 0.13f, 1e-4f);

    float wall[3] = {6, 0.5f, 0};
    // Put at the contact point before the hit; the shot must stay exactly there through the whole
    // countdown.
    b.SetPos(wall);
    b.HitEnemy();
    // A projectile that hits an enemy goes to state 3, while the ray below goes to state 2.
    EXPECT_EQ(b.isHited(), 3);
    EXPECT_EQ(BulletProbe::Timer(b), 5);
    for (int left = 4; left >= 1; left--) {
        b.Move();
        EXPECT_EQ(BulletProbe::Timer(b), left);
        EXPECT_FALSE(b.isDelete());
    }
    b.HitEnemy();  // a second stop does not restart the countdown
    EXPECT_EQ(BulletProbe::Timer(b), 1);
    b.Move();
    EXPECT_TRUE(b.isDelete());
    // The move that ends the countdown also gives back the share of the models, leaving only that
    // of keep; b needs no Finalize.
    EXPECT_EQ(Bullet::LoadCount, 1);
    b.GetPos(at);  // stopped where it was stopped
    EXPECT_EQ(at[0], 6.0f);
    EXPECT_EQ(at[1], 0.5f);

    // The ray that hit an enemy and then the wall: amber, same countdown.
    Bullet ray;
    ASSERT_EQ(ray.Init(0, p, 0, 0, 1), 0);
    ray.HitEnemy();
    EXPECT_EQ(ray.isHited(), 2);
    ray.Move();
    ray.Move();
    // After two moves the timer stands at 3. The wall changes the state from 2 to 1 but leaves the
    // timer alone, so three more moves finish the ray, five in all.
    ray.HitWall();
    EXPECT_EQ(ray.isHited(), 1);
    EXPECT_EQ(BulletProbe::Timer(ray), 3);
    ray.Move();
    ray.Move();
    EXPECT_FALSE(ray.isDelete());
    ray.Move();
    EXPECT_TRUE(ray.isDelete());

    // A type without a state table is never stopped, but loses its velocity.
    Bullet odd;
    ASSERT_EQ(odd.Init(7, p, 0, 0, 1), 0);
    // Type 7 starts without velocity, so one is set by hand to make its clearing visible.
    BulletProbe::Vel(odd)[0] = 1;
    odd.HitWall();
    odd.HitEnemy();
    EXPECT_EQ(odd.isHited(), 0);
    EXPECT_EQ(BulletProbe::Vel(odd)[0], 0.0f);
    // With no countdown to end it, this bullet stays active until it is finalized.
    odd.Finalize();
    keep.Finalize();
}

TEST_F(BulletLifecycle, MissingModelReleasesTheLoadedOnesAndRetryStartsClean) {
    murlo_test::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/model/bullet");
    // Two of the model files are present, so loading fails at the third with two models already in
    // hand that have to be released.
    for (const char* name : {"Ebullet1.mqo", "Ebullet2.mqo"})
        std::filesystem::copy_file(std::string(MURLO_GAME_DIR) + "/model/bullet/" + name,
                                   dir.path() + "/model/bullet/" + name);
    // The models are opened by paths relative to the working directory, so changing it is enough
    // to hide the missing file from Init.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);

    float p[3] = {0, 0, 0};
    Bullet b;
    ::testing::internal::CaptureStdout();
    int result = b.Init(10, p, 0, 0, 30);
    // Text still in the stdio buffer must be written out before the captured output is read.
    fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, MURLO_COMMON::GLOBAL_ERROR);
    EXPECT_NE(out.find("Bullet:MQOModel Bulletmodel Init Error model/bullet/Ebullet3.mqo\n"), std::string::npos)
        << out;
    EXPECT_TRUE(b.isDelete());
    // The failed Init must not leave its own count behind, or the next Init would take the models
    // for loaded.
    EXPECT_EQ(Bullet::LoadCount, 0);
    EXPECT_TRUE(Bullet::models.empty());
    EXPECT_EQ(Bullet::DL_Particle, 0u);

    // The owner may still pass it once through Move and the tests.
    b.Move();
    EXPECT_EQ(b.isHited(), 0);
    _Collision body = {};
    body.kind = MURLO_COMMON::COL_CYLINDER;
    // The target stands at the origin, where the bullet is too, so the miss comes from the bullet
    // being inactive and not from distance.
    body.shape.cylinder = {1.0f, 2.0f, 0.0f, 90.0f};
    float hit[3] = {0, 0, 0};
    EXPECT_EQ(b.Collision(&body, hit), 0);

    ASSERT_EQ(chdir(MURLO_GAME_DIR), 0);
    // The same object can be tried again because the failure left it inactive. Two models left
    // over from the first attempt would make the size 7 instead of 5.
    ASSERT_EQ(b.Init(10, p, 0, 0, 30), 0);
    EXPECT_EQ(Bullet::models.size(), 5u);
    b.Finalize();
}

TEST_F(BulletLifecycle, NeverActivatedBulletIsInertAndDefined) {
    Bullet b;
    EXPECT_TRUE(b.isDelete());
    // No type has been chosen yet; 0 could not mark this, since it is the type of the ray.
    EXPECT_EQ(BulletProbe::Type(b), -1);
    EXPECT_EQ(BulletProbe::HitState(b), 0);
    EXPECT_EQ(BulletProbe::Timer(b), 0);
    EXPECT_EQ(BulletProbe::TimerMax(b), 5);
    EXPECT_EQ(b.getDamage(), 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(BulletProbe::Pos(b)[i], 0.0f);
        EXPECT_EQ(BulletProbe::Vel(b)[i], 0.0f);
    }
    b.Move();
    // Filled with 5 so that the 0 read back shows GetPos writing the position even for an inactive
    // bullet.
    float at[3] = {5, 5, 5};
    b.GetPos(at);
    EXPECT_EQ(at[0], 0.0f);
    _Collision q = {};
    b.getCollision(&q);
    EXPECT_EQ(q.kind, 0);  // no shape for the floor to test
    _Collision target = {};
    target.kind = MURLO_COMMON::COL_SPHERE;
    // A sphere of radius 10 about the origin encloses the bullet's position, so only its inactive
    // state can explain the miss.
    target.shape.sphere.radius = 10;
    float hit[3] = {0, 0, 0};
    EXPECT_EQ(b.Collision(&target, hit), 0);
    EXPECT_TRUE(BulletWindow::Feedback([&] { b.Draw(); }).empty());
    // Neither the constructor nor the calls above count the bullet, so there is nothing to
    // finalize.
    EXPECT_EQ(Bullet::LoadCount, 0);
}

}  // namespace
