// LoadPNG on files written by libpng's own writer: the RGB and RGBA images the
// game ships, every other kind converted to 8-bit RGBA, and each refusal.
#include "shell/PngImage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/PngFixture.h"
#include "support/TestSupport.h"

namespace {

using murlo_test::PngPicture;

// A varied but reproducible sample value for pixel (x, y), channel c.
unsigned Sample(unsigned x, unsigned y, unsigned c, unsigned maxValue) {
    // The remainder keeps the value within the bit depth: channels 0, 1 and 2 of pixel (0, 0) give
    // 11, 64 and 117 when maxValue is 255, while 48 for pixel (1, 0) wraps to 0 when it is 15.
    return (x * 37 + y * 91 + c * 53 + 11) % (maxValue + 1);
}

// Fills the samples row by row, pixel by pixel, one entry per channel. The palette, the colour key
// and the interlace flag are left as PngPicture sets them, so a caller that needs them adds them
// to the returned picture.
PngPicture Pattern(unsigned w, unsigned h, int colorType, int depth, int channels) {
    PngPicture picture;
    picture.width = w;
    picture.height = h;
    picture.colorType = colorType;
    picture.bitDepth = depth;
    // A depth of 4 gives 15 and a depth of 1 gives 1. Depth 16 stays at 255 because the sample is
    // multiplied by 257 below, which takes 255 to 65535, the largest 16-bit value.
    const unsigned maxValue = depth == 16 ? 255 : (1u << depth) - 1;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                unsigned v = Sample(x, y, c, maxValue);
                // 16-bit samples of the form b * 257 read as b whether a reader
                // strips or scales the low byte.
                picture.samples.push_back(depth == 16 ? v * 257 : v);
            }
    return picture;
}

// The outcome of one LoadPNG call, and the owner of the pixel array it hands out. Copying one
// would make two destructors delete the same array, so the tests keep each where it was built and
// pass pointers to it.
struct Loaded {
    int result = 0;
    unsigned char* data = nullptr;
    unsigned width = 0, height = 0, rowbytes = 0;
    std::string out;
    // Gives an empty vector while data is null and both sizes are 0, so results without pixels can
    // be compared too.
    std::vector<unsigned char> bytes() const {
        return std::vector<unsigned char>(data, data + static_cast<size_t>(rowbytes) * height);
    }
    ~Loaded() { delete[] data; }
};

// Needs a Loaded that has not been used before: LoadPNG refuses a data pointer that is already
// set, and a second load into the same object would lose track of the first array.
void Load(const std::string& path, Loaded* l) {
    testing::internal::CaptureStdout();
    l->result = LoadPNG(path.c_str(), &l->data, &l->width, &l->height, &l->rowbytes);
    l->out = testing::internal::GetCapturedStdout();
}

TEST(LoadPNG, RgbGainsAnOpaqueAlphaByte) {
    murlo_test::TempDir dir;
    PngPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.colorType = PNG_COLOR_TYPE_RGB;
    picture.samples = {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(murlo_test::WritePng(dir / "rgb.png", picture));

    Loaded l;
    Load(dir / "rgb.png", &l);
    ASSERT_EQ(l.result, 0) << l.out;
    EXPECT_EQ(l.out, "");
    EXPECT_EQ(l.width, 3u);
    EXPECT_EQ(l.height, 2u);
    // Three pixels of four bytes each: the rows are packed without padding, and the added alpha
    // byte is counted although the file has only three channels.
    EXPECT_EQ(l.rowbytes, 12u);
    const std::vector<unsigned char> expected = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255,
                                                 1,  2,  3,  255, 4,  5,  6,  255, 7,  8,  9,  255};
    EXPECT_EQ(l.bytes(), expected);
}

TEST(LoadPNG, RgbColourKeyClearsTheAlphaOfMatchingPixels) {
    murlo_test::TempDir dir;
    PngPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.colorType = PNG_COLOR_TYPE_RGB;
    // Pixels 0 and 2 of the first row equal the key (10, 20, 30). The middle pixel of the second
    // row is (10, 20, 31), one off in blue alone, so it shows that all three channels have to
    // match.
    picture.samples = {10, 20, 30, 40, 50, 60, 10, 20, 30, 1, 2, 3, 10, 20, 31, 7, 8, 9};
    picture.hasKey = true;
    picture.keyRed = 10;
    picture.keyGreen = 20;
    picture.keyBlue = 30;
    ASSERT_TRUE(murlo_test::WritePng(dir / "key.png", picture));

    Loaded l;
    Load(dir / "key.png", &l);
    ASSERT_EQ(l.result, 0) << l.out;
    EXPECT_EQ(l.rowbytes, 12u);
    const std::vector<unsigned char> expected = {10, 20, 30, 0,   40, 50, 60, 255, 10, 20, 30, 0,
                                                 1,  2,  3,  255, 10, 20, 31, 255, 7,  8,  9,  255};
    EXPECT_EQ(l.bytes(), expected);
}

