// The module registry: each list the game class runs holds modules that have the hook it calls, once
// each, and a module with a hook is in that hook's list; every list keeps its fixed order, and the real
// program runs the hooks in that order; Reset_All leaves every module as a fresh program has it.
#include "app/modules.h"

#include "effects/shutters.h"
#include "frontend/hiscore.h"
#include "frontend/stats.h"
#include "graphics/camera.h"
#include "graphics/line.h"
#include "player/mines.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/sage.h"
#include "support/program_fixture.h"
#include "world/asteroids.h"
#include "world/turret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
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
    std::function<bool(const Module &)> has_hook;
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
  };
  std::vector<List> all_lists(std::begin(lists), std::end(lists));
  const std::pair<const char *, Device_Hook> device_lists[] = {{"device start", Device_Hook::Init},
                                                               {"device restore", Device_Hook::Restore},
                                                               {"device invalidate", Device_Hook::Invalidate},
                                                               {"device delete", Device_Hook::Delete}};
  for (const auto &[what, hook] : device_lists) {
    std::vector<const Module *> modules;
    for (const Device_Step &step : Device_Order(hook)) {
      EXPECT_EQ(step.module == nullptr, step.own != Own_Device_Step::None) << what;
      if (step.module) modules.push_back(step.module);
    }
    all_lists.push_back({what, modules, [hook](const Module &m) { return Has_Device_Hook(m, hook); }});
  }
  for (const List &list : all_lists) {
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

const char *Own_Name(Own_Device_Step own) {
  switch (own) {
  case Own_Device_Step::None: return "?";
  case Own_Device_Step::Font: return "(font)";
  case Own_Device_Step::Caps: return "(caps)";
  case Own_Device_Step::Back_Buffer: return "(back buffer)";
  case Own_Device_Step::Render_States: return "(render states)";
  case Own_Device_Step::Lighting: return "(lighting)";
  }
  return "?";
}

std::vector<std::string> Names(std::span<const Device_Step> order) {
  std::vector<std::string> out;
  for (const Device_Step &step : order)
    out.push_back(step.module ? step.module->name : Own_Name(step.own));
  return out;
}
template <class List, class Get> std::vector<std::string> Names(const List &list, Get get) {
  std::vector<std::string> out;
  for (const auto &entry : list)
    out.push_back(get(entry)->name);
  return out;
}

// Each order as the game runs it: a module moved in a list shows here before it shows in play.
TEST(Modules_Test, EveryListKeepsItsFixedOrder) {
  auto step_module = [](const auto &step) { return step.module; };
  const struct {
    const char *what;
    std::vector<std::string> names, expected;
  } lists[] = {
      {"start-up",
       Names(Init_Order(), step_module),
       {"D3DString",    "D3DInput",       "D3DColour_Map",     "D3DMesh",      "D3DTexture",     "D3DRender",
        "D3DShadow",    "D3DLights",      "D3DZoom",           "D3DMap",       "D3DStars",       "D3DClouds",
        "D3DDebris",    "D3DEnergy_Bars", "D3DProgress_Arrow", "D3DWaypoints", "D3DZones",       "D3DBricks",
        "D3DBackdrops", "D3DAutoplay",    "D3DRings",          "D3DScorches",  "D3DAsteroids",   "D3DPlayer",
        "D3DBullets",   "D3DAliens",      "D3DExplosions",     "D3DVapours",   "D3DMines",       "D3DMissiles",
        "D3DSkybox",    "D3DGates",       "D3DPowerups",       "D3DMeteor",    "D3DShields",     "D3DSfx",
        "D3DMusic",     "D3DLoops",       "D3DTurret",         "D3DReactor",   "D3DForce_Field", "D3DPortal",
        "D3DPause",     "D3DText",        "D3DScore",          "D3DBonus",     "D3DLine",        "D3DSphereMap"}},
      {"frame",
       Names(Frame_Order(), Self),
       {"D3DSun",         "D3DIndex",          "D3DBullets", "D3DGlobals",       "D3DAliens",      "D3DBomber",
        "D3DGates",       "D3DBricks",         "D3DHiscore", "D3DShow_Powerups", "D3DTitle",       "D3DCredits",
        "D3DAbout",       "D3DControls",       "D3DOptions", "D3DWarp",          "D3DAsteroids",   "D3DStats",
        "D3DFinale",      "D3DRewind",         "D3DTrainer", "D3DFreeze",        "D3DStars",       "D3DClouds",
        "D3DDebris",      "D3DMeteor",         "D3DPlayer",  "D3DMines",         "D3DShields",     "D3DExplosions",
        "D3DVapours",     "D3DMissiles",       "D3DRings",   "D3DScorches",      "D3DPowerups",    "D3DText",
        "D3DEnergy_Bars", "D3DProgress_Arrow", "D3DBonus",   "D3DScore",         "D3DAlerts",      "D3DQuickshot",
        "D3DBackdrops",   "D3DAutoplay",       "D3DTurret",  "D3DReactor",       "D3DForce_Field", "D3DPortal",
        "D3DWaypoints",   "D3DZones",          "D3DMap",     "D3DLights",        "D3DZoom",        "D3DCamera",
        "D3DFreakout",    "D3DShutters",       "D3DRender",  "D3DSafe"}},
      {"paused",
       Names(Paused_Order(), Self),
       {"D3DGlobals", "D3DStars",       "D3DClouds",  "D3DDebris",     "D3DBackdrops", "D3DOptions",
        "D3DBricks",  "D3DSun",         "D3DLights",  "D3DText",       "D3DRender",    "D3DScorches",
        "D3DSafe",    "D3DPause",       "D3DPlayer",  "D3DExplosions", "D3DAliens",    "D3DBullets",
        "D3DRings",   "D3DEnergy_Bars", "D3DVapours", "D3DScore",      "D3DPowerups",  "D3DMissiles",
        "D3DTurret",  "D3DLauncher",    "D3DPortal",  "D3DReactor",    "D3DAsteroids"}},
      {"clean-up",
       Names(Cleanup_Order(), step_module),
       {"D3DSun",      "D3DStats",     "D3DFinale",      "D3DControls",       "D3DOptions",     "D3DWarp",
        "D3DShutters", "D3DLoader",    "D3DSphereMap",   "D3DBonus",          "D3DScore",       "D3DText",
        "D3DPause",    "D3DPortal",    "D3DForce_Field", "D3DReactor",        "D3DTurret",      "D3DLoops",
        "D3DMusic",    "D3DSfx",       "D3DShields",     "D3DMeteor",         "D3DPowerups",    "D3DGates",
        "D3DSkybox",   "D3DMissiles",  "D3DMines",       "D3DVapours",        "D3DExplosions",  "D3DAliens",
        "D3DBullets",  "D3DAsteroids", "D3DScorches",    "D3DRings",          "D3DAutoplay",    "D3DBackdrops",
        "D3DBricks",   "D3DZones",     "D3DWaypoints",   "D3DProgress_Arrow", "D3DEnergy_Bars", "D3DDebris",
        "D3DClouds",   "D3DStars",     "D3DMap",         "D3DZoom",           "D3DShadow",      "D3DRender",
        "D3DTexture",  "D3DMesh",      "D3DColour_Map",  "D3DInput",          "D3DString"}},
      {"device start",
       Names(Device_Order(Device_Hook::Init)),
       {"(font)", "D3DMesh", "D3DRender", "D3DTexture", "D3DShadow", "D3DLine", "D3DSphereMap"}},
      {"device restore",
       Names(Device_Order(Device_Hook::Restore)),
       {"(caps)", "(font)", "D3DMesh", "D3DShadow", "D3DRender", "(back buffer)", "D3DMirror", "D3DCamera",
        "(render states)", "D3DLights", "(lighting)", "D3DLine", "D3DSphereMap"}},
      {"device invalidate",
       Names(Device_Order(Device_Hook::Invalidate)),
       {"(font)", "D3DMesh", "D3DRender", "D3DMirror", "D3DLine", "D3DSphereMap"}},
      {"device delete",
       Names(Device_Order(Device_Hook::Delete)),
       {"D3DLights", "(font)", "D3DTexture", "D3DMesh", "D3DRender", "D3DShadow", "D3DLine", "D3DSphereMap"}},
  };
  for (const auto &list : lists)
    EXPECT_EQ(list.names, list.expected) << "the " << list.what << " order";
  // Only the asset libraries and input log their clean-up, and only the models and textures move the
  // start-up progress on.
  std::vector<std::string> logged;
  for (const Cleanup_Step &step : Cleanup_Order())
    if (step.logged) logged.push_back(step.module->name);
  EXPECT_EQ(logged, (std::vector<std::string>{"D3DShadow", "D3DRender", "D3DTexture", "D3DMesh", "D3DColour_Map",
                                              "D3DInput", "D3DString"}));
  std::vector<std::pair<std::string, int>> progress;
  for (const Device_Step &step : Device_Order(Device_Hook::Init))
    if (step.progress) progress.emplace_back(step.module->name, step.progress);
  EXPECT_EQ(progress, (std::vector<std::pair<std::string, int>>{{"D3DMesh", 2}, {"D3DTexture", 3}}));
}

// The real program on the null device: the first-run traces of the modules' hooks and the game's own
// device steps' log lines come in the order the registry gives, for every list. A module's traced
// method is named after its class, the global's name without "D3D".
class Modules_Program_Test : public Program_Test {
protected:
  static std::string Class_Of(const Module &m) {
    if (std::strcmp(m.name, "D3DSfx") == 0) return "FMOD_Sfx";
    return std::string(m.name).substr(3);
  }
  static std::string Device_Method(const Module &m, Device_Hook hook) {
    switch (hook) {
    case Device_Hook::Init: return "InitDeviceObjects";
    case Device_Hook::Restore:
      return std::strcmp(m.name, "D3DCamera") == 0 || std::strcmp(m.name, "D3DLights") == 0 ? "On_Window_Resize"
                                                                                            : "RestoreDeviceObjects";
    case Device_Hook::Invalidate: return "InvalidateDeviceObjects";
    case Device_Hook::Delete: return "DeleteDeviceObjects";
    }
    return "";
  }
  // The lines each of the game's own restore steps writes.
  static std::string Own_Line(Own_Device_Step own) {
    switch (own) {
    case Own_Device_Step::Caps: return "Main::RestoreDeviceObjects - Display Mode Format";
    case Own_Device_Step::Lighting: return "MaxTextureBlendStages";
    default: return "";
    }
  }
  // Where each marker is first written, from `from` on; the markers never written are left out, and
  // at least `at_least` must be there.
  static void Expect_In_Order(const std::vector<std::string> &lines, const std::vector<std::string> &markers,
                              std::size_t at_least, const char *what, std::size_t from = 0) {
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const std::string &marker : markers) {
      for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].find(marker) != std::string::npos) {
          found.emplace_back(i, marker);
          break;
        }
      }
    }
    EXPECT_GE(found.size(), at_least) << what << ": too few of its hooks were seen in the log";
    for (std::size_t i = 1; i < found.size(); ++i)
      EXPECT_LT(found[i - 1].first, found[i].first)
          << what << ": " << found[i - 1].second << " came after " << found[i].second;
  }
  static std::size_t First_Line(const std::vector<std::string> &lines, const std::string &needle) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(needle) != std::string::npos) return i;
    return lines.size();
  }
};

