// A busy frame of the bullets: thousands of live bullets moving, ageing and queueing their sprites, then a
// full table of 999 structures each asking which bullets reach it, by the path index and by walking the
// whole list as a structure would without it. One core, the release build.
#include "player/bullets.h"
#include "graphics/collision.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/bullet_stage.h"
#include "support/cube_model.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 85.0f;

struct Scene {
  CD3DFile_Mesh cube{"cube"};
  std::vector<Gpu_Matrix> worlds;
  std::mt19937 random{1234};
  std::uniform_real_distribution<float> across{-31.0f, 31.0f}, along{0.0f, 400.0f}, depth{-3.0f, 3.0f},
      heading{-0.1f, 0.1f}, size{0.75f, 3.0f};

  Scene() {
    Start_Bullet_Stage(256);
    Load_Cube(cube);
    worlds.resize(999);
    D3DCollision.Reset();
    for (std::uint32_t i = 0; i < 999; ++i) {
      const float s = size(random);
      const Vec3 c = {across(random), along(random), depth(random)};
      worlds[i] = Mat_Multiply(Mat_Scaling(s, s, s), Mat_Translation(c.x, c.y, c.z));
      const Vec3 lo = {c.x - s, c.y - s, c.z - s}, hi = {c.x + s, c.y + s, c.z + s};
      D3DCollision.Spawn_Brick(200000 + i, &worlds[i], &cube, &c, &lo, &hi, i);
    }
  }
  // Long-lived hostile rounds, lasers and trails, kept at the wanted count.
  void Fill(int wanted) {
    static const int kinds[] = {22, 45, 44, 43, 22, 2};
    for (int i = D3DBullets.count; i < wanted; ++i) {
      const int kind = kinds[i % 6];
      D3DBullets.Spawn(kind, 500 + i % 7, i % 360, 1.0f, 1.0f, {across(random), along(random), depth(random)},
                       {heading(random), heading(random), 0.0f});
    }
  }
};

Scene &The_Scene() {
  static Scene scene;
  return scene;
}

int Structures_By_Index() {
  static std::vector<Bullet_Record *> near(BULLET_RESERVOIR_SIZE);
  int hits = 0;
  for (int i = 0; i < D3DCollision.count; ++i) {
    const Collision_Brick &brick = D3DCollision.bricks[i];
    const int n = D3DBullets.Gather_Bullets_Near_Box(brick.min, brick.max, near.data(), BULLET_RESERVOIR_SIZE);
    for (int k = 0; k < n; ++k)
      hits += Bullets::Path_Meets_Box(*near[k], brick.min, brick.max, kFrame);
  }
  return hits;
}

int Structures_By_Walk() {
  int hits = 0;
  for (int i = 0; i < D3DCollision.count; ++i) {
    const Collision_Brick &brick = D3DCollision.bricks[i];
    for (const Bullet_Record *b = D3DBullets.head; b; b = b->next)
      hits += Bullets::Path_Meets_Box(*b, brick.min, brick.max, kFrame);
  }
  return hits;
}

void Steady(Scene &s, benchmark::State &state, int wanted) {
  if (D3DBullets.count < wanted) {
    state.PauseTiming();
    s.Fill(wanted);
    D3DBullets.Index_Live_Bullets(kFrame);
    state.ResumeTiming();
  }
}

// The bullets' own frame: steering, motion, trails, ageing, hits and the sprites queued.
void BM_Bullets_Frame(benchmark::State &state) {
  Scene &s = The_Scene();
  const int wanted = static_cast<int>(state.range(0));
  D3DBullets.Dequeue_All_Bullets();
  for (auto _ : state) {
    Steady(s, state, wanted);
    D3DRender.Clear_Queues();
    benchmark::DoNotOptimize(D3DBullets.Frame_Move(nullptr, kFrame));
  }
  state.counters["bullets"] = D3DBullets.count;
}
BENCHMARK(BM_Bullets_Frame)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every structure of a full table asks which bullets reach it.
void BM_Structures_Ask_By_Index(benchmark::State &state) {
  Scene &s = The_Scene();
  const int wanted = static_cast<int>(state.range(0));
  D3DBullets.Dequeue_All_Bullets();
  s.Fill(wanted);
  D3DBullets.Index_Live_Bullets(kFrame);
  for (auto _ : state)
    benchmark::DoNotOptimize(Structures_By_Index());
}
BENCHMARK(BM_Structures_Ask_By_Index)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Structures_Ask_By_Walk(benchmark::State &state) {
  Scene &s = The_Scene();
  const int wanted = static_cast<int>(state.range(0));
  D3DBullets.Dequeue_All_Bullets();
  s.Fill(wanted);
  for (auto _ : state)
    benchmark::DoNotOptimize(Structures_By_Walk());
}
BENCHMARK(BM_Structures_Ask_By_Walk)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole busy frame: the bullets' frame, then the full table of structures asking.
void BM_Busy_Frame(benchmark::State &state) {
  Scene &s = The_Scene();
  const int wanted = static_cast<int>(state.range(0));
  D3DBullets.Dequeue_All_Bullets();
  for (auto _ : state) {
    Steady(s, state, wanted);
    D3DRender.Clear_Queues();
    D3DBullets.Frame_Move(nullptr, kFrame);
    benchmark::DoNotOptimize(Structures_By_Index());
  }
}
BENCHMARK(BM_Busy_Frame)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
