// The program as it starts: the real start-up list on the null device, then scenarios played through the
// real module graph with nothing hand-set. A test that fills in a seam the program never sets proves
// nothing about the program; these fill in none.
#include "app/main.h"

#include "app/menu.h"
#include "frontend/controls.h"
#include "frontend/hiscore.h"
#include "frontend/reset.h"
#include "frontend/stats.h"
#include "graphics/camera.h"
#include "graphics/text.h"
#include "player/player.h"
#include "player/rewind.h"
#include "shell/error_log.h"
#include "shell/frame_timer.h"
#include "shell/game_state.h"
#include "shell/globals.h"
#include "shell/input.h"
#include "shell/language.h"
#include "shell/safe.h"
#include "shell/sage.h"
#include "shell/settings.h"
#include "sound/sfx.h"
#include "support/program_fixture.h"
#include "world/bomber.h"
#include "world/bricks/bricks.h"
#include "world/map.h"
#include "world/turret.h"
#include "world/warp.h"
#include "world/zones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks the linked list of live text slots and wants the whole text to match, so a longer message
// that merely contains it does not count.
bool On_Screen(const std::string &text) {
  for (const Text_Slot *t = D3DText.head; t; t = t->next)
    if (text == t->text) return true;
  return false;
}

// Runs the application through its own Create and Close around each test. TearDown undoes SetUp in
// reverse order, closing the application before the base fixture goes.
class Wiring_Test : public Program_Test {
protected:
  void SetUp() override {
    Program_Test::SetUp();
    // The program entry loads the language strings before it creates the application.
    ASSERT_EQ(D3DString.Load(D3DSettings.record.language), 1);
    ASSERT_EQ(app_.Create(), GPU_OK) << D3DError_Log.first_error;
  }
  void TearDown() override {
    app_.Close();
    Program_Test::TearDown();
  }
  // Each frame advances the game by 0.02 seconds, so 30 frames are 0.6 seconds of play.
  void Frames(int n) {
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(Frame_After(0.02), GPU_OK) << D3DError_Log.first_error;
  }
  // A real game from the index menu's request, past the fly-in.
  void Start_Game() {
    D3DSettings.record.first_game = 0;
    D3DReset.new_game_pending = 1;
    // Both conditions are needed, since fly_in may still be 0 while the attract play runs. The
    // limit of 400 frames, 8 seconds of game time, stops a start that never comes from hanging the
    // test; the two assertions after the loop then report it.
    for (int i = 0; i < 400 && (Game_State::Attract_Play() || D3DBomber.fly_in); ++i)
      Frames(1);
    ASSERT_FALSE(Game_State::Attract_Play());
    ASSERT_EQ(D3DBomber.fly_in, 0);
  }
};

TEST_F(Wiring_Test, StartUpLeavesNoSeamEmptyAndEveryOneOnTheRealModule) {
  struct Seam {
    const char *name;
    const void *held, *real;
  };
  // Turns functions of different signatures into one plain pointer type, so a single table can
  // hold and compare them all.
  auto p = [](auto f) { return reinterpret_cast<const void *>(f); };
  const Seam seams[] = {
      {"D3DFixture_Shots.bullet", p(D3DFixture_Shots.bullet), p(&Fixture_Bullet)},
      {"D3DFixture_Shots.homing", p(D3DFixture_Shots.homing), p(&Fixture_Homing)},
      {"D3DFixture_Shots.missile", p(D3DFixture_Shots.missile), p(&Fixture_Missile)},
      {"D3DMenu.display_message", p(D3DMenu.display_message), p(&Controls_Generic_Message)},
      {"D3DHiscore.display_message", p(D3DHiscore.display_message), p(&Controls_Generic_Message)},
      {"D3DHiscore.read_clock", p(D3DHiscore.read_clock), p(&Os_Get_Local_Time)},
      {"D3DHiscore.open_url", p(D3DHiscore.open_url), p(&Os_Open_Url)},
      {"R3AVuzi.read_counter", p(R3AVuzi.read_counter), p(&Sage_Default_Counter)},
      {"R3AVuzi.sleep_ms", p(R3AVuzi.sleep_ms), p(&Os_Sleep_Ms)},
      {"D3DSafe.read_memory", p(D3DSafe.read_memory), p(&Safe_Read_System_Memory)},
  };
  for (const Seam &s : seams) {
    // Checked apart from the comparison below, so the message tells an empty hook from one that
    // points at the wrong function.
    EXPECT_NE(s.held, nullptr) << s.name << " is empty after start-up";
    EXPECT_EQ(s.held, s.real) << s.name << " is not the real module's";
  }
  // The model letters' solidity is filled in by the world at start-up: graphics cannot reach upward.
  for (auto hook : D3DText.collision_hooks)
    EXPECT_NE(hook, nullptr) << "a letter hook is empty after start-up";
}

