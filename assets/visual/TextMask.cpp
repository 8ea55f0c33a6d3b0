/*
 * Sets text as coverage masks and paints masks into canvases. RenderText measures a line through
 * TextWidth and then draws it, both over LayOutLine, so that size and drawing agree. PadMask makes
 * room, Dilate grows a copy for the outline and PaintMask colours the result; PaintText runs this
 * chain for one line. Open fonts live in one static holder inside GetFace, so callers share a face
 * and its current pixel size.
 */
#include "assets/visual/TextMask.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace murlo_assets {

namespace {

struct FaceHolder {
    FT_Library lib = nullptr;
    std::map<std::string, FT_Face> faces;
    // Faces belong to the library, so they are closed before it.
    ~FaceHolder() {
        for (auto& f : faces) FT_Done_Face(f.second);
        if (lib) FT_Done_FreeType(lib);
    }
};

FT_Face GetFace(const char* path, int pixelSize) {
    static FaceHolder holder;
    if (!holder.lib && FT_Init_FreeType(&holder.lib) != 0) {
        std::fprintf(stderr, "murlo-assets: FreeType cannot start\n");
        return nullptr;
    }
    FT_Face face = nullptr;
    auto it = holder.faces.find(path);
    if (it == holder.faces.end()) {
        if (FT_New_Face(holder.lib, path, 0, &face) != 0) {
            std::fprintf(stderr, "murlo-assets: cannot read font %s\n", path);
            return nullptr;
        }
        holder.faces[path] = face;
    } else {
        face = it->second;
    }
    // Set on each call, because one face per path serves different sizes; the size holds only
    // until the next GetFace for that path.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    return face;
}

}  // namespace

namespace {

// Lays out a line glyph by glyph with kerning: loads each glyph into
// face->glyph and calls place(pen) with the pen position in 26.6 units; a
// glyph that fails to load, or that place() refuses, does not advance the pen.
// Returns the pen's end position.
template <typename Place>
long LayOutLine(FT_Face face, const std::string& text, Place place) {
    long pen = 0;
    FT_UInt prev = 0;
    for (unsigned char ch : text) {
        FT_UInt gi = FT_Get_Char_Index(face, ch);
        // Kerning needs a known glyph on both sides; index 0 means the font lacks the character.
        if (prev && gi && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k);
            pen += k.x;
        }
        if (FT_Load_Glyph(face, gi, FT_LOAD_DEFAULT) != 0) continue;
        if (!place(pen)) continue;
        pen += face->glyph->advance.x;
        prev = gi;
    }
    return pen;
}

}  // namespace

int TextWidth(const char* fontPath, int pixelSize, const std::string& text) {
    FT_Face face = GetFace(fontPath, pixelSize);
    if (!face) return 0;
    const long pen = LayOutLine(face, text, [](long) { return true; });
    // Rounds 26.6 units up to whole pixels: a pen at 130 gives 193 / 64 = 3.
    return static_cast<int>((pen + 63) / 64);
}

bool RenderText(const char* fontPath, int pixelSize, const std::string& text, Mask* out) {
    FT_Face face = GetFace(fontPath, pixelSize);
    if (!face) return false;
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) / 64);
    const int descender = static_cast<int>(face->size->metrics.descender / 64);  // negative
    Mask m;
    // TextWidth sets the same size on the same face, so the metrics read above still hold. Empty
    // text gets one column.
    m.w = std::max(1, TextWidth(fontPath, pixelSize, text));
    m.h = ascender - descender;
    m.v.assign(static_cast<size_t>(m.w) * m.h, 0.0f);
    LayOutLine(face, text, [&](long pen) {
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
        const FT_Bitmap& bm = face->glyph->bitmap;
        int ox = static_cast<int>(pen / 64) + face->glyph->bitmap_left;
        // bitmap_top counts upward from the baseline, which lies ascender rows below the mask's
        // top: with an ascender of 27 and a bitmap_top of 20 the glyph starts in row 7.
        int oy = ascender - face->glyph->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                int x = ox + static_cast<int>(c), y = oy + static_cast<int>(r);
                if (x < 0 || y < 0 || x >= m.w || y >= m.h) continue;
                float cov = bm.buffer[r * bm.pitch + c] / 255.0f;
                float& d = m.v[static_cast<size_t>(y) * m.w + x];
                // Neighbouring glyphs may overlap, so their coverage adds up but stops at full.
                d = std::min(1.0f, d + cov);
            }
        return true;
    });
    *out = std::move(m);
    return true;
}

