// The 2D screen of the title and the ending: their layers are flat quads
// over the whole window, drawn in the order they are given.
#pragma once

// An orthographic projection of w x h with y upward, the pointer in the
// middle of the screen, no lighting, alpha or depth test, and blending by
// the layers' alpha. Face culling and the rest stay as they were.
void SetUp2DScreen(int w, int h);
