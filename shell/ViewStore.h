// Pictures of the window kept in textures and put back pixel for pixel, so
// that a view which would come out the same as one drawn before is copied in
// instead of drawn again.
#pragma once

#include <vector>

class ViewStore {
public:
    static const int SLOTS = 2;

    ViewStore() = default;
    ViewStore(const ViewStore&) = delete;
    ViewStore& operator=(const ViewStore&) = delete;

    // Copies the lower-left w x h pixels of the buffer being drawn into slot
    // `slot` (its texture is made on first use). False when it cannot be kept.
    bool Keep(int slot, int w, int h);
    // Puts slot `slot`'s picture back where it was taken, texel for pixel,
    // with every other state of the drawing as it was.
    void PutBack(int slot) const;
    // Frees every slot's texture (needs the OpenGL context) and the staging rows.
    void Release();

private:
    static const int BAND_ROWS = 32;
    unsigned textures[SLOTS] = {0, 0};
    int widths[SLOTS] = {0, 0};
    int heights[SLOTS] = {0, 0};
    std::vector<unsigned char> staging;  // one band of rows on its way into a texture
};
