// What the structures' fixtures tests share: the ships, the mesh and render modules they queue into, a
// brick list to hang fixtures on, and a recorder standing in for the bullet and missile modules.
#pragma once
#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "player/player.h"
#include "shell/globals.h"
#include "app/modules.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/scratch_folder.h"
#include "world/bricks/bricks.h"
#include "world/turret.h"
#include "world/warp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// One flat record serves all three recorders. A shot without a target gets target_id -1, and the
// missile flag keeps a missile type apart from a bullet kind of the same number.
struct Recorded_Shot {
  int kind; // bullet kind or missile type
  int owner;
  int target_id;
  Vec3 at, direction;
  float size;
  bool missile;
};

inline std::vector<Recorded_Shot> g_shots;

// Swaps the three firing hooks for recorders and empties the list, so a test sees only its own
// shots. Each recorder returns 1, the modules' value for success, so the code that fires carries
// on as if the shot had left.
inline void Listen_To_Shots() {
  g_shots.clear();
  D3DFixture_Shots.bullet = [](int kind, int owner, int, float size, float, const Vec3 &at, const Vec3 &d) {
    g_shots.push_back({kind, owner, -1, at, d, size, false});
    return 1;
  };
  // Homing shots are stored with missile false, so Shots_Of counts them among the bullets; only
  // their target_id tells them apart.
  D3DFixture_Shots.homing = [](int kind, int owner, int target, int, float size, float, const Vec3 &at, const Vec3 &d) {
    g_shots.push_back({kind, owner, target, at, d, size, false});
    return 1;
  };
  D3DFixture_Shots.missile = [](int type, int owner, float scale, const Vec3 &at, const Vec3 &d) {
    g_shots.push_back({type, owner, -1, at, d, scale, true});
    return 1;
  };
}

inline int Shots_Of(int kind, bool missile = false) {
  int n = 0;
  for (const Recorded_Shot &s : g_shots)
    n += s.kind == kind && s.missile == missile;
  return n;
}

// Zeroes the whole record first, then sets what a live brick needs. The ids at the end must be -1
// because zero is a real value for them: the first reactor, for one, has id 0.
inline Brick_Record Make_Brick(int type, int unique_id, const Vec3 &position, float scale = 0.05f) {
  Brick_Record b;
  std::memset(static_cast<void *>(&b), 0, sizeof b);
  b.type = type;
  b.unique_id = unique_id;
  b.position = b.spawn_position = position;
  b.scale = b.spawn_scale = Vec3{scale, scale, scale};
  b.in_use = b.active = 1;
  b.energy = b.full_energy = 50.0f;
  b.rotation_axis = Vec3{0.0f, 0.0f, 1.0f};
  b.turret_id = b.reactor_id = b.force_field_id = b.light_slot = -1;
  return b;
}

class Fixture_Test : public ::testing::Test {
protected:
  // Reset_All comes first so that nothing set below is lost to it, and the recorders go in last,
  // over whatever hooks stand by then.
  void SetUp() override {
    Reset_All();
    R3AVuzi.Set_Malloc_Cap(96);
    D3DSettings.Default(0);
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    ASSERT_EQ(D3DMesh.One_Time_Init(), 1);
    for (Player_Record &p : D3DPlayer.players)
      p.score_multiplier = 1.0f;
    D3DPlayer.players[0].active = 1;
    D3DPlayer.scroll_speed = 0.0f;
    D3DBricks.num_power_cubes = 8;
    Listen_To_Shots();
  }
  static void Ship_At(int id, const Vec3 &at) {
    D3DPlayer.players[id].active = 1;
    D3DPlayer.players[id].position = at;
  }
  // Adds up the entries of every queue that carry this mesh number in texture_number. The count
  // grows from call to call until the queues are cleared.
  int Queued_Meshes(int mesh) const {
    int n = 0;
    for (int q = 0; q < QUEUE_COUNT; ++q)
      for (int i = 0; i < D3DRender.counts[q]; ++i)
        n += D3DRender.queues[q][i].texture_number == mesh;
    return n;
  }
  static bool Logged(const char *text) { return Scratch_Folder::Log().find(text) != std::string::npos; }
  Scratch_Folder folder_;
};
