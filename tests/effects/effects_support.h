// Shared by the effect tests: the pools made fresh, the render queues to read what was drawn, a measured
// frame rate the pools accept, and a colour ramp table whose entries name themselves (red = ramp / 100,
// green = index / 360), so a drawn colour tells where it came from.
#pragma once
#include "effects/bonus.h"
#include "effects/explosions.h"
#include "effects/rings.h"
#include "graphics/camera.h"
#include "graphics/colour_map.h"
#include "graphics/graphics_support.h"
#include "graphics/render.h"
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
    R3AVuzi.frames_per_second = 60.0;
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    D3DRender.Clear_Queues();
    ASSERT_EQ(D3DRings.One_Time_Init(), 1);
    ASSERT_EQ(D3DExplosions.One_Time_Init(), 1);
    ASSERT_EQ(D3DBonus.One_Time_Init(), 1);
    D3DExplosions.finale_gravity = 0.0f;
  }
  // The render queues hold one frame's requests.
  static int Queued(Render_Queue q) { return D3DRender.counts[q]; }
  static const Render_Record &Sprite(Render_Queue q, int i) { return D3DRender.queues[q][i]; }
  static int Colour_Index_Of(float green) { return static_cast<int>(green * 360.0f + 0.5f); }
  static int Ramp_Of(float red) { return static_cast<int>(red * 100.0f + 0.5f); }
};
