// The real program under Xvfb with the generated assets and real X events:
// the title as it shows on the screen, its two choices, the special mode
// with its sound, and a game directory without the title picture.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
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

// Builds a 16-byte save: three 32-bit integers, one byte for the unlocked mode and three zero
// bytes to fill the last word.
std::string SaveRecord(int floor, int total, int kills, bool spUnlocked) {
    std::string bytes;
    for (int v : {floor, total, kills}) {
        // Lowest byte first, whatever the byte order of the host: a total of 40 becomes 28 00 00
        // 00 in hex.
        for (int i = 0; i < 4; i++) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    bytes += static_cast<char>(spUnlocked ? 1 : 0);
    bytes += std::string(3, '\0');
    return bytes;
}

// Runs the game as a child process and judges it from outside, by screenshots, exit status and
// output. The order is Prepare (optional), Start, FindGameWindow, then the pointer, key and
// screenshot helpers, which all need window_.
class TitleProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(murlo_test::EnsureXvfb(), "");
        const std::string img = std::string(MURLO_GAME_DIR) + "/img/";
        title_ = scene_test::LoadPicture(img + "MURLO-title.png");
        light_ = scene_test::LoadPicture(img + "MURLO-title-light.png");
        ASSERT_FALSE(title_.empty());
        ASSERT_FALSE(light_.empty());
    }

    // Valid only once Prepare has run, directly or through Start; before that there is no
    // directory to refer to.
    const murlo_test::TempDir& Dir() const { return *dirHolder_; }

    // A fresh copy of the game directory for the next Start.
    void Prepare(const std::vector<std::string>& omit = {}) {
        // The assignment drops the previous copy, so a program that ran in it must have ended
        // first.
        dirHolder_ = std::make_unique<murlo_test::TempDir>();
        ASSERT_TRUE(scene_test::MirrorGameDir(Dir().path(), omit));
    }

    // Starts the windowed program in the prepared copy (a complete one
    // unless Prepare was called).
    void Start(const std::string& save, std::map<std::string, std::string> env = {}) {
        if (!dirHolder_) Prepare();
        if (!save.empty()) {
            // Written before the launch, so the program finds it at its start. The mirrored copy
            // never brings a save file along, so an empty `save` means a game without one.
            ASSERT_TRUE(murlo_test::WriteFile(Dir() / "savedata.dat", save));
        }
        // A driver named by the caller stays, as the disk driver of the sound test does; the
        // others need no audio device.
        if (env.count("SDL_AUDIODRIVER") == 0) env["SDL_AUDIODRIVER"] = "dummy";
        murlo_test::ChildProcess::Options options;
        options.argv = {Dir() / "murlo-windowed"};
        options.cwd = Dir().path();
        options.env = env;
        game_ = std::make_unique<murlo_test::ChildProcess>(options);
        ASSERT_TRUE(game_->started());
    }

    void FindGameWindow() {
        window_ = murlo_test::FindWindow("MURLO", 30s);
        ASSERT_NE(window_, "") << game_->Stdout();
    }

    // Real X events: the pointer moved over the game window at (x, y),
    // then the action (a click, a key); keys go where the pointer is.
    void Xdotool(int x, int y, std::vector<std::string> action) {
        murlo_test::ChildProcess::Options options;
        // The move and the action share one xdotool run, so the pointer is already over the window
        // when the key or click is sent. --window makes the coordinates relative to the window.
        options.argv = {"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y)};
        options.argv.insert(options.argv.end(), action.begin(), action.end());
        ASSERT_EQ(murlo_test::RunCommand(options, 20s), 0);
    }
    void Key(const std::string& key) { Xdotool(400, 300, {"key", key}); }
    void Click(int x, int y) { Xdotool(x, y, {"click", "1"}); }

    // The share of `points` of `image` (placed at left, top) that the screen shows.
    double Shows(const Picture& shot, const Picture& image, int left, int top,
                 const std::vector<Point>& points, int tolerance) {
        // A failed or undersized screenshot counts as showing nothing, and the check for no points
        // also avoids a division by zero.
        if (points.empty() || shot.width < 800 || shot.height < 600) return 0;
        int shown = 0;
        for (const Point& p : points) {
            // Points are relative to the image: (10, 4) of an item placed at (450, 500) is looked
            // for at (460, 504) of the shot.
            if (scene_test::ShowsNear(shot, left + p.x, top + p.y, image, p.x, p.y, tolerance)) shown++;
        }
        return static_cast<double>(shown) / points.size();
    }

    // Takes screenshots until `done` holds for one; the last one is returned.
    Picture WaitForScreen(const std::function<bool(const Picture&)>& done) {
        Picture shot;
        murlo_test::ProgramDeadline deadline({game_ ? game_->pid() : -1, murlo_test::SharedXvfbPid()}, 30s);
        while (!deadline.Passed()) {
            shot = scene_test::GrabWindow(window_);
            // An empty picture means that the grab failed; it is tried again until the deadline.
            if (!shot.empty() && done(shot)) return shot;
            std::this_thread::sleep_for(100ms);
        }
        // On a timeout this shot does not satisfy `done` and may be empty, so callers have to test
        // the result again.
        return shot;
    }

    bool ShowsTitle(const Picture& shot) {
        // Worked out once for the whole process, from the pictures of the first test that gets
        // here. Later tests can reuse the points because SetUp loads the same two files each time.
        static const std::vector<Point> points = scene_test::UnlitOpaquePoints(title_, 0, 0, light_, 7);
        return Shows(shot, title_, 0, 0, points, 8) > 0.95;
    }

    // Declared before game_ and so destroyed after it: the process object goes before the
    // directory it runs in.
    std::unique_ptr<murlo_test::TempDir> dirHolder_;
    std::unique_ptr<murlo_test::ChildProcess> game_;
    std::string window_;
    Picture title_;
    Picture light_;
};

