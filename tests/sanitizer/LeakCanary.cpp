// The leak check's canary for the sanitizer step (scripts/test-sanitized),
// not a test of ctest's: the game's own MQO reader builds a model from a real
// file of the game directory, and nothing frees it. Run with the step's
// ASAN_OPTIONS, LSAN_OPTIONS and suppressions, the leak check must report it
// (the model's objects, vertices and faces, made by MQOModel's building
// operations) and fail the process. The step fails when it does not: a leak
// check turned off, or a suppression that matches everything or the folders
// of the checkout (the canary's and the game's code lie there), shows here.
//
// Usage: leak_canary MODEL.mqo (a model without textures: nothing here
// opens an OpenGL context). Exits 0 when the leak went unseen, 2 when the
// model could not be read; the leak check's report ends it otherwise.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "models/MQOModel.h"
#include "models/MQOReader.h"

namespace {

// Reads the model and drops it: the only pointer to it goes with this frame.
// The faces read, or 0 when the reader failed.
__attribute__((noinline)) size_t ReadAndDrop(const std::string& text) {
    MQOModel* model = new MQOModel;
    MQOReader reader(model);
    if (reader.Read(text.data(), text.size()) != 0) return 0;
    size_t faces = 0;
    for (const _Object* object : model->objects) faces += object->faces.size();
    return faces;
}

// Overwrites the stack below main's frame, where a stale copy of the dropped
// pointer could otherwise keep the model reachable.
__attribute__((noinline)) void ClobberStack() {
    volatile char bytes[64 * 1024];
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODEL.mqo\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file || text.find("tex(") != std::string::npos) {
        std::fprintf(stderr, "leak canary: %s cannot be read, or has textures\n", argv[1]);
        return 2;
    }
    const size_t faces = ReadAndDrop(text);
    if (faces == 0) {
        std::fprintf(stderr, "leak canary: %s gave no faces\n", argv[1]);
        return 2;
    }
    ClobberStack();
    // Printed before the leak check ends the process without flushing.
    std::printf("leak canary: %zu faces read from %s, never freed\n", faces, argv[1]);
    std::fflush(stdout);
    return 0;
}
