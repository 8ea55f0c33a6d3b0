#include "shell/OverlayLayer.h"

#include "platform/SdlErrorText.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "shell/PlainDrawing.h"
#include "shell/PngImage.h"

namespace {

// The bits of a pixel of the 2D image convention, read as one native word,
// that hold OpenGL's alpha: the fourth byte in memory.
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
const Uint32 kAlphaBits = 0x000000FFu;
#else
const Uint32 kAlphaBits = 0xFF000000u;
#endif

void EmitQuad(float left, float bottom, float right, float top, float z, float s, float t) {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, t);
    glVertex3f(left, bottom, z);
    glTexCoord2f(s, t);
    glVertex3f(right, bottom, z);
    glTexCoord2f(s, 0.0f);
    glVertex3f(right, top, z);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(left, top, z);
    glEnd();
}

// Window coordinates of an object point; false when it is not in front of the eye.
bool Project(const GLdouble model[16], const GLdouble proj[16], const GLint view[4], double x, double y, double z,
             double out[2]) {
    double eye[4], clip[4];
    for (int i = 0; i < 4; i++) eye[i] = model[i] * x + model[4 + i] * y + model[8 + i] * z + model[12 + i];
    for (int i = 0; i < 4; i++)
        clip[i] = proj[i] * eye[0] + proj[4 + i] * eye[1] + proj[8 + i] * eye[2] + proj[12 + i] * eye[3];
    if (!(clip[3] > 0.0)) return false;
    out[0] = view[0] + view[2] * (clip[0] / clip[3] + 1.0) / 2.0;
    out[1] = view[1] + view[3] * (clip[1] / clip[3] + 1.0) / 2.0;
    return true;
}

// The window pixel boundaries of n blocks of `size` texels over a layer of
// `texels` mapped from `from` to `to`: n + 1 values running from `first` to
// `last`, never backwards, so the blocks' cells share the window out
// between them without overlapping.
std::vector<int> CellEdges(int n, int size, unsigned texels, double from, double to, int first, int last) {
    std::vector<int> edges(static_cast<size_t>(n) + 1);
    const int lo = std::min(first, last), hi = std::max(first, last);
    edges[0] = first;
    for (int i = 1; i < n; i++) {
        int e = static_cast<int>(std::lround(from + (to - from) * (static_cast<double>(i) * size / texels)));
        e = std::max(lo, std::min(hi, e));
        edges[i] = first <= last ? std::max(edges[i - 1], e) : std::min(edges[i - 1], e);
    }
    edges[n] = last;
    return edges;
}

}  // namespace

OverlayLayer::OverlayLayer()
    : initialized(false), width(0), height(0), texW(1), texH(1), texture(0), surface(nullptr), tile(DEFAULT_BLOCK), tileCols(0) {}

OverlayLayer::~OverlayLayer() {}

unsigned OverlayLayer::TextureSize(unsigned n) {
    unsigned size = 1;
    while (size < n) {
        size *= 2;
    }
    return size;
}