TEST_F(TitleProgram, ShowsTheTitleWithTheContinueItemDimmedUntilARunIsSaved) {
    const std::string img = std::string(MURLO_GAME_DIR) + "/img/";
    const Picture item = scene_test::LoadPicture(img + "fonts/continue.png");
    ASSERT_FALSE(item.empty());
    const std::vector<Point> points = scene_test::UnlitOpaquePoints(item, 450, 500, light_, 2);
    ASSERT_GT(points.size(), 20u) << "the continue item lies where the light is dark";
    // Dimmed, the item's pixels carry alpha 128 over the black background.
    Picture dimmed = item;
    for (auto& p : dimmed.pixels) {
        // Over black, blending leaves colour * alpha / 255: a channel of 200 becomes 200 * 128 /
        // 255 = 100.
        p.r = p.r * 128 / 255;
        p.g = p.g * 128 / 255;
        p.b = p.b * 128 / 255;
    }

    const struct {
        const char* what;
        std::string save;
        const Picture* expected;
    } cases[] = {
        {"no save file", "", &dimmed},
        {"a run saved at floor 5", SaveRecord(5, 40, 20, false), &item},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Start would reuse the existing directory, so each case asks for a new one and sees
        // nothing that the run before it left behind.
        Prepare();
        Start(c.save);
        FindGameWindow();
        Picture shot = WaitForScreen([&](const Picture& s) { return ShowsTitle(s); });
        ASSERT_TRUE(ShowsTitle(shot)) << "the title picture shows where the light is dark";
        EXPECT_GT(Shows(shot, *c.expected, 450, 500, points, 6), 0.9);
        Key("Escape");
        int status = -1;
        ASSERT_TRUE(game_->Wait(20s, &status));
        EXPECT_EQ(status, 0) << "Esc on the title quits";
        // Lets go of the ended process before the next Prepare replaces its directory.
        game_.reset();
    }
}

