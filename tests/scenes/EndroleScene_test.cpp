// The real ending in a window with the generated assets: entered from the
// scene loop, its pages turned by real clicks, its result page composed for
// known totals, its missing-image cases and its release after failures.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "SceneFixtures.h"
#include "SceneProbes.h"
#include "SceneWindow.h"
#include "scenes/Endrole.h"
#include "scenes/Title.h"
#include "shell/RunState.h"
#include "shell/SaveData.h"
#include "shell/SceneIds.h"
#include "app/SceneLoop.h"
#include "app/SdlSceneHost.h"
#include "support/RecordingVBMP3.h"

namespace {

using scene_test::Picture;

// The play scene of a run that has just beaten the last boss: the loop
// enters the ending on its first turn with the run's totals.
struct FinishedRun {
    // Totals the test sets before the loop runs; getKillData hands them out as the result of the
    // run.
    int total = 0;
    int kills = 0;
    int Init(int, int, int, bool, int, int) { return 0; }
    int Action(int) { return SCENE_ENDING; }
    int GetFloor() { return 30; }
    void getKillData(int* t, int* k) {
        *t = total;
        *k = kills;
    }
    void Finalize() {}
};

// The pixels of the work surface, as 32-bit words of the 2D convention.
Uint32 WorkPixel(SDL_Surface* work, int x, int y) {
    // Steps by the width in pixels, not by the pitch, so it holds only while the rows of the work
    // surface have no padding.
    return static_cast<Uint32*>(work->pixels)[y * work->w + x];
}

// Whether every pixel of `image` that is not transparent shows in `work`
// at (left, top) with its colour and full alpha.
bool ComposedAt(SDL_Surface* work, SDL_Surface* image, int left, int top) {
    // Counts the compared pixels, so that a wholly transparent image gives false at the end
    // instead of passing with nothing checked.
    int opaque = 0;
    for (int y = 0; y < image->h; y++) {
        for (int x = 0; x < image->w; x++) {
            const Uint8* src = static_cast<Uint8*>(image->pixels) + y * image->pitch + x * 4;
            // Only alpha 0 is skipped. A half-transparent pixel is still compared, and must show
            // its own unblended colour with alpha 255.
            if (src[3] == 0) continue;
            opaque++;
            // Rows go by pitch and pixels are four bytes wide on both surfaces. Nothing is clipped
            // here: the caller must choose left and top so that the whole image lies inside the
            // work surface.
            const Uint8* dst = static_cast<Uint8*>(work->pixels) + (top + y) * work->pitch + (left + x) * 4;
            if (dst[0] != src[0] || dst[1] != src[1] || dst[2] != src[2] || dst[3] != 255) return false;
        }
    }
    return opaque > 0;
}

bool AllOpaqueBlack(SDL_Surface* work) {
    // The 255 goes in as SDL's red value and the other three are 0, so the word compared depends
    // on the channel masks of the work surface. A single differing pixel makes the answer false.
    const Uint32 black = SDL_MapRGBA(work->format, 255, 0, 0, 0);
    for (int y = 0; y < work->h; y++) {
        for (int x = 0; x < work->w; x++) {
            if (WorkPixel(work, x, y) != black) return false;
        }
    }
    return true;
}

class EndroleWindow : public SceneWindow {};

// Runs title, play, ending and title again through one SceneLoop. The ending gets its totals from
// FinishedRun by way of the loop, and the save file is read at the end to see what was kept.
TEST_F(EndroleWindow, EnteredFromTheLoopTurnsPagesOnClicksAndSavesTheUnlock) {
    Title title;
    FinishedRun play;
    play.total = 50;
    play.kills = 45;
    Endrole ending;
    SdlSceneHost host;
    RunState state;
    // Floor 29 and an available continue are values the final save must not carry over: the record
    // checked below has floor 1 and zero totals.
    state.floor = 29;
    state.continueAvailable = true;
    SceneLoop<Title, FinishedRun, Endrole> loop(title, play, ending, host, state);

    int status = 0;
    ASSERT_TRUE(loop.Turn(&status));
    ASSERT_EQ(loop.current(), SCENE_TITLE);
    ClickAt(100, 550);  // the new-game half of the band
    // The click may reach the program some turns later, so turns are run until the scene changes.
    // The limit of 200 makes a lost click fail at the next assertion instead of hanging the test.
    for (int turn = 0; turn < 200 && loop.current() == SCENE_TITLE; turn++) ASSERT_TRUE(loop.Turn(&status));
    ASSERT_EQ(loop.current(), SCENE_PLAY);
    // One turn is enough, because FinishedRun::Action asks for the ending at once.
    ASSERT_TRUE(loop.Turn(&status));
    ASSERT_EQ(loop.current(), SCENE_ENDING);
    // 45 * 100 / 50 is 90, just enough. The unlock is already in the loop's state on entering the
    // ending, before a page is turned.
    EXPECT_TRUE(loop.state().spUnlocked) << "45 of 50 unlocks the special mode";

    ASSERT_TRUE(loop.Turn(&status));
    EXPECT_EQ(EndroleProbe::Page(ending), 0);
    // The ending's first turn has used up one step of the page's timer.
    EXPECT_EQ(EndroleProbe::PageTimer(ending), Endrole::RoleTimer - 1);

    // A click turns the page and restarts its timer.
    for (int page = 1; page <= Endrole::MaxPage; page++) {
        ClickAt(400, 300);
        // Stops at the first turn that shows the new page, and the next click is sent only after
        // that. The equality check that follows also catches one click turning two pages.
        for (int turn = 0; turn < 200 && EndroleProbe::Page(ending) < page; turn++) {
            ASSERT_TRUE(loop.Turn(&status));
        }
        ASSERT_EQ(EndroleProbe::Page(ending), page);
        ASSERT_EQ(loop.current(), SCENE_ENDING);
    }
    ASSERT_TRUE(loop.Turn(&status));  // the result page, composed
    SDL_Surface* work = EndroleProbe::Work(ending);
    SDL_Surface* zero = EndroleProbe::Digit(ending, 0);
    // The share 90 is drawn as 090, right-aligned at x 550: units 0 one digit width to the left,
    // tens 9 two widths, hundreds 0 three. The width of the zero serves for all the digits.
    EXPECT_TRUE(ComposedAt(work, EndroleProbe::Digit(ending, 0), 550 - zero->w, 300)) << "units 0";
    EXPECT_TRUE(ComposedAt(work, EndroleProbe::Digit(ending, 9), 550 - 2 * zero->w, 300)) << "tens 9";
    EXPECT_TRUE(ComposedAt(work, EndroleProbe::Digit(ending, 0), 550 - 3 * zero->w, 300)) << "hundreds 0";
    EXPECT_TRUE(ComposedAt(work, EndroleProbe::PushF(ending), 150, 380)) << "the hint at 90 %";

    ClickAt(400, 300);  // the click on the result page returns to the title
    for (int turn = 0; turn < 200 && loop.current() == SCENE_ENDING; turn++) ASSERT_TRUE(loop.Turn(&status));
    ASSERT_EQ(loop.current(), SCENE_TITLE);
    // The loop has already finalized the ending on the way to the title, so the test does not do
    // it.
    EXPECT_FALSE(EndroleProbe::Initialized(ending));

    const std::string saved = murlo_test::ReadFile(GamePath() + "/savedata.dat");
    // The size is checked before decoding, so a short or overlong file fails here and not as odd
    // field values.
    ASSERT_EQ(saved.size(), SAVE_DATA_SIZE);
    SaveData record = DecodeSaveData(reinterpret_cast<const unsigned char*>(saved.data()), saved.size());
    EXPECT_EQ(record.floor, 1);
    EXPECT_EQ(record.total, 0);
    EXPECT_EQ(record.kills, 0);
    EXPECT_TRUE(record.spUnlocked);
    // The loop has entered the title again and the test ends there, so the title's resources are
    // released by hand.
    title.Finalize();
}

TEST_F(EndroleWindow, ResultPageShowsTheShareRightAlignedAndTheHintFromNinety) {
    const struct {
        int total, kills;
        int hundreds, tens, units;
        bool hint;
    } cases[] = {
        {100, 89, 0, 8, 9, false},
        {40, 40, 1, 0, 0, true},
        {3, 1, 0, 3, 3, false},
        {0, 0, 0, 0, 0, false},  // no division by zero: the page shows 000
    };
    // Each case uses a fresh Endrole and jumps to the result page through the probe. 1 of 3 gives
    // 33 and so the digits 0, 3, 3; 89 of 100 stays one short of the hint.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kills << " of " << c.total);
        Endrole ending;
        ASSERT_EQ(ending.Init(800, 600, c.total, c.kills), 0);
        EndroleProbe::SetPage(ending, Endrole::MaxPage, Endrole::RoleTimer);
        ASSERT_EQ(ending.Action(SCENE_ENDING), SCENE_ENDING) << "the result page has no timer";
        ASSERT_EQ(ending.Action(SCENE_ENDING), SCENE_ENDING);
        SDL_Surface* work = EndroleProbe::Work(ending);
        const int w0 = EndroleProbe::Digit(ending, 0)->w;
        EXPECT_TRUE(ComposedAt(work, EndroleProbe::Digit(ending, c.units), 550 - w0, 300));
        EXPECT_TRUE(ComposedAt(work, EndroleProbe::Digit(ending, c.tens), 550 - 2 * w0, 300));
        EXPECT_TRUE(ComposedAt(work, EndroleProbe::Digit(ending, c.hundreds), 550 - 3 * w0, 300));
        // Compared with the expected flag, so the hint must also be absent below 90.
        EXPECT_EQ(ComposedAt(work, EndroleProbe::PushF(ending), 150, 380), c.hint);
        if (c.hint) {
            // The screen shows the hint too, where its glyphs are opaque.
            const Picture shot = scene_test::GrabWindow(WindowId());
            const Picture hint = scene_test::LoadPicture("img/fonts/push-F.png");
            ASSERT_EQ(shot.width, 800);
            int shown = 0, opaque = 0;
            for (int y = 0; y < hint.height; y++) {
                for (int x = 0; x < hint.width; x++) {
                    // Only fully opaque pixels are compared, since the colour of a blended one
                    // depends on what lies behind it.
                    if (hint.at(x, y).a != 255) continue;
                    opaque++;
                    if (scene_test::ShowsNear(shot, 150 + x, 380 + y, hint, x, y, 8)) shown++;
                }
            }
            ASSERT_GT(opaque, 0);
            // More than 95 % must match, written as products to stay in whole numbers: of 1000
            // opaque pixels at least 951.
            EXPECT_GT(shown * 100, opaque * 95) << "the hint's opaque pixels show on screen";
        }
        ending.Finalize();
    }
}

