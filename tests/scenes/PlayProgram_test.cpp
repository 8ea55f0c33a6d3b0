// The real program under Xvfb with real X events: a window close in play.
// (A new game's display, walking, turning, shooting and Esc back to the
// title are proven on the test build, on a floor of its choosing:
// tests/program/PlayWithXEvents_test.cpp.)
#include <chrono>
#include <functional>
#include <memory>
#include <string>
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
        ASSERT_TRUE(WaitFor([](const Picture& s) { return !scene_test::IsBlackAt(s, 400, 150); }));
        Xdotool({"mousemove", "--window", window_, "200", "550", "click", "1"});
        // On a floor of the clock's second an enemy may hit before any
        // picture is taken: the magazine, not the life bar, shows play.
        ASSERT_TRUE(WaitFor([](const Picture& s) { return scene_test::ShowsFullMagazine(s); }))
            << "the play scene shows its magazine";
    }

    void Xdotool(const std::vector<std::string>& args) { ASSERT_TRUE(scene_test::RunXdotool(args)); }

    bool WaitFor(const std::function<bool(const Picture&)>& done) {
        return scene_test::WaitForWindowPicture(window_, game_->pid(), done);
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
