// Stand-in for the PNG reader until it lands: every image is missing.
__attribute__((weak)) int LoadPNG(const char*, unsigned char**, unsigned*, unsigned*, unsigned*) {
    return -1;
}
