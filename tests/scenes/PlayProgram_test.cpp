// The real program under Xvfb with real X events in play: the head-up
// display of a new game, walking, turning and shooting on the screen, Esc
// back to the title with the run saved, and a window close in play.
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SceneFixtures.h"
#include "support/TestSupport.h"
#include "support/WindowClose.h"

namespace {

using namespace std::chrono_literals;
using scene_test::Picture;

class PlayProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(murlo_test::EnsureXvfb(), "");
        ASSERT_TRUE(scene_test::MirrorGameDir(dir_.path()));
        murlo_test::ChildProcess::Options options;
        options.argv = {dir_ / "murlo-windowed"};
        options.cwd = dir_.path();
        options.env = {{"SDL_AUDIODRIVER", "dummy"}};
        game_ = std::make_unique<murlo_test::ChildProcess>(options);
        ASSERT_TRUE(game_->started());
        window_ = murlo_test::FindWindow("MURLO", 30s);
        ASSERT_NE(window_, "") << game_->Stdout();
        // Wait for the title, then click the new-game half of the band.
        ASSERT_TRUE(WaitFor([](const Picture& s) { return !IsBlack(s, 400, 150); }));
        Xdotool({"mousemove", "--window", window_, "200", "550", "click", "1"});
        ASSERT_TRUE(WaitFor(ShowsLifeBar)) << "the play scene shows its life bar";
    }

    void Xdotool(std::vector<std::string> args) {
        murlo_test::ChildProcess::Options options;
        options.argv = {"xdotool"};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        ASSERT_EQ(murlo_test::RunCommand(options, 20s), 0);
    }

    Picture Grab() { return scene_test::GrabWindow(window_); }

    bool WaitFor(const std::function<bool(const Picture&)>& done) {
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            Picture shot = Grab();
            if (shot.width == 800 && shot.height == 600 && done(shot)) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    static bool IsBlack(const Picture& s, int x, int y) {
        const auto& p = s.at(x, y);
        return p.r + p.g + p.b == 0;
    }
    // Full life: the bar is green (0, 192, 0) under the gauge's window.
    static bool ShowsLifeBar(const Picture& s) {
        for (int x : {120, 220, 330}) {
            const auto& p = s.at(x, 55);
            if (p.r > 20 || p.g < 170 || p.g > 210 || p.b > 20) return false;
        }
        return true;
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

    murlo_test::TempDir dir_;
    std::unique_ptr<murlo_test::ChildProcess> game_;
    std::string window_;
};

TEST_F(PlayProgram, ANewGameShowsTheDisplayAndWalkingTurningAndShootingChangeTheScreen) {
    const Picture icon = scene_test::LoadPicture(std::string(MURLO_GAME_DIR) + "/img/bullet.png");
    ASSERT_FALSE(icon.empty());
    Picture start = Grab();
    ASSERT_TRUE(ShowsLifeBar(start));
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

    // Back on the title the run is saved: floor 1, with the enemies the first
    // floor placed (the save written at start-up holds none).
    Xdotool({"key", "Escape"});
    std::string save;
    murlo_test::WaitUntil([&] {
        save = murlo_test::ReadFile(dir_ / "savedata.dat");
        return save.size() == 16 && save[4] != 0;
    }, 10s);
    ASSERT_EQ(save.size(), 16u);
    EXPECT_EQ(save[0], 1) << "floor 1 is saved";
    EXPECT_EQ(save[1] | save[2] | save[3], 0);
    EXPECT_GT(save[4], 0) << "with the first floor's enemies";
    EXPECT_TRUE(WaitFor([](const Picture& s) { return !ShowsLifeBar(s); })) << "back on the title";
    Xdotool({"key", "Escape"});
    int status = -1;
    ASSERT_TRUE(game_->Wait(20s, &status));
    EXPECT_EQ(status, 0);
}

TEST_F(PlayProgram, AWindowCloseInPlayExitsWithStatusZero) {
    EXPECT_TRUE(murlo_test::SendWindowClose(window_));
    int status = -1;
    ASSERT_TRUE(game_->Wait(20s, &status)) << game_->Stdout();
    EXPECT_EQ(status, 0);
}

}  // namespace
