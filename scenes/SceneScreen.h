// The 2D screen of the title and the ending: their layers are flat quads
// over the whole window, drawn in the order they are given.
#pragma once

// An orthographic projection of w x h with y upward, the pointer in the
// middle of the screen, no lighting, alpha or depth test, and blending by
// the layers' alpha. Face culling and the rest stay as they were.
void SetUp2DScreen(int w, int h);

// Starts a frame of the 2D screen: the model-view reset and the colour
// cleared to black. Nothing on it tests or writes depth (SetUp2DScreen turns
// the test off, and the play scene clears depth for itself), so the depth
// buffer is left alone, which spares the renderer a pass over it; the plain
// way (shell/PlainDrawing.h) clears it too, as it always did.
void Begin2DFrame();
