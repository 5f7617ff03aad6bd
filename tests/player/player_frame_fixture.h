// A ship flown over simulated frames by real input events: keys, mouse motion and a virtual joystick go
// through the input layer exactly as in the game's frame. Shared by the flight and the damage tests.
#pragma once
#include "frontend/stats.h"
#include "graphics/asset_ids.h"
#include "graphics/camera.h"
#include "graphics/collision.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "platform/input.h"
#include "platform/window.h"
#include "player/bullets.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/keys.h"
#include "app/modules.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/game_data.h"
#include "support/scratch_folder.h"
#include "world/autoplay.h"
#include "world/bomber.h"
#include "world/map.h"
#include "world/warp.h"
#include "world/zones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

class Player_Frame_Test : public ::testing::Test {
protected:
  static constexpr float kFrame = 1.0f / 85.0f;

  void SetUp() override {
    Reset_All();
    ASSERT_TRUE(Link_Game_Data());
    D3DSettings.Default(0);
    R3AVuzi.Set_Malloc_Cap(96);
    D3DAutoplay.on = D3DAutoplay.left = D3DAutoplay.right = D3DAutoplay.up = D3DAutoplay.down = 0;
    D3DBomber.fly_in = 0;
    D3DCamera.overhead = 0;
    D3DStats.showing = D3DStats.pending = 0;
    D3DWarp.distance = 0.0f;
    D3DZones.half_width = 31.25f;
    D3DMap.lowest_y = -1000.0f;
    D3DMap.highest_y = 100000.0f;
    ASSERT_EQ(D3DInput.Setup_Direct_Input(), 1);
    ASSERT_EQ(D3DInput.Setup_Keyboard(), 1);
    ASSERT_EQ(D3DInput.Setup_Mouse(), 1);
    ASSERT_EQ(D3DRender.One_Time_Init(), 1);
    ASSERT_EQ(D3DMesh.One_Time_Init(), 1);
    ASSERT_EQ(D3DBullets.One_Time_Init(), 1);
    for (int n : {MESH_PLAYER_MESH_0, MESH_PLAYER_MESH_1, MESH_MANTA_SHADOW_MESH}) {
      ASSERT_EQ(D3DMesh.models[n]->Create(nullptr, MESH_FILE_NAMES[n]), GPU_OK) << n;
      ASSERT_EQ(D3DMesh.Compute_Bounding_Box(n), 1);
    }
    player = Player();
    player.fuel_warning_timer = 1000.0f;
    ASSERT_EQ(player.Reset(0), 1);
    Pump();
  }
  void TearDown() override {
    for (int id : pads)
      In_Detach_Virtual_Joystick(id);
    D3DInput.Shutdown_Direct_Input();
    Win_Event e;
    while (Win_Poll_Event(e)) {
    }
  }
  int Attach_Stick_With_Hat() {
    int id = In_Attach_Virtual_Joystick(false, 2, 8, 1);
    EXPECT_GE(id, 0);
    pads.push_back(id);
    EXPECT_EQ(D3DInput.Setup_Joystick(), 1);
    Pump();
    return id;
  }
  void Pump() {
    In_Pump_Events();
    Win_Event e;
    while (Win_Poll_Event(e)) {
      if (e.type == WIN_EVENT_JOYSTICK_ADDED) D3DInput.Joystick_Added(e.device);
      if (e.type == WIN_EVENT_JOYSTICK_REMOVED) D3DInput.Joystick_Removed(e.device);
    }
  }
  // One game frame as far as the ship is concerned: input read as the frame reads it, then the player.
  void Frame(float t = kFrame) {
    Pump();
    ASSERT_EQ(D3DInput.Read_Keyboard(), 1);
    ASSERT_EQ(D3DInput.Read_Mouse(), 1);
    if (D3DInput.joystick_count > 0) {
      ASSERT_EQ(D3DInput.Read_Joystick(), 1);
    }
    D3DRender.Clear_Queues();
    ASSERT_EQ(player.Frame_Move(nullptr, t), 1) << D3DError_Log.first_error;
    // The scroll follows the speed the ship sets, as the warp module will.
    D3DWarp.distance += t * 3.0f * player.scroll_speed;
  }
  void Frames(float seconds, float t = kFrame) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / t)); ++i)
      Frame(t);
  }
  const Player_Record &Ship() const { return player.players[0]; }

  Scratch_Folder folder;
  Player &player = D3DPlayer; // other modules reach the ship through the global
  std::vector<int> pads;
};
