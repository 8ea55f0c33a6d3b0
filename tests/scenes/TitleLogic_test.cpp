// The title's rules without a window: the light pulse and what the events of
// one turn choose. Events go through SDL's queue on its dummy video driver.
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "SceneFixtures.h"
#include "SceneProbes.h"
#include "scenes/Title.h"
#include "shell/SceneIds.h"
#include "support/RecordingVBMP3.h"  // SoundCommandLog
#include "support/TestSupport.h"

namespace {

using scene_test::Click;
using scene_test::Key;
using scene_test::Quit;

// The alpha moves by 10 a turn and is held at both ends. From 0 it is 250 after 25 turns, and the
// 26th stops at 255 instead of 260. Falling from 255 it is 5 after turn 51, and the 52nd stops at
// 0 instead of -5. The 53rd turn shows that the direction flips at the bottom too.
TEST(TitleLight, PulsesUpToFullAndBackInFiftyTwoTurns) {
    int alpha = 0;
    bool rising = true;
    std::vector<int> seen;
    for (int turn = 1; turn <= 53; turn++) {
        Title::StepLight(&alpha, &rising);
        seen.push_back(alpha);
    }
    EXPECT_EQ(seen[0], 10);
    EXPECT_EQ(seen[24], 250);
    EXPECT_EQ(seen[25], 255) << "after 26 turns";
    EXPECT_EQ(seen[26], 245);
    EXPECT_EQ(seen[50], 5);
    EXPECT_EQ(seen[51], 0) << "after 52 turns";
    EXPECT_EQ(seen[52], 10) << "the next cycle starts rising again";
    // The values above are samples; this loop holds every turn of the cycle to the range of an
    // 8-bit alpha.
    for (int a : seen) {
        EXPECT_GE(a, 0);
        EXPECT_LE(a, 255);
    }
}

class TitleEvents : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before SDL_Init, because SDL chooses its video driver while it initialises. The
        // video subsystem is needed even without a window, since it brings the event queue that
        // Turn fills.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override { murlo_test::QuitSdl(); }

    // Queues the events and runs the title's poll over them, as one turn does.
    int Turn(Title& title, const std::vector<SDL_Event>& events, bool* quit) {
        // SDL_PushEvent takes a pointer to a non-const event and copies it into the queue, so a
        // loop copy that dies at once is enough. It returns 0 on success.
        for (SDL_Event e : events) EXPECT_EQ(SDL_PushEvent(&e), 0);
        *quit = false;
        // Scene 1 goes in as the current choice, so getting 1 back means that no event of the turn
        // chose another scene.
        return TitleProbe::PollEvents(title, 1, quit);
    }
};