TEST_F(EndroleWindow, EachPageStartsTransparentAndTheResultComesTheTurnAfterTheLastPage) {
    Endrole ending;
    ASSERT_EQ(ending.Init(800, 600, 10, 10), 0);
    ending.Action(SCENE_ENDING);
    EXPECT_TRUE(AllOpaqueBlack(EndroleProbe::Work(ending))) << "alpha 0 on a page's first turn";
    // The timer is one step lower now, and the small alpha it gives is enough to leave some pixel
    // that is not black.
    ending.Action(SCENE_ENDING);
    EXPECT_FALSE(AllOpaqueBlack(EndroleProbe::Work(ending)));

    // A timer of 1 is the page's last turn: the Action that follows uses it up, moves to page 1
    // and sets the timer back to its full length.
    EndroleProbe::SetPage(ending, 0, 1);
    ending.Action(SCENE_ENDING);
    EXPECT_EQ(EndroleProbe::Page(ending), 1) << "a page gives way after its last turn";
    EXPECT_EQ(EndroleProbe::PageTimer(ending), Endrole::RoleTimer);

    EndroleProbe::SetPage(ending, Endrole::MaxPage - 1, 1);
    ending.Action(SCENE_ENDING);
    ASSERT_EQ(EndroleProbe::Page(ending), Endrole::MaxPage);
    // 10 of 10 is a share of 100, so the hint is due on the result page. It is missing here only
    // because this turn composed the staff page before moving on.
    EXPECT_FALSE(ComposedAt(EndroleProbe::Work(ending), EndroleProbe::PushF(ending), 150, 380))
        << "the last staff page's turn composes that page only";
    EXPECT_EQ(ending.Action(SCENE_ENDING), SCENE_ENDING);
    EXPECT_TRUE(ComposedAt(EndroleProbe::Work(ending), EndroleProbe::PushF(ending), 150, 380));
    ending.Finalize();
}