TEST_F(Modules_Program_Test, StartUpFrameCleanUpAndTheDeviceHooksRunInTheRegistrysOrders) {
  ASSERT_EQ(app_.Create(), GPU_OK);
  ASSERT_EQ(Frame_After(0.02), GPU_OK);
  app_.Close();
  D3DError_Log.Close();
  const std::vector<std::string> lines = Scratch_Folder::Log_Lines();

  std::vector<std::string> markers;
  for (const Init_Step &step : Init_Order())
    if (step.module->init) markers.push_back("Enter " + Class_Of(*step.module) + "::One_Time_Init");
  Expect_In_Order(lines, markers, markers.size() / 2, "start-up");

  markers.clear();
  for (const Module *m : Frame_Order())
    markers.push_back("Enter " + Class_Of(*m) + "::Frame_Move");
  Expect_In_Order(lines, markers, markers.size() / 2, "frame");

  // The clean-up follows the device's release; some modules clean up during start-up too.
  markers.clear();
  for (const Cleanup_Step &step : Cleanup_Order())
    markers.push_back("Enter " + Class_Of(*step.module) + "::Cleanup");
  Expect_In_Order(lines, markers, markers.size() / 2, "clean-up",
                  First_Line(lines, "Enter Texture::DeleteDeviceObjects"));

  const std::pair<Device_Hook, const char *> hooks[] = {{Device_Hook::Init, "device start"},
                                                        {Device_Hook::Restore, "device restore"},
                                                        {Device_Hook::Invalidate, "device invalidate"},
                                                        {Device_Hook::Delete, "device delete"}};
  for (const auto &[hook, what] : hooks) {
    markers.clear();
    for (const Device_Step &step : Device_Order(hook)) {
      if (step.module)
        markers.push_back("Enter " + Class_Of(*step.module) + "::" + Device_Method(*step.module, hook));
      else if (hook == Device_Hook::Restore && !Own_Line(step.own).empty())
        markers.push_back(Own_Line(step.own));
    }
    // The line renderer and the lights' switch-off trace nothing.
    Expect_In_Order(lines, markers, markers.size() - 2, what);
  }
}

