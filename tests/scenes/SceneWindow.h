// A real 800 x 600 OpenGL window in the test process (Mesa under the test
// support's Xvfb), with the working directory in a private copy of the game
// directory, so that the real scenes load the generated assets.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "SceneFixtures.h"
#include "shell/VBMP3Wrap.h"
#include "support/TestSupport.h"

class SceneWindow : public ::testing::Test {
protected:
    // The files of the game directory that this test leaves out.
    virtual std::vector<std::string> Omitted() const { return {}; }

    void SetUp() override {
        ASSERT_NE(murlo_test::EnsureXvfb(), "");
        ASSERT_TRUE(scene_test::MirrorGameDir(game_.path(), Omitted()));
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        oldCwd_ = here;
        ASSERT_EQ(chdir(game_.path().c_str()), 0);
        // The scenes bind the game's own player, found beside the programs.
        VBMP3Wrap::SetLibraryPath(std::string(MURLO_GAME_DIR) + "/" + VBMP3Wrap::LIBRARY_NAME);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        ASSERT_NE(SDL_SetVideoMode(800, 600, 24, SDL_OPENGL), nullptr) << SDL_GetError();
        caption_ = "MURLO scene test " + std::to_string(getpid());
        SDL_WM_SetCaption(caption_.c_str(), caption_.c_str());
    }

    void TearDown() override {
        VBMP3Wrap::Unload();  // the scenes keep the player bound
        murlo_test::QuitSdl();
        VBMP3Wrap::SetLibraryPath("");
        if (!oldCwd_.empty()) {
            EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
        }
    }

    // The X window of this test's screen.
    const std::string& WindowId() {
        if (window_.empty()) window_ = murlo_test::FindWindow(caption_, std::chrono::seconds(10));
        return window_;
    }

    // Clicks the left button at (x, y) of this window with a real X event.
    void ClickAt(int x, int y) {
        ASSERT_NE(WindowId(), "");
        murlo_test::ChildProcess::Options options;
        options.argv = {"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y),
                        "click", "1"};
        ASSERT_EQ(murlo_test::RunCommand(options, std::chrono::seconds(20)), 0);
    }

    const std::string& GamePath() const { return game_.path(); }

    // What `run` prints on standard output.
    template <class Run>
    static std::string StdoutOf(Run run) {
        testing::internal::CaptureStdout();
        run();
        return testing::internal::GetCapturedStdout();
    }

private:
    murlo_test::TempDir game_;
    std::string oldCwd_;
    std::string caption_;
    std::string window_;
};

// A window test whose game directory lacks the one file `Missing`.
template <const char* Missing>
class SceneWindowWithout : public SceneWindow {
protected:
    std::vector<std::string> Omitted() const override { return {Missing}; }
};
