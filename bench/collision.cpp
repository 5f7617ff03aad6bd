// Collision queries against a full table of 999 bricks laid out like a busy stretch of level: decks, walls
// and crates across the play-field and up the scroll, each with a 12-triangle model. Times one query of
// each kind and one frame of a busy scene in which every bullet, alien, turret and ship asks the table.
#include "graphics/collision.h"
#include "graphics/mesh.h"
#include "support/cube_model.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Scene {
  CD3DFile_Mesh cube;
  std::vector<Gpu_Matrix> worlds;
  std::vector<Vec3> bullets, bullet_directions, aliens, turrets;
  Vec3 ships[2];

  Scene() {
    Load_Cube(cube);
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> across(-30.0f, 30.0f), along(0.0f, 400.0f), size(0.75f, 3.0f),
        depth(0.0f, 6.0f);
    worlds.resize(999);
    D3DCollision.Reset();
    for (std::uint32_t i = 0; i < 999; ++i) {
      const float s = size(random);
      const Vec3 c = {across(random), along(random), depth(random)};
      worlds[i] = Mat_Multiply(Mat_Scaling(s, s, s), Mat_Translation(c.x, c.y, c.z));
      const Vec3 lo = {c.x - s, c.y - s, c.z - s}, hi = {c.x + s, c.y + s, c.z + s};
      D3DCollision.Spawn_Brick(200000 + i, &worlds[i], &cube, &c, &lo, &hi, i);
    }
    for (int i = 0; i < 1000; ++i) {
      bullets.push_back({across(random), along(random), 0.0f});
      // Most shots fly up or down the scroll; some slant across it.
      bullet_directions.push_back(i % 4 == 0 ? Vec3{0.3f, 1.0f, 0.0f} : Vec3{0.0f, i % 2 ? 1.0f : -1.0f, 0.0f});
    }
    for (int i = 0; i < 100; ++i)
      aliens.push_back({across(random), along(random), -2.0f});
    for (int i = 0; i < 50; ++i)
      turrets.push_back({across(random), along(random), 0.0f});
    ships[0] = {0.0f, 50.0f, 0.0f};
    ships[1] = {3.0f, 50.0f, 0.0f};
  }
};

Scene &The_Scene() {
  static Scene scene;
  return scene;
}

void BM_Brick_Collision_Box(benchmark::State &state) {
  Scene &s = The_Scene();
  std::size_t i = 0;
  for (auto _ : state) {
    const Vec3 &o = s.bullets[i % s.bullets.size()];
    const Vec3 &d = s.bullet_directions[i % s.bullets.size()];
    std::uint8_t hit;
    float distance;
    std::uint32_t id;
    D3DCollision.Brick_Collision_Box(&o, &d, &o, &o, &hit, &distance, &id);
    benchmark::DoNotOptimize(hit);
    ++i;
  }
}
BENCHMARK(BM_Brick_Collision_Box);

void BM_Brick_Collision(benchmark::State &state) {
  Scene &s = The_Scene();
  std::size_t i = 0;
  for (auto _ : state) {
    const Vec3 &o = s.bullets[i % s.bullets.size()];
    std::uint8_t hit;
    float distance;
    std::uint32_t id;
    const Vec3 d = {0, 1, 1}, below = {o.x, o.y - 1.0f, o.z};
    D3DCollision.Brick_Collision(&o, &d, &o, &below, &hit, &distance, &id);
    benchmark::DoNotOptimize(hit);
    ++i;
  }
}
BENCHMARK(BM_Brick_Collision);

void BM_Brick_Collision_Point(benchmark::State &state) {
  Scene &s = The_Scene();
  std::size_t i = 0;
  for (auto _ : state) {
    const Vec3 &o = s.aliens[i % s.aliens.size()];
    const Vec3 d = {0.0f, -1.0f, 0.1f};
    Vec3 point;
    std::uint8_t hit;
    float distance;
    D3DCollision.Brick_Collision_Point(&o, &d, &o, &o, &point, &hit, &distance);
    benchmark::DoNotOptimize(hit);
    ++i;
  }
}
BENCHMARK(BM_Brick_Collision_Point);

