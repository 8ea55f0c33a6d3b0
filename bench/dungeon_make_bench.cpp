// Time to generate one floor of the game's size (20 x 20, 3 x 3 segments).
// A floor is made inside one 17 ms turn during the stairs' fade.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "dungeon/DungeonMake.h"

static void BM_MakeNewDungeon20x20(benchmark::State& state) {
    // A new second for every floor, so the layouts vary as in play.
    std::time_t clock = 1700000000;
    DungeonMake::SetClockSource([&clock] { return clock; });
    std::vector<int> map(20 * 20);
    for (auto _ : state) {
        ++clock;
        DungeonMake::DMParams params{20, 20, 2, 0, 0, 3, 3};
        DungeonMake::MakeNewDungeon(map.data(), &params);
        benchmark::DoNotOptimize(map.data());
        benchmark::DoNotOptimize(params.startX);
    }
    DungeonMake::SetClockSource(nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeNewDungeon20x20);

BENCHMARK_MAIN();
