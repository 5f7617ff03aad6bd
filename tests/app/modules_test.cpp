// The module registry: each list the game class runs holds modules that have the hook it calls, once
// each, and a module with a hook is in that hook's list; Reset_All leaves every module as a fresh
// program has it.
#include "app/modules.h"

#include "frontend/hiscore.h"
#include "frontend/stats.h"
#include "graphics/camera.h"
#include "effects/shutters.h"
#include "player/mines.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/sage.h"
#include "world/asteroids.h"
#include "world/turret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

template <class List, class Get> std::vector<const Module *> Modules_Of(const List &list, Get get) {
  std::vector<const Module *> out;
  for (const auto &entry : list)
    out.push_back(get(entry));
  return out;
}
const Module *Self(const Module *m) { return m; }

TEST(Modules_Test, EachListHoldsItsModulesOnceAndEveryModuleWithAHookIsInItsList) {
  const std::set<const Module *> all(All_Modules().begin(), All_Modules().end());
  std::set<std::string> names;
  for (const Module *m : All_Modules())
    EXPECT_TRUE(names.insert(m->name).second) << m->name << " is registered twice";

  struct List {
    const char *what;
    std::vector<const Module *> modules;
    bool (*has_hook)(const Module &);
  };
  const List lists[] = {
      {"start-up", Modules_Of(Init_Order(), [](const Init_Step &s) { return s.module; }),
       [](const Module &m) { return m.init != nullptr; }},
      {"frame", Modules_Of(Frame_Order(), Self),
       [](const Module &m) { return m.frame != nullptr && m.frame_failure != nullptr; }},
      {"paused", Modules_Of(Paused_Order(), Self),
       [](const Module &m) { return m.frame != nullptr && m.paused_failure != nullptr; }},
      {"clean-up", Modules_Of(Cleanup_Order(), [](const Cleanup_Step &s) { return s.module; }),
       [](const Module &m) { return m.cleanup != nullptr; }},
      {"device start", Modules_Of(Init_Device_Order(), [](const Device_Step &s) { return s.module; }),
       [](const Module &m) { return m.init_device != nullptr; }},
      {"device invalidate", Modules_Of(Invalidate_Device_Order(), Self),
       [](const Module &m) { return m.invalidate_device != nullptr; }},
      {"device delete", Modules_Of(Delete_Device_Order(), Self),
       [](const Module &m) { return m.delete_device != nullptr; }},
  };
  for (const List &list : lists) {
    EXPECT_FALSE(list.modules.empty()) << list.what;
    std::set<const Module *> seen;
    for (const Module *m : list.modules) {
      EXPECT_TRUE(all.count(m)) << m->name << " in the " << list.what << " list is not registered";
      EXPECT_TRUE(seen.insert(m).second) << m->name << " twice in the " << list.what << " list";
      EXPECT_TRUE(list.has_hook(*m)) << m->name << " has no hook for the " << list.what << " list";
    }
    // A hook that no list calls would be a module's step the program silently skips.
    for (const Module *m : All_Modules()) {
      if (list.has_hook(*m)) {
        EXPECT_TRUE(seen.count(m)) << m->name << " has a " << list.what << " hook but no place";
      }
    }
  }
  for (const Module *m : All_Modules()) {
    if (std::strcmp(m->name, "D3DError_Log") != 0) {
      EXPECT_NE(m->reset, nullptr) << m->name << " cannot be reset";
    }
  }
}

// A case's leftovers in modules that play reads, and that Reset_All takes back to a fresh program's state:
// the player, the camera, the shutters, the world flags, the keys held, a seam, the hiscore's hooks, the
// statistics, the measured frame rate, and records on the modules' lists (given back, so no tracked block
// stays out; the allocation ledger itself is kept).
TEST(Modules_Test, ResetAllLeavesEveryModuleAsAFreshProgramHasIt) {
  Reset_All();
  const std::uint64_t blocks = R3AVuzi.malloc_total;
  const Player fresh_player;
  const Camera fresh_camera;
  const Hiscore fresh_hiscore;
  const Fixture_Shots fresh_shots;

  D3DPlayer.players[0].score = 1234;
  D3DPlayer.game_over = 1;
  D3DCamera.overhead = 1;
  ASSERT_EQ(D3DShutters.Start(0.0f, 1.0f, 0.0f, 1.0f), 1);
  D3DGlobals.shadows = 1;
  D3DInput.Keyboard_State[7] = 0x80;
  D3DStats.laser_hits = 9;
  D3DHiscore.display_message = nullptr;
  D3DFixture_Shots.missile = nullptr;
  R3AVuzi.Set_Malloc_Cap(96);
  R3AVuzi.frames_per_second = 85.0;
  ASSERT_NE(D3DMines.Append(Mine_Record{}), nullptr);
  ASSERT_GT(R3AVuzi.malloc_total, blocks);

  Reset_All();
  EXPECT_EQ(D3DPlayer.players[0].score, fresh_player.players[0].score);
  EXPECT_EQ(D3DPlayer.game_over, fresh_player.game_over);
  EXPECT_EQ(D3DCamera.overhead, fresh_camera.overhead);
  EXPECT_EQ(D3DShutters.running, 0);
  EXPECT_EQ(D3DGlobals.shadows, Globals().shadows);
  EXPECT_EQ(D3DInput.Keyboard_State[7], 0);
  EXPECT_EQ(D3DStats.laser_hits, 0);
  EXPECT_EQ(D3DHiscore.display_message, fresh_hiscore.display_message);
  EXPECT_EQ(D3DFixture_Shots.missile, fresh_shots.missile);
  EXPECT_EQ(D3DMines.count, 0);
  EXPECT_EQ(R3AVuzi.malloc_total, blocks) << "the mine's block was not given back";
  EXPECT_EQ(R3AVuzi.frames_per_second, 0.0);
  EXPECT_EQ(R3AVuzi.malloc_cap, std::uint64_t{96} << 20) << "the ledger's cap is kept";
}

} // namespace
