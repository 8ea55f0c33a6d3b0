// Compiled into every binary of the sanitizer step (scripts/test-sanitized):
// the test binaries and the program's test build. A graphics driver that an
// OpenGL window loaded stays in memory when its last user closes it (as
// murlo_test::PinGraphicsDriver keeps it for the tests that call it), so
// that the leak check at the end of the process knows the driver's code by
// its file, and the suppressions (lsan.supp) can name it, instead of the
// bare addresses of a library gone or of one loaded there since. Every other
// library closes as usual.
//
// This dlclose comes first in the process's symbol lookup (the executable's
// own); the one it hands on to is the sanitizer runtime's, then the C
// library's.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

bool IsGraphicsDriver(const char* path) {
    static const char kSuffix[] = "_dri.so";
    const size_t n = std::strlen(path), k = sizeof kSuffix - 1;
    return n > k && std::strcmp(path + n - k, kSuffix) == 0;
}

}  // namespace

extern "C" int dlclose(void* handle) {
    using Close = int (*)(void*);
    static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
        map->l_name != nullptr && IsGraphicsDriver(map->l_name)) {
        // A reference of its own, never given back, and the library marked
        // never to be unloaded.
        dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return next(handle);
}
