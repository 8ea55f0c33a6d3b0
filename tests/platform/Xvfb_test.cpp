// The test support's private display really gives SDL an OpenGL context, and
// stays up for the next client when its last one leaves (as a window test or
// a benchmark re-entered opens and closes its window again and again).
#include "support/TestSupport.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>
// After the test framework: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>

TEST(XvfbDisplay, OpensAnOpenGLWindowThroughSDL) {
    ASSERT_NE(murlo_test::EnsureXvfb(), "");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(64, 64, 24, SDL_OPENGL), nullptr) << SDL_GetError();
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {0, 0, 0, 0};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    murlo_test::QuitSdl();
}

TEST(XvfbDisplay, TakesANewClientRightAfterTheLastOneLeft) {
    ASSERT_NE(murlo_test::EnsureXvfb(), "");
    // A server that resets once its last client leaves refuses a share of
    // these (about one in fifteen here); a server kept up refuses none.
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            ++refused;
            continue;
        }
        XCloseDisplay(display);
    }
    EXPECT_EQ(refused, 0);
}