// While paused only the paused list moves, in its order. The log starts anew after a frame of play, so
// that the paused frame's hooks trace their first run again.
TEST_F(Modules_Program_Test, APausedFrameRunsThePausedOrder) {
  ASSERT_EQ(app_.Create(), GPU_OK);
  ASSERT_EQ(Frame_After(0.02), GPU_OK);
  D3DError_Log.Reset_State();
  ASSERT_EQ(Setup_Error_Log(), 1);
  D3DGlobals.paused = 1;
  ASSERT_EQ(Frame_After(0.02), GPU_OK);
  app_.Close();
  D3DError_Log.Close();
  const std::vector<std::string> lines = Scratch_Folder::Log_Lines();
  std::vector<std::string> markers;
  for (const Module *m : Paused_Order())
    markers.push_back("Enter " + Class_Of(*m) + "::Frame_Move");
  Expect_In_Order(lines, markers, markers.size() / 2, "paused");
  // The frame list's own modules hold still: none of them moved.
  for (const Module *m : Frame_Order()) {
    if (m->paused_failure) continue;
    const std::string marker = "Enter " + Class_Of(*m) + "::Frame_Move";
    EXPECT_EQ(First_Line(lines, marker), lines.size()) << m->name << " moved while paused";
  }
}

// A module's restore that fails ends the restore there, named by its descriptor's call, and the start-up
// fails in order.
TEST_F(Modules_Program_Test, AFailingRestoreHookIsNamedAndStopsTheOrder) {
  D3DLine.fail_mask = 1u << 4; // its RestoreDeviceObjects
  EXPECT_TRUE(Gpu_Failed(app_.Create()));
  app_.Close();
  D3DError_Log.Close();
  EXPECT_STREQ(D3DError_Log.first_error, "Main::RestoreDeviceObjects - D3DLine.RestoreDeviceObjects FAILED");
  const std::vector<std::string> lines = Scratch_Folder::Log_Lines();
  EXPECT_LT(First_Line(lines, "Enter Lights::On_Window_Resize"), lines.size());
  EXPECT_EQ(First_Line(lines, "Enter SphereMap::RestoreDeviceObjects"), lines.size());
  EXPECT_EQ(app_.exit_code, 1);
}

} // namespace
