/*
 * Reads the frame's pixels back through a small memory buffer into one texture per slot, and later
 * draws that texture as a quad of the same size at the lower left. Keep records the size that
 * PutBack draws with, and Release empties the slots, so PutBack does nothing until the next Keep.
 * All three need the OpenGL context current.
 */
#include "shell/ViewStore.h"

#include <SDL_opengl.h>

bool ViewStore::Keep(int slot, int w, int h) {
    if (slot < 0 || slot >= SLOTS || w <= 0 || h <= 0) return false;
    GLuint name = textures[slot];
    // Storage is made anew only when the size changes; the texture name is reused.
    if (name == 0 || widths[slot] != w || heights[slot] != h) {
        if (name == 0) glGenTextures(1, &name);
        textures[slot] = name;
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The default minifying filter expects mipmaps, which this texture lacks, so it would not
        // be usable without this.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        widths[slot] = w;
        heights[slot] = h;
    } else {
        glBindTexture(GL_TEXTURE_2D, name);
    }
    // Read back and sent on a band of rows at a time: the renderer's own
    // copy between the two would first build its copying shaders (some
    // 50 ms), and a band keeps the staging memory small.
    staging.resize(static_cast<size_t>(w) * 4 * BAND_ROWS);
    // Saves the caller's pixel store settings. The values below make rows tightly packed, w * 4
    // bytes each, which is what the staging size relies on.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    for (int y = 0; y < h; y += BAND_ROWS) {
        // For h = 600, 18 full bands reach y = 576 and the last one has 24 rows.
        const int n = h - y < BAND_ROWS ? h - y : BAND_ROWS;
        glReadPixels(0, y, w, n, GL_RGBA, GL_UNSIGNED_BYTE, staging.data());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w, n, GL_RGBA, GL_UNSIGNED_BYTE, staging.data());
    }
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, 0);
    // The slot keeps its name and size even when this is false, so the caller has to go by the
    // result before using PutBack.
    return glGetError() == GL_NO_ERROR;
}

void ViewStore::PutBack(int slot) const {
    if (slot < 0 || slot >= SLOTS || textures[slot] == 0) return;
    const int w = widths[slot], h = heights[slot];
    // These groups do not include the matrices, which get their own pushes below. Any further
    // state changed here needs its bit added.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT |
                 GL_SCISSOR_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT);
    glDisable(GL_LIGHTING);
    // With the test off the quad writes no depth either, so the depth buffer keeps its contents.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textures[slot]);
    // Takes the texel as it is, whatever the current colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel of the viewport set above.
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Each pixel's centre samples the middle of the texel it was copied to.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2i(0, 0);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2i(w, 0);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2i(w, h);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2i(0, h);
    glEnd();
    // The modelview matrix is still the current one, so it is popped before the switch to
    // projection.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();
}

void ViewStore::Release() {
    for (int i = 0; i < SLOTS; i++) {
        if (textures[i] != 0) {
            GLuint name = textures[i];
            glDeleteTextures(1, &name);
        }
        textures[i] = 0;
        widths[i] = heights[i] = 0;
    }
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
    std::vector<unsigned char>().swap(staging);
}
