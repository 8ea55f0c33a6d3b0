#include "platform/Random.h"

#include <deque>

namespace {

// A linear congruential step with the constants of the classic C runtimes;
// the draw is bits 16..30 of the state.
unsigned int g_state = 1;
std::deque<int> g_script;

}  // namespace

void GameSrand(unsigned int seed) { g_state = seed; }

int GameRand() {
    if (!g_script.empty()) {
        int v = g_script.front();
        g_script.pop_front();
        return v;
    }
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFFu);
}

void GameRandScript(const std::vector<int>& draws) { g_script.assign(draws.begin(), draws.end()); }

int GameRandScriptRemaining() { return static_cast<int>(g_script.size()); }
