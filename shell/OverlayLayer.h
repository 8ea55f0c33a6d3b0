// One 2D layer of a scene: a screen-sized work surface composed in software
// each turn and a power-of-two OpenGL texture that receives it, drawn as one
// blended quad in front of the scene. The title, the ending and the play
// scene all build their layers with this class rather than by hand.
//
// Typical turn:   SDL_FillRect(layer.getSurface(), ...); blits onto it;
//                 layer.Upload();  ...  layer.Draw2D(z) or layer.DrawQuad(...)
// A layer that is composed in another layer's work surface (the title's light
// layer shares the title's surface) is made with InitTexture and filled with
// Upload(otherLayer.getSurface()).
//
// Init and InitTexture need the current OpenGL context; so do Upload, the
// draws and Finalize. Owners call Finalize before the object goes away.
//
// The layer keeps, for each row and each block-wide column block of what it
// uploaded, whether those texels hold anything (alpha above 0) and whether
// all are opaque. Its draws use that to fill less with the same picture:
// blocks that hold nothing are left out and opaque ones are drawn without
// blending, each part the same quad cut by the scissor test, so the same
// texels land on the same pixels; uploads skip rows that are transparent
// both in the surface and in the texture. SetPlainDrawing(true) (see
// shell/PlainDrawing.h) turns all of that off: every upload whole, every
// draw one blended quad.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

class OverlayLayer {
public:
    OverlayLayer();
    ~OverlayLayer();
    OverlayLayer(const OverlayLayer&) = delete;
    OverlayLayer& operator=(const OverlayLayer&) = delete;

    // Creates the w x h work surface of the 2D image convention, filled with
    // transparent black, and the texture. 0, or -1 after printing
    // "CreateRGBSurface failure: <SDL error>" (the caller's Init then fails).
    // Finalizes first when already initialised.
    // `block` is the side in texels of the blocks the draws are cut into:
    // small for a layer of small scattered pieces, large for one of large
    // areas (each part costs a draw of its own).
    int Init(int w, int h, int block = DEFAULT_BLOCK);
    // Only the texture, for a layer of w x h composed in another surface.
    int InitTexture(int w, int h, int block = DEFAULT_BLOCK);
    // Frees the surface and deletes the texture; nothing when not initialised.
    void Finalize();

    // The work surface (null for a texture-only layer).
    SDL_Surface* getSurface() const { return surface; }
    unsigned getTexture() const { return texture; }
    unsigned getTexW() const { return texW; }
    unsigned getTexH() const { return texH; }

    // Copies the work surface (or `from`, of at most the layer's size) into
    // the top-left corner of the texture. 0, or -1 when there is nothing to copy.
    int Upload();
    int Upload(SDL_Surface* from);
    // Only `count` rows from `first` of the work surface: the others are as
    // the last upload left them.
    int UploadRows(int first, int count);

    // Draws the layer as one textured quad with the current model-view and
    // projection: corners bottom-left (left, bottom), bottom-right, top-right,
    // top-left (left, top) at depth z; image row 0 shows at the top. Turns on
    // GL_TEXTURE_2D and blending (source alpha, one minus source alpha) and
    // sets the colour to white; leaves them so, and binds texture 0 after.
    // The picture is that of one blended quad over the whole layer, for the
    // blending above (and any alpha test that drops transparent texels).
    // With alpha below 1 the colour is (1, 1, 1, alpha) instead: under the
    // default texture environment every texel's alpha is scaled by it, and
    // no part is drawn unblended.
    void DrawQuad(float left, float bottom, float right, float top, float z, float alpha = 1.0f) const;
    // The quad of the title and the ending under glOrtho(0, w, 0, h, -1, 1):
    // corners (0, 0) to (w - 1, h - 1).
    void Draw2D(float z, float alpha = 1.0f) const;

    // The smallest power of two reached from 1 by doubling that is not below n.
    static unsigned TextureSize(unsigned n);
    // Creates a w x h surface of the 2D image convention filled with
    // transparent black; null after printing "CreateRGBSurface failure: ...".
    static SDL_Surface* CreateWorkSurface(int w, int h);

    static const int DEFAULT_BLOCK = 32;  // texels of a block's side

private:
    int CreateTexture(int w, int h, int block);
    // Uploads rows [first, first + count) of `from` and notes what they hold.
    int UploadRange(SDL_Surface* from, int first, int count);
    // The draw cut into scissored parts; false when the quad does not map
    // onto the window as an upright rectangle (then nothing was drawn).
    bool DrawClipped(float left, float bottom, float right, float top, float z, bool blendAll) const;

    // What a row of a block holds: its texels (HOLDS, OPAQUE), its first
    // FRINGE texels (LEFT_) and its last FRINGE texels (RIGHT_).
    enum : uint8_t { HOLDS = 1, OPAQUE = 2, LEFT_HOLDS = 4, LEFT_OPAQUE = 8, RIGHT_HOLDS = 16, RIGHT_OPAQUE = 32 };
    static const int FRINGE = 2;
    // A rectangle of blocks drawn one way: columns [c0, c1), rows [r0, r1)
    // from the top, HOLDS with or without OPAQUE.
    struct Part {
        int c0, c1, r0, r1;
        uint8_t kind;
    };
    // The parts of what the texture holds; with blendAll none is unblended.
    const std::vector<Part>& Parts(bool blendAll) const;

    bool initialized;
    unsigned width, height;  // the layer's size: the work surface's, or the screen's
    unsigned texW, texH;
    unsigned texture;        // 0 when none was generated
    SDL_Surface* surface;    // owned; null for a texture-only layer
    int tile;  // texels of a block's side
    int tileCols;
    std::vector<uint8_t> rowBlocks;  // the bits above per row and block column
    std::vector<uint8_t> rowClear;   // 1: the texture's row is transparent throughout
    mutable std::vector<Part> partsCache[2];  // Parts(false), Parts(true)
    mutable bool partsValid[2] = {false, false};
};
