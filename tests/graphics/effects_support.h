// Shared by the effect tests: the pools made fresh, the render queues to read what was drawn, the
// camera at its start, a measured frame rate the pools accept, and a colour ramp table whose entries
// name themselves (red = ramp / 100, green = index / 360), so a drawn colour tells where it came from.
#pragma once
#include "effects/bonus.h"
#include "effects/explosions.h"
#include "effects/rings.h"
#include "graphics/camera.h"
#include "graphics/colour_map.h"
#include "graphics/render.h"
#include "graphics_support.h"
#include "player/player.h"
#include "shell/globals.h"
#include "world/warp.h"

#include <cstdlib>

class Effects_Test : public Graphics_Test {
protected:
  void SetUp() override {
    Graphics_Test::SetUp();
    std::srand(1234);
    for (int m = 0; m < COLOUR_MAP_COUNT; ++m)
      for (int i = 0; i < COLOUR_MAP_ENTRIES; ++i) {
        D3DColour_Map.table[m][i][0] = static_cast<float>(m) / 100.0f;
        D3DColour_Map.table[m][i][1] = static_cast<float>(i) / 360.0f;
        D3DColour_Map.table[m][i][2] = 0.5f;
      }
    D3DCamera = Camera{};
    D3DGlobals.paused = 0;
    R3AVuzi.frames_per_second = 60.0;
    Reset_Players();
    D3DWarp.distance = 0.0f;
    D3DWarp.speed = 0.0f;
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    D3DRender.Clear_Queues();
    ASSERT_EQ(D3DRings.One_Time_Init(), 1);
    ASSERT_EQ(D3DExplosions.One_Time_Init(), 1);
    ASSERT_EQ(D3DBonus.One_Time_Init(), 1);
    D3DExplosions.finale_gravity = 0.0f;
  }
  void TearDown() override {
    D3DBonus.Cleanup();
    D3DExplosions.Cleanup();
    D3DRings.Cleanup();
    D3DRender.Cleanup();
    D3DGlobals.paused = 0;
    R3AVuzi.frames_per_second = 0.0;
    D3DCamera = Camera{};
    Reset_Players();
    std::memset(&D3DColour_Map.table, 0, sizeof D3DColour_Map.table);
    Graphics_Test::TearDown();
  }
  static void Reset_Players() {
    D3DPlayer.lives_left_counter = 0;
    D3DPlayer.game_over = 0;
    for (Player_Record &p : D3DPlayer.players) {
      p.active = 0;
      p.autoplaying = 0;
      p.position = {0.0f, 0.0f, 0.0f};
    }
  }
  // The render queues hold one frame's requests.
  static int Queued(Render_Queue q) { return D3DRender.counts[q]; }
  static const Render_Record &Sprite(Render_Queue q, int i) { return D3DRender.queues[q][i]; }
  static int Colour_Index_Of(float green) { return static_cast<int>(green * 360.0f + 0.5f); }
  static int Ramp_Of(float red) { return static_cast<int>(red * 100.0f + 0.5f); }
};