TEST_F(EndroleWindow, EscapeReturnsToTheTitleAndAWindowCloseQuits) {
    Endrole ending;
    ASSERT_EQ(ending.Init(800, 600, 10, 5), 0);
    SDL_Event key = scene_test::Key(SDLK_SPACE);
    SDL_PushEvent(&key);
    SDL_Event right = scene_test::Click(0, 0, SDL_BUTTON_RIGHT);
    SDL_PushEvent(&right);
    // Both queued events are taken in this one turn.
    EXPECT_EQ(ending.Action(SCENE_ENDING), SCENE_ENDING);
    EXPECT_EQ(EndroleProbe::Page(ending), 0) << "other keys and buttons do nothing";

    SDL_Event quit = scene_test::Quit();
    SDL_PushEvent(&quit);
    EXPECT_EQ(ending.Action(SCENE_ENDING), SCENE_QUIT);

    // Read after the quit turn, so the comparison below covers the Esc turn alone.
    const int timer = EndroleProbe::PageTimer(ending);
    // SDL copies an event when it is pushed, so the same variable can be changed and pushed again.
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    EXPECT_EQ(ending.Action(SCENE_ENDING), SCENE_TITLE);
    EXPECT_EQ(EndroleProbe::PageTimer(ending), timer) << "nothing is composed on the way out";
    ending.Finalize();
}

