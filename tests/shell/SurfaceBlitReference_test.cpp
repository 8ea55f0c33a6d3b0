// Both 2D blits draw straight from the source to the destination, a few
// pixels at a time. They must give, byte for byte, what the plain recipes
// give: for the alpha test a pixel by pixel loop of the rule, for the uniform
// alpha SDL's own copy of the source into a temporary surface, every visible
// alpha byte set there, then that loop over the temporary. The recipes live
// here only, as the yardstick, over the cases where a fast blit can go wrong:
// clipping at every edge, alphas of every kind, odd sizes, padded rows and
// the game's own images.
#include "shell/PngImage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Random.h"
#include "support/TestSupport.h"

namespace {

const Uint32 kR = 0xFF000000, kG = 0x00FF0000, kB = 0x0000FF00, kA = 0x000000FF;

// The alpha-test rule pixel by pixel: destination row j from dy and column l
// from dx, cut at dst's right and bottom edges, take source pixel (row
// sy + j - dy, column sx + l - dx) when it lies in src, rows of w pixels on
// both sides; a pixel whose SDL red bits (the alpha byte) are set replaces the
// destination's. A negative destination position draws nothing.
void ReferenceAlphaTestBlit(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst,
                            const SDL_Rect* dstrect) {
    const long sx = srcrect ? srcrect->x : 0, sy = srcrect ? srcrect->y : 0;
    const long sw = srcrect ? srcrect->w : src->w, sh = srcrect ? srcrect->h : src->h;
    const long dx = dstrect ? dstrect->x : 0, dy = dstrect ? dstrect->y : 0;
    if (dx < 0 || dy < 0) return;
    const Uint32* from = static_cast<const Uint32*>(src->pixels);
    Uint32* to = static_cast<Uint32*>(dst->pixels);
    for (long j = dy; j < dy + sh && j < dst->h; ++j) {
        const long i = sy + (j - dy);
        if (i < 0 || i >= src->h) continue;
        for (long l = dx; l < dx + sw && l < dst->w; ++l) {
            const long k = sx + (l - dx);
            if (k < 0 || k >= src->w) continue;
            const Uint32 pixel = from[i * src->w + k];
            if ((pixel & src->format->Rmask) != 0) to[j * dst->w + l] = pixel;
        }
    }
}

// The uniform-alpha recipe, as that blit used to be built.
void ReferenceAlphaBlendBlit(SDL_Surface* src, const SDL_Rect* srcrect, int alpha, SDL_Surface* dst,
                             const SDL_Rect* dstrect) {
    SDL_Surface* temporary = SDL_CreateRGBSurface(SDL_SWSURFACE, src->w, src->h, 32, kR, kG, kB, kA);
    ASSERT_NE(temporary, nullptr);
    SDL_SetAlpha(temporary, 0, 0);
    SDL_BlitSurface(src, nullptr, temporary, nullptr);
    for (int y = 0; y < temporary->h; ++y) {
        unsigned char* row = static_cast<unsigned char*>(temporary->pixels) + y * temporary->pitch;
        for (int x = 0; x < temporary->w; ++x) {
            unsigned char* a = row + x * 4 + 3;
            if (*a != 0) *a = static_cast<unsigned char>(alpha & 0xFF);
        }
    }
    ReferenceAlphaTestBlit(temporary, srcrect, dst, dstrect);
    SDL_FreeSurface(temporary);
}

// Which blit: the alpha test, or the uniform alpha with its value.
struct Rule {
    bool blend;
    int alpha;
};

std::string Name(const Rule& rule) {
    return rule.blend ? "uniform alpha " + std::to_string(rule.alpha) : "alpha test";
}

// A 32-bit surface of the 2D convention with its own pixel memory, rows
// `padding` bytes longer than the pixels need (0: as SDL makes them).
struct Picture {
    std::vector<unsigned char> memory;
    SDL_Surface* surface = nullptr;
    Picture(int w, int h, int padding) {
        const int pitch = w * 4 + padding;
        memory.resize(static_cast<size_t>(pitch) * h);
        surface = SDL_CreateRGBSurfaceFrom(memory.data(), w, h, 32, pitch, kR, kG, kB, kA);
        if (surface != nullptr) SDL_SetAlpha(surface, 0, 0);
    }
    ~Picture() { SDL_FreeSurface(surface); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    std::string Bytes() const { return std::string(memory.begin(), memory.end()); }
};

// Every byte (padding included) from the game's generator; the alpha byte
// of each pixel is 0, 1, 254, 255 or anything, in about equal shares.
void FillPicture(Picture* p) {
    for (size_t i = 0; i < p->memory.size(); ++i) p->memory[i] = static_cast<unsigned char>(GameRand());
    const int pitch = p->surface->pitch;
    for (int y = 0; y < p->surface->h; ++y)
        for (int x = 0; x < p->surface->w; ++x) {
            unsigned char& a = p->memory[static_cast<size_t>(y) * pitch + x * 4 + 3];
            const unsigned char kinds[4] = {0, 1, 254, 255};
            const int kind = GameRand() % 5;
            if (kind < 4) a = kinds[kind];
        }
}

struct Shape {
    int w, h, padding;
};

// The blit and its recipe from the same source onto two equal destinations;
// the whole destination memory (padding included) and the source must agree.
void ExpectSameAsReference(SDL_Surface* src, const SDL_Rect* srcrect, const Rule& rule,
                           const Shape& dstShape, const SDL_Rect* dstrect) {
    Picture expected(dstShape.w, dstShape.h, dstShape.padding);
    Picture actual(dstShape.w, dstShape.h, dstShape.padding);
    ASSERT_NE(expected.surface, nullptr);
    ASSERT_NE(actual.surface, nullptr);
    FillPicture(&expected);
    // Into the same memory: the surface points at it.
    std::copy(expected.memory.begin(), expected.memory.end(), actual.memory.begin());

    const std::string srcBefore(static_cast<const char*>(src->pixels),
                                static_cast<size_t>(src->pitch) * src->h);
    SDL_Rect s2, d2;
    if (srcrect != nullptr) s2 = *srcrect;
    if (dstrect != nullptr) d2 = *dstrect;
    if (rule.blend) {
        ReferenceAlphaBlendBlit(src, srcrect, rule.alpha, expected.surface, dstrect);
        ASSERT_EQ(SDL_AlphaBlendBlitSurface(src, srcrect ? &s2 : nullptr, rule.alpha, actual.surface,
                                            dstrect ? &d2 : nullptr),
                  0);
    } else {
        ReferenceAlphaTestBlit(src, srcrect, expected.surface, dstrect);
        ASSERT_EQ(SDL_AlphaTestBlitSurface(src, srcrect ? &s2 : nullptr, actual.surface,
                                           dstrect ? &d2 : nullptr),
                  0);
    }

    const std::string want = expected.Bytes(), got = actual.Bytes();
    if (want != got) {
        size_t at = 0;
        while (want[at] == got[at]) ++at;
        const int pitch = actual.surface->pitch;
        ADD_FAILURE() << "first differing byte " << at << " (row " << at / pitch << ", byte "
                      << at % pitch << "): expected " << int(static_cast<unsigned char>(want[at]))
                      << ", got " << int(static_cast<unsigned char>(got[at]));
    }
    EXPECT_EQ(std::string(static_cast<const char*>(src->pixels), srcBefore.size()), srcBefore)
        << "the source changed";
}

TEST(SurfaceBlits, DrawWhatThePlainRecipesDraw) {
    // Sources of odd sizes, with rows as SDL makes them and padded ones.
    const Shape sources[] = {{1, 1, 0}, {7, 5, 0}, {13, 9, 12}, {6, 11, 4}};
    // Destinations: the sources' sizes and more, odd, padded or not.
    const Shape destinations[] = {{17, 13, 0}, {9, 7, 8}};
    const Rule rules[] = {{false, 0},      {true, 255},     {true, 128}, {true, 1},
                          {true, 0},       {true, 256 + 64}, {true, -1}};

    GameSrand(1703);
    int cases = 0;
    for (const Shape& ss : sources) {
        Picture src(ss.w, ss.h, ss.padding);
        ASSERT_NE(src.surface, nullptr);
        FillPicture(&src);
        const int w = ss.w, h = ss.h;
        // Source rectangles: inside, cut at every side, empty, outside.
        const SDL_Rect srcrects[] = {
            {0, 0, static_cast<Uint16>(w), static_cast<Uint16>(h)},
            {static_cast<Sint16>(w / 2), static_cast<Sint16>(h / 3), static_cast<Uint16>(w / 2 + 1),
             static_cast<Uint16>(h / 2 + 1)},
            {-3, 0, static_cast<Uint16>(w), static_cast<Uint16>(h)},
            {0, -2, static_cast<Uint16>(w), static_cast<Uint16>(h)},
            {static_cast<Sint16>(w - 1), static_cast<Sint16>(h - 1), 5, 5},
            {-1, -1, static_cast<Uint16>(w + 2), static_cast<Uint16>(h + 2)},
            {0, 0, 0, 0},
            {static_cast<Sint16>(w), 0, 3, 3},
        };
        for (const Shape& ds : destinations) {
            // Places: the corner, inside, off every edge, just past the ends.
            const SDL_Rect dstrects[] = {
                {0, 0, 0, 0},
                {3, 2, 0, 0},
                {-1, 0, 0, 0},
                {0, -1, 0, 0},
                {static_cast<Sint16>(ds.w - 2), 1, 0, 0},
                {1, static_cast<Sint16>(ds.h - 2), 0, 0},
                {static_cast<Sint16>(ds.w - 3), static_cast<Sint16>(ds.h - 3), 0, 0},
                {static_cast<Sint16>(ds.w), 0, 0, 0},
                {0, static_cast<Sint16>(ds.h), 0, 0},
            };
            for (const Rule& rule : rules) {
                SCOPED_TRACE("source " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                             std::to_string(ss.padding) + ", destination " + std::to_string(ds.w) +
                             "x" + std::to_string(ds.h) + "+" + std::to_string(ds.padding) +
                             ", " + Name(rule));
                ExpectSameAsReference(src.surface, nullptr, rule, ds, nullptr);
                for (const SDL_Rect& r : srcrects)
                    for (const SDL_Rect& at : dstrects) {
                        SCOPED_TRACE("srcrect " + std::to_string(r.x) + "," + std::to_string(r.y) +
                                     " " + std::to_string(r.w) + "x" + std::to_string(r.h) +
                                     " at " + std::to_string(at.x) + "," + std::to_string(at.y));
                        ExpectSameAsReference(src.surface, &r, rule, ds, &at);
                        ++cases;
                    }
            }
        }
    }
    EXPECT_EQ(cases, 4 * 2 * 7 * 8 * 9);
}

// The title's and the head-up display's own pictures, loaded as the scenes
// load them, onto a screen-sized work surface where the scenes put them.
TEST(SurfaceBlits, DrawTheGamesImagesAsThePlainRecipesDo) {
    struct Case {
        const char* image;
        Sint16 x, y;
        Rule rule;
    } cases[] = {
        {"img/MURLO-title.png", 0, 0, {true, 255}},
        {"img/MURLO-title-light.png", 0, 0, {true, 77}},
        {"img/fonts/continue.png", 450, 500, {true, 128}},
        {"img/fonts/new-game.png", 790, 590, {true, 255}},  // cut at the right and bottom
        {"img/fonts/floor/F.png", 20, 540, {true, 200}},
        {"img/Sight.png", 384, 284, {false, 0}},
        {"img/life-gauge.png", 0, 0, {false, 0}},
    };
    GameSrand(29);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        SDL_Surface* image = nullptr;
        ASSERT_EQ(LoadPNGtoSDLSurface((std::string(MURLO_GAME_DIR) + "/" + c.image).c_str(), &image), 0);
        SDL_SetAlpha(image, 0, 0);
        SDL_Rect at = {c.x, c.y, 0, 0};
        ExpectSameAsReference(image, nullptr, c.rule, {800, 600, 0}, &at);
        unsigned char* pixels = static_cast<unsigned char*>(image->pixels);
        SDL_FreeSurface(image);
        delete[] pixels;
    }
}

// A source it cannot read straight is refused, and nothing is drawn.
TEST(SDL_AlphaBlendBlitSurface, RefusesASourceThatIsNotThirtyTwoBits) {
    SDL_Surface* src = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    Picture dst(8, 8, 0);
    ASSERT_NE(src, nullptr);
    std::memset(src->pixels, 0xFF, static_cast<size_t>(src->pitch) * src->h);
    const std::string before = dst.Bytes();
    EXPECT_EQ(SDL_AlphaBlendBlitSurface(src, nullptr, 255, dst.surface, nullptr), -1);
    EXPECT_EQ(dst.Bytes(), before);
    SDL_FreeSurface(src);
}

}  // namespace
