// A new game with real X events in play (murlo-seam under Xvfb): the
// head-up display, walking, turning and shooting on the screen, and Esc back
// to the title with the run saved.
//
// The first floor is the same in every run (MURLO_SEAM_FLOORSEED) and its
// enemies are killed as play begins: on the floor of the clock's second, now
// and then one came to the start, flashed the view red while the turn was
// watched for and killed the player before the shot.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeamRun.h"

namespace {

using namespace std::chrono_literals;
using scene_test::Picture;
using seam_test::SeamRun;

// A first floor whose start faces a door: the walk goes through it into a
// room, whose floor and walls lie at several depths in the view, and no
// enemy shows at the start.
constexpr const char* kFloorSeed = "5";

class PlayWithXEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(run_.Start({{"MURLO_SEAM_FLOORSEED", kFloorSeed}}));
        window_ = run_.WindowId();
        ASSERT_NE(window_, "") << run_.Stdout();
        // Wait for the title, then click the new-game half of the band.
        ASSERT_TRUE(WaitFor([](const Picture& s) { return !scene_test::IsBlackAt(s, 400, 150); }));
        Xdotool({"mousemove", "--window", window_, "200", "550", "click", "1"});
        ASSERT_NE(run_.WaitLog("play init 0 floor 1", 20s), "");
        size_t from = run_.LogLines().size();
        ASSERT_TRUE(run_.Command("killall"));
        const std::string killed = run_.WaitLog("killall ", 5s, from);
        ASSERT_EQ(std::sscanf(killed.c_str(), "%*d killall %d", &killed_), 1) << killed;
        ASSERT_GT(killed_, 0) << "the first floor has enemies";
        placed_ = seam_test::PlacedOf(run_.WaitLog(" placed ", 5s));
        ASSERT_EQ(killed_, placed_) << "every enemy the floor placed dies";
        ASSERT_TRUE(WaitFor([](const Picture& s) { return scene_test::ShowsFullLifeBar(s); }))
            << "the play scene shows its life bar";
    }

    void Xdotool(const std::vector<std::string>& args) { ASSERT_TRUE(scene_test::RunXdotool(args)); }

    Picture Grab() { return run_.Screenshot(); }

    bool WaitFor(const std::function<bool(const Picture&)>& done) {
        return scene_test::WaitForWindowPicture(window_, run_.Pid(), done);
    }
    // How many pixels of a region differ between two screenshots.
    static int Changed(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
        int changed = 0;
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                const auto& p = a.at(x, y);
                const auto& q = b.at(x, y);
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30) changed++;
            }
        }
        return changed;
    }

    // The share of the view's pixels (every third one of the band
    // x0..x1, y0..y1) that `b` shows as `a` showed them from an eye turned
    // `degrees` further to the right, where `a` showed them inside the
    // band. A turn of the eye moves each pixel by the same rule whatever
    // lies at any depth (the 60-degree view of the 800 x 600 window).
    static double TurnedShare(const Picture& a, const Picture& b, double degrees, int x0, int y0, int x1, int y1) {
        const double f = 300.0 / std::tan(30.0 * M_PI / 180.0);
        const double turn = degrees * M_PI / 180.0;
        int counted = 0, shown = 0;
        for (int y = y0; y < y1; y += 3) {
            for (int x = x0; x < x1; x += 3) {
                const double angle = std::atan((x + 0.5 - 400.0) / f);
                const int ax = static_cast<int>(std::floor(400.0 + f * std::tan(angle + turn)));
                const int ay = static_cast<int>(
                    std::floor(300.0 + (y + 0.5 - 300.0) * std::cos(angle) / std::cos(angle + turn)));
                if (ax < x0 || ax >= x1 || ay < y0 || ay >= y1) continue;
                counted++;
                if (scene_test::ShowsNear(b, x, y, a, ax, ay, 8)) shown++;
            }
        }
        return counted > 0 ? static_cast<double>(shown) / counted : 0.0;
    }

    SeamRun run_;
    std::string window_;
    int killed_ = 0, placed_ = -1;
};

