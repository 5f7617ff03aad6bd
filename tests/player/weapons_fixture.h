// The missiles, mines and shield bubble on the null device, with the bullets and aliens they meet played
// by small fakes behind the weapons' links: every bullet the weapons spawn is recorded, and the live
// bullets and aliens are plain lists the tests fill.
#pragma once
#include "frontend/stats.h"
#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/freeze.h"
#include "player/mines.h"
#include "player/missiles.h"
#include "player/player.h"
#include "player/shields.h"
#include "player/weapon_links.h"
#include "shell/globals.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/game_data.h"
#include "support/scratch_folder.h"
#include "world/asteroids.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

constexpr float kFrame = 1.0f / 85.0f;

struct Spawned_Bullet {
  int kind, owner, colour_index;
  float size, strength_factor;
  Vec3 position, direction;
  bool geometric;
};

struct Fake_Bullet {
  Weapon_Bullet view;
  bool ended;
};

struct Fake_Alien {
  Weapon_Alien view;
  Vec3 velocity;
  int killer, explosion_ramp;
};

class Weapons_Test : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Link_Game_Data());
    std::srand(1234);
    R3AVuzi.Set_Malloc_Cap(96);
    D3DSettings.Default(0);
    D3DGlobals = Globals();
    D3DFreeze.frozen = 0;
    D3DStats.showing = D3DStats.pending = 0;
    D3DStats.laser_hits = 0;
    D3DCamera.overhead = 0;
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    ASSERT_EQ(D3DMesh.One_Time_Init(), 1);
    for (int n : {MISSILE_MESH_0, MINE_MESH_0, 104, 105, 106}) {
      ASSERT_EQ(D3DMesh.models[n]->Create(nullptr, MESH_FILE_NAMES[n]), GPU_OK) << n;
      ASSERT_EQ(D3DMesh.Compute_Bounding_Box(n), 1);
    }
    D3DPlayer = Player();
    for (int id = 0; id < PLAYER_COUNT; ++id) {
      Player_Record &p = D3DPlayer.players[id];
      p.id = id;
      p.active = id == 0;
      p.energy = p.max_energy = 40.0f;
      p.score_multiplier = 1.0f;
      p.position = {id * 3.0f, -20.0f, 0.0f};
    }
    D3DShields = Shields();
    D3DWeapon_Links.Reset();
    D3DWeapon_Links.spawn_bullet = [this](int kind, int owner, int colour, float size, float factor, const Vec3 &at,
                                          const Vec3 &d) {
      spawned.push_back({kind, owner, colour, size, factor, at, d, false});
      return 1;
    };
    D3DWeapon_Links.geometric_bullet = [this](int shape, int kind, int owner, int colour, float size, const Vec3 &at,
                                              float) {
      spawned.push_back({kind, owner, colour, size, static_cast<float>(shape), at, {0, 0, 0}, true});
      return 1;
    };
    D3DWeapon_Links.live_bullets = [this](std::vector<Weapon_Bullet> &out) {
      for (Fake_Bullet &b : bullets)
        if (!b.ended) out.push_back(b.view);
    };
    D3DWeapon_Links.end_bullet = [](void *record) { static_cast<Fake_Bullet *>(record)->ended = true; };
  }

  void TearDown() override {
    D3DMissiles.Dequeue_All();
    D3DMines.Dequeue_All();
    D3DAsteroids.Dequeue_All_Asteroids();
    D3DWeapon_Links.Reset();
    D3DMesh.Cleanup();
    D3DRender.Cleanup();
  }

  // Aliens seen through the links; a hit takes energy and pushes, a kill records the killer.
  void Link_Aliens() {
    Weapon_Links &links = D3DWeapon_Links;
    links.live_aliens = [this](std::vector<Weapon_Alien> &out) {
      for (Fake_Alien &a : aliens)
        out.push_back(a.view);
    };
    links.is_alien_alive = [this](int id) {
      for (const Fake_Alien &a : aliens)
        if (a.view.id == id) return a.view.energy >= 0.0f;
      return false;
    };
    links.alien_position = [this](int id) {
      for (const Fake_Alien &a : aliens)
        if (a.view.id == id) return a.view.position;
      return Vec3{0.0f, 0.0f, 0.0f};
    };
    links.hit_alien = [](void *record, float damage, const Vec3 &push) {
      auto *a = static_cast<Fake_Alien *>(record);
      a->view.energy -= damage;
      a->velocity = Vec3_Add(a->velocity, push);
      return a->view.energy;
    };
    links.alien_killed = [](void *record, int ramp, int killer) {
      auto *a = static_cast<Fake_Alien *>(record);
      a->explosion_ramp = ramp;
      a->killer = killer;
    };
  }

  // The fakes hand out pointers into these lists: reserve before linking so they stay put.
  Fake_Alien &Add_Alien(int id, const Vec3 &at, float energy) {
    aliens.reserve(8);
    aliens.push_back({});
    Fake_Alien &a = aliens.back();
    a.view.record = &a;
    a.view.id = id;
    a.view.position = at;
    a.view.world_box_min = Vec3_Add(at, {-1.0f, -1.0f, -1.0f});
    a.view.world_box_max = Vec3_Add(at, {1.0f, 1.0f, 1.0f});
    a.view.energy = energy;
    a.view.score_value = 250.0f;
    a.view.solid = 1;
    a.killer = 4;
    return a;
  }
  Fake_Bullet &Add_Bullet(int kind, int owner, const Vec3 &at, float strength = 1.0f) {
    bullets.reserve(16);
    bullets.push_back({});
    Fake_Bullet &b = bullets.back();
    b.view.record = &b;
    b.view.position = at;
    b.view.kind = kind;
    b.view.owner = owner;
    b.view.strength = strength;
    b.view.size = 0.3f;
    b.view.explosion_ramp = 7;
    return b;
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
  int Spawned(int kind) const {
    int n = 0;
    for (const Spawned_Bullet &s : spawned)
      n += s.kind == kind;
    return n;
  }

  Scratch_Folder folder_;
  std::vector<Spawned_Bullet> spawned;
  std::vector<Fake_Bullet> bullets;
  std::vector<Fake_Alien> aliens;
};
