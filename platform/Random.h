// The game's own random numbers.
//
// Every draw in the game goes through here, never through the C library's
// rand(): the game's arithmetic assumes the classic 15-bit contract (largest
// value 32767, several draws are divided by it), and owning the generator
// makes a seed fix a whole sequence on every machine.
#pragma once

#include <vector>

constexpr int GAME_RAND_MAX = 32767;

// Seeds the generator (the counterpart of srand).
void GameSrand(unsigned int seed);

// The next draw, 0 .. GAME_RAND_MAX (the counterpart of rand).
int GameRand();

// For tests: the given draws are returned first, in order, before the
// generator is consulted again. Each value must lie in 0 .. GAME_RAND_MAX.
// A seed call does not clear the script. An empty vector clears it.
void GameRandScript(const std::vector<int>& draws);

// For tests: how many scripted draws are still waiting.
int GameRandScriptRemaining();
