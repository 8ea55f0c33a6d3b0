// A small GL window (Mesa under the private Xvfb) with the game directory as
// the working directory, for the tests that load the enemies' real models.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/TestSupport.h"

class GameDirWindow {
public:
    // Call with ASSERT_NO_FATAL_FAILURE.
    void Open(int size) {
        ASSERT_NE(murlo_test::EnsureXvfb(), "");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(size, size, 24, SDL_OPENGL), nullptr) << SDL_GetError();
        murlo_test::PinGraphicsDriver();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        oldCwd_ = here;
        ASSERT_EQ(chdir(MURLO_GAME_DIR), 0);
    }
    void Close() {
        if (!oldCwd_.empty()) {
            EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
        }
        murlo_test::QuitSdl();
    }

private:
    std::string oldCwd_;
};