TEST_F(TitleProgram, NewGameClickEntersPlayAndEscapeComesBack) {
    Start("");
    FindGameWindow();
    ASSERT_TRUE(ShowsTitle(WaitForScreen([&](const Picture& s) { return ShowsTitle(s); })));
    Click(400, 300);  // above the band: nothing happens
    // Nothing is expected to change, so there is no condition to wait for; the pause gives a wrong
    // reaction time to show before the single grab.
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(ShowsTitle(scene_test::GrabWindow(window_)));

    // The last column of the left half and the first row of the band, so the edges are tried
    // through real X events as well.
    Click(399, 500);
    EXPECT_FALSE(ShowsTitle(WaitForScreen([&](const Picture& s) { return !ShowsTitle(s); })))
        << "the play scene takes the screen";
    // Esc leaves play for the title, while on the title it ends the program. The title must
    // therefore be seen again before the second press.
    Key("Escape");
    EXPECT_TRUE(ShowsTitle(WaitForScreen([&](const Picture& s) { return ShowsTitle(s); })));
    Key("Escape");
    int status = -1;
    ASSERT_TRUE(game_->Wait(20s, &status));
    EXPECT_EQ(status, 0);
}

TEST_F(TitleProgram, FWithTheSpecialModeUnlockedPlaysItsSoundAndShowsTheIcon) {
    const Picture icon = scene_test::LoadPicture(std::string(MURLO_GAME_DIR) + "/img/bullet_sp.png");
    ASSERT_FALSE(icon.empty());
    const std::vector<Point> points = scene_test::UnlitOpaquePoints(icon, 10, 500, light_, 2);
    ASSERT_GT(points.size(), 10u);

    // Silent title music, so that only the effect can sound.
    Prepare({"sounds/Murlo_title.mp3"});
    // The generated music was left out of the copy so that this creates a new file there, rather
    // than writing through a link into the shared game directory.
    ASSERT_TRUE(scene_test::WriteSilentMp3(Dir() / "sounds/Murlo_title.mp3"));
    murlo_test::TempDir audio;
    const std::string raw = audio / "mixer.raw";
    // The disk driver writes the mixed samples to `raw`, where the test can measure them instead
    // of listening.
    Start(SaveRecord(1, 0, 0, true), {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", raw}});
    FindGameWindow();
    Picture before = WaitForScreen([&](const Picture& s) { return ShowsTitle(s); });
    ASSERT_TRUE(ShowsTitle(before));
    EXPECT_LT(Shows(before, icon, 10, 500, points, 6), 0.5) << "no icon before F";
    // Taken before the key, so the samples from this byte on include the effect, while the check
    // from byte 0 shows that what came before was silent.
    const size_t mark = scene_test::FileSize(raw);
    ASSERT_GT(mark, 0u) << "the disk driver writes the mixer's output";
    EXPECT_LT(scene_test::PeakFrom(raw, 0), 8) << "the music is silent";

    Key("f");
    Picture after = WaitForScreen([&](const Picture& s) { return Shows(s, icon, 10, 500, points, 6) > 0.9; });
    EXPECT_GT(Shows(after, icon, 10, 500, points, 6), 0.9) << "the icon shows once the mode is on";
    // The icon may show before the mixer has written the effect to the file, so the peak is read
    // again until it rises.
    EXPECT_TRUE(murlo_test::WaitUntil([&] { return scene_test::PeakFrom(raw, mark) > 1000; }, 10s))
        << "the switch sound plays";

    Key("Escape");
    int status = -1;
    ASSERT_TRUE(game_->Wait(20s, &status));
    EXPECT_EQ(status, 0);
}

TEST_F(TitleProgram, WithoutTheTitlePictureTheProgramReportsAndExitsWithStatusOne) {
    Prepare({"img/MURLO-title.png"});
    Start("");
    // No window is looked for, since the program is expected to end by itself. Its output is read
    // after the exit, when it is complete.
    int status = -1;
    ASSERT_TRUE(game_->Wait(30s, &status)) << game_->Stdout();
    EXPECT_EQ(status, 1);
    const std::string out = game_->Stdout();
    // Searched for as one string, so the three messages must follow each other directly, from the
    // failed picture up to the title's own error; other output may surround them.
    EXPECT_NE(out.find("png load error:img/MURLO-title.png\n"
                       "Gamemain:Sight surface Load error\n"
                       "title initialize error \n"),
              std::string::npos)
        << out;
}

}  // namespace
