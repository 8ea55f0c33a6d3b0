// The two software blits of the 2D layers: placement, clipping and the alpha
// byte that decides what is copied.
#include "shell/PngImage.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Fills the destination before a blit. No pixel of NumberedSource can equal it: those have 7 as
// their third memory byte, this value has 0xAD or 0xBE there.
const Uint32 kUntouched = 0xDEADBEEF;

SDL_Surface* NewSurface(int w, int h) {
    // These masks put SDL's alpha in the lowest byte of the value, which is memory byte 0 on a
    // little-endian machine. The tests take memory byte 3 as alpha, so SDL's own channel order is
    // the reverse of theirs.
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF000000, 0x00FF0000,
                                          0x0000FF00, 0x000000FF);
    if (s != nullptr) SDL_SetAlpha(s, 0, 0);
    return s;
}

// The pitch is in bytes and may include padding, so the row step is pitch / 4 pixels and not the
// width. Nothing checks the range: x and y must lie inside the surface.
Uint32& At(SDL_Surface* s, int x, int y) {
    return static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
}

// A source whose every pixel names its own position, all opaque: memory
// bytes x, y, 7, 0xFF.
SDL_Surface* NumberedSource(int w, int h) {
    SDL_Surface* s = NewSurface(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = reinterpret_cast<unsigned char*>(&At(s, x, y));
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = 7;
            p[3] = 0xFF;
        }
    return s;
}

// Owns both surfaces, so an ASSERT that leaves the test early still frees them. Each destination
// pixel starts as kUntouched.
struct Surfaces {
    SDL_Surface* src;
    SDL_Surface* dst;
    Surfaces(int sw, int sh) : src(NumberedSource(sw, sh)), dst(NewSurface(800, 600)) {
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) At(dst, x, y) = kUntouched;
    }
    ~Surfaces() {
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
};

struct PlacementCase {
    const char* name;
    bool hasSrcRect;
    SDL_Rect srcrect;
    Sint16 dx, dy;
    // What must change: the destination rectangle and the source pixel that
    // lands on its top-left corner. A width of 0 means nothing changes.
    int rx, ry, rw, rh;
    int fromX, fromY;
};