// Fills each line greedily. A word wider than maxWidth gets an overlong line of its own instead of
// being split. Runs of blanks collapse because flush ignores an empty word, and text of blanks
// alone gives no lines.
std::vector<std::string> WrapText(const char* fontPath, int pixelSize, const std::string& text, int maxWidth) {
    std::vector<std::string> lines;
    std::string line, word;
    auto flush = [&]() {
        if (word.empty()) return;
        std::string tryLine = line.empty() ? word : line + " " + word;
        if (!line.empty() && TextWidth(fontPath, pixelSize, tryLine) > maxWidth) {
            lines.push_back(line);
            line = word;
        } else {
            line = tryLine;
        }
        word.clear();
    };
    for (char ch : text) {
        if (ch == ' ') flush();
        else word += ch;
    }
    flush();
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool RenderLines(const char* fontPath, int pixelSize, const std::vector<std::string>& lines, int lineStep,
                 Mask* out) {
    std::vector<Mask> masks(lines.size());
    int w = 1, h = 1;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!RenderText(fontPath, pixelSize, lines[i], &masks[i])) return false;
        w = std::max(w, masks[i].w);
        // Masks may be taller than lineStep, so the height is the lowest edge reached: three masks
        // 34 high at step 30 need 2 * 30 + 34 = 94.
        h = std::max(h, static_cast<int>(i) * lineStep + masks[i].h);
    }
    Mask m;
    m.w = w;
    m.h = h;
    m.v.assign(static_cast<size_t>(w) * h, 0.0f);
    for (size_t i = 0; i < masks.size(); ++i) Stamp(&m, masks[i], (w - masks[i].w) / 2, static_cast<int>(i) * lineStep);
    *out = std::move(m);
    return true;
}

Mask PadMask(const Mask& m, int left, int top, int right, int bottom) {
    Mask r;
    r.w = m.w + left + right;
    r.h = m.h + top + bottom;
    r.v.assign(static_cast<size_t>(r.w) * r.h, 0.0f);
    Stamp(&r, m, left, top);
    return r;
}

// Each pixel takes its strongest neighbour, weighted by distance: with radius 2, one at distance 1
// counts fully and one at distance 2 counts half. Reading m while writing r keeps the growth from
// feeding on itself. The size stays the same, so growth past the edge is cut off.
Mask Dilate(const Mask& m, float radius) {
    Mask r = m;
    const int R = static_cast<int>(std::ceil(radius));
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float best = 0;
            for (int dy = -R; dy <= R; ++dy)
                for (int dx = -R; dx <= R; ++dx) {
                    float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    float w = std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
                    if (w <= 0) continue;
                    best = std::max(best, m.at(x + dx, y + dy) * w);
                }
            r.v[static_cast<size_t>(y) * m.w + x] = best;
        }
    return r;
}

void Stamp(Mask* dst, const Mask& src, int x0, int y0) {
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            int X = x + x0, Y = y + y0;
            if (X < 0 || Y < 0 || X >= dst->w || Y >= dst->h) continue;
            float& d = dst->v[static_cast<size_t>(Y) * dst->w + X];
            d = std::max(d, src.at(x, y));
        }
}

Canvas PaintMask(const Mask& m, const TextStyle& style) {
    Canvas out(m.w, m.h, {0, 0, 0, 0});
    Mask outer = style.outlineRadius > 0 ? Dilate(m, style.outlineRadius) : m;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float fill = m.at(x, y), shape = outer.at(x, y);
            if (shape <= 0) continue;
            // style.fill must be set, since calling an empty std::function throws. The max keeps a
            // mask one pixel wide or high from dividing by zero.
            Color f = style.fill(static_cast<float>(x) / std::max(1, m.w - 1),
                                 static_cast<float>(y) / std::max(1, m.h - 1));
            Color c;
            if (style.outlineRadius > 0) {
                // Colour blends from the outline into the fill; alpha follows the outer shape.
                float t = shape > 0 ? std::min(1.0f, fill / shape) : 0.0f;
                // A share of 0 gives pure outline; fill 0.5 over a full shape gives an even mix
                // with alpha 1.
                c = Mix(style.outline, f, t);
                c.a = shape;
            } else {
                c = f;
                c.a = fill;
            }
            if (style.hardAlpha) {
                // At the default threshold a coverage of 0.3 stays transparent and 0.4 becomes
                // opaque.
                if (c.a < style.threshold) continue;
                c.a = 1;
            }
            out.at(x, y) = c;
        }
    return out;
}

bool PaintText(const char* fontPath, int pixelSize, const std::string& text, const TextStyle& style,
               Canvas* out, int pad) {
    Mask m;
    if (!RenderText(fontPath, pixelSize, text, &m)) return false;
    // A negative pad means automatic: radius 3 gives 4, one pixel more than the brush reaches
    // sideways.
    if (pad < 0) pad = static_cast<int>(std::ceil(style.outlineRadius)) + 1;
    *out = PaintMask(PadMask(m, pad, pad, pad, pad), style);
    return true;
}

TextStyle SolidStyle(Color fill, Color outline, float outlineRadius, bool hardAlpha) {
    TextStyle s;
    s.fill = [fill](float, float) { return fill; };
    s.outline = outline;
    s.outlineRadius = outlineRadius;
    s.hardAlpha = hardAlpha;
    return s;
}

TextStyle GradientStyle(Color top, Color bottom, Color outline, float outlineRadius, bool hardAlpha) {
    TextStyle s;
    // Captured by value, so the style can outlive this call. Only the height counts: v is 0 in the
    // top row and 1 in the bottom one, padding included.
    s.fill = [top, bottom](float, float v) { return Mix(top, bottom, v); };
    s.outline = outline;
    s.outlineRadius = outlineRadius;
    s.hardAlpha = hardAlpha;
    return s;
}

}  // namespace murlo_assets