// A window close or SIGTERM (SDL_QUIT) wins over Esc and over the result
// page's click, before or after it in the same turn: the program ends
// instead of going back to the title.
TEST_F(EndroleWindow, AQuitRequestWinsOverEscAndTheLastClickOfItsTurn) {
    const SDL_Event quit = scene_test::Quit();
    const SDL_Event escape = scene_test::Key(SDLK_ESCAPE);
    const SDL_Event click = scene_test::Click(400, 300);
    struct Case {
        const char* what;
        int page;  // the page shown when the turn starts
        // Pushed in this order and all handled within one turn.
        std::vector<SDL_Event> events;
    };
    const Case cases[] = {
        {"Esc after the request, on a staff page", 3, {quit, escape}},
        {"Esc before the request, on a staff page", 3, {escape, quit}},
        {"Esc and a click before the request, on the result page", Endrole::MaxPage, {escape, click, quit}},
        {"Esc after the request, on the result page", Endrole::MaxPage, {quit, escape}},
        {"the result page's click after the request", Endrole::MaxPage, {quit, click}},
        {"the result page's click before the request", Endrole::MaxPage, {click, quit}},
        {"a staff page's click and Esc after the request", 5, {quit, click, escape}},
    };
    Endrole ending;
    ASSERT_EQ(ending.Init(800, 600, 10, 5), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the queue first, so that neither window events nor leftovers of the previous
        // case take part in this one.
        for (SDL_Event e; SDL_PollEvent(&e) == 1;) {
        }
        // The page and timer are set anew because the same ending serves all the cases and an
        // earlier turn may have changed them.
        EndroleProbe::SetPage(ending, c.page, Endrole::RoleTimer);
        for (SDL_Event e : c.events) ASSERT_EQ(SDL_PushEvent(&e), 0);
        EXPECT_EQ(ending.Action(SCENE_ENDING), SCENE_QUIT);
    }
    ending.Finalize();
}

class SceneMusicWindow : public SceneWindow {};

// Runs the title and the ending through the same steps by way of a table of calls, comparing the
// exact list of player calls made in each turn.
TEST_F(SceneMusicWindow, BothScenesStartTheirTrackAgainInTheTurnAfterItEnds) {
    murlo_test::RecordingVBMP3 player;
    Title title;
    Endrole ending;
    const struct {
        const char* what;
        std::function<int()> init;
        std::function<int()> action;
        std::function<void()> finalize;
    } scenes[] = {
        {"title", [&] { return title.Init(800, 600, false, false); }, [&] { return title.Action(SCENE_TITLE); },
         [&] { title.Finalize(); }},
        {"ending", [&] { return ending.Init(800, 600, 10, 5); }, [&] { return ending.Action(SCENE_ENDING); },
         [&] { ending.Finalize(); }},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.what);
        ASSERT_EQ(scene.init(), 0);
        // Drops the calls made by Init, so that the list holds those of a single turn.
        player.Clear();
        scene.action();
        EXPECT_EQ(player.Calls(), std::vector<std::string>{"vbmp3_getState"}) << "still playing";
        player.SetState(0);  // the track has ended
        player.Clear();
        scene.action();
        // The ended track is only played again, not opened anew, and in the same turn that notices
        // the end.
        EXPECT_EQ(player.Calls(), (std::vector<std::string>{"vbmp3_getState", "vbmp3_play"}));
        player.Clear();
        scene.action();
        EXPECT_EQ(player.Calls(), std::vector<std::string>{"vbmp3_getState"}) << "playing again";
        scene.finalize();
    }
}