TEST(SDL_AlphaTestBlitSurface, PlacesAndClipsTheSourceRectangle) {
    // The expected numbers come from clipping by hand. For {-5, -2, 10, 10} drawn at (100, 100), 5
    // columns and 2 rows lie before the source, so the drawn part moves to (105, 102), shrinks to
    // 5 by 8 and begins with source pixel (0, 0). A negative destination is not clipped this way:
    // nothing is drawn.
    const PlacementCase cases[] = {
        {"whole source at the origin", false, {}, 0, 0, 0, 0, 20, 20, 0, 0},
        {"negative x draws nothing", false, {}, -1, 0, 0, 0, 0, 0, 0, 0},
        {"negative y draws nothing", false, {}, 0, -1, 0, 0, 0, 0, 0, 0},
        {"cut by the right and bottom edges", false, {}, 790, 590, 790, 590, 10, 10, 0, 0},
        {"past the right edge", false, {}, 800, 0, 0, 0, 0, 0, 0, 0},
        {"part of the source", true, {4, 6, 5, 3}, 100, 200, 100, 200, 5, 3, 4, 6},
        {"rectangle reaching past the source", true, {15, 15, 10, 10}, 100, 100, 100, 100, 5, 5, 15,
         15},
        {"rectangle starting left of the source", true, {-5, -2, 10, 10}, 100, 100, 105, 102, 5, 8,
         0, 0},
        {"rectangle wholly outside the source", true, {30, 0, 10, 10}, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        Surfaces s(20, 20);
        SDL_Rect srcrect = c.srcrect;
        // Width and height are 0 although up to 20 by 20 pixels are drawn: only the position
        // counts.
        SDL_Rect dstrect = {c.dx, c.dy, 0, 0};
        ASSERT_EQ(SDL_AlphaTestBlitSurface(s.src, c.hasSrcRect ? &srcrect : nullptr, s.dst, &dstrect),
                  0);
        int wrong = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const bool inside = x >= c.rx && x < c.rx + c.rw && y >= c.ry && y < c.ry + c.rh;
                const Uint32 expected =
                    inside ? At(s.src, c.fromX + (x - c.rx), c.fromY + (y - c.ry)) : kUntouched;
                // wrong++ runs only for a mismatch, so each bad pixel is counted but only the
                // first three are printed; a misplaced blit would otherwise report hundreds.
                if (At(s.dst, x, y) != expected && wrong++ < 3) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                                  << At(s.dst, x, y) << ", expected " << expected;
                }
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(SDL_AlphaTestBlitSurface, NullRectanglesMeanTheWholeSourceAtTheOrigin) {
    Surfaces s(3, 2);
    ASSERT_EQ(SDL_AlphaTestBlitSurface(s.src, nullptr, s.dst, nullptr), 0);
    EXPECT_EQ(At(s.dst, 2, 1), At(s.src, 2, 1));
    EXPECT_EQ(At(s.dst, 3, 1), kUntouched);
    EXPECT_EQ(At(s.dst, 2, 2), kUntouched);
}

// Memory bytes R, G, B, A of one pixel.
Uint32 Pixel(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    Uint32 v;
    const unsigned char bytes[4] = {r, g, b, a};
    // Copying the bytes keeps the memory order r, g, b, a whatever the byte order of the machine;
    // shifts would not.
    std::memcpy(&v, bytes, 4);
    return v;
}

TEST(SDL_AlphaTestBlitSurface, CopiesEveryPixelWithANonZeroAlphaWhole) {
    SDL_Surface* src = NewSurface(3, 1);
    SDL_Surface* dst = NewSurface(3, 1);
    At(src, 0, 0) = Pixel(1, 2, 3, 1);
    At(src, 1, 0) = Pixel(4, 5, 6, 0);
    At(src, 2, 0) = Pixel(7, 8, 9, 255);
    for (int x = 0; x < 3; ++x) At(dst, x, 0) = Pixel(50, 60, 70, 80);

    ASSERT_EQ(SDL_AlphaTestBlitSurface(src, nullptr, dst, nullptr), 0);
    EXPECT_EQ(At(dst, 0, 0), Pixel(1, 2, 3, 1));      // faintest alpha still copies, no blending
    EXPECT_EQ(At(dst, 1, 0), Pixel(50, 60, 70, 80));  // alpha 0 leaves the destination
    EXPECT_EQ(At(dst, 2, 0), Pixel(7, 8, 9, 255));
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

// The source alpha only selects pixels: 255 and 10 both end with the alpha argument, and 0 is
// skipped. The colour bytes are copied unscaled.
TEST(SDL_AlphaBlendBlitSurface, GivesEveryVisiblePixelTheOneAlpha) {
    struct Case {
        // 256 + 64 is 320, or 0x140, whose low byte is 0x40 = 64.
        int alpha;
        unsigned char expected[3];  // alpha bytes written; 0 marks "left as it was"
    } cases[] = {
        {128, {128, 128, 0}},
        {255, {255, 255, 0}},
        {0, {0, 0, 0}},          // nothing is drawn at all
        {256 + 64, {64, 64, 0}}, // the low 8 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        SDL_Surface* src = NewSurface(3, 1);
        // One pixel wider than the source and drawn at x = 1, so destination pixel 0 must stay as
        // it was and source pixel i lands at i + 1.
        SDL_Surface* dst = NewSurface(4, 1);
        At(src, 0, 0) = Pixel(11, 12, 13, 255);
        At(src, 1, 0) = Pixel(21, 22, 23, 10);
        At(src, 2, 0) = Pixel(31, 32, 33, 0);
        for (int x = 0; x < 4; ++x) At(dst, x, 0) = Pixel(90, 91, 92, 93);
        SDL_Rect at = {1, 0, 0, 0};

        ASSERT_EQ(SDL_AlphaBlendBlitSurface(src, nullptr, c.alpha, dst, &at), 0);
        EXPECT_EQ(At(dst, 0, 0), Pixel(90, 91, 92, 93));
        for (int i = 0; i < 3; ++i) {
            const Uint32 before = Pixel(90, 91, 92, 93);
            const unsigned char* s = reinterpret_cast<unsigned char*>(&At(src, i, 0));
            const Uint32 expected =
                c.expected[i] != 0 ? Pixel(s[0], s[1], s[2], c.expected[i]) : before;
            EXPECT_EQ(At(dst, i + 1, 0), expected) << "pixel " << i;
        }
        // The source keeps its own alpha.
        EXPECT_EQ(At(src, 1, 0), Pixel(21, 22, 23, 10));
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
}

TEST(SDL_AlphaBlendBlitSurface, HonoursTheSourceRectangle) {
    Surfaces s(20, 20);
    // Clipped to the source, this leaves 5 by 5 pixels. The last one, (19, 19), lands on (4, 4),
    // which is why bytes 0 and 1 are 19 there; alpha 85 replaces the source's 255.
    SDL_Rect part = {15, 15, 10, 10};
    SDL_Rect at = {0, 0, 0, 0};
    ASSERT_EQ(SDL_AlphaBlendBlitSurface(s.src, &part, 85, s.dst, &at), 0);
    const unsigned char* p = reinterpret_cast<unsigned char*>(&At(s.dst, 4, 4));
    EXPECT_EQ(p[0], 19);
    EXPECT_EQ(p[1], 19);
    EXPECT_EQ(p[3], 85);
    EXPECT_EQ(At(s.dst, 5, 0), kUntouched);
    EXPECT_EQ(At(s.dst, 0, 5), kUntouched);
}

TEST(TwoDImageConvention, MapRGBAStoresItsArgumentsInReverseByteOrder) {
    SDL_Surface* s = NewSurface(1, 1);
    // The masks put the red argument in the top byte, so the value is 0x550102FF; a little-endian
    // machine stores it as FF 02 01 55.
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0x55, 0x01, 0x02, 0xFF));
    // Memory bytes a, b, g, r: red 0xFF, green 0x02, blue 0x01, alpha 0x55 on screen.
    EXPECT_EQ(At(s, 0, 0), Pixel(0xFF, 0x02, 0x01, 0x55));
    SDL_FreeSurface(s);
}

}  // namespace
