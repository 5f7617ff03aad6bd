// The missiles, mines and shield bubble on the null device, among the real bullets and aliens: the
// tests place shots in the bullets module and aliens on the aliens' list, and read what the weapons
// spawned from the bullets module's live list. Only the weapons' own frames run, so nothing else moves.
#pragma once
#include "frontend/stats.h"
#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/mines.h"
#include "player/missiles.h"
#include "player/player.h"
#include "player/shields.h"
#include "shell/globals.h"
#include "app/modules.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/game_data.h"
#include "support/scratch_folder.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

class Weapons_Test : public ::testing::Test {
protected:
  static constexpr float kFrame = 1.0f / 85.0f;

  void SetUp() override {
    Reset_All();
    ASSERT_TRUE(Link_Game_Data());
    std::srand(1234);
    R3AVuzi.Set_Malloc_Cap(96);
    D3DSettings.Default(0);
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    ASSERT_EQ(D3DMesh.One_Time_Init(), 1);
    for (int n :
         {MESH_MISSILE_MESH_0, MESH_MINE_MESH_0, MESH_ASTEROID_MESH_0, MESH_ASTEROID_MESH_1, MESH_ASTEROID_MESH_2}) {
      ASSERT_EQ(D3DMesh.models[n]->Create(nullptr, MESH_FILE_NAMES[n]), GPU_OK) << n;
      ASSERT_EQ(D3DMesh.Compute_Bounding_Box(n), 1);
    }
    ASSERT_EQ(D3DBullets.One_Time_Init(), 1);
    for (int id = 0; id < PLAYER_COUNT; ++id) {
      Player_Record &p = D3DPlayer.players[id];
      p.id = id;
      p.active = id == 0;
      p.energy = p.max_energy = 40.0f;
      p.score_multiplier = 1.0f;
      p.position = {id * 3.0f, -20.0f, 0.0f};
    }
    placed_.clear();
  }

  void TearDown() override { EXPECT_EQ(D3DBullets.Cleanup(), 1); }

  // An alien on the aliens' list with a box of 1 round its centre.
  Alien_Record &Add_Alien(int id, const Vec3 &at, float energy) {
    Alien_Record r{};
    r.active = 1;
    r.id = id;
    r.position = at;
    r.world_min = Vec3_Add(at, {-1.0f, -1.0f, -1.0f});
    r.world_max = Vec3_Add(at, {1.0f, 1.0f, 1.0f});
    r.energy = r.max_energy = energy;
    r.score_value = 250.0f;
    r.solid = 1;
    r.killer = 4;
    Alien_Record *made = nullptr;
    EXPECT_EQ(D3DAliens.Enqueue_Alien(r, &made), 1);
    return *made;
  }
  // A shot in the bullets module, with the strength given; it is not counted among the spawned ones.
  Bullet_Record &Add_Bullet(int kind, int owner, const Vec3 &at, int strength = 1) {
    Bullet_Record *b = nullptr;
    EXPECT_EQ(D3DBullets.Spawn(kind, owner, 0, 0.3f, 1.0f, at, Vec3{0.0f, 0.0f, 0.0f}, &b), 1);
    b->strength = strength;
    b->size = 0.3f;
    b->explosion_ramp = 7;
    placed_.push_back(b);
    return *b;
  }
  void Clear_Bullets() {
    ASSERT_EQ(D3DBullets.Dequeue_All_Bullets(), 1);
    placed_.clear();
  }

  // The live shots the weapons spawned, oldest first.
  std::vector<const Bullet_Record *> Shots() const {
    std::vector<const Bullet_Record *> out;
    for (const Bullet_Record *b = D3DBullets.head; b; b = b->next)
      if (b->active && std::find(placed_.begin(), placed_.end(), b) == placed_.end()) out.push_back(b);
    return out;
  }
  int Spawned(int kind) const {
    int n = 0;
    for (const Bullet_Record *b : Shots())
      n += b->kind == kind;
    return n;
  }

  void Frames(float seconds) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += kFrame)
      Frame();
  }
  void Frame() {
    D3DRender.Clear_Queues();
    ASSERT_EQ(D3DMines.Frame_Move(nullptr, kFrame), 1);
    ASSERT_EQ(D3DMissiles.Frame_Move(nullptr, kFrame), 1);
  }

  Scratch_Folder folder_;
  std::vector<const Bullet_Record *> placed_;
};
