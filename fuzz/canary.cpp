// A fault planted where only a search can find it: a read one byte past the
// input, behind a four-byte word that no seed holds. scripts/fuzz runs it on
// an empty corpus each time and fails unless the fuzzer reaches the read and
// AddressSanitizer reports it, so a build that lost its coverage or its
// sanitizer cannot pass as a clean fuzz run. It is no reader of the game's.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One comparison a step, so that each byte found is new coverage.
    if (size >= 4 && data[0] == 'M') {
        if (data[1] == 'R') {
            if (data[2] == 'L') {
                if (data[3] == 'O') {
                    volatile uint8_t past = data[size];
                    (void)past;
                }
            }
        }
    }
    return 0;
}
