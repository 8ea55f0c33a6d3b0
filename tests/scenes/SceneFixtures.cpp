/*
 * Supplies what the scene tests need around the game: made-up SDL events, a mirror of the game's
 * directory, pictures read from PNG files or grabbed from the X display, and checks on those
 * pictures. A grab runs xwd, decodes its dump into the same Picture form that LoadPicture fills,
 * and so can be compared with the game's own images pixel by pixel. Failures come back as an empty
 * picture, false or 0 and not as exceptions, which lets the waiting loop simply grab again. The
 * rest drives xdotool, measures recorded sound and makes a silent MP3.
 */
#include "SceneFixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "shell/PngImage.h"
#include "support/RunWait.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace scene_test {

// The event is zeroed first, so fields not set here hold 0 and not stack contents. Coordinates are
// cast to Uint16, so a negative one would wrap to a large value.
SDL_Event Click(int x, int y, Uint8 button) {
    SDL_Event e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.state = SDL_PRESSED;
    e.button.x = static_cast<Uint16>(x);
    e.button.y = static_cast<Uint16>(y);
    return e;
}

// Only the key symbol is filled in; scan code, modifiers and Unicode value stay 0, so code that
// reads those would see no key.
SDL_Event Key(SDLKey sym) {
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event Quit() {
    SDL_Event e = {};
    e.type = SDL_QUIT;
    return e;
}


namespace {

// murlo and murlo-windowed, not the MP3 player library beside them.
bool IsProgram(const fs::path& path) {
    // The error_code form is used because a path may well not exist, as when MirrorGameDir asks
    // for this build's own program; that gives false instead of an exception.
    std::error_code error;
    const auto status = fs::status(path, error);
    return !error && fs::is_regular_file(status) && path.extension() != ".so" &&
           (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
}

}  // namespace

bool MirrorGameDir(const std::string& dest, const std::vector<std::string>& omit) {
    const fs::path game(MURLO_GAME_DIR);
    std::set<std::string> skipped(omit.begin(), omit.end());
    // The save file is never linked: a game started in the mirror would otherwise read the real
    // one, and write to it through the link.
    skipped.insert("savedata.dat");
    std::error_code error;
    // Stepped by hand with increment(error), since a range-based for would throw on a directory it
    // cannot read. A directory comes before its contents, so the target directory exists by the
    // time a file is linked into it.
    for (auto it = fs::recursive_directory_iterator(game, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string relative = fs::relative(it->path(), game).string();
        const fs::path target = fs::path(dest) / relative;
        if (it->is_directory()) {
            fs::create_directories(target, error);
        } else if (skipped.count(relative) == 0) {
            if (IsProgram(it->path())) {
                // This build's own program of that name, where it has one (the
                // sanitizer build's are sanitized).
                const fs::path own = fs::path(MURLO_PROGRAM_DIR) / relative;
                const fs::path program = IsProgram(own) ? own : it->path();
                if (murlo_test::PlaceProgram(program, target.parent_path()).empty()) return false;
            } else {
                fs::create_symlink(it->path(), target, error);
            }
        }
        // A link whose name is already taken in `dest` is an error as well, so the mirror has to
        // go into a fresh directory.
        if (error) return false;
    }
    return !error;
}

Picture LoadPicture(const std::string& path) {
    Picture picture;
    unsigned char* data = nullptr;
    unsigned width = 0, height = 0, rowbytes = 0;
    if (LoadPNG(path.c_str(), &data, &width, &height, &rowbytes) != 0) return picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    // The bytes of a pixel follow from the row: 3200 bytes for 800 pixels is 4, with alpha, and
    // 2400 is 3, for which alpha is set to 255.
    const unsigned step = rowbytes / width;
    for (unsigned y = 0; y < height; y++) {
        for (unsigned x = 0; x < width; x++) {
            const unsigned char* p = data + y * rowbytes + x * step;
            picture.pixels.push_back({p[0], p[1], p[2], step == 4 ? p[3] : 255});
        }
    }
    delete[] data;
    return picture;
}

namespace {

uint32_t BigEndian32(const std::string& bytes, size_t at) {
    // Each byte goes through unsigned char first. Where char is signed, 0xFF would otherwise widen
    // to 0xFFFFFFFF and overwrite the higher bytes. The bytes 00 00 03 20 give 800.
    return (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

int Channel(uint32_t pixel, uint32_t mask) {
    // A zero mask must leave here, as the search for its lowest set bit would never end.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) shift++;
    uint32_t value = (pixel & mask) >> shift;
    uint32_t max = mask >> shift;
    // Scales a channel of any width to 0..255. With the mask 0xF800 the shift is 11 and the
    // maximum 31, so a value of 16 becomes 16 * 255 / 31 = 131. An 8-bit channel comes out
    // unchanged.
    return static_cast<int>(value * 255 / max);
}

}  // namespace

namespace {

// What xwd writes of a window when run with `target` ("-id", the window;
// "-root"); empty when it cannot be read.
Picture Xwd(const std::vector<std::string>& target) {
    Picture picture;
    murlo_test::TempDir dir;
    const std::string file = dir / "shot.xwd";
    murlo_test::ChildProcess::Options options;
    options.argv = {"xwd", "-silent"};
    options.argv.insert(options.argv.end(), target.begin(), target.end());
    options.argv.insert(options.argv.end(), {"-out", file});
    if (murlo_test::RunCommand(options, std::chrono::seconds(20)) != 0) return picture;
    const std::string bytes = murlo_test::ReadFile(file);
    // 25 words of 4 bytes are 100 bytes; a shorter file could not be read up to the last header
    // field.
    if (bytes.size() < 100) return picture;
    // The header is 25 big-endian words; see XWDFile.h.
    const uint32_t headerSize = BigEndian32(bytes, 0);
    const uint32_t width = BigEndian32(bytes, 16);
    const uint32_t height = BigEndian32(bytes, 20);
    const uint32_t byteOrder = BigEndian32(bytes, 28);
    const uint32_t bitsPerPixel = BigEndian32(bytes, 44);
    const uint32_t bytesPerLine = BigEndian32(bytes, 48);
    const uint32_t masks[3] = {BigEndian32(bytes, 56), BigEndian32(bytes, 60), BigEndian32(bytes, 64)};
    const uint32_t colours = BigEndian32(bytes, 76);
    // The pixels come after the header and the colour table, whose entries take 12 bytes each.
    const size_t start = headerSize + static_cast<size_t>(colours) * 12;
    // A window comes in 32 bits a pixel; Xvfb's whole screen may come packed in 24.
    const uint32_t pixelBytes = bitsPerPixel / 8;
    // Checked before the loop, which then indexes the bytes without further tests: a row must hold
    // its pixels and the file all its rows.
    if ((bitsPerPixel != 32 && bitsPerPixel != 24) || bytesPerLine < width * pixelBytes ||
        start + static_cast<size_t>(height) * bytesPerLine > bytes.size()) {
        return picture;
    }
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const size_t at = start + y * bytesPerLine + x * pixelBytes;
            uint32_t pixel = 0;
            for (uint32_t i = 0; i < pixelBytes; i++) {
                uint32_t byte = static_cast<unsigned char>(bytes[at + i]);
                // Byte order 0 puts the lowest byte first: 20 40 80 becomes 0x804020. Otherwise
                // the first byte is the highest, and the same three give 0x204080.
                pixel |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (pixelBytes - 1 - i));
            }
            picture.pixels.push_back(
                {Channel(pixel, masks[0]), Channel(pixel, masks[1]), Channel(pixel, masks[2]), 255});
        }
    }
    return picture;
}

}  // namespace

Picture GrabWindow(const std::string& windowId) { return Xwd({"-id", windowId}); }

Picture GrabScreen() { return Xwd({"-root"}); }

bool ShowsNear(const Picture& shot, int x, int y, const Picture& expected, int ex, int ey,
               int tolerance) {
    const Rgba& seen = shot.at(x, y);
    for (int dy = -1; dy <= 1; dy++) {
        for (int dx = -1; dx <= 1; dx++) {
            // The neighbours of the expected point are tried as well, so a picture drawn one pixel
            // off still matches. Points outside `expected` are skipped; (x, y) itself must lie
            // within `shot`.
            int px = ex + dx, py = ey + dy;
            if (px < 0 || py < 0 || px >= expected.width || py >= expected.height) continue;
            const Rgba& want = expected.at(px, py);
            if (std::abs(seen.r - want.r) <= tolerance && std::abs(seen.g - want.g) <= tolerance &&
                std::abs(seen.b - want.b) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

bool ShowsFullLifeBar(const Picture& shot, int left, int top) {
    if (shot.width < left + 800 || shot.height < top + 600) return false;
    // The three points lie along the bar, so a bar that has lost its right end fails at 330 even
    // while 120 and 220 are still green.
    for (int x : {120, 220, 330}) {
        const Rgba& p = shot.at(left + x, top + 55);
        if (p.r > 20 || p.g < 170 || p.g > 210 || p.b > 20) return false;
    }
    return true;
}

bool ShowsFullMagazine(const Picture& shot, int left, int top) {
    // Loaded once and kept, because the waiting loop calls this for every grab.
    static const Picture round = LoadPicture(std::string(MURLO_GAME_DIR) + "/img/bullet.png");
    if (round.empty() || shot.width < left + 800 || shot.height < top + 600) return false;
    // Slot i lies i + 1 icon widths from the display's right edge; the layer
    // reaches the window a few pixels off that (up to 5 to the left and 1
    // down at the right edge), so each slot is looked for near it, inside
    // the game's 800 x 600.
    auto shownAt = [&](int x0, int y0) {
        int tried = 0, shown = 0;
        for (int y = 1; y + 1 < round.height; y += 2) {
            for (int x = 1; x + 1 < round.width; x += 2) {
                // Pixels that are not fully opaque mix with the scene behind them and say nothing
                // about the icon.
                if (round.at(x, y).a < 255) continue;
                ++tried;
                if (ShowsNear(shot, x0 + x, y0 + y, round, x, y, 12)) ++shown;
            }
        }
        // At least nine in ten samples must match, in whole numbers: 90 of 100 pass, 89 do not. An
        // icon without an opaque sample counts as not shown.
        return tried > 0 && shown * 10 >= tried * 9;
    };
    for (int slot = 0; slot < 8; slot++) {
        bool found = false;
        for (int dy = -1; dy <= 2 && !found; dy++) {
            for (int dx = -8; dx <= 0 && !found; dx++) {
                // For an icon 20 wide, slot 0 is sought from x 772 to 780 and slot 7 from 632 to
                // 640. The samples start at row 1, so even dy -1 reads no row above the display.
                found = shownAt(left + 800 - (slot + 1) * round.width + dx, top + dy);
            }
        }
        if (!found) return false;
    }
    return true;
}

bool IsBlackAt(const Picture& shot, int x, int y) {
    const Rgba& p = shot.at(x, y);
    return p.r + p.g + p.b == 0;
}

bool WaitForWindowPicture(const std::string& windowId, pid_t program, const std::function<bool(const Picture&)>& done) {
    murlo_test::ProgramDeadline deadline({program, murlo_test::SharedXvfbPid()}, std::chrono::seconds(30));
    while (!deadline.Passed()) {
        const Picture shot = GrabWindow(windowId);
        // A failed grab has width 0 and is simply tried again. `done` sees only full 800 x 600
        // pictures, so it may read any point of the game without checking the size.
        if (shot.width == 800 && shot.height == 600 && done(shot)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool RunXdotool(const std::vector<std::string>& args) {
    murlo_test::ChildProcess::Options options;
    options.argv = {"xdotool"};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return murlo_test::RunCommand(options, std::chrono::seconds(20)) == 0;
}

std::vector<Point> UnlitOpaquePoints(const Picture& image, int left, int top, const Picture& light,
                                     int step) {
    std::vector<Point> points;
    for (int y = 1; y + 1 < image.height; y += step) {
        for (int x = 1; x + 1 < image.width; x += step) {
            bool usable = true;
            for (int dy = -1; dy <= 1 && usable; dy++) {
                for (int dx = -1; dx <= 1 && usable; dx++) {
                    int sx = left + x + dx, sy = top + y + dy;
                    // The whole 3 x 3 block must be opaque in the image and untouched by the
                    // light, to match the one pixel of play that ShowsNear allows. The bounds are
                    // tested before light.at reads the point. The points returned are in the
                    // image's own coordinates, without `left` and `top`.
                    usable = image.at(x + dx, y + dy).a == 255 && sx < light.width &&
                             sy < light.height && light.at(sx, sy).a == 0;
                }
            }
            if (usable) points.push_back({x, y});
        }
    }
    return points;
}

size_t FileSize(const std::string& path) {
    std::error_code error;
    auto size = fs::file_size(path, error);
    // A missing file and an empty one both give 0.
    return error ? 0 : static_cast<size_t>(size);
}

int PeakFrom(const std::string& rawPath, size_t from) {
    const std::string bytes = murlo_test::ReadFile(rawPath);
    int peak = 0;
    // `from` is rounded down to an even offset, 4097 to 4096, so that the low and high bytes of
    // the 16-bit samples are not swapped. An odd byte at the end is left out.
    for (size_t i = from & ~static_cast<size_t>(1); i + 1 < bytes.size(); i += 2) {
        int16_t sample = static_cast<int16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8));
        // Widened to int before abs, so that -32768 gives 32768, which an int16_t could not hold.
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

bool WriteSilentMp3(const std::string& path) {
    murlo_test::TempDir dir;
    const std::string raw = dir / "silence.raw";
    // 44100 frames of 4 bytes, two 16-bit channels, for 2 seconds: 352800 zero bytes, matching the
    // rate and width given to lame below.
    if (!murlo_test::WriteFile(raw, std::string(44100 * 4 * 2, '\0'))) return false;
    murlo_test::ChildProcess::Options options;
    options.argv = {"lame", "--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "-m", "j", raw, path};
    return murlo_test::RunCommand(options, std::chrono::seconds(30)) == 0;
}

}  // namespace scene_test