void BM_Brick_Ray_Collision(benchmark::State &state) {
  Scene &s = The_Scene();
  std::size_t i = 0;
  for (auto _ : state) {
    const Vec3 &o = s.turrets[i % s.turrets.size()];
    const Vec3 d = {0.2f, 1.0f, 0.0f};
    Brick_Ray_Hit found;
    D3DCollision.Brick_Ray_Collision(&o, &d, &found);
    benchmark::DoNotOptimize(found.hit);
    ++i;
  }
}
BENCHMARK(BM_Brick_Ray_Collision);

// The bricks module refills the table every frame; the first query after that lays the grid out again.
void BM_Rebuild_Table(benchmark::State &state) {
  Scene &s = The_Scene();
  std::vector<Collision_Brick> saved(D3DCollision.bricks, D3DCollision.bricks + D3DCollision.count);
  for (auto _ : state) {
    D3DCollision.Reset();
    for (const Collision_Brick &b : saved)
      D3DCollision.Spawn_Brick(b.id, b.world_matrix, b.mesh, &b.centre, &b.min, &b.max, b.kind);
    const Vec3 &o = s.bullets[0];
    const Vec3 d = {0.0f, 1.0f, 0.0f};
    std::uint8_t hit;
    float distance;
    std::uint32_t id;
    D3DCollision.Brick_Collision_Box(&o, &d, &o, &o, &hit, &distance, &id);
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_Rebuild_Table)->Unit(benchmark::kMicrosecond);

// One busy frame: 1000 bullets probe the table along their flight, 100 aliens look ahead with the exact test
// and check their path to the ship, 50 turrets check their line of fire, and both ships aim their sights and
// feel for the ground with six rays each.
void BM_Busy_Frame(benchmark::State &state) {
  Scene &s = The_Scene();
  for (auto _ : state) {
    int hits = 0;
    std::uint8_t hit;
    float distance;
    std::uint32_t id;
    Vec3 point;
    for (std::size_t i = 0; i < s.bullets.size(); ++i) {
      const Vec3 &o = s.bullets[i];
      D3DCollision.Brick_Collision_Box(&o, &s.bullet_directions[i], &o, &o, &hit, &distance, &id);
      hits += hit;
    }
    for (const Vec3 &a : s.aliens) {
      const Vec3 ahead = {0.0f, -1.0f, 0.1f};
      D3DCollision.Brick_Collision_Point(&a, &ahead, &a, &a, &point, &hit, &distance);
      hits += hit;
      Vec3 to_ship = Vec3_Subtract(s.ships[0], a);
      D3DCollision.Brick_Collision_Box(&a, &to_ship, &a, &a, &hit, &distance, &id);
      hits += hit;
    }
    for (const Vec3 &t : s.turrets) {
      Vec3 to_ship = Vec3_Subtract(s.ships[0], t);
      hits += D3DCollision.Brick_Obstructs_Ray_To_Target(&s.ships[0], &t, &to_ship);
    }
    for (const Vec3 &ship : s.ships) {
      const Vec3 ahead = {0, 1, 1};
      D3DCollision.Brick_Collision(&ship, &ahead, &ship, &ship, &hit, &distance, &id);
      hits += hit;
      const Vec3 down = {0.0f, 0.0f, 1.0f};
      for (int k = 0; k < 6; ++k) {
        const Vec3 probe = {ship.x + 0.5f * (k % 3 - 1), ship.y + (k < 3 ? 1.0f : -1.0f), ship.z};
        Brick_Ray_Hit found;
        D3DCollision.Brick_Ray_Collision(&probe, &down, &found);
        hits += found.hit;
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["queries"] = static_cast<double>(1000 + 200 + 50 + 14);
}
BENCHMARK(BM_Busy_Frame)->Unit(benchmark::kMicrosecond);

} // namespace
