// A scratch game folder for the level modules: levels written from records (or linked from the
// generated game data), default settings, and the level modules emptied before and after each test.
#pragma once
#include "effects/clouds.h"
#include "frontend/stats.h"
#include "graphics/camera.h"
#include "graphics/mesh.h"
#include "graphics/text.h"
#include "player/freeze.h"
#include "player/player.h"
#include "player/rewind.h"
#include "shell/error_log.h"
#include "app/modules.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "support/scratch_folder.h"
#include "world/aliens/aliens.h"
#include "world/asteroids.h"
#include "world/autoplay.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/difficulty.h"
#include "world/level_format.h"
#include "world/map.h"
#include "world/warp.h"
#include "world/waypoints.h"
#include "world/zones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A brick of the given type at height y on level `level`.
inline Level_Map_Object Make_Object(int level, int type, float y) {
  Level_Map_Object o{};
  o.level = level;
  o.type = type;
  o.position = Level_Vec3{0.0f, y, 0.0f};
  o.scale = Level_Vec3{1.0f, 1.0f, 1.0f};
  return o;
}

inline Level_Zone Make_Zone(float distance) {
  Level_Zone z{};
  z.distance = distance;
  z.half_width = 31.25f;
  z.view_margin = 15.35f;
  return z;
}

inline Level_Waypoint Make_Waypoint(int path, int order, float y) {
  Level_Waypoint w{};
  w.path = path;
  w.order = order;
  w.branch_path = -1;
  w.position = Level_Vec3{0.0f, y, 0.0f};
  return w;
}

// Three bricks, two zones and a path of three points: a small level that loads.
inline Level_Contents Small_Level(int level) {
  Level_Contents c;
  for (int i = 0; i < 3; ++i)
    c.objects.push_back(Make_Object(level, 2 + i, 10.0f * static_cast<float>(i)));
  c.zones = {Make_Zone(0.0f), Make_Zone(100.0f)};
  for (int i = 0; i < 3; ++i)
    c.waypoints.push_back(Make_Waypoint(40, i, 5.0f * static_cast<float>(i)));
  return c;
}

inline std::string Level_Name(int level) { return "Classic/Levels/" + std::to_string(level) + ".dat"; }

inline void Write_Level_Bytes(int level, const std::vector<unsigned char> &bytes) {
  // A level linked from the program folder is replaced, never written through: other tests play it.
  std::filesystem::remove(Level_Name(level));
  Scratch_Folder::Write(Level_Name(level), std::string(bytes.begin(), bytes.end()));
}

inline void Write_Level(int level, const Level_Contents &contents) {
  Write_Level_Bytes(level, Level_Build_File(contents));
}

// Writes a level after changing its plain (descrambled) bytes.
inline void Write_Level_Patched(int level, const Level_Contents &contents,
                                const std::function<void(std::vector<unsigned char> &)> &patch) {
  std::vector<unsigned char> bytes = Level_Build_File(contents);
  Level_Descramble(bytes.data(), bytes.size());
  patch(bytes);
  Level_Scramble(bytes.data(), bytes.size());
  Write_Level_Bytes(level, bytes);
}

// Every model in the mesh library gets this box, as the small stand-in models of these tests have it: the
// level modules size their bricks and aliens from the library's boxes.
inline void Give_Every_Model_The_Box(const Vec3 &lo, const Vec3 &hi) {
  std::fill(std::begin(D3DMesh.box_min), std::end(D3DMesh.box_min), lo);
  std::fill(std::begin(D3DMesh.box_max), std::end(D3DMesh.box_max), hi);
}

// The camera as each frame of play leaves it: over the scroll line, `depth` in front of the play-field,
// looking along z, with its view volume built for the present scroll. A test that moves the scroll aims
// it again, as the next frame would.
inline void Aim_Camera(float depth = -25.0f) {
  const float s = D3DWarp.distance;
  D3DCamera.overhead = 0;
  D3DCamera.Set_View(Vec3{0.0f, s, depth}, Vec3{0.0f, s, depth + 20.0f}, Vec3{0.0f, 1.0f, 0.0f}, true);
  D3DCamera.Update_Frustum();
}

// The camera turned 1000 units to the side of the play-field at the present scroll: nothing the tests
// place about x = 0 is in view, and nothing has gone by behind it.
inline void Look_Away() {
  const float s = D3DWarp.distance;
  D3DCamera.overhead = 0;
  D3DCamera.Set_View(Vec3{1000.0f, s, -25.0f}, Vec3{1000.0f, s, -5.0f}, Vec3{0.0f, 1.0f, 0.0f}, true);
  D3DCamera.Update_Frustum();
}

// The level modules of a fresh program as its start-up leaves them: attract play with ship 0 flying, and
// every model a point until a test gives it a size.
inline void Start_Level_Modules() {
  Reset_All();
  D3DSettings.Default(1);
  Give_Every_Model_The_Box(Vec3{}, Vec3{});
  D3DPlayer.players[0].autoplaying = 1;
  D3DPlayer.players[0].active = 1;
}

// The words on screen now, oldest first.
inline std::vector<std::string> Texts_On_Screen() {
  std::vector<std::string> texts;
  for (const Text_Slot *t = D3DText.head; t; t = t->next)
    texts.push_back(t->text);
  return texts;
}

class Level_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Start_Level_Modules();
    R3AVuzi.Set_Malloc_Cap(96);
    malloc_start_ = R3AVuzi.malloc_total;
    std::filesystem::create_directories("Classic/Levels");
  }
  void TearDown() override {
    // The program's own end gives back what the level took.
    Reset_All();
    EXPECT_EQ(R3AVuzi.malloc_total, malloc_start_) << "the level modules gave back all they took";
  }
  static bool Logged(const std::string &text) { return Scratch_Folder::Log().find(text) != std::string::npos; }
  Scratch_Folder folder_;
  std::uint64_t malloc_start_ = 0;
};