// A named array, because a string literal cannot itself be a template argument.
constexpr char kEndroleWithoutPageFiveFile[] = "img/staff/5.png";
using EndroleWithoutPageFive = SceneWindowWithout<kEndroleWithoutPageFiveFile>;

TEST_F(EndroleWithoutPageFive, ReportsThePageAndShowsItBlack) {
    Endrole ending;
    int result = 0;
    const std::string out = StdoutOf([&] { result = ending.Init(800, 600, 10, 5); });
    // A missing staff page is reported but does not fail Init, unlike the missing hint image in
    // the test further down.
    ASSERT_EQ(result, 0);
    EXPECT_NE(out.find("png load error:img/staff/5.png\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Endrole:Number surface Load error img/staff/5.png\n"), std::string::npos) << out;
    // Files count from 1 and pages from 0, so 5.png belongs to page 4.
    EXPECT_EQ(EndroleProbe::Staff(ending, 4), nullptr);

    // At timer 150 a page has its full alpha of 255, so a black surface can only mean a missing
    // picture. Page 3 shows that the check can tell the difference.
    EndroleProbe::SetPage(ending, 3, 150);
    ending.Action(SCENE_ENDING);
    EXPECT_FALSE(AllOpaqueBlack(EndroleProbe::Work(ending))) << "page 3 shows its picture";
    EndroleProbe::SetPage(ending, 4, 150);
    ending.Action(SCENE_ENDING);
    EXPECT_TRUE(AllOpaqueBlack(EndroleProbe::Work(ending))) << "page 4 stays black";
    ending.Finalize();
}

constexpr char kEndroleWithoutHintFile[] = "img/fonts/push-F.png";
using EndroleWithoutHint = SceneWindowWithout<kEndroleWithoutHintFile>;

TEST_F(EndroleWithoutHint, InitFailsAndFinalizeReleasesWhatWasMade) {
    Endrole ending;
    int result = 0;
    const std::string out = StdoutOf([&] { result = ending.Init(800, 600, 10, 5); });
    EXPECT_EQ(result, -1);
    EXPECT_NE(out.find("Endrole:Number surface Load error img/fonts/push-F.png\n"), std::string::npos) << out;
    // The scene counts as initialized even after a failed Init; this lets Finalize release the
    // images loaded before the failure.
    EXPECT_TRUE(EndroleProbe::Initialized(ending));
    EXPECT_FALSE(EndroleProbe::HasMusic(ending)) << "the music comes after the images";
    ending.Finalize();
    EXPECT_FALSE(EndroleProbe::Initialized(ending));
    EXPECT_EQ(EndroleProbe::Work(ending), nullptr);
    EXPECT_EQ(EndroleProbe::Digit(ending, 9), nullptr);
}

TEST_F(EndroleWindow, AFailedMusicOpenFailsInitAndFinalizeStillStopsThePlayer) {
    murlo_test::RecordingVBMP3 player;
    Endrole ending;
    ASSERT_EQ(ending.Init(800, 600, 10, 5), 0);
    // The exact order of a successful start: the player is set up and its volume set before the
    // track is opened and played.
    const std::vector<std::string> start = {"vbmp3_init", "vbmp3_setVbmp3Option 30 20 5 0",
                                            "vbmp3_setSoftVolume 100 100",
                                            "vbmp3_open sounds/quiet_snow_field.mp3", "vbmp3_play"};
    EXPECT_EQ(player.Calls(), start);
    ending.Finalize();
    player.Clear();
    // An open result of 0 stands for failure and makes the next Init return -1.
    player.SetOpenResult(0);
    int result = 0;
    const std::string out = StdoutOf([&] { result = ending.Init(800, 600, 10, 5); });
    EXPECT_EQ(result, -1);
    EXPECT_NE(out.find("Gamemain:BGM Load Error:"), std::string::npos) << out;
    // Clears the calls of the failed Init, leaving only what Finalize does. Stop, close and free
    // are expected although no track was opened.
    player.Clear();
    ending.Finalize();
    const std::vector<std::string> release = {"vbmp3_stop", "vbmp3_close", "vbmp3_free"};
    EXPECT_EQ(player.Calls(), release);
    // The list is not cleared before this call, so finding it unchanged shows that nothing was
    // added.
    ending.Finalize();
    EXPECT_EQ(player.Calls(), release) << "a second Finalize does nothing";
}

}  // namespace
