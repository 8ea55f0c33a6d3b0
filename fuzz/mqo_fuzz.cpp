// The MQO reader's scanner and parse steps on arbitrary bytes. The model is
// only filled, never drawn, and its textures are looked up in a directory
// that does not exist, so no OpenGL call is reached.
#include <cstddef>
#include <cstdint>

#include "models/MQOModel.h"
#include "models/MQOReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MQOModel model;
    model.directory = "/nonexistent-murlo-fuzz";
    // Every texture load fails, so the model holds no texture and no list:
    // Finalize then touches no OpenGL state either.
    MQOReader reader(&model);
    reader.Read(reinterpret_cast<const char*>(data), size);
    model.Finalize();
    return 0;
}