TEST(LoadPNG, RgbaComesBackByteForByte) {
    murlo_test::TempDir dir;
    PngPicture picture = Pattern(5, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, 4);
    ASSERT_TRUE(murlo_test::WritePng(dir / "rgba.png", picture));

    Loaded l;
    Load(dir / "rgba.png", &l);
    ASSERT_EQ(l.result, 0) << l.out;
    EXPECT_EQ(l.rowbytes, 20u);
    // The loop below indexes both arrays by the same i, so a difference in length has to end the
    // test here.
    ASSERT_EQ(l.bytes().size(), picture.samples.size());
    for (size_t i = 0; i < picture.samples.size(); ++i) {
        ASSERT_EQ(l.bytes()[i], picture.samples[i]) << "byte " << i;
    }
}

// Every other kind of PNG comes back as 8-bit RGBA, as libpng's simplified
// reader gives it.
struct ConvertCase {
    // Serves as the trace label and as the file name in the temporary directory, so it has to be
    // usable as both.
    const char* name;
    PngPicture picture;
};

std::vector<ConvertCase> ConvertCases() {
    std::vector<ConvertCase> cases;

    PngPicture palette = Pattern(7, 5, PNG_COLOR_TYPE_PALETTE, 4, 1);
    // Depth 4 gives indices 0 to 15, so sixteen entries cover each one. The last is (240, 120,
    // 75), so no component leaves the range of a byte.
    for (unsigned i = 0; i < 16; ++i) {
        palette.palette.insert(palette.palette.end(), {static_cast<unsigned char>(i * 16),
                                                       static_cast<unsigned char>(255 - i * 9),
                                                       static_cast<unsigned char>(i * 5)});
    }
    palette.paletteAlpha = {0, 40, 255, 128, 7};  // entries past 4 stay opaque
    cases.push_back({"palette4WithTransparency", palette});

    PngPicture palette8 = Pattern(6, 3, PNG_COLOR_TYPE_PALETTE, 8, 1);
    // This palette has four entries (twelve bytes), while Pattern at depth 8 gives values up to
    // 255. The remainder keeps each index inside the palette.
    for (auto& s : palette8.samples) s %= 4;
    palette8.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    cases.push_back({"palette8Opaque", palette8});

    cases.push_back({"grey8", Pattern(6, 4, PNG_COLOR_TYPE_GRAY, 8, 1)});

    PngPicture grey2 = Pattern(9, 3, PNG_COLOR_TYPE_GRAY, 2, 1);
    grey2.hasKey = true;
    // A grey key is given at the file's own depth, so 1 is the second of the four 2-bit levels,
    // which becomes 85 once the samples are widened to 8 bits.
    grey2.keyGrey = 1;
    cases.push_back({"grey2WithKey", grey2});

    cases.push_back({"greyAlpha8", Pattern(5, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2)});
    cases.push_back({"greyAlpha16", Pattern(4, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2)});
    cases.push_back({"rgb16", Pattern(4, 3, PNG_COLOR_TYPE_RGB, 16, 3)});
    cases.push_back({"rgba16", Pattern(3, 3, PNG_COLOR_TYPE_RGB_ALPHA, 16, 4)});

    PngPicture interlacedRgba = Pattern(11, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, 4);
    interlacedRgba.interlaced = true;
    cases.push_back({"interlacedRgba", interlacedRgba});

    PngPicture interlacedRgb = Pattern(10, 7, PNG_COLOR_TYPE_RGB, 8, 3);
    interlacedRgb.interlaced = true;
    interlacedRgb.hasKey = true;
    // Taking the key from the first pixel, here (11, 64, 117), makes sure that at least one pixel
    // turns transparent. A fixed colour might match nothing in the pattern.
    interlacedRgb.keyRed = interlacedRgb.samples[0];
    interlacedRgb.keyGreen = interlacedRgb.samples[1];
    interlacedRgb.keyBlue = interlacedRgb.samples[2];
    cases.push_back({"interlacedRgbWithKey", interlacedRgb});

    // An 8 x 8 picture is the smallest in which all seven interlace passes hold pixels. At one bit
    // per sample the passes' rows fill a byte or less, so the pixels have to be unpacked before
    // they are spread out.
    PngPicture interlacedGrey = Pattern(8, 8, PNG_COLOR_TYPE_GRAY, 1, 1);
    interlacedGrey.interlaced = true;
    cases.push_back({"interlacedGrey1", interlacedGrey});
    return cases;
}

