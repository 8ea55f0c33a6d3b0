/*
 * Keeps one process-wide switch, off until set; the last setting holds.
 */
#include "shell/PlainDrawing.h"

namespace {
bool g_plain = false;
}

void SetPlainDrawing(bool plain) { g_plain = plain; }
bool PlainDrawing() { return g_plain; }
