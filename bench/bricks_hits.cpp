// The brick walk's hit tests in a busy frame: 300 bricks on screen against 2000 live bullets, 50
// powerups and 100 explosion particles, as `Bricks::Collision` runs them for each brick.
#include "graphics/mesh.h"
#include "shell/sage.h"
#include "world/bricks/bricks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Owns the arrays that the global D3DBricks.traffic points into, so it must outlive each pass over
// the bricks and its vectors must not grow once the constructor has run.
struct Busy_Field {
  std::vector<Brick_Bullet> bullets;
  std::vector<Brick_Powerup> powerups;
  std::vector<Brick_Particle> particles;

  Busy_Field() {
    // Every brick model the size of a small deck.
    std::fill(std::begin(D3DMesh.box_min), std::end(D3DMesh.box_min), Vec3{-1.0f, -1.0f, -0.5f});
    std::fill(std::begin(D3DMesh.box_max), std::end(D3DMesh.box_max), Vec3{1.0f, 1.0f, 0.5f});
    for (std::uint8_t &f : D3DMesh.flags)
      f = 1;
    // A fixed seed repeats the same sequence of draws in every run, so timings can be compared;
    // adding or reordering draws changes the field.
    std::mt19937 random(99);
    std::uniform_real_distribution<float> across(-30.0f, 30.0f), along(0.0f, 50.0f);
    R3AVuzi.Set_Malloc_Cap(96);
    D3DBricks.Create_Reservoir(300);
    for (int i = 0; i < 300; ++i) {
      Level_Map_Object o{};
      o.type = 60;
      o.position = Level_Vec3{across(random), along(random), 0.0f};
      o.scale = Level_Vec3{1.0f, 1.0f, 1.0f};
      o.collidable = 1;
      o.invulnerable = 1;
      D3DBricks.Spawn(o);
    }
    for (Brick_Record *b = D3DBricks.head; b; b = b->next)
      Bricks::World_Transform(*b);
    for (int i = 0; i < 2000; ++i) {
      Brick_Bullet s{};
      s.active = 1;
      s.owner = 4;
      s.kind = 1;
      s.position = Vec3{across(random), along(random), -3.0f}; // above the bricks, flying across them
      s.direction = Vec3{0.0f, 1.0f, 0.0f};
      s.speed = 30.0f;
      s.flown = 5.0f;
      bullets.push_back(s);
    }
    for (int i = 0; i < 50; ++i) {
      const Vec3 p{across(random), along(random), -3.0f};
      // The last two corners are the position less and plus 0.3 on each axis: z -3 gives a box
      // from -3.3 to -2.7.
      powerups.push_back(Brick_Powerup{p, Vec3{0.0f, -0.1f, 0.0f}, Vec3{p.x - 0.3f, p.y - 0.3f, p.z - 0.3f},
                                       Vec3{p.x + 0.3f, p.y + 0.3f, p.z + 0.3f}, 0.0f});
    }
    for (int i = 0; i < 100; ++i)
      particles.push_back(
          Brick_Particle{Vec3{across(random), along(random), -3.0f}, Vec3{0.0f, 0.0f, 1.0f}, 1.0f, 2.0f, 1.0f, 1});
    // Pointers are taken only after the last push_back, since a growing vector moves its elements
    // and would leave them dangling.
    D3DBricks.traffic.bullets = bullets.data();
    D3DBricks.traffic.bullet_count = static_cast<int>(bullets.size());
    D3DBricks.traffic.powerups = powerups.data();
    D3DBricks.traffic.powerup_count = static_cast<int>(powerups.size());
    D3DBricks.traffic.particles = particles.data();
    D3DBricks.traffic.particle_count = static_cast<int>(particles.size());
  }
};

void BM_Brick_Hits_Busy_Frame(benchmark::State &state) {
  // Static, because the library may call this function several times while choosing an iteration
  // count: the global bricks are filled once, outside the timed loop.
  static Busy_Field field;
  state.counters["bricks"] = D3DBricks.num_bricks;
  for (auto _ : state) {
    // Indexing is timed too, once per iteration ahead of the walk, so a reported time covers a
    // whole frame rather than one brick.
    D3DBricks.Index_Traffic(0.0117f);
    for (Brick_Record *b = D3DBricks.head; b; b = b->next)
      benchmark::DoNotOptimize(D3DBricks.Collision(*b, 0.0117f));
  }
}
BENCHMARK(BM_Brick_Hits_Busy_Frame)->Unit(benchmark::kMicrosecond);

} // namespace