TEST(LoadPNG, EveryKindBecomesEightBitRgba) {
    murlo_test::TempDir dir;
    for (const ConvertCase& c : ConvertCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".png");
        std::string error;
        // Each case makes a round trip: it is written to disk, read back by the reference reader
        // and then by LoadPNG. The picture's own samples cannot serve as the expectation, since
        // most kinds change their layout on the way.
        ASSERT_TRUE(murlo_test::WritePng(path, c.picture, &error)) << error;

        std::vector<unsigned char> reference;
        unsigned rw = 0, rh = 0;
        ASSERT_TRUE(murlo_test::ReadPngRGBA(path, &reference, &rw, &rh));

        Loaded l;
        Load(path, &l);
        ASSERT_EQ(l.result, 0) << l.out;
        EXPECT_EQ(l.width, rw);
        EXPECT_EQ(l.height, rh);
        // Four bytes per pixel whatever the file holds: a row of rgba16 takes 24 bytes in the
        // picture and 12 once loaded.
        EXPECT_EQ(l.rowbytes, 4 * rw);
        EXPECT_EQ(l.bytes(), reference);
    }
}

// A PNG whose header claims far more pixels than the file holds.
std::string HugeHeaderPng(const std::string& valid) {
    std::string bytes = valid;
    // IHDR width and height (big-endian, bytes 16..23): 1000000 x 1000000,
    // with the chunk's CRC made right again so libpng gets past the header.
    const unsigned char dims[8] = {0x00, 0x0F, 0x42, 0x40, 0x00, 0x0F, 0x42, 0x40};
    // 0x000F4240 is 1000000. Offset 16 follows the 8-byte signature and the chunk's 4-byte length
    // and 4-byte type.
    bytes.replace(16, 8, reinterpret_cast<const char*>(dims), 8);
    // The CRC covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from offset
    // 12. They end at 29, which is where the four CRC bytes are stored, highest byte first.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

TEST(LoadPNG, RefusalsPrintTheirMessageAndLeaveNothingBehind) {
    murlo_test::TempDir dir;
    ASSERT_TRUE(murlo_test::WritePng(dir / "good.png", Pattern(16, 16, PNG_COLOR_TYPE_RGB, 8, 3)));
    const std::string good = murlo_test::ReadFile(dir / "good.png");
    // The cuts below rely on this length: the huge file keeps its first 60 bytes, and they have to
    // reach past the 33 bytes of signature and header.
    ASSERT_GT(good.size(), 60u);
    ASSERT_TRUE(murlo_test::WriteFile(dir / "text.png", "this is plainly not a picture\n"));
    // Five bytes are fewer than the eight of a PNG signature, so this file fails at the signature
    // check although what it holds is right.
    ASSERT_TRUE(murlo_test::WriteFile(dir / "short.png", good.substr(0, 5)));
    ASSERT_TRUE(murlo_test::WriteFile(dir / "truncated.png", good.substr(0, good.size() / 2)));
    // 33 is the 8-byte signature plus the whole header chunk: 4 bytes of length, 4 of type, 13 of
    // data and 4 of CRC. The file ends cleanly between two chunks, with no pixel data.
    ASSERT_TRUE(murlo_test::WriteFile(dir / "headeronly.png", good.substr(0, 33)));
    ASSERT_TRUE(murlo_test::WriteFile(dir / "huge.png", HugeHeaderPng(good).substr(0, 60)));

    struct Case {
        const char* file;
        const char* message;
        const char* alternative;  // a second acceptable message, or null
    } cases[] = {
        {"missing.png", "file open error\n", nullptr},
        {"text.png", "sig_cmp error\n", nullptr},
        {"short.png", "sig_cmp error\n", nullptr},
        {"truncated.png", "png error\n", nullptr},
        {"headeronly.png", "png error\n", nullptr},
        // Whether 4 TB can be reserved depends on the machine's overcommit:
        // either the allocation is refused or the missing rows are.
        {"huge.png", "bad alloc\n", "png error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Taken before each load and compared after it, so a file left open on any of the refusal
        // paths shows as an extra descriptor.
        const std::vector<std::string> filesBefore = murlo_test::OpenDescriptors();
        Loaded l;
        Load(dir / c.file, &l);
        EXPECT_EQ(l.result, -1);
        // Only the huge picture has an alternative. The other cases fall through to the exact
        // comparison, which names the expected message when it fails.
        if (c.alternative != nullptr && l.out == c.alternative) {
            SUCCEED();
        } else {
            EXPECT_EQ(l.out, c.message);
        }
        EXPECT_EQ(l.data, nullptr);
        EXPECT_EQ(murlo_test::OpenDescriptors(), filesBefore);
    }
}

// A chunk with a right CRC: length, type, data, CRC over type and data.
std::string Chunk(const std::string& type, const std::string& data, uint32_t declared) {
    // The declared length is a parameter of its own and may differ from data.size(). The CRC is
    // computed over the bytes really present, so a chunk can be well formed or claim more than it
    // holds.
    std::string bytes;
    // Most significant byte first, as PNG stores its integers: 13 becomes 00 00 00 0D and
    // 1000000000 becomes 3B 9A CA 00.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((declared >> (24 - 8 * i)) & 0xFF);
    bytes += type + data;
    const std::string covered = type + data;
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(covered.data()), static_cast<uInt>(covered.size()));
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

// The six ancillary chunks libpng reads whole into memory, each with a small
// body of its own shape.
struct ChunkShape {
    // The type becomes part of the test's file names as well as the four type bytes of the chunk.
    const char* type;
    std::string body;
};
std::vector<ChunkShape> ChunkShapes() {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes inside the literals: the tEXt body has 19 characters,
    // where a plain C string would end after the 7 of Comment. Some bodies are joined from pieces
    // because a zero escape followed directly by a digit, as before 1.0, would be read as one
    // longer octal escape.
    return {
        {"tEXt", "Comment\0a few words"s},
        {"zTXt", "Comment\0\0"s + "x\x9c\xcbH\xcd\xc9\xc9\x07\x00\x06,\x02\x15"s},
        {"iTXt", "Comment\0\0\0en\0Comment\0a few words"s},
        {"sPLT", "palette\0\x08\x10\x20\x30\xff\x00\x01"s},
        {"pCAL", "calibration\0"s + "\0\0\0\0"s + "\0\0\xff\xff"s + "\x00\x02"s + "units\0"s + "1.0\0"s + "2.0"s},
        {"sCAL", "\x01"s + "1.0\0"s + "2.0"s},
    };
}

// A PNG of a few hundred bytes: a 1 x 1 RGB header and then a chunk that
// declares a length of 10^9, the file ending inside it.
std::string HugeChunkPng(const ChunkShape& shape) {
    // The explicit length of 13 is needed because the data starts with a zero byte. The fields are
    // width 1, height 1, 8 bits per sample, colour type 2 (RGB), and zero for compression, filter
    // and interlace.
    std::string ihdr("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13);
    // The 300 filler bytes leave some data after the body, yet far less than declared, so a reader
    // that trusts the length meets the end of the file. With the 19-byte tEXt body the file has 8
    // + 25 + 12 + 319 = 364 bytes.
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr, 13) +
           Chunk(shape.type, shape.body + std::string(300, 'x'), 1000000000u);
}

// What loading `path` adds to the peak resident memory, in KB, measured in a
// child of its own, so that no earlier peak of the tests hides it; *result
// receives LoadPNG's result. -1 when the child could not run.
long LoadPeakGrowthKb(const std::string& path, int* result) {
    // The child sends its two numbers back through this pipe, because an exit status is too narrow
    // for a size in KB.
    int channel[2];
    if (pipe(channel) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        // Sends the loader's messages to /dev/null, so the child's refusal does not mix with the
        // output of the test run.
        if (quiet >= 0) dup2(quiet, STDOUT_FILENO), dup2(quiet, STDERR_FILENO);
        struct rusage before, after;
        // ru_maxrss is a peak that never falls, so the difference of the two readings is what the
        // load added on top of it. Linux gives it in KB.
        getrusage(RUSAGE_SELF, &before);
        unsigned char* data = nullptr;
        unsigned w = 0, h = 0, rowbytes = 0;
        long report[2] = {LoadPNG(path.c_str(), &data, &w, &h, &rowbytes), 0};
        getrusage(RUSAGE_SELF, &after);
        report[1] = after.ru_maxrss - before.ru_maxrss;
        delete[] data;
        const ssize_t written = write(channel[1], report, sizeof report);
        // _exit skips the exit handlers and the flushing of stdio buffers that the child
        // inherited. A normal exit could print the parent's pending output a second time.
        _exit(written == static_cast<ssize_t>(sizeof report) ? 0 : 1);
    }
    // The parent has to close its own write end before reading. Otherwise the read would wait
    // forever if the child died without writing, since the pipe would still have a writer.
    close(channel[1]);
    long report[2] = {0, -1};
    // A failed fork gives -1; got then stays 0 and the function reports failure without reading or
    // waiting.
    const ssize_t got = child > 0 ? read(channel[0], report, sizeof report) : 0;
    close(channel[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    // A report counts only if it is complete and the child ended normally with status 0. On
    // failure *result is left untouched, so callers have to check for -1 first.
    if (got != static_cast<ssize_t>(sizeof report) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    *result = static_cast<int>(report[0]);
    // The peak can stay where it was, so 0 is a valid answer, and only a negative value means that
    // nothing was measured.
    return report[1];
}

// Each file is loaded twice: in this process to check the result and the message, then in a child
// to measure memory. The declared length is about 976000 KB, so reserving and touching it would
// pass the 8192 KB bound by far.
TEST(LoadPNG, AHugeDeclaredChunkIsRefusedInAFewMegabytes) {
    murlo_test::TempDir dir;
    for (const ChunkShape& shape : ChunkShapes()) {
        SCOPED_TRACE(shape.type);
        const std::string path = dir / (std::string("huge-") + shape.type + ".png");
        const std::string bytes = HugeChunkPng(shape);
        // Keeps the comparison meaningful: the file itself has to stay tiny, so that large memory
        // growth could come only from the declared length.
        ASSERT_LT(bytes.size(), 500u);
        ASSERT_TRUE(murlo_test::WriteFile(path, bytes));
        Loaded l;
        Load(path, &l);
        EXPECT_EQ(l.result, -1);
        EXPECT_EQ(l.out, "png error\n");
        EXPECT_EQ(l.data, nullptr);
        int result = 0;
        const long grown = LoadPeakGrowthKb(path, &result);
        ASSERT_GE(grown, 0) << "the measuring child failed";
        EXPECT_EQ(result, -1);
        EXPECT_LT(grown, 8 * 1024) << "KB of peak memory for a file of " << bytes.size() << " bytes";
    }
}

// The same chunks at their real sizes change nothing: the pixels load as
// without them. So does a picture at the size limit, and one past it is refused.
TEST(LoadPNG, SmallTextChunksAndPicturesUpToTheLimitLoadAsBefore) {
    murlo_test::TempDir dir;
    ASSERT_TRUE(murlo_test::WritePng(dir / "plain.png", Pattern(7, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8, 4)));
    Loaded plain;
    Load(dir / "plain.png", &plain);
    ASSERT_EQ(plain.result, 0) << plain.out;
    const std::string bytes = murlo_test::ReadFile(dir / "plain.png");
    // The signature and the complete header chunk. The extra chunk goes in at this point because
    // the header must stay first, and sPLT, pCAL and sCAL have to come before the pixel data.
    const size_t afterHeader = 8 + 25;
    for (const ChunkShape& shape : ChunkShapes()) {
        SCOPED_TRACE(shape.type);
        const std::string path = dir / (std::string("with-") + shape.type + ".png");
        // Here the declared length is the body's real size, so the chunk is well formed and the
        // rest of the file follows it unchanged.
        ASSERT_TRUE(murlo_test::WriteFile(path, bytes.substr(0, afterHeader) +
                                                    Chunk(shape.type, shape.body, static_cast<uint32_t>(shape.body.size())) +
                                                    bytes.substr(afterHeader)));
        Loaded l;
        Load(path, &l);
        ASSERT_EQ(l.result, 0) << l.out;
        EXPECT_EQ(l.out, "");
        EXPECT_EQ(l.width, 7u);
        EXPECT_EQ(l.bytes(), plain.bytes());
    }

    // The limit holds for each side by itself: 16384 loads and 16385 does not, tried once as a
    // width and once as a height. The other side is 1, so the number of pixels stays small and
    // cannot be the reason for a refusal.
    const struct {
        unsigned width, height;
        bool loads;
    } sizes[] = {{16384, 1, true}, {1, 16384, true}, {16385, 1, false}, {1, 16385, false}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const std::string path = dir / "edge.png";
        ASSERT_TRUE(murlo_test::WritePng(path, Pattern(size.width, size.height, PNG_COLOR_TYPE_RGB, 8, 3)));
        Loaded l;
        Load(path, &l);
        EXPECT_EQ(l.result, size.loads ? 0 : -1) << l.out;
        if (size.loads) {
            std::vector<unsigned char> reference;
            unsigned rw = 0, rh = 0;
            ASSERT_TRUE(murlo_test::ReadPngRGBA(path, &reference, &rw, &rh));
            EXPECT_EQ(l.bytes(), reference);
        } else {
            EXPECT_EQ(l.out, "png error\n");
        }
    }
}

// Every picture the game ships loads through LoadPNG as an independent
// reader reads it.
TEST(LoadPNG, EveryImageOfTheGameLoadsAsLibpngsOwnReaderReadsIt) {
    // Directories wait in pending and are taken from its end, so the whole tree is walked without
    // recursion. The order of the images does not matter, since each is checked by itself.
    std::vector<std::string> pending = {std::string(MURLO_GAME_DIR)}, images;
    while (!pending.empty()) {
        const std::string at = pending.back();
        pending.pop_back();
        DIR* dir = opendir(at.c_str());
        if (dir == nullptr) continue;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // Without this check the walk would queue the same directory and its parent again and
            // would never finish.
            if (name == "." || name == "..") continue;
            const std::string path = at + "/" + name;
            if (entry->d_type == DT_DIR) pending.push_back(path);
            // The length test comes first because size() - 4 would wrap round for a shorter name
            // and substr would throw. It also leaves out a file called just .png.
            if (name.size() > 4 && name.substr(name.size() - 4) == ".png") images.push_back(path);
        }
        closedir(dir);
    }
    // A directory that cannot be opened is skipped silently above, so a wrong path would give an
    // empty list and a test that checks nothing. This bound turns that into a failure.
    ASSERT_GT(images.size(), 50u);
    for (const std::string& path : images) {
        SCOPED_TRACE(path);
        Loaded l;
        Load(path, &l);
        ASSERT_EQ(l.result, 0) << l.out;
        std::vector<unsigned char> reference;
        unsigned rw = 0, rh = 0;
        ASSERT_TRUE(murlo_test::ReadPngRGBA(path, &reference, &rw, &rh));
        EXPECT_EQ(l.width, rw);
        EXPECT_EQ(l.height, rh);
        EXPECT_EQ(l.bytes(), reference);
    }
}

TEST(LoadPNG, RefusesBadArgumentsBeforeTouchingTheFile) {
    murlo_test::TempDir dir;
    // The picture is valid, so each refusal below can come only from the arguments.
    ASSERT_TRUE(murlo_test::WritePng(dir / "good.png", Pattern(2, 2, PNG_COLOR_TYPE_RGB, 8, 3)));
    const std::string path = dir / "good.png";
    unsigned char marker = 42;
    // Values the 2 x 2 picture would not give: its sizes are 2 and 2, and its rows have 8 bytes.
    // Finding 7, 8 and 9 afterwards shows that the refusals wrote nothing.
    unsigned w = 7, h = 8, rb = 9;

    struct Case {
        const char* name;
        bool dataSet;
        bool nullWidth, nullHeight, nullRowbytes;
        const char* message;
    } cases[] = {
        {"data already set", true, false, false, false, "data is not null\n"},
        {"null width", false, true, false, false, "width_ptr,height_ptr is null\n"},
        {"null height", false, false, true, false, "width_ptr,height_ptr is null\n"},
        {"null rowbytes", false, false, false, true, "width_ptr,height_ptr is null\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the first case data points at a local byte. The checks after the call show that the
        // pointer was neither replaced nor cleared and that the byte behind it was not
        // overwritten.
        unsigned char* data = c.dataSet ? &marker : nullptr;
        testing::internal::CaptureStdout();
        const int result = LoadPNG(path.c_str(), &data, c.nullWidth ? nullptr : &w,
                                   c.nullHeight ? nullptr : &h, c.nullRowbytes ? nullptr : &rb);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(data, c.dataSet ? &marker : nullptr);
        EXPECT_EQ(marker, 42);
        EXPECT_EQ(w, 7u);
        EXPECT_EQ(h, 8u);
        EXPECT_EQ(rb, 9u);
    }
}

// LoadPNG with its standard output and standard error.
struct Heard {
    // Owns pixels through its Loaded, so it must not be copied either.
    Loaded loaded;
    std::string err;
};
// Standard error is captured around Load, which captures standard output itself. The two captures
// are of different streams and can be nested; a second capture of the same stream could not.
void LoadHeard(const std::string& path, Heard* h) {
    testing::internal::CaptureStderr();
    Load(path, &h->loaded);
    h->err = testing::internal::GetCapturedStderr();
}

// The pictures are read in order, so once the last one is loaded every
// earlier one has been read (or refused) by the preload.
void Preload(const std::vector<std::string>& paths) {
    // The pointers reach into the strings of paths. The array dies when this function returns, and
    // the strings die with the caller's vector, which is a temporary in the first test below, so
    // nothing may read them after that.
    std::vector<const char*> names;
    for (const std::string& p : paths) names.push_back(p.c_str());
    PreloadPNGs(names.data(), static_cast<int>(names.size()));
}

TEST(PreloadPNGs, TheFirstLoadTakesThePreloadedPixelsAndLaterLoadsReadTheFile) {
    murlo_test::TempDir dir;
    ASSERT_TRUE(murlo_test::WritePng(dir / "first.png", Pattern(24, 10, PNG_COLOR_TYPE_RGB_ALPHA, 8, 4)));
    ASSERT_TRUE(murlo_test::WritePng(dir / "last.png", Pattern(3, 5, PNG_COLOR_TYPE_RGB, 8, 3)));
    // Read before the preload, as the reference for the pixels that the preload gives out later.
    Loaded plain;
    Load(dir / "first.png", &plain);
    ASSERT_EQ(plain.result, 0);

    Preload({dir / "first.png", dir / "last.png"});
    Loaded last;
    // Waits for the preload to get past first.png. If the file were removed before this load, the
    // preload might find it already gone.
    Load(dir / "last.png", &last);
    ASSERT_EQ(last.result, 0);
    EXPECT_EQ(last.out, "");
    // Gone from the disk, the first picture still comes from the preload, as
    // a plain load read it.
    ASSERT_EQ(std::remove((dir / "first.png").c_str()), 0);
    Loaded taken;
    Load(dir / "first.png", &taken);
    ASSERT_EQ(taken.result, 0) << taken.out;
    EXPECT_EQ(taken.out, "");
    EXPECT_EQ(taken.width, 24u);
    EXPECT_EQ(taken.height, 10u);
    EXPECT_EQ(taken.rowbytes, 96u);
    EXPECT_EQ(taken.bytes(), plain.bytes());
    // It was given out once: the next load reads the file.
    Loaded again;
    // The file is gone by now, so only a load that really goes to the disk can fail with the open
    // error. Had the preload kept its copy, this load would succeed.
    Load(dir / "first.png", &again);
    EXPECT_EQ(again.result, -1);
    EXPECT_EQ(again.out, "file open error\n");
}

// A copy of `png` with a chunk of `type` after the header whose CRC is wrong:
// libpng warns about it and reads the picture all the same.
std::string WithBadAncillaryChunk(const std::string& png) {
    std::string chunk = Chunk("tIME", std::string("\x07\xea\x0c\x10\x06\x00\x00", 7), 7);
    // The last byte of the chunk is the low byte of its CRC. XOR with a value other than zero
    // always changes a byte, so the CRC is certain to be wrong while length, type and data stay
    // intact.
    chunk.back() = static_cast<char>(chunk.back() ^ 0x5A);
    return png.substr(0, 33) + chunk + png.substr(33);
}

// Each file is first loaded without a preload to record its result and messages, then offered to
// the preload and loaded again. The second load has to match the first in result, in both streams
// and in pixels.
TEST(PreloadPNGs, WhatThePreloadCannotReadWholeIsReadAtTheLoadWithItsOwnMessages) {
    murlo_test::TempDir dir;
    ASSERT_TRUE(murlo_test::WritePng(dir / "good.png", Pattern(16, 16, PNG_COLOR_TYPE_RGB, 8, 3)));
    const std::string good = murlo_test::ReadFile(dir / "good.png");
    ASSERT_TRUE(murlo_test::WriteFile(dir / "text.png", "this is plainly not a picture\n"));
    ASSERT_TRUE(murlo_test::WriteFile(dir / "truncated.png", good.substr(0, good.size() / 2)));
    ASSERT_TRUE(murlo_test::WriteFile(dir / "warned.png", WithBadAncillaryChunk(good)));

    struct Case {
        const char* file;
        int result;
        const char* out;     // on standard output
        const char* err;     // a part of what standard error shows, or "" for nothing
    } cases[] = {
        {"missing.png", -1, "file open error\n", ""},
        {"text.png", -1, "sig_cmp error\n", ""},
        {"truncated.png", -1, "png error\n", "libpng error"},
        {"warned.png", 0, "", "libpng warning"},
    };
    // Made at its full size, so the elements are built in place and never move. Growing the vector
    // would copy the pixel pointers and delete the old owners.
    std::vector<Heard> plain(sizeof cases / sizeof cases[0]);
    std::vector<std::string> paths;
    for (size_t i = 0; i < plain.size(); ++i) {
        LoadHeard(dir / cases[i].file, &plain[i]);
        paths.push_back(dir / cases[i].file);
    }
    // A readable picture at the end of the list: loading it below means that the preload has dealt
    // with the four difficult files before it.
    paths.push_back(dir / "good.png");

    // The preload itself says nothing, on either stream.
    testing::internal::CaptureStderr();
    // The capture has to start before the preload and end after the load of the last picture, so
    // that it covers the whole time in which the files are being read.
    Preload(paths);
    Loaded last;
    Load(dir / "good.png", &last);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(last.result, 0);
    EXPECT_EQ(last.out, "");

    for (size_t i = 0; i < plain.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.file);
        Heard h;
        LoadHeard(dir / c.file, &h);
        EXPECT_EQ(plain[i].loaded.result, c.result);
        EXPECT_EQ(plain[i].loaded.out, c.out);
        EXPECT_NE(plain[i].err.find(c.err), std::string::npos) << plain[i].err;
        // Searching for an empty string always succeeds, so the check above proves nothing for
        // these cases. Silence has to be tested by itself.
        if (c.err[0] == '\0') {
            EXPECT_EQ(plain[i].err, "");
        }
        EXPECT_EQ(h.loaded.result, plain[i].loaded.result);
        EXPECT_EQ(h.loaded.out, plain[i].loaded.out);
        EXPECT_EQ(h.err, plain[i].err);
        EXPECT_EQ(h.loaded.bytes(), plain[i].loaded.bytes());
    }
}

TEST(LoadPNGtoSDLSurface, WrapsThePixelsUnderThe2DMasks) {
    murlo_test::TempDir dir;
    PngPicture picture;
    picture.width = 2;
    picture.height = 1;
    picture.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    picture.samples = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x00};
    ASSERT_TRUE(murlo_test::WritePng(dir / "two.png", picture));

    SDL_Surface* surface = nullptr;
    ASSERT_EQ(LoadPNGtoSDLSurface((dir / "two.png").c_str(), &surface), 0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, 2);
    EXPECT_EQ(surface->h, 1);
    // Two pixels of four bytes, with no padding between rows.
    EXPECT_EQ(surface->pitch, 8);
    EXPECT_EQ(surface->format->BitsPerPixel, 32);
    EXPECT_EQ(surface->format->Rmask, 0xFF000000u);
    EXPECT_EQ(surface->format->Amask, 0x000000FFu);
    // Under these masks SDL's "red" is the image's alpha byte.
    Uint8 r, g, b, a;
    // On a little-endian machine the bytes 11 22 33 44 are read as the number 0x44332211. The red
    // mask takes its top byte, 0x44, and the alpha mask its lowest, 0x11, which is the image's
    // red.
    SDL_GetRGBA(static_cast<Uint32*>(surface->pixels)[0], surface->format, &r, &g, &b, &a);
    EXPECT_EQ(r, 0x44);
    EXPECT_EQ(g, 0x33);
    EXPECT_EQ(b, 0x22);
    EXPECT_EQ(a, 0x11);
    // Fetched before the surface is freed, because the pointer cannot be read from it afterwards.
    // SDL does not free pixels it was handed, so they are deleted separately below.
    unsigned char* pixels = static_cast<unsigned char*>(surface->pixels);
    EXPECT_EQ(pixels[4], 0x55);
    SDL_FreeSurface(surface);
    delete[] pixels;
}

// SDL 1.2 keeps a surface's pitch in 16 bits: a row of 65536 bytes or more
// cannot be described, and a surface claiming it would show garbage.
TEST(LoadPNGtoSDLSurface, RefusesARowTooLongForASurfacePitch) {
    murlo_test::TempDir dir;
    struct Case {
        unsigned width;
        bool loads;
        const char* refusal;  // how the output starts when it does not load
    } cases[] = {{16383, true, ""},
                 {16384, false, "CreateRGBSurface failure: "},
                 // Wider than any picture the loader takes at all.
                 {20000, false, "png error\npng load error:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        PngPicture picture;
        picture.width = c.width;
        picture.height = 2;
        picture.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        picture.samples.assign(static_cast<size_t>(c.width) * 2 * 4, 0x80);
        const std::string path = dir / "wide.png";
        ASSERT_TRUE(murlo_test::WritePng(path, picture));

        SDL_Surface* surface = nullptr;
        testing::internal::CaptureStdout();
        const int result = LoadPNGtoSDLSurface(path.c_str(), &surface);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.loads) {
            ASSERT_EQ(result, 0) << out;
            ASSERT_NE(surface, nullptr);
            EXPECT_EQ(surface->pitch, static_cast<int>(c.width * 4));
            unsigned char* pixels = static_cast<unsigned char*>(surface->pixels);
            SDL_FreeSurface(surface);
            delete[] pixels;
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(surface, nullptr);
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // text after the prefix is left open.
            EXPECT_EQ(out.rfind(c.refusal, 0), 0u) << out;
        }
    }
}

// Two lines are expected in this order: the reason from LoadPNG, which does not name the file, and
// then the line with the path from the surface loader.
TEST(LoadPNGtoSDLSurface, NamesThePathOfAFailedLoad) {
    murlo_test::TempDir dir;
    const std::string path = dir / "absent.png";
    SDL_Surface* surface = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadPNGtoSDLSurface(path.c_str(), &surface), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "file open error\npng load error:" + path + "\n");
    EXPECT_EQ(surface, nullptr);
}

}  // namespace
