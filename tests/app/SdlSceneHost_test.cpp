// The running game's host of the scene loop, on SDL's real event queue: what
// survives the discard after a scene change.
#include "app/SdlSceneHost.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "support/TestSupport.h"

namespace {

// What stands in the queue while a scene loads: events pushed as SDL gets
// them, or SIGTERM raised, which SDL turns into a quit request.
enum Pending { KEY, BUTTON, MOTION, USER, QUIT, SIGTERM_RAISED };

void Queue(Pending p) {
    SDL_Event e{};
    switch (p) {
        case KEY:
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_ESCAPE;  // would leave any scene
            break;
        case BUTTON:
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = 100;
            e.button.y = 550;
            break;
        case MOTION:
            e.type = SDL_MOUSEMOTION;
            e.motion.xrel = 7;
            break;
        case USER:
            e.type = SDL_USEREVENT;
            break;
        case QUIT:
            e.type = SDL_QUIT;
            break;
        case SIGTERM_RAISED:
            ASSERT_EQ(std::raise(SIGTERM), 0);
            return;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

std::vector<int> Remaining() {
    std::vector<int> types;
    SDL_Event e;
    while (SDL_PollEvent(&e)) types.push_back(e.type);
    return types;
}

class SdlSceneHostEvents : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(murlo_test::EnsureXvfb(), "");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        Remaining();
    }
    void TearDown() override { murlo_test::QuitSdl(); }
};

TEST_F(SdlSceneHostEvents, TheDiscardKeepsOneQuitRequestAndDropsEverythingElse) {
    struct Case {
        const char* name;
        std::vector<Pending> pending;
        std::vector<int> left;
    } cases[] = {
        {"nothing", {}, {}},
        {"input only", {KEY, BUTTON, MOTION, USER}, {}},
        {"a window close among input", {KEY, QUIT, BUTTON, MOTION}, {SDL_QUIT}},
        {"a close as the last event", {MOTION, BUTTON, QUIT}, {SDL_QUIT}},
        {"two closes", {QUIT, KEY, QUIT}, {SDL_QUIT}},
        {"SIGTERM", {BUTTON, SIGTERM_RAISED, KEY}, {SDL_QUIT}},
    };
    SdlSceneHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Pending p : c.pending) Queue(p);
        host.DiscardEvents();
        EXPECT_EQ(Remaining(), c.left);
    }
}

}  // namespace