TEST_F(PlayWithXEvents, ANewGameShowsTheDisplayAndWalkingTurningAndShootingChangeTheScreen) {
    const Picture icon = scene_test::LoadPicture(std::string(MURLO_GAME_DIR) + "/img/bullet.png");
    ASSERT_FALSE(icon.empty());
    Picture start = Grab();
    ASSERT_TRUE(scene_test::ShowsFullLifeBar(start));
    EXPECT_TRUE(scene_test::ShowsFullMagazine(start));
    // B1F fades in the bottom right: something lit there, nothing once it has gone.
    int lit = 0;
    for (int y = 540; y < 600; y++) {
        for (int x = 680; x < 800; x++) lit += start.at(x, y).r > 200 ? 1 : 0;
    }
    EXPECT_GT(lit, 50) << "the floor number shows";
    // The 3D view: the middle of the screen, away from the sight.
    const int vx0 = 100, vy0 = 120, vx1 = 700, vy1 = 260;

    Xdotool({"mousemove", "--window", window_, "400", "300", "keydown", "w", "sleep", "0.6", "keyup", "w"});
    Picture walked = Grab();
    EXPECT_GT(Changed(start, walked, vx0, vy0, vx1, vy1), 500) << "walking moves the view";

    // The view comes to rest first (the walk's last turns may be drawn
    // after the grab), so that what changes next is the mouse's doing.
    Picture still = walked;
    EXPECT_TRUE(WaitFor([&](const Picture& shot) {
        const int moved = Changed(still, shot, vx0, vy0, vx1, vy1);
        still = shot;
        return moved < (vx1 - vx0) * (vy1 - vy0) / 50;
    })) << "the view comes to rest after the walk";
    // The mouse itself moves, as a player's does: while the game looks
    // around, SDL may take the hidden, grabbed pointer's motion from the
    // device and not from where the pointer is put. 120 to the right is a
    // turn of 12 degrees to the right.
    Xdotool({"mousemove_relative", "--", "120", "0"});
    Picture turned;
    EXPECT_TRUE(WaitFor([&](const Picture& shot) {
        turned = shot;
        // Every pixel where a turn of 12 degrees puts it, and the view no
        // longer as it was.
        return TurnedShare(still, shot, 12, vx0, vy0, vx1, vy1) > 0.95 &&
               TurnedShare(still, shot, 0, vx0, vy0, vx1, vy1) < 0.9;
    })) << "the mouse turns the view 12 degrees to the right";

    // The leftmost of the eight rounds empties with the first shot.
    const int slot = 800 - 8 * icon.width;
    Xdotool({"click", "1"});
    EXPECT_TRUE(WaitFor([&](const Picture& shot) {
        return Changed(turned, shot, slot + 2, 2, slot + icon.width - 2, icon.height - 2) > 20;
    })) << "the magazine shows one round fewer";
    EXPECT_FALSE(scene_test::ShowsFullMagazine(Grab())) << "seven rounds are no full magazine";

    // Back on the title the run is saved: floor 1, with the enemies the first
    // floor placed, all killed (the save written at start-up holds none).
    Xdotool({"key", "Escape"});
    std::string save;
    murlo_test::WaitUntil([&] {
        save = murlo_test::ReadFile(run_.SavePath());
        return save.size() == 16 && save != seam_test::SaveRecord(1, 0, 0, false);
    }, 10s);
    EXPECT_EQ(seam_test::HexOf(save), seam_test::SaveHex(1, placed_, killed_, false));
    EXPECT_TRUE(WaitFor([](const Picture& s) { return !scene_test::ShowsFullLifeBar(s); })) << "back on the title";
    Xdotool({"key", "Escape"});
    EXPECT_EQ(run_.Wait(20s), 0);
}

}  // namespace
