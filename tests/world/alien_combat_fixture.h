// Aliens in combat: one ship at the origin in a real game, aliens made from spawner settings, and real
// bullets, rings, score pop-ups and pickups, so that what an alien fires and leaves behind can be counted.
#pragma once
#include "level_fixture.h"

#include "effects/bonus.h"
#include "effects/energy_bars.h"
#include "effects/rings.h"
#include "effects/shutters.h"
#include "effects/vapours.h"
#include "frontend/alerts.h"
#include "frontend/stats.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/bullets.h"
#include "player/freeze.h"
#include "player/mines.h"
#include "player/missiles.h"
#include "player/player.h"
#include "player/powerups.h"
#include "player/quickshot.h"
#include "shell/globals.h"
#include "support/game_data.h"
#include "world/autoplay.h"
#include "world/portal.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

class Alien_Combat_Test : public Level_Test {
protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    Level_Test::SetUp();
    std::srand(11);
    ASSERT_TRUE(Link_Game_Data());
    // Every alien model is a small box; the camera keeps its start view about the origin.
    Give_Every_Model_The_Box(Vec3{-1.0f, -1.0f, -0.5f}, Vec3{1.0f, 1.0f, 0.5f});
    D3DDifficulty.level = 1;
    R3AVuzi.frames_per_second = 85.0;
    // Ship 0 in a real game, at full energy over the origin.
    Player_Record &p = D3DPlayer.players[0];
    p.autoplaying = 0;
    p.active = 1;
    p.energy = p.max_energy = 100.0f;
    p.score_multiplier = 1.0f;
    p.position = Vec3{0.0f, 0.0f, 0.0f};
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    ASSERT_EQ(D3DMesh.One_Time_Init(), 1);
    for (int n = 3; n < 3 + POWERUP_KINDS; ++n) {
      ASSERT_EQ(D3DMesh.models[n]->Create(nullptr, MESH_FILE_NAMES[n]), GPU_OK) << n;
      ASSERT_EQ(D3DMesh.Compute_Bounding_Box(n), 1);
    }
    ASSERT_EQ(D3DBullets.One_Time_Init(), 1);
    ASSERT_EQ(D3DRings.One_Time_Init(), 1);
    ASSERT_EQ(D3DBonus.One_Time_Init(), 1);
  }

  // A map alien at `at` flying its own way (behaviour 2 keeps it off paths and ships). A drop value of 1
  // drops nothing; a group seed of -1 puts it in no group.
  static Alien_Record *Alien(Vec3 at, int behaviour = ALIEN_RETREAT, int drop_value = 1, int drop_count = 0,
                             int group_seed = -1, std::uint8_t boss = 0, int type = 29) {
    Alien_Record *a = nullptr;
    EXPECT_EQ(D3DAliens.Spawn_From_Map({.type = type,
                                        .position = {at.x, at.y - D3DWarp.distance, at.z},
                                        .energy = 5.0f,
                                        .score_value = 100.0f,
                                        .group_seed = group_seed,
                                        .behaviour = behaviour,
                                        .drop_value = drop_value,
                                        .drop_count = drop_count,
                                        .boss = boss,
                                        .attack_range = 100.0f,
                                        .material = {{0.7f, 0.7f, 0.7f, 1.0f}, {}, {}, {}, 0.0f},
                                        .effect_colour = {1.0f, 0.5f, 0.0f, 1.0f}},
                                       &a),
              1);
    if (a) a->target_player = 0;
    return a;
  }

  // The kinds of the live bullets of one owner, sorted.
  static std::vector<int> Kinds_Of(int owner) {
    std::vector<int> kinds;
    for (const Bullet_Record *b = D3DBullets.head; b; b = b->next)
      if (b->owner == owner) kinds.push_back(b->kind);
    std::sort(kinds.begin(), kinds.end());
    return kinds;
  }
  static std::vector<int> Pickup_Kinds() {
    std::vector<int> kinds;
    for (const Powerup_Record *r = D3DPowerups.head; r; r = r->next)
      kinds.push_back(r->kind);
    std::sort(kinds.begin(), kinds.end());
    return kinds;
  }
  static int Frames(int n) {
    for (int i = 0; i < n; ++i)
      if (!D3DAliens.Frame_Move(nullptr, kFrame)) return 0;
    return 1;
  }
};