TEST_F(Wiring_Test, APositionalSoundAheadOfTheCameraIsHeardDeepIntoALevel) {
  Start_Game();
  // Jumps far into the level; the frames that follow give the camera time to catch up. The
  // assertion on eye.y guards the premise, because near the start of the level the test would show
  // nothing.
  D3DWarp.distance = 500.0f;
  Frames(30);
  ASSERT_GT(D3DCamera.eye.y, 350.0f) << "the camera follows the scroll";
  const Vec3 at{D3DCamera.eye.x, D3DCamera.eye.y + 20.0f, D3DCamera.eye.z};
  // Empties the queue, so the busy slot below can only come from this one Play. The sound lies 20
  // units from the eye but more than 370 from the origin, so it is loud enough only if distance is
  // taken from the camera.
  D3DSfx.Reset_Queue();
  ASSERT_EQ(D3DSfx.Play(SFX_EXPLOSION1, at.x, at.y, at.z), 1);
  EXPECT_EQ(D3DSfx.slot[SFX_EXPLOSION1].busy, 1) << "heard";
  EXPECT_GT(D3DSfx.slot[SFX_EXPLOSION1].volume, 0.05f);
}

TEST_F(Wiring_Test, EnteringALevelShowsTheZoneDescription) {
  Start_Game();
  Frames(10);
  const Zone_Node *first = D3DZones.head;
  ASSERT_NE(first, nullptr);
  // Whether the first zone has a text depends on the level data, so an empty one skips the test
  // instead of failing it.
  if (first->zone.description[0] == '\0') GTEST_SKIP() << "the first level's first zone has no text";
  EXPECT_EQ(first->zone.description_shown, 1);
  EXPECT_TRUE(On_Screen(first->zone.description)) << first->zone.description;
}

TEST_F(Wiring_Test, AMeltdownShowsTheCountdown) {
  Start_Game();
  bool reactor = false;
  // Looks for a brick of type 54 already in the level and spawns one only if there is none, so the
  // test works with either kind of map.
  for (const Brick_Record *b = D3DBricks.head; b; b = b->next)
    reactor = reactor || b->type == 54;
  if (!reactor) {
    // A reactor ahead of the ship, as a level file places one.
    Level_Map_Object o{};
    o.type = 54;
    o.level = D3DMap.map_number;
    const Vec3 ship = Game_State::Ship_Position(0);
    o.position = Level_Vec3{ship.x, ship.y + 30.0f, 0.0f};
    o.scale = Level_Vec3{1.0f, 1.0f, 1.0f};
    ASSERT_EQ(D3DBricks.Spawn(o), 1) << D3DError_Log.first_error;
  }
  // Half a minute gives a two-digit number, and the two short frames after it are far too brief to
  // change that. The search below therefore matches the text's id and its length, not an exact
  // value.
  D3DStats.level_clock = 30.5f;
  Frames(2);
  ASSERT_NE(D3DBricks.countdown_text_id, -1);
  bool shown = false;
  for (const Text_Slot *t = D3DText.head; t; t = t->next)
    shown = shown || (t->text_id == D3DBricks.countdown_text_id && std::string(t->text).size() == 2);
  EXPECT_TRUE(shown) << "two digits of the last minute";
}

TEST_F(Wiring_Test, ARestartInsideTheLevelKeepsTheTallyAndSkipsTheFlyIn) {
  Start_Game();
  // Values that a fresh level would not have, so it is plain whether Load kept or cleared them.
  // The same call is made twice and only restart_valid differs: with 1 the 7 and 42 stay and
  // fly_in is 0, with 0 both tallies return to zero and fly_in is 1.
  D3DBricks.stats_destroyed_targets = 7;
  D3DStats.elapsed = 42.0f;
  D3DRewind.restart_valid = 1;
  ASSERT_EQ(D3DMap.Load(), 1) << D3DError_Log.first_error;
  EXPECT_EQ(D3DBricks.stats_destroyed_targets, 7);
  EXPECT_FLOAT_EQ(D3DStats.elapsed, 42.0f);
  EXPECT_EQ(D3DBomber.fly_in, 0);
  // A fresh level starts its own tally and flies in.
  D3DRewind.restart_valid = 0;
  ASSERT_EQ(D3DMap.Load(), 1) << D3DError_Log.first_error;
  EXPECT_EQ(D3DBricks.stats_destroyed_targets, 0);
  EXPECT_FLOAT_EQ(D3DStats.elapsed, 0.0f);
  EXPECT_EQ(D3DBomber.fly_in, 1);
}

TEST_F(Wiring_Test, TheShadowsKeyShowsItsMessage) {
  D3DGlobals.gate_shadows = 1;
  bool pass_on = false;
  ASSERT_EQ(D3DMenu.Command(IDM_SHADOWS, pass_on), 1);
  // Read after the command has run, so the string fits the state it left: 125 with shadows on, 126
  // with them off. It serves only the failure message; the search below goes by the message's id.
  const char *text = D3DString.Get(D3DSettings.record.shadows ? 125 : 126);
  ASSERT_NE(text, nullptr) << D3DString.string_count << " strings";
  EXPECT_NE(D3DControls.generic_message_id, -1);
  bool shown = false;
  for (const Text_Slot *t = D3DText.head; t; t = t->next)
    shown = shown || t->text_id == D3DControls.generic_message_id;
  EXPECT_TRUE(shown) << text;
}

} // namespace