SDL_Surface* OverlayLayer::CreateWorkSurface(int w, int h) {
    SdlErrorText text;
    SDL_Surface* created = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF000000, 0x00FF0000,
                                                0x0000FF00, 0x000000FF);
    if (created != nullptr) text.Succeeded();
    if (created == nullptr) {
        std::printf("CreateRGBSurface failure: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_FillRect(created, nullptr, SDL_MapRGBA(created->format, 0, 0, 0, 0));
    return created;
}

int OverlayLayer::Init(int w, int h, int block) {
    if (initialized) {
        Finalize();
    }
    initialized = true;
    surface = CreateWorkSurface(w, h);
    if (surface == nullptr) {
        return -1;
    }
    return CreateTexture(w, h, block);
}

int OverlayLayer::InitTexture(int w, int h, int block) {
    if (initialized) {
        Finalize();
    }
    initialized = true;
    return CreateTexture(w, h, block);
}

int OverlayLayer::CreateTexture(int w, int h, int block) {
    tile = block > 0 ? block : DEFAULT_BLOCK;
    width = static_cast<unsigned>(w);
    height = static_cast<unsigned>(h);
    texW = TextureSize(width);
    texH = TextureSize(height);

    GLuint name = 0;
    glGenTextures(1, &name);
    texture = name;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Only the storage is wanted: the texels outside the layer are never shown
    // and the layer's own corner is replaced by every upload.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(texW), static_cast<GLsizei>(texH),
                 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Nothing is known of the new storage: it counts as holding texels that
    // need blending everywhere until uploads say otherwise.
    tileCols = (w + tile - 1) / tile;
    rowBlocks.assign(static_cast<size_t>(h) * static_cast<size_t>(tileCols), HOLDS);
    rowClear.assign(static_cast<size_t>(h), 0);
    partsValid[0] = partsValid[1] = false;
    return 0;
}

void OverlayLayer::Finalize() {
    if (!initialized) {
        return;
    }
    if (texture != 0) {
        GLuint name = texture;
        glDeleteTextures(1, &name);
        texture = 0;
    }
    if (surface != nullptr) {
        SDL_FreeSurface(surface);
        surface = nullptr;
    }
    initialized = false;
}

int OverlayLayer::Upload() {
    return Upload(surface);
}

int OverlayLayer::Upload(SDL_Surface* from) {
    if (texture == 0 || from == nullptr) {
        return -1;
    }
    return UploadRange(from, 0, from->h);
}

int OverlayLayer::UploadRows(int first, int count) {
    if (texture == 0 || surface == nullptr) {
        return -1;
    }
    return UploadRange(surface, first, count);
}

int OverlayLayer::UploadRange(SDL_Surface* from, int first, int count) {
    const int rows = std::min(from->h, static_cast<int>(height));
    first = std::max(0, first);
    const int end = std::min(rows, first + std::max(0, count));
    if (from->w <= 0 || first >= end) {
        return 0;
    }
    partsValid[0] = partsValid[1] = false;
    if (from->format->BytesPerPixel != 4 || from->w > static_cast<int>(width)) {
        // Not of the layer's own kind: copied whole, as it comes, and drawn as one blended quad.
        std::fill(rowBlocks.begin(), rowBlocks.end(), HOLDS);
        std::fill(rowClear.begin(), rowClear.end(), 0);
        return MURLO_COMMON::SDL_Surface_to_GLTexture(from, texture);
    }
    if (SDL_MUSTLOCK(from)) {
        SDL_LockSurface(from);
    }
    // A narrower picture leaves the texels right of it as they were: unknown.
    const bool whole = from->w == static_cast<int>(width);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, from->pitch / 4);
    auto send = [&](int y0, int y1) {
        if (y1 <= y0) return;
        const Uint8* at = static_cast<const Uint8*>(from->pixels) + static_cast<size_t>(y0) * from->pitch;
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, from->w, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, at);
    };
    int runStart = -1;
    for (int y = first; y < end; y++) {
        const Uint32* px = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(from->pixels) +
                                                           static_cast<size_t>(y) * from->pitch);
        uint8_t* blocks = &rowBlocks[static_cast<size_t>(y) * static_cast<size_t>(tileCols)];
        bool clear = whole;
        // What a run of texels holds: HOLDS if any texel shows, OPAQUE if all
        // are opaque; texels the picture does not reach count as showing.
        auto kind = [&](int a, int b, uint8_t holdsBit, uint8_t opaqueBit) {
            Uint32 any = 0, all = ~0u;
            const int known = std::min(b, from->w);
            for (int x = a; x < known; x++) {
                any |= px[x];
                all &= px[x];
            }
            if (known < b) return holdsBit;
            return static_cast<uint8_t>(((any & kAlphaBits) != 0 ? holdsBit : 0) |
                                        ((all & kAlphaBits) == kAlphaBits ? opaqueBit : 0));
        };
        for (int c = 0; c < tileCols; c++) {
            const int x0 = c * tile, x1 = std::min(static_cast<int>(width), x0 + tile);
            const uint8_t k = static_cast<uint8_t>(kind(x0, x1, HOLDS, OPAQUE) |
                                                   kind(x0, std::min(x1, x0 + FRINGE), LEFT_HOLDS, LEFT_OPAQUE) |
                                                   kind(std::max(x0, x1 - FRINGE), x1, RIGHT_HOLDS, RIGHT_OPAQUE));
            blocks[c] = k;
            if (k & HOLDS) clear = false;
        }
        // A row transparent here and in the texture looks the same either way.
        const bool skip = !PlainDrawing() && clear && rowClear[static_cast<size_t>(y)] != 0;
        if (skip) {
            if (runStart >= 0) send(runStart, y);
            runStart = -1;
        } else if (runStart < 0) {
            runStart = y;
        }
        rowClear[static_cast<size_t>(y)] = clear ? 1 : 0;
    }
    if (runStart >= 0) send(runStart, end);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (SDL_MUSTLOCK(from)) {
        SDL_UnlockSurface(from);
    }
    return 0;
}

