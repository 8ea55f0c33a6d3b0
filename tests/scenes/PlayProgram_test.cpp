// The real program under Xvfb with real X events: a window close in play.
// (A new game's display, walking, turning, shooting and Esc back to the
// title are proven on the test build, on a floor of its choosing:
// tests/program/PlayWithXEvents_test.cpp.)
#include <chrono>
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
        ASSERT_TRUE(WaitFor([](const Picture& s) { return scene_test::ShowsFullLifeBar(s); }))
            << "the play scene shows its life bar";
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

    murlo_test::TempDir dir_;
    std::unique_ptr<murlo_test::ChildProcess> game_;
    std::string window_;
};

TEST_F(PlayProgram, AWindowCloseInPlayExitsWithStatusZero) {
    EXPECT_TRUE(murlo_test::SendWindowClose(window_));
    int status = -1;
    ASSERT_TRUE(game_->Wait(20s, &status)) << game_->Stdout();
    EXPECT_EQ(status, 0);
}

}  // namespace
