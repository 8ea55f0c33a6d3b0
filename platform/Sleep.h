// Sleep(ms): the pause the frame pacing asks for, in milliseconds.
#pragma once

void Sleep(unsigned int milliseconds);