// SetMenu starts useContinue equal to continueAvailable. Rows that choose nothing therefore keep
// true when a run is saved, while a new game must turn it to false. The clicks at x 399 and 400
// and at y 499 and 500 pin the edges of the two halves and of the band.
TEST_F(TitleEvents, ClickTable) {
    struct Case {
        const char* what;
        bool continueAvailable;
        std::vector<SDL_Event> events;
        int next;
        bool useContinue;
    };
    const Case cases[] = {
        {"left half of the band starts a new game", true, {Click(399, 500)}, 2, false},
        {"bottom-left corner is in the band", false, {Click(0, 599)}, 2, false},
        {"right half continues when a run is saved", true, {Click(400, 500)}, 2, true},
        {"right half does nothing without a saved run", false, {Click(400, 500)}, 1, false},
        {"just above the band does nothing", true, {Click(100, 499)}, 1, true},
        {"other buttons do nothing", true, {Click(100, 550, SDL_BUTTON_RIGHT)}, 1, true},
        {"the last click of the turn wins", true, {Click(500, 550), Click(100, 550)}, 2, false},
        {"a window close quits", true, {Quit()}, 99, true},
        {"other keys do nothing", true, {Key(SDLK_RETURN), Key(SDLK_SPACE)}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own Title, so a choice made in one row cannot carry over to the next.
        Title title;
        TitleProbe::SetMenu(title, c.continueAvailable, false);
        bool quit = true;
        EXPECT_EQ(Turn(title, c.events, &quit), c.next);
        // This holds for the window close too: that row is told by the returned 99, not by the
        // flag, which Esc sets in the next test.
        EXPECT_FALSE(quit);
        EXPECT_EQ(title.getUseContinue(), c.useContinue);
        EXPECT_FALSE(title.getUseSpMode());
    }
}

TEST_F(TitleEvents, EscapeQuitsEvenAfterAChoiceAndLeavesTheRestQueued) {
    Title title;
    TitleProbe::SetMenu(title, true, false);
    bool quit = false;
    // The first click has already chosen a new game when Esc is read. Polling ends at Esc, so the
    // second click never gets to change the choice.
    Turn(title, {Click(100, 550), Key(SDLK_ESCAPE), Click(500, 550)}, &quit);
    EXPECT_TRUE(quit);
    SDL_Event left;
    ASSERT_EQ(SDL_PollEvent(&left), 1) << "the click after Esc stays queued";
    EXPECT_EQ(left.type, SDL_MOUSEBUTTONDOWN);
    // The two clicks differ in x, so 500 proves that the one left over is the later one.
    EXPECT_EQ(left.button.x, 500);
}

// A window close or SIGTERM (SDL_QUIT) wins over every event polled with it,
// before or after it: the title quits, and what came after the request stays
// queued, unread.
TEST_F(TitleEvents, AQuitRequestWinsOverEveryEventOfItsTurn) {
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        int leftQueued;
    };
    const Case cases[] = {
        {"a new-game click after the request", {Quit(), Click(100, 550)}, 1},
        {"a continue click after the request", {Quit(), Click(600, 550)}, 1},
        {"both items clicked after the request", {Quit(), Click(600, 550), Click(100, 550)}, 2},
        {"a new-game click before the request", {Click(100, 550), Quit()}, 0},
        {"a continue click before the request", {Click(600, 550), Quit()}, 0},
        {"Esc after the request", {Quit(), Key(SDLK_ESCAPE)}, 1},
        {"F after the request", {Quit(), Key(SDLK_f), Click(100, 550)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        murlo_test::SoundCommandLog effects;
        Title title;
        // A saved run and the unlocked mode make the continue click and F effective, so a row
        // fails if either is acted on after the request.
        TitleProbe::SetMenu(title, true, true);
        bool quit = false;
        EXPECT_EQ(Turn(title, c.events, &quit), SCENE_QUIT);
        EXPECT_FALSE(title.getUseSpMode());
        EXPECT_TRUE(effects.Commands().empty()) << "no key after the request is read";
        int left = 0;
        // Counting also empties the queue, which the cases share: an event left here would be
        // polled first in the next one.
        for (SDL_Event e; SDL_PollEvent(&e) == 1;) left++;
        EXPECT_EQ(left, c.leftQueued);
    }
}

TEST_F(TitleEvents, FSwitchesTheSpecialModeWithItsSoundOnlyWhenUnlocked) {
    murlo_test::SoundCommandLog effects;
    // Stopping and seeking before the play makes a second press start the sound again from its
    // beginning, even while it is still sounding.
    const std::vector<std::string> restart = {"stop sp-bullet-get", "seek sp-bullet-get to start",
                                              "play sp-bullet-get"};
    bool quit = false;

    Title locked;
    TitleProbe::SetMenu(locked, false, false);
    Turn(locked, {Key(SDLK_f)}, &quit);
    EXPECT_FALSE(locked.getUseSpMode());
    EXPECT_TRUE(effects.Commands().empty());

    Title unlocked;
    TitleProbe::SetMenu(unlocked, false, true);
    Turn(unlocked, {Key(SDLK_f)}, &quit);
    EXPECT_TRUE(unlocked.getUseSpMode());
    EXPECT_EQ(effects.Commands(), restart);

    // The log still holds the three commands of the first press; without this they would count
    // towards the next comparison.
    effects.Clear();
    // The mode is on here, so the presses turn it off and on again. Each one restarts the sound,
    // which gives two runs of three commands although the mode ends unchanged.
    Turn(unlocked, {Key(SDLK_f), Key(SDLK_f)}, &quit);
    EXPECT_TRUE(unlocked.getUseSpMode()) << "two presses in a turn leave it as it was";
    std::vector<std::string> twice = restart;
    twice.insert(twice.end(), restart.begin(), restart.end());
    EXPECT_EQ(effects.Commands(), twice);
}

TEST(TitleLifecycle, FinalizeOfATitleNeverInitialisedDoesNothing) {
    murlo_test::SoundCommandLog effects;
    Title title;
    // The probe sets the menu flags without Init, so the title looks ready to play but has opened
    // nothing that Finalize could close.
    TitleProbe::SetMenu(title, true, true);
    title.Finalize();
    EXPECT_TRUE(effects.Commands().empty()) << "no close for a sound never opened";
    EXPECT_FALSE(TitleProbe::Initialized(title));
}

}  // namespace
