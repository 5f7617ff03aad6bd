// The effect pools' costs on the CPU: one frame of a full explosion pool (10000 particles, drawn into
// the render queues), a frame of the busiest mix the spawn limits allow (3333 particles with tails,
// swarms and fancy tails leaving rings), and the spawning of a large burst.
#include "effects/explosions.h"
#include "effects/rings.h"
#include "graphics/camera.h"
#include "graphics/render.h"
#include "shell/error_log.h"
#include "shell/globals.h"
#include "shell/sage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

struct Pools {
  Pools() {
    R3AVuzi.Set_Malloc_Cap(256);
    R3AVuzi.frames_per_second = 60.0;
    D3DRender.One_Time_Init();
    D3DRings.One_Time_Init();
    D3DExplosions.One_Time_Init();
  }
  ~Pools() {
    D3DExplosions.Cleanup();
    D3DRings.Cleanup();
    D3DRender.Cleanup();
  }
  static void Frame() {
    D3DRender.Clear_Queues();
    D3DExplosions.Frame_Move(nullptr, 1.0f / 85.0f);
    D3DRings.Frame_Move(nullptr, 1.0f / 85.0f);
  }
};

void BM_Full_Pool_Frame(benchmark::State &state) {
  Pools pools;
  std::srand(7);
  // Sizes large enough that nothing dies while the benchmark runs.
  while (D3DExplosions.num_explosions < EXPLOSION_RESERVOIR_SIZE)
    D3DExplosions.Spawn(EXPLOSION_RING, 1.0e6f, 5, std::rand() % 360,
                        {std::rand() % 40 - 20.0f, std::rand() % 40 - 20.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  for (auto _ : state)
    Pools::Frame();
  state.counters["particles"] = D3DExplosions.num_explosions;
  state.counters["sprites"] = D3DRender.counts[QUEUE_BLEND_ONE];
}
BENCHMARK(BM_Full_Pool_Frame)->Unit(benchmark::kMicrosecond);

void BM_Busiest_Mix_Frame(benchmark::State &state) {
  Pools pools;
  std::srand(7);
  const int kinds[] = {3, 11, 12, 16, 25, 4, 8, 33};
  for (int i = 0; D3DExplosions.num_explosions < EXPLOSION_LIMIT_OTHERS; ++i)
    D3DExplosions.Spawn(kinds[i % 8], 1.0e6f, 5, i % 360, {std::rand() % 40 - 20.0f, std::rand() % 40 - 20.0f, 0.0f},
                        {0.01f, 0.0f, 0.0f});
  for (auto _ : state)
    Pools::Frame();
  state.counters["particles"] = D3DExplosions.num_explosions;
  state.counters["rings"] = D3DRings.num_rings;
}
BENCHMARK(BM_Busiest_Mix_Frame)->Unit(benchmark::kMicrosecond);

void BM_Explode_120(benchmark::State &state) {
  Pools pools;
  for (auto _ : state) {
    D3DExplosions.Explode(EXPLOSION_RING, 120, 28, 10.0f, {0, 0, 0});
    state.PauseTiming();
    D3DExplosions.Dequeue_All();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Explode_120)->Unit(benchmark::kMicrosecond);

} // namespace