// The parts a draw is cut into, in blocks: made again only after an upload.
const std::vector<OverlayLayer::Part>& OverlayLayer::Parts(bool blendAll) const {
    const int k = blendAll ? 1 : 0;
    if (partsValid[k]) return partsCache[k];
    const int cols = tileCols;
    const int rows = (static_cast<int>(height) + tile - 1) / tile;
    // A cell's window edges are its block's edges rounded to the nearest
    // pixel boundary, so the centres of its pixels map onto the block's
    // texels and at most the texel next to them, whatever the scale; with
    // the renderer's rounding, FRINGE texels on every side. Each cell is
    // drawn as those texels need: left out when none of them shows,
    // unblended when all are opaque.
    std::vector<uint8_t> kinds(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    for (int r = 0; r < rows; r++) {
        const int y0 = std::max(0, r * tile - FRINGE);
        const int y1 = std::min(static_cast<int>(height), (r + 1) * tile + FRINGE);
        for (int c = 0; c < cols; c++) {
            bool any = false, all = true;
            for (int y = y0; y < y1; y++) {
                const uint8_t* row = &rowBlocks[static_cast<size_t>(y) * static_cast<size_t>(cols)];
                any = any || (row[c] & HOLDS) || (c > 0 && (row[c - 1] & RIGHT_HOLDS)) ||
                      (c + 1 < cols && (row[c + 1] & LEFT_HOLDS));
                all = all && (row[c] & OPAQUE) && (c == 0 || (row[c - 1] & RIGHT_OPAQUE)) &&
                      (c + 1 == cols || (row[c + 1] & LEFT_OPAQUE));
            }
            kinds[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)] =
                any ? static_cast<uint8_t>(HOLDS | (all && !blendAll ? OPAQUE : 0)) : 0;
        }
    }
    std::vector<Part>& parts = partsCache[k];
    parts.clear();
    for (int r = 0; r < rows; r++) {
        const uint8_t* kind = &kinds[static_cast<size_t>(r) * static_cast<size_t>(cols)];
        const size_t rowStart = parts.size();  // parts from here on start in this row
        for (int c = 0; c < cols;) {
            const uint8_t here = kind[c];
            int e = c + 1;
            while (e < cols && kind[e] == here) e++;
            if (here != 0) {
                // The same run in the row above grows down instead of starting a part.
                bool grown = false;
                for (size_t i = 0; i < rowStart; i++) {
                    Part& p = parts[i];
                    if (p.c0 == c && p.c1 == e && p.kind == here && p.r1 == r) {
                        p.r1 = r + 1;
                        grown = true;
                        break;
                    }
                }
                if (!grown) parts.push_back({c, e, r, r + 1, here});
            }
            c = e;
        }
    }
    partsValid[k] = true;
    return parts;
}

bool OverlayLayer::DrawClipped(float left, float bottom, float right, float top, float z, bool blendAll) const {
    GLdouble model[16], proj[16];
    GLint view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    double bl[2], br[2], tr[2], tl[2];
    if (!Project(model, proj, view, left, bottom, z, bl) || !Project(model, proj, view, right, bottom, z, br) ||
        !Project(model, proj, view, right, top, z, tr) || !Project(model, proj, view, left, top, z, tl)) {
        return false;
    }
    const double eps = 1e-3;
    if (std::fabs(bl[0] - tl[0]) > eps || std::fabs(br[0] - tr[0]) > eps || std::fabs(bl[1] - br[1]) > eps ||
        std::fabs(tl[1] - tr[1]) > eps || !(bl[0] < br[0]) || !(bl[1] < tl[1])) {
        return false;
    }
    const int cols = tileCols;
    const int rows = (static_cast<int>(height) + tile - 1) / tile;
    // Window cells of the blocks: columns left to right, rows from the top down.
    const std::vector<int> xs = CellEdges(cols, tile, width, bl[0], br[0], view[0], view[0] + view[2]);
    const std::vector<int> ys = CellEdges(rows, tile, height, tl[1], bl[1], view[1] + view[3], view[1]);

    const std::vector<Part>& parts = Parts(blendAll);
    const float s = static_cast<float>(width) / static_cast<float>(texW);
    const float t = static_cast<float>(height) / static_cast<float>(texH);
    glEnable(GL_SCISSOR_TEST);
    // No two parts share a pixel: the unblended ones go first, then the
    // blended ones, with one change of the blending between them.
    for (const bool opaque : {true, false}) {
        if (opaque) glDisable(GL_BLEND);
        else glEnable(GL_BLEND);
        for (const Part& p : parts) {
            if (((p.kind & OPAQUE) != 0) != opaque) continue;
            const int x0 = xs[static_cast<size_t>(p.c0)], x1 = xs[static_cast<size_t>(p.c1)];
            const int yTop = ys[static_cast<size_t>(p.r0)], yBottom = ys[static_cast<size_t>(p.r1)];
            if (x1 <= x0 || yTop <= yBottom) continue;
            glScissor(x0, yBottom, x1 - x0, yTop - yBottom);
            EmitQuad(left, bottom, right, top, z, s, t);
        }
    }
    glDisable(GL_SCISSOR_TEST);
    return true;
}

void OverlayLayer::DrawQuad(float left, float bottom, float right, float top, float z, float alpha) const {
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Modulating by white changes no texel: replacing gives the same bytes
    // for less work per pixel.
    const bool plain = PlainDrawing();
    const bool replace = !plain && alpha >= 1.0f;
    GLint mode = GL_MODULATE;
    if (replace) {
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    if (plain || !DrawClipped(left, bottom, right, top, z, alpha < 1.0f)) {
        // Ratios of the unsigned sizes taken as float: 800 / 1024 is 0.78125, not 0.
        EmitQuad(left, bottom, right, top, z, static_cast<float>(width) / static_cast<float>(texW),
                 static_cast<float>(height) / static_cast<float>(texH));
    }
    if (replace) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (alpha < 1.0f) glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void OverlayLayer::Draw2D(float z, float alpha) const {
    DrawQuad(0.0f, 0.0f, static_cast<float>(width) - 1.0f, static_cast<float>(height) - 1.0f, z, alpha);
}
