#include "platform/Sleep.h"

#include <SDL.h>

// Sleep(0) still goes through SDL_Delay: it yields the processor once.
void Sleep(unsigned int milliseconds) { SDL_Delay(milliseconds); }
