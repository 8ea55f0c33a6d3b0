// Feeds arbitrary bytes to LoadPNG as a file, then puts what loads through
// the surface wrapper and both blits. Chunk checksums are made right before
// each run so that libpng looks past them into the image data.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "shell/PngImage.h"

namespace {

std::string g_path;

void RemoveScratchFile() {
    if (!g_path.empty()) unlink(g_path.c_str());
}

uint32_t ReadBig32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void FixChunkChecksums(std::vector<uint8_t>* bytes) {
    size_t at = 8;
    while (at + 12 <= bytes->size()) {
        const uint32_t length = ReadBig32(bytes->data() + at);
        if (length > bytes->size() - at - 12) break;
        const uLong crc = crc32(0L, bytes->data() + at + 4, length + 4);
        uint8_t* out = bytes->data() + at + 8 + length;
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/murlo-png-fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        std::perror("mkstemp");
        std::abort();
    }
    close(fd);
    g_path = name.data();
    std::atexit(RemoveScratchFile);
    // The loader's one-line messages would drown libFuzzer's own report.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    // Headers that promise huge pictures only measure the allocator.
    if (bytes.size() >= 24 && uint64_t(ReadBig32(&bytes[16])) * ReadBig32(&bytes[20]) > (1u << 20)) {
        return 0;
    }
    FixChunkChecksums(&bytes);
    FILE* fp = std::fopen(g_path.c_str(), "wb");
    if (fp == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::fclose(fp);

    SDL_Surface* image = nullptr;
    if (LoadPNGtoSDLSurface(g_path.c_str(), &image) != 0) {
        return 0;
    }
    unsigned char* pixels = static_cast<unsigned char*>(image->pixels);
    if (image->pitch != image->w * 4) std::abort();
    // Every byte of the buffer must be there and readable.
    unsigned sum = 0;
    for (size_t i = 0; i < size_t(image->pitch) * image->h; ++i) sum += pixels[i];

    SDL_Surface* dst = SDL_CreateRGBSurface(SDL_SWSURFACE, 48, 32, 32, 0xFF000000, 0x00FF0000,
                                            0x0000FF00, 0x000000FF);
    if (dst != nullptr) {
        SDL_SetAlpha(image, 0, 0);
        const int shift = int(sum % 64) - 32;
        SDL_Rect part = {Sint16(shift), Sint16(-shift), Uint16(sum % 97), Uint16(sum % 89)};
        SDL_Rect at = {Sint16(sum % 50), Sint16(sum % 34), 0, 0};
        SDL_AlphaTestBlitSurface(image, &part, dst, &at);
        SDL_AlphaBlendBlitSurface(image, nullptr, int(sum), dst, &at);
        SDL_FreeSurface(dst);
    }
    SDL_FreeSurface(image);
    delete[] pixels;
    return 0;
}
