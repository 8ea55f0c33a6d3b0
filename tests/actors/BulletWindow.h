// A small GL window (Mesa under the private Xvfb) in the game directory, so
// that bullets load the generated shot models, and a feedback capture of what
// a draw call sends down the pipeline in world coordinates.
#pragma once

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "actors/Bullet.h"
#include "support/TestSupport.h"

struct FedVertex {
    float x, y, z;
};
struct FedPrimitive {
    int token;  // GL_POLYGON_TOKEN, GL_LINE_TOKEN / GL_LINE_RESET_TOKEN, GL_POINT_TOKEN
    std::vector<FedVertex> v;
};

class BulletWindow : public ::testing::Test {
protected:
    static const int kSize = 64;

    void SetUp() override {
        ASSERT_NE(murlo_test::EnsureXvfb(), "");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(kSize, kSize, 24, SDL_OPENGL), nullptr) << SDL_GetError();
        murlo_test::PinGraphicsDriver();
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2, 2, -2, 2, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(MURLO_GAME_DIR), 0);
        ASSERT_EQ(Bullet::LoadCount, 0) << "a bullet of an earlier test is still active";
    }

    void TearDown() override {
        // The shared models live in this window's context: none may outlive it.
        EXPECT_EQ(Bullet::LoadCount, 0);
        EXPECT_TRUE(Bullet::models.empty());
        EXPECT_EQ(chdir(cwd), 0);
        murlo_test::QuitSdl();
    }

    // The primitives that `draw` emits, with window coordinates turned back
    // into the world coordinates of the orthographic view.
    static std::vector<FedPrimitive> Feedback(const std::function<void()>& draw) {
        std::vector<GLfloat> buf(1 << 18);
        glFeedbackBuffer(static_cast<GLsizei>(buf.size()), GL_3D, buf.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        GLint n = glRenderMode(GL_RENDER);
        EXPECT_GE(n, 0) << "feedback buffer overflow";
        std::vector<FedPrimitive> out;
        auto at = [&](GLint i) {
            return FedVertex{buf[i] / kSize * 4 - 2, buf[i + 1] / kSize * 4 - 2, -(buf[i + 2] * 2 - 1) * 10};
        };
        for (GLint i = 0; i < n;) {
            GLint token = static_cast<GLint>(buf[i++]);
            GLint count = 0;
            if (token == GL_POLYGON_TOKEN) {
                count = static_cast<GLint>(buf[i++]);
            } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                count = 2;
            } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                       token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
                count = 1;
            } else {
                i += 1;  // pass-through
                continue;
            }
            FedPrimitive p{token, {}};
            for (GLint k = 0; k < count; ++k, i += 3) p.v.push_back(at(i));
            out.push_back(p);
        }
        return out;
    }

    char cwd[4096] = {};
};
