// The full-screen program on a screen larger than the game's 800 x 600, as
// SDL 1.2 documents it: where the display cannot take the game's size the
// window is centred on black. The whole title shows there, pixel for pixel,
// and a click where NEW GAME shows on the screen starts a game.
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SceneFixtures.h"
#include "support/RunWait.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using scene_test::Picture;
using scene_test::Point;

struct Screen {
    int width, height;
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.width << " x " << screen.height; }

std::string Name(const ::testing::TestParamInfo<Screen>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class FullScreenProgram : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        server_ = std::make_unique<murlo_test::XvfbServer>(GetParam().width, GetParam().height);
        ASSERT_NE(server_->display(), "") << "a private Xvfb of that size";
        server_->Use();
        const std::string img = std::string(MURLO_GAME_DIR) + "/img/";
        title_ = scene_test::LoadPicture(img + "MURLO-title.png");
        light_ = scene_test::LoadPicture(img + "MURLO-title-light.png");
        newGame_ = scene_test::LoadPicture(img + "fonts/new-game.png");
        ASSERT_FALSE(title_.empty());
        ASSERT_FALSE(light_.empty());
        ASSERT_FALSE(newGame_.empty());
        ASSERT_TRUE(scene_test::MirrorGameDir(dir_.path()));
        murlo_test::ChildProcess::Options options;
        options.argv = {dir_ / "murlo"};
        options.cwd = dir_.path();
        options.env = {{"SDL_AUDIODRIVER", "dummy"}};
        game_ = std::make_unique<murlo_test::ChildProcess>(options);
        ASSERT_TRUE(game_->started());
        ASSERT_NE(murlo_test::FindWindow("MURLO", 30s), "") << game_->Stdout();
    }

    // The game's top left corner on the screen: centred.
    int Left() const { return (GetParam().width - 800) / 2; }
    int Top() const { return (GetParam().height - 600) / 2; }

    // The share of `points` of `image`, placed at (x, y) of the game, that
    // the screen shows.
    double Shows(const Picture& shot, const Picture& image, int x, int y, const std::vector<Point>& points) const {
        if (points.empty() || shot.width != GetParam().width || shot.height != GetParam().height) return 0;
        int shown = 0;
        for (const Point& p : points) {
            if (scene_test::ShowsNear(shot, Left() + x + p.x, Top() + y + p.y, image, p.x, p.y, 8)) shown++;
        }
        return static_cast<double>(shown) / points.size();
    }

    bool ShowsTitle(const Picture& shot) const {
        static const std::vector<Point> points = scene_test::UnlitOpaquePoints(title_, 0, 0, light_, 7);
        return Shows(shot, title_, 0, 0, points) > 0.95;
    }

    // Play's magazine where the game lies on the screen: it shows on every
    // floor the clock's second makes (an enemy that hits shortens the life
    // bar, perhaps before any picture is taken).
    bool ShowsPlay(const Picture& shot) const {
        return shot.width == GetParam().width && shot.height == GetParam().height &&
               scene_test::ShowsFullMagazine(shot, Left(), Top());
    }

    // Takes screenshots until `done` holds for one; the last one is returned.
    Picture WaitForScreen(const std::function<bool(const Picture&)>& done) const {
        Picture shot;
        murlo_test::ProgramDeadline deadline({game_ ? game_->pid() : -1, server_ ? server_->pid() : -1}, 30s);
        while (!deadline.Passed()) {
            shot = scene_test::GrabScreen();
            if (!shot.empty() && done(shot)) return shot;
            std::this_thread::sleep_for(100ms);
        }
        return shot;
    }

    // Real X events at a place of the screen (not of a window).
    void Xdotool(std::vector<std::string> args) {
        murlo_test::ChildProcess::Options options;
        options.argv = {"xdotool"};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        ASSERT_EQ(murlo_test::RunCommand(options, 20s), 0);
    }

    std::unique_ptr<murlo_test::XvfbServer> server_;  // goes last: the game goes before its display
    murlo_test::TempDir dir_;
    std::unique_ptr<murlo_test::ChildProcess> game_;
    Picture title_, light_, newGame_;
};

TEST_P(FullScreenProgram, ShowsTheWholeTitleCentredAndAClickOnNewGameStartsPlay) {
    const Picture shot = WaitForScreen([&](const Picture& s) { return ShowsTitle(s); });
    EXPECT_TRUE(ShowsTitle(shot)) << "the title picture shows whole, at the centre of the screen";
    const std::vector<Point> item = scene_test::UnlitOpaquePoints(newGame_, 50, 500, light_, 2);
    ASSERT_GT(item.size(), 20u);
    EXPECT_GT(Shows(shot, newGame_, 50, 500, item), 0.9) << "NEW GAME shows at its place";
    // Around the game the screen is black.
    const int w = GetParam().width, h = GetParam().height;
    for (const Point& p : std::vector<Point>{{2, 2}, {w - 3, 2}, {2, h - 3}, {w - 3, h - 3}, {Left() / 2, h / 2},
                                             {w - Left() / 2, h / 2}, {w / 2, Top() / 2}, {w / 2, h - Top() / 2}}) {
        const auto& c = shot.at(p.x, p.y);
        EXPECT_EQ(c.r + c.g + c.b, 0) << "at " << p.x << ", " << p.y;
    }

    // A click in the middle of NEW GAME as the screen shows it.
    const int x = Left() + 50 + newGame_.width / 2, y = Top() + 500 + newGame_.height / 2;
    Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    EXPECT_TRUE(ShowsPlay(WaitForScreen([&](const Picture& s) { return ShowsPlay(s); })))
        << "the play scene shows its magazine";

    Xdotool({"key", "Escape"});
    EXPECT_TRUE(ShowsTitle(WaitForScreen([&](const Picture& s) { return ShowsTitle(s); }))) << "back on the title";
    Xdotool({"key", "Escape"});
    int status = -1;
    ASSERT_TRUE(game_->Wait(20s, &status));
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(LargerScreens, FullScreenProgram,
                         ::testing::Values(Screen{1024, 768}, Screen{1920, 1080}), Name);

}  // namespace
